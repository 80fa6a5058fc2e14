# SPDX-License-Identifier: MIT
"""Block counts and Neq over models equal mirvox-batch --all-models --counts."""

import math

import numpy as np
import pytest

import mirvox
from mirvox import _core
from conftest import SHARED_DIR, run_batch


@pytest.fixture(scope="module")
def nmr_ensemble(tmp_path_factory):
    path = SHARED_DIR / "pdb" / "2lfu.pdb"
    if not path.exists():
        pytest.skip("no multi-model file")
    folder = tmp_path_factory.mktemp("counts")
    _, _, counts = run_batch([str(path)], folder, "--all-models", "--counts", str(folder / "counts"))
    chains = mirvox.read(str(path), all_models=True)
    assert len({c.model for c in chains}) > 1
    return str(path), chains, counts


def test_counts_and_neq_equal_the_batch(nmr_ensemble):
    path, chains, counts = nmr_ensemble
    rows = [line.split("\t") for line in counts.splitlines()[1:]]
    for method, column in (("RMSD", "rmsd_index"), ("RMSDA", "rmsda_index")):
        index = np.stack([getattr(mirvox.assign(c), column) for c in chains])
        table = mirvox.block_counts(index)
        neq = mirvox.neq(table)
        batch = [r for r in rows if r[2] == method]
        # The file has a sequence: every model has the same positions.
        assert len(batch) == table.shape[0]
        for r, row in enumerate(batch):
            assert [int(v) for v in row[7:24]] == table[r].tolist()
            if row[24] == "NA":
                assert math.isnan(neq[r])
            else:
                assert row[24] == f"{neq[r]:.3f}"


def test_ensemble_text_rows_equal_the_batch(nmr_ensemble):
    path, chains, counts = nmr_ensemble
    first = chains[0]
    keys = [str(i) for i in range(len(first))]
    labels = [next((c.residues[i] for c in chains if c.residues[i]), "") for i in range(len(first))]
    text = _core.counts_table_header()
    for method, column in (("RMSD", "rmsd_index"), ("RMSDA", "rmsda_index")):
        index = np.stack([getattr(mirvox.assign(c), column) for c in chains])
        rows, map_svg, logo_svg = _core.ensemble_text(
            path, first.id, method, keys, labels, first.sequence, index
        )
        text += rows
        assert map_svg.startswith("<svg") or "<svg" in map_svg[:200]
        assert "<svg" in logo_svg[:200]
    assert text == counts


@pytest.mark.parametrize(
    "counts, expected",
    [
        ([[3] + [0] * 16], 1.0),  # every frame agrees
        ([[1, 1] + [0] * 15], 2.0),  # two blocks half and half
        ([[0] * 16 + [4]], math.nan),  # no frame has a block
    ],
)
def test_neq_values(counts, expected):
    value = mirvox.neq(np.array(counts))[0]
    assert (math.isnan(value) and math.isnan(expected)) or value == pytest.approx(expected)


def test_reference_blocks():
    assert mirvox.BLOCKS == "ABCDEFGHIJKLMNOP"
    fragments = mirvox.reference_fragments()
    assert fragments.shape == (16, 5, 3, 3)
    # Each fragment assigned as a backbone is its own block, at distance 0.
    for k, fragment in enumerate(fragments):
        result = mirvox.assign(fragment)
        assert result.rmsd_blocks == "ZZ" + mirvox.BLOCKS[k] + "ZZ"
        assert result.rmsd[2] == pytest.approx(0.0, abs=1e-6)
    d = mirvox.block_dissimilarity()
    assert d.shape == (16, 16)
    np.testing.assert_array_equal(d, d.T)
    assert (np.diag(d) == 0).all() and (d[~np.eye(16, dtype=bool)] > 0.1).all()
