# SPDX-License-Identifier: MIT
"""Chains read from files are assigned exactly as mirvox-batch assigns them."""

import shutil
import subprocess
import warnings
from collections import defaultdict

import numpy as np
import pytest

import mirvox
from conftest import EXAMPLES_DIR, MIRVOX_EXE, need


def read_all(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return mirvox.read(path, all_models=True)


def test_every_chain_equals_the_batch(structure_files, batch_outputs):
    fasta, rows, _ = batch_outputs
    rows_by_chain = defaultdict(list)
    for row in rows:
        rows_by_chain[(row[0], int(row[1]), row[2])].append(row)
    seen = set()
    for path in structure_files:
        for chain in read_all(path):
            stem = f"{path}|model={chain.model}|chain={chain.id}|method="
            result = mirvox.assign(chain)
            assert result.rmsd_blocks == fasta[stem + "RMSD"], stem
            assert result.rmsda_blocks == fasta[stem + "RMSDA"], stem
            seen.update({stem + "RMSD", stem + "RMSDA"})
            table = rows_by_chain[(path, chain.model, chain.id)]
            assert [r[4] for r in table] == chain.residues
            assert "".join(r[5] for r in table) == chain.sequence
            for values, column, decimals in (
                (result.rmsd, 7, 3),
                (result.rmsda, 9, 2),
            ):
                written = ["" if np.isnan(v) else f"{v:.{decimals}f}" for v in values]
                assert written == [r[column] for r in table], stem
    # No chain of the batch is missing from what read gives.
    assert seen == set(fasta)


def test_backbone_and_sequence_give_the_chain_result(structure_files):
    # The bare-array path checks geometry and links as the file path does.
    for path in structure_files:
        for chain in read_all(path):
            from_file = mirvox.assign(chain)
            from_array = mirvox.assign(chain.backbone, chain.sequence)
            assert from_array.rmsd_blocks == from_file.rmsd_blocks
            assert from_array.rmsda_blocks == from_file.rmsda_blocks
            for name in ("rmsd_index", "rmsda_index", "rmsd", "rmsda"):
                np.testing.assert_array_equal(
                    getattr(from_array, name), getattr(from_file, name), err_msg=name
                )


def test_chain_attributes(structure_files):
    chain = mirvox.read(structure_files[0], chains=["A"])[0]
    n = len(chain.sequence)
    assert chain.backbone.shape == (n, 3, 3) and chain.backbone.dtype == np.float64
    assert len(chain.residues) == n
    assert not chain.backbone.flags.writeable
    with pytest.raises(ValueError):
        chain.backbone[0, 0, 0] = 1.0
    # A residue without coordinates has no number and NaN atoms.
    absent = np.isnan(chain.backbone).any(axis=(1, 2))
    assert all((number == "") == gone for number, gone in zip(chain.residues, absent))


def test_selection_by_chain_and_model():
    path = EXAMPLES_DIR / "1hpv.pdb"
    assert [c.id for c in mirvox.read(path)] == ["A", "B"]
    assert [c.id for c in mirvox.read(path, chains="B")] == ["B"]
    with pytest.warns(UserWarning, match="Q"):
        assert [c.id for c in mirvox.read(path, chains=["Q", "A"])] == ["A"]


def test_short_report_string(tmp_path):
    # The package's string is the RMSD line of the tool's short report, Z for '*'.
    need(MIRVOX_EXE, "MIRVOX")
    shutil.copy(EXAMPLES_DIR / "1hpv.pdb", tmp_path)
    subprocess.run([MIRVOX_EXE, "1hpv.pdb", "A", "-s"], cwd=tmp_path, capture_output=True)
    report = (tmp_path / "1HPVA.RMSD_short.txt").read_text().splitlines()
    line = next(line for line in report if line.startswith("RMSD "))
    chain = mirvox.read(str(EXAMPLES_DIR / "1hpv.pdb"), chains=["A"])[0]
    assert mirvox.assign(chain).rmsd_blocks == line.split()[1].replace("*", "Z")
