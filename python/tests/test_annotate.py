# SPDX-License-Identifier: MIT
"""mirvox-batch --annotate read by programs of others: Biopython reads the annotated mmCIF
back (the loop equals the residue table, the atoms the input's), and PyMOL runs the .pml
script (every assigned residue takes its RMSD block's colour)."""

import csv
import importlib.util
import json
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

from conftest import BATCH, SHARED_DIR, need

# The colours of blocks A..P and of no block ("?" in the loop), from the palette the build
# takes them from.
_PALETTE = json.loads((Path(__file__).parents[2] / "data" / "block_palette.json").read_text())
COLOURS = {**_PALETTE["blocks"], "?": _PALETTE["no_block"]}


def odd_chain_copy(source: Path, target: Path) -> None:
    """The PDB file with chain '"' (no selection language takes it as written) and residue
    numbers 40 lower (negative ones among them)."""
    lines = []
    for line in source.read_text().splitlines():
        if line.startswith(("ATOM  ", "HETATM")):
            line = f"{line[:21]}\"{int(line[22:26]) - 40:4d}{line[26:]}"
        elif line.startswith(("SEQRES", "TER")):
            continue
        lines.append(line)
    target.write_text("\n".join(lines) + "\n")


@pytest.fixture(scope="module")
def annotated(tmp_path_factory):
    """Batch runs with --annotate: 1orc (insertion codes, missing residues), 2lfu with every
    model, 1ubi with an odd chain and negative numbers. Returns {stem: (input, folder, table
    rows)}."""
    need(BATCH, "mirvox-batch (MIRVOX_BATCH)")
    if not (SHARED_DIR / "pdb").is_dir():
        pytest.skip("no real PDB files in ../shared/pdb")
    folder = tmp_path_factory.mktemp("annotated")
    odd_chain_copy(SHARED_DIR / "pdb" / "1ubi.pdb", folder / "odd.pdb")
    runs = {"plain": [str(SHARED_DIR / "pdb" / "1orc.pdb"), str(folder / "odd.pdb")],
            "models": ["--all-models", str(SHARED_DIR / "pdb" / "2lfu.pdb")]}
    found = {}
    for name, args in runs.items():
        run = subprocess.run([BATCH, "-q", "-o", str(folder / name), "--annotate",
                              str(folder / "ann"), *args], capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        with open(folder / f"{name}.tsv", newline="") as handle:
            table = list(csv.DictReader(handle, delimiter="\t", quoting=csv.QUOTE_NONE))
        for path in (a for a in args if not a.startswith("-")):
            stem = Path(path).stem
            found[stem] = (Path(path), folder / "ann", [r for r in table if r["file"] == path])
    return found


def loop_rows(path: Path):
    mmcif = pytest.importorskip("Bio.PDB.MMCIF2Dict")
    data = mmcif.MMCIF2Dict(str(path))
    items = [tag for tag in data if tag.startswith("_mirvox_block.")]
    return [dict(zip((t.split(".", 1)[1] for t in items), values))
            for values in zip(*(data[t] for t in items))]


@pytest.mark.parametrize("stem", ["1orc", "odd", "2lfu"])
def test_biopython_reads_the_table_and_the_input_atoms(annotated, stem):
    bio = pytest.importorskip("Bio.PDB")
    source, folder, table = annotated[stem]
    rows = loop_rows(folder / f"{stem}.cif")
    assert len(rows) == len(table) > 0
    for row, t in zip(rows, table):
        assert row["model"] == t["model"]
        assert (row["auth_asym_id"].strip() or "_") == t["chain"]
        number = "" if row["auth_seq_id"] == "?" else row["auth_seq_id"] + (
            "" if row["pdbx_PDB_ins_code"] == "?" else row["pdbx_PDB_ins_code"])
        assert number == t["residue"]
        for m in ("rmsd", "rmsda"):
            assert row[f"{m}_block"] == t[f"{m}_pb"].replace("Z", "?")
            assert row[m] == (t[m] or "?")
    atoms = []
    for parser, path in ((bio.PDBParser(QUIET=True), source),
                         (bio.MMCIFParser(QUIET=True), folder / f"{stem}.cif")):
        structure = parser.get_structure(stem, str(path))
        atoms.append([(a.get_parent().get_parent().id.strip(), a.get_parent().id[1:],
                       a.get_id()) for a in structure.get_atoms()])
        atoms.append(np.array([a.coord for a in structure.get_atoms()]))
    assert atoms[0] == atoms[2]
    np.testing.assert_allclose(atoms[1], atoms[3], atol=1e-6)


PYMOL_COLOURS = """
import json, sys
from pymol import cmd, stored
cmd.feedback("disable", "all", "everything")
cmd.load(sys.argv[1] + ".pml")
stored.atoms = []
cmd.iterate_state(1, "all", "stored.atoms.append((chain, resi, color))")
hex_of = {}
for _, _, c in stored.atoms:
    if c not in hex_of:
        hex_of[c] = "#%02x%02x%02x" % tuple(round(255 * v) for v in cmd.get_color_tuple(c))
print(json.dumps([(chain, resi, hex_of[c]) for chain, resi, c in stored.atoms]))
"""


@pytest.mark.parametrize("stem", ["1orc", "odd", "2lfu"])
def test_pymol_colours_each_assigned_residue_by_its_block(annotated, stem):
    if importlib.util.find_spec("pymol") is None:
        pytest.skip("PyMOL (python3-pymol) not installed")
    _, folder, _ = annotated[stem]
    run = subprocess.run([sys.executable, "-c", PYMOL_COLOURS, stem], cwd=folder,
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    colours = {}
    for chain, resi, colour in json.loads(run.stdout.splitlines()[-1]):
        colours.setdefault((chain, resi), set()).add(colour)
    expected = {}
    first_model = {}
    for row in loop_rows(folder / f"{stem}.cif"):
        chain = row["auth_asym_id"]
        if first_model.setdefault(chain, row["model"]) != row["model"] or row["auth_seq_id"] == "?":
            continue
        code = "" if row["pdbx_PDB_ins_code"] == "?" else row["pdbx_PDB_ins_code"]
        expected[(chain, row["auth_seq_id"] + code)] = {COLOURS[row["rmsd_block"]]}
    assert expected
    assert {key: colours.get(key) for key in expected} == expected
