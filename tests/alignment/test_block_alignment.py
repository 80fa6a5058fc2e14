# SPDX-License-Identifier: MIT
"""The block substitution matrix and gap costs of data/block_alignment.json: the file's shape,
its reproduction from the committed intermediate (data/alignment/aligned_blocks.tsv.gz) by
data/alignment/fit_matrix.py, and the fit's sanity on the structure pairs it came from; the
E-values' null set (data/alignment/null_blocks.txt) as data/alignment/make_null_blocks.py
writes it."""

import importlib
import sys
import json
import random
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
MATRIX = ROOT / "data" / "block_alignment.json"
INTERMEDIATE = ROOT / "data" / "alignment" / "aligned_blocks.tsv.gz"
PAIRS = ROOT / "data" / "alignment" / "fitting_pairs.tsv"


def load_script(name: str):
    """A script of data/alignment as a module (it lives outside the package, so not
    importable)."""
    script = ROOT / "data" / "alignment"
    sys.path.insert(0, str(script))
    try:
        return importlib.import_module(name)
    finally:
        sys.path.remove(str(script))


def load_fit():
    """The fitting script as a module."""
    return load_script("fit_matrix")


@pytest.fixture(scope="module")
def fit():
    return load_fit()


@pytest.fixture(scope="module")
def doc():
    return json.loads(MATRIX.read_text())


@pytest.fixture(scope="module")
def pairs(fit, doc):
    return fit.read_intermediate(INTERMEDIATE, doc["blocks"])


def test_document_fields(doc):
    assert doc["alphabet"] == "ABCDEFGHIJKLMNOP"
    assert doc["blocks"] in ("rmsd", "rmsda")
    assert doc["units"]
    for key in ("gap_open", "gap_extend"):
        assert isinstance(doc[key], int) and doc[key] > 0
    assert doc["gap_open"] >= doc["gap_extend"]
    assert doc["no_block"]["letter"] == "Z" and isinstance(doc["no_block"]["score"], int)
    fitted = doc["fitted_on"]
    assert fitted["source"] == "promod3-data 3.2.1+ds-6 structure_db.dat"
    assert fitted["list"] == "data/alignment/fitting_pairs.tsv"
    assert fitted["chains"] > 0 and fitted["pairs"] > 0
    assert set(doc["background"]) == set(doc["alphabet"])
    assert sum(doc["background"].values()) == pytest.approx(1, abs=1e-4)
    assert doc["expected_score"] < 0 and doc["lambda"] > 0


def test_matrix_symmetric_integers_positive_diagonal(doc):
    matrix = doc["matrix"]
    assert len(matrix) == 16 and all(len(row) == 16 for row in matrix)
    assert all(type(v) is int for row in matrix for v in row)
    m = np.array(matrix)
    assert (m == m.T).all()
    assert (np.diag(m) > 0).all()
    # Every block scores best against itself.
    assert (np.diag(m)[:, None] >= m).all()


def test_pair_list_matches_intermediate(doc, pairs):
    rows = [line.rstrip("\n").split("\t") for line in PAIRS.read_text().splitlines()]
    header, rows = rows[0], rows[1:]
    named = [dict(zip(header, row)) for row in rows]
    assert [(r["chain_1"], r["chain_2"]) for r in named] == \
        [(p.chain_1, p.chain_2) for p in pairs]
    assert len(named) == doc["fitted_on"]["pairs"]
    assert all(float(r["tm_score"]) >= 0.5 for r in named)
    # No chain of a fitting pair is near a benchmark family's representative.
    assert all(float(r["family_tm"]) < 0.5 for r in named)
    assert len({r["chain_1"] for r in named} | {r["chain_2"] for r in named}) == \
        doc["fitted_on"]["chains"]


def test_rows_consistent(pairs):
    for p in pairs[:200]:
        assert len(p.row_1) == len(p.row_2) == len(p.markers)
        assert set(p.blocks_1 + p.blocks_2) <= set("ABCDEFGHIJKLMNOPZ")
        # A chain's first two and last two residues are the centre of no window.
        for blocks in (p.blocks_1, p.blocks_2):
            assert blocks[:2] == "ZZ" and blocks[-2:] == "ZZ"


