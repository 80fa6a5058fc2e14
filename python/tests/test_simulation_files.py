# SPDX-License-Identifier: MIT
"""Files as simulation programs write them: a CHARMM-style copy of the bundled example is read
by mirvox.read and by mirvox-compare's structure reader as the example itself, and so is a
CHARMM file with hydrogens; a GRO topology of two chains numbered alike is annotated row by
row on its own residues, and the caller's Universe is left as it was. A chain without any
block is assigned with a warning."""

import os
import warnings
from pathlib import Path

import numpy as np
import pytest

import mirvox
from mirvox.compare import read_structure

EXAMPLES_DIR = Path(os.environ.get("MIRVOX_EXAMPLES_DIR", Path(__file__).parents[2] / "examples"))
CHARMM_DIR = Path(__file__).parents[2] / "tests" / "data" / "charmm"


def example_records(chain: str):
    """The example's ATOM records of one chain, without the legacy columns after 66."""
    lines = (EXAMPLES_DIR / "1hpv.pdb").read_text().splitlines()
    return [line[:66] for line in lines if line.startswith("ATOM  ") and line[21] == chain]


def charmm_line(line: str, segment: str) -> str:
    """Name written from column 13, blank chain column, segment in 73-76, histidine HSD."""
    name = line[12:16].strip().ljust(4)
    residue = "HSD" if line[17:20] == "HIS" else line[17:20]
    return f"{line[:12]}{name}{line[16:17]}{residue}{line[20:21]} {line[22:66]}".ljust(72) + segment


def test_charmm_file_reads_as_the_standard_one(tmp_path):
    standard = tmp_path / "standard.pdb"
    standard.write_text("\n".join(example_records("A") + ["END"]) + "\n")
    charmm = tmp_path / "charmm.pdb"
    charmm.write_text("\n".join([charmm_line(l, "PROA") for l in example_records("A")] + ["END"])
                      + "\n")
    expected = mirvox.read(standard)[0]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        got = mirvox.read(charmm)
    assert [c.id for c in got] == ["PROA"]
    assert got[0].sequence == expected.sequence and "X" not in got[0].sequence
    assert got[0].residues == expected.residues
    np.testing.assert_array_equal(got[0].backbone, expected.backbone)
    assert mirvox.read(charmm, chains="PROA")[0].sequence == expected.sequence
    assert list(read_structure(str(charmm))) == ["PROA"]


def test_charmm_file_with_hydrogens_reads_as_the_standard_one():
    """HN, HA, HT1-HT3 and OT1/OT2 written from column 13 are no backbone atoms: every residue
    with N, CA and C of the CHARMM file gets the blocks of the same atoms in the format's
    columns."""
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        charmm = mirvox.read(CHARMM_DIR / "il2_charmm.pdb")
        standard = mirvox.read(CHARMM_DIR / "il2_standard.pdb")
        assert [c.id for c in charmm] == ["IL2"] and [c.id for c in standard] == ["A"]
        got, expected = mirvox.assign(charmm[0]), mirvox.assign(standard[0])
    np.testing.assert_array_equal(charmm[0].backbone, standard[0].backbone)
    assert not np.isnan(charmm[0].backbone).any()
    assert got.rmsd_blocks == expected.rmsd_blocks and got.rmsda_blocks == expected.rmsda_blocks
    np.testing.assert_array_equal(got.rmsda, expected.rmsda)
    # two pieces, 4-78 and 83-133: two residues at each end of each without a block
    assert got.rmsda_blocks.count("Z") == 8 and got.rmsd_blocks.count("Z") == 8


@pytest.mark.parametrize("residues", [2, 4])
def test_assignment_without_any_block_warns(residues, tmp_path):
    """Too few residues for a window of five: the blocks are all Z, with a warning saying
    why, for a bare backbone and for a chain."""
    chain = mirvox.read(EXAMPLES_DIR / "1hpv.pdb", chains="A")[0]
    reason = f"no residue has a block: {residues} of {residues} residues have N, CA and C"
    with pytest.warns(UserWarning, match=f"backbone: {reason}"):
        result = mirvox.assign(chain.backbone[:residues])
    assert result.rmsd_blocks == "Z" * residues
    short = tmp_path / "short.pdb"
    short.write_text("\n".join([line for line in example_records("A")
                                if int(line[22:26]) <= residues] + ["END"]) + "\n")
    with pytest.warns(UserWarning, match=f"short.pdb: model 1 chain A: {reason}"):
        assert mirvox.assign(mirvox.read(short)[0]).rmsda_blocks == "Z" * residues
    empty = np.full((3, 3, 3), np.nan)
    with pytest.warns(UserWarning, match="backbone: no residue has N, CA and C"):
        mirvox.assign(empty)


def test_gro_topology_of_two_alike_chains_is_annotated_on_each_residue(tmp_path):
    mda = pytest.importorskip("MDAnalysis")
    mmcif = pytest.importorskip("Bio.PDB.MMCIF2Dict")
    from mirvox.analysis import ProteinBlocks
    from mirvox.annotate import write_frame

    both = tmp_path / "both.pdb"
    both.write_text("\n".join(example_records("A") + example_records("B") + ["END"]) + "\n")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        mda.Universe(str(both)).atoms.write(str(tmp_path / "top.gro"))
        universe = mda.Universe(str(tmp_path / "top.gro"))
    assert not hasattr(universe.atoms, "tempfactors")  # GRO has none
    protein = universe.select_atoms("protein")
    pb = ProteinBlocks(protein).run()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        write_frame(pb, universe, protein, 0, str(tmp_path), "frame")
    assert not hasattr(universe.atoms, "tempfactors")

    data = mmcif.MMCIF2Dict(str(tmp_path / "frame.cif"))
    rows = list(zip(*(data[f"_mirvox_block.{item}"]
                      for item in ("label_asym_id", "auth_seq_id", "rmsd_block"))))
    cas = [(asym, seq, np.array([float(x), float(y), float(z)]))
           for asym, seq, name, x, y, z in zip(
               data["_atom_site.label_asym_id"], data["_atom_site.auth_seq_id"],
               data["_atom_site.label_atom_id"], data["_atom_site.Cartn_x"],
               data["_atom_site.Cartn_y"], data["_atom_site.Cartn_z"]) if name == "CA"]
    residues = [r for chain in pb.chains for r in chain.residues]
    assert len(rows) == len(residues) == 198
    for (asym, seq, block), residue in zip(rows, residues):
        found = [xyz for a, s, xyz in cas if (a, s) == (asym, seq)]
        assert len(found) == 1, (asym, seq)
        ca = residue.atoms.select_atoms("name CA").positions[0]
        np.testing.assert_allclose(found[0], ca, atol=1e-3)
    colours = [line for line in (tmp_path / "frame.cxc").read_text().splitlines()
               if line.startswith("color ")]
    assert len(colours) == 198


def test_annotation_without_any_residue_found_is_an_error():
    from mirvox import _core

    text = "ATOM      1  CA  ALA A   1       0.000   0.000   0.000  1.00  0.00           C\n"
    with pytest.raises(ValueError, match="no assigned residue"):
        _core.annotate_pdb(text, "x", [5], "A", [0.1], "A", [1.0], [1.0], [1.0])