def test_round_trip(fit, doc, pairs):
    stats = fit.matrix_statistics(pairs)
    assert stats["matrix"].tolist() == doc["matrix"]
    rebuilt = fit.document(stats, doc["blocks"], doc["gap_open"], doc["gap_extend"],
                           doc.get("gap_fit"))
    assert fit.dumps(rebuilt) == MATRIX.read_text()


def test_related_pairs_beat_shuffled(fit, doc, pairs):
    """Held-out pairs score above the same pairs with the second chain's blocks shuffled."""
    table = fit.scoring_table(np.array(doc["matrix"]))
    held = [p for p in pairs if p.held_out][:60]
    rng = random.Random(7)
    shuffled = []
    for p in held:
        letters = list(p.blocks_2)
        rng.shuffle(letters)
        shuffled.append("".join(letters))
    firsts = [fit.encode(p.blocks_1) for p in held]
    real, _ = fit.align_batch(firsts, [fit.encode(p.blocks_2) for p in held], table,
                              doc["gap_open"], doc["gap_extend"], traceback=False)
    fake, _ = fit.align_batch(firsts, [fit.encode(s) for s in shuffled], table,
                              doc["gap_open"], doc["gap_extend"], traceback=False)
    assert (real > fake).mean() >= 0.9
    assert np.median(real) > 2 * np.median(fake)


@pytest.mark.parametrize("first, second, gap_open, gap_extend, score, aligned", [
    # identical strings: every position on the diagonal
    ("ABCD", "ABCD", 4, 1, None, [(0, 0), (1, 1), (2, 2), (3, 3)]),
    # free end gaps: a string inside a longer one, at its offset
    ("MMMM", "AAMMMMAA", 4, 1, None, [(0, 2), (1, 3), (2, 4), (3, 5)]),
    # one inner gap of two, opened once and extended once
    ("MMMMNNNN", "MMMMPPNNNN", 1, 1, None,
     [(0, 0), (1, 1), (2, 2), (3, 3), (4, 6), (5, 7), (6, 8), (7, 9)]),
    # Z scores nothing: all-Z strings align for 0
    ("ZZZ", "ZZZZ", 4, 1, 0, None),
])
def test_aligner_cases(fit, doc, first, second, gap_open, gap_extend, score, aligned):
    table = fit.scoring_table(np.array(doc["matrix"]))
    scores, paths = fit.align_batch([fit.encode(first)], [fit.encode(second)], table,
                                    gap_open, gap_extend)
    if aligned is not None:
        assert paths[0] == aligned
        expected = sum(table[fit.CODES[first[i]], fit.CODES[second[j]]] for i, j in aligned)
        gaps = [b - a for (a, _), (b, _) in zip(aligned, aligned[1:]) if b - a > 1] + \
            [b - a for (_, a), (_, b) in zip(aligned, aligned[1:]) if b - a > 1]
        expected -= sum(gap_open + (g - 2) * gap_extend for g in gaps)
        assert scores[0] == expected
    if score is not None:
        assert scores[0] == score


def test_batch_equals_single(fit, doc, pairs):
    """Padding a pair into a batch with longer ones changes neither its score nor its path."""
    table = fit.scoring_table(np.array(doc["matrix"]))
    some = [p for p in pairs if p.held_out][:6]
    firsts = [fit.encode(p.blocks_1) for p in some]
    seconds = [fit.encode(p.blocks_2) for p in some]
    together = fit.align_batch(firsts, seconds, table, doc["gap_open"], doc["gap_extend"])
    for k in range(len(some)):
        alone = fit.align_batch([firsts[k]], [seconds[k]], table, doc["gap_open"],
                                doc["gap_extend"])
        assert alone[0][0] == together[0][k]
        assert alone[1][0] == together[1][k]


def test_null_set_is_the_scripts():
    """The committed null set is what its script writes from the committed intermediate:
    chains of the fitting set, block letters only."""
    strings = load_script("make_null_blocks").null_strings()
    committed = (ROOT / "data" / "alignment" / "null_blocks.txt").read_text().splitlines()
    assert committed == strings
    assert len(strings) > 200
    assert all(set(line) <= set("ABCDEFGHIJKLMNOPZ") for line in strings)
