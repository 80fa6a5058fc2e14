# SPDX-License-Identifier: MIT
"""mirvox.align: equal to mirvox-align on the same files, exact on a chain against itself and
on a moved copy, and clear about what it cannot align."""

import os
import subprocess
import warnings

import numpy as np
import pytest

import mirvox
from conftest import EXAMPLES_DIR, SHARED_DIR, need, parse_fasta

ALIGN = os.environ.get("MIRVOX_ALIGN", "")
EXAMPLE = str(EXAMPLES_DIR / "1hpv.pdb")

pytestmark = pytest.mark.skipif(
    not hasattr(mirvox._core, "align_chain_blocks"),
    reason="built without the alignment library (parasail)",
)


def read_chain(path, chain):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return mirvox.read(path, chains=[chain])[0]


def edited_pdb(source, destination, drop):
    """A copy of source without the ATOM records drop(chain, residue number, atom name)
    selects."""
    lines = []
    for line in open(source).read().splitlines(keepends=True):
        if line.startswith("ATOM") and drop(line[21], int(line[22:26]), line[12:16].strip()):
            continue
        lines.append(line)
    destination.write_text("".join(lines))
    return str(destination)


def ca_rows(chain):
    """The rows of a chain's residues with a CA atom, as the tool lists them."""
    return np.flatnonzero(np.isfinite(chain._ca).all(axis=1))


def tool_alignment(tmp_path, query, query_chain, target, target_chain, *options):
    """mirvox-align's pairs (indices among each chain's residues with a CA), residue rows of
    its FASTA and its table row."""
    need(ALIGN, "mirvox-align")
    fasta, tsv = tmp_path / "out.fasta", tmp_path / "out.tsv"
    subprocess.run(
        [ALIGN, query, target, "--query-chain", query_chain, "--target-chain", target_chain,
         "--fasta", str(fasta), "--tsv", str(tsv), *options],
        check=True, capture_output=True,
    )
    query_row, target_row = parse_fasta(fasta.read_text()).values()
    pairs, i, j = [], 0, 0
    for q, t in zip(query_row, target_row):
        if q != "-" and t != "-":
            pairs.append((i, j))
        i += q != "-"
        j += t != "-"
    header, row = (line.split("\t") for line in tsv.read_text().splitlines())
    return pairs, query_row.replace("-", ""), target_row.replace("-", ""), dict(zip(header, row))


def incomplete_example(tmp_path):
    """The example with residues that keep their CA but lose N or C (they count, with no
    block), and residues without any backbone atom (they do not count)."""
    drop = {(10, "N"), (11, "C"), (30, "N"), (30, "C"), (50, "N"), (50, "CA"), (50, "C")}
    return edited_pdb(EXAMPLE, tmp_path / "incomplete.pdb",
                      lambda chain, number, atom: chain == "A" and (number, atom) in drop)


# (query, query chain, target, target chain, options); shared files are skipped without them.
CASES = [
    ("example", "A", "example", "B", ()),
    ("incomplete", "A", "example", "B", ()),
    ("example", "B", "incomplete", "A", ("--local",)),
    ("shared/1hvr.pdb", "A", "example", "A", ()),
    ("shared/1ubi.pdb", "A", "shared/2lfu.pdb", "A", ()),
    ("shared/1lcd.pdb", "A", "shared/1orc.pdb", "A", ("--no-refine",)),
    ("shared/4jsv.pdb", "A", "shared/1a8o.pdb", "A", ("--local",)),
]


def case_path(name, tmp_path):
    if name == "example":
        return EXAMPLE
    if name == "incomplete":
        return incomplete_example(tmp_path)
    path = SHARED_DIR / "pdb" / name.split("/", 1)[1]
    if not path.exists():
        pytest.skip(f"{path} not available")
    return str(path)


@pytest.mark.parametrize("query_name, query_chain, target_name, target_chain, options", CASES)
def test_equals_the_tool(tmp_path, query_name, query_chain, target_name, target_chain, options):
    query = case_path(query_name, tmp_path)
    target = case_path(target_name, tmp_path)
    pairs, query_letters, target_letters, row = tool_alignment(
        tmp_path, query, query_chain, target, target_chain, *options)
    a, b = read_chain(query, query_chain), read_chain(target, target_chain)
    result = mirvox.align(a, b, local="--local" in options, refine="--no-refine" not in options)
    # The same residues on each side: the tool's letters are the chains' residues with a CA.
    a_rows, b_rows = ca_rows(a), ca_rows(b)
    assert "".join(a.sequence[r] for r in a_rows) == query_letters
    assert "".join(b.sequence[r] for r in b_rows) == target_letters
    mapped = np.column_stack(
        (np.searchsorted(a_rows, result.pairs[:, 0]), np.searchsorted(b_rows, result.pairs[:, 1])))
    assert mapped.tolist() == [list(p) for p in pairs]
    assert np.isin(result.pairs[:, 0], a_rows).all() and np.isin(result.pairs[:, 1], b_rows).all()
    assert str(result.score) == row["score"]
    assert str(len(result.pairs)) == row["aligned"]
    for field, column, decimals in (
        ("tm_query", "tm_query", 4),
        ("tm_target", "tm_target", 4),
        ("rmsd", "rmsd", 3),
        ("block_identity", "block_identity", 4),
    ):
        assert f"{getattr(result, field):.{decimals}f}" == row[column], field
    assert row["evalue"] == "NA" and np.isnan(result.evalue)


def test_chain_against_itself():
    chain = read_chain(EXAMPLE, "A")
    result = mirvox.align(chain, chain)
    rows = ca_rows(chain)
    assert result.pairs.tolist() == [[r, r] for r in rows]
    assert result.tm_query == pytest.approx(1.0, abs=1e-12)
    assert result.tm_target == pytest.approx(1.0, abs=1e-12)
    assert result.rmsd == pytest.approx(0.0, abs=1e-6)
    np.testing.assert_allclose(result.rotation, np.eye(3), atol=1e-9)
    np.testing.assert_allclose(result.translation, 0.0, atol=1e-6)
    blocks = mirvox.assign(chain).rmsda_blocks
    assert result.block_identity == pytest.approx(
        sum(blocks[r] != "Z" for r in rows) / len(rows))
    # The result's arrays are the caller's to read, not to change.
    with pytest.raises(ValueError):
        result.pairs[0, 0] = 1


def random_motion(seed):
    rng = np.random.default_rng(seed)
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    rotation = q * np.sign(np.diag(r))
    if np.linalg.det(rotation) < 0:
        rotation[:, 0] *= -1
    return rotation, rng.uniform(-50, 50, size=3)


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_a_moved_copy_is_moved_back(seed):
    chain = read_chain(EXAMPLE, "A")
    rotation, translation = random_motion(seed)
    moved = chain.backbone @ rotation.T + translation
    for query in (chain, chain.backbone):
        result = mirvox.align(query, moved)
        assert result.pairs.tolist() == [[r, r] for r in range(len(chain))]
        assert result.tm_query == pytest.approx(1.0, abs=1e-9)
        assert result.rmsd == pytest.approx(0.0, abs=1e-6)
        # x_a = R x_b + t undoes x_b = rotation x_a + translation.
        np.testing.assert_allclose(result.rotation, rotation.T, atol=1e-9)
        np.testing.assert_allclose(result.translation, -rotation.T @ translation, atol=1e-6)
    # The moved copy as the query: the inverse motion.
    back = mirvox.align(moved, chain)
    np.testing.assert_allclose(back.rotation, rotation, atol=1e-9)
    np.testing.assert_allclose(back.translation, translation, atol=1e-6)


def test_a_short_chain_is_refused_as_the_tool_refuses_it(tmp_path):
    short = edited_pdb(EXAMPLE, tmp_path / "short.pdb",
                       lambda chain, number, atom: chain == "A" and number > 4)
    chain = read_chain(short, "A")
    with pytest.raises(ValueError) as caught:
        mirvox.align(chain, read_chain(EXAMPLE, "B"))
    assert str(caught.value) == f"{short}: chain A: 4 residues with a CA atom, fewer than 5"
    if ALIGN:
        run = subprocess.run([ALIGN, short, EXAMPLE, "--query-chain", "A"],
                             capture_output=True, text=True)
        assert run.returncode == 1
        assert run.stderr == f"mirvox-align: {caught.value}\n"


def test_bad_arguments():
    chain = read_chain(EXAMPLE, "A")
    backbone = np.array(chain.backbone)
    no_n_c = backbone.copy()
    no_n_c[:, [0, 2]] = np.nan
    infinite = backbone.copy()
    infinite[3, 1, 0] = np.inf
    cases = [
        ("examples/1hpv.pdb", TypeError, "a must be a Chain"),
        (None, TypeError, "a must be a Chain"),
        (backbone[:, 1], ValueError, "must have shape (n_residues, 3, 3)"),
        (backbone.astype(np.int64), ValueError, "float32 or float64"),
        (backbone[:4], ValueError, "4 residues with a CA atom, fewer than 5"),
        (no_n_c, ValueError, "no residue has N, CA and C"),
        (infinite, ValueError, "finite"),
    ]
    for value, error, message in cases:
        with pytest.raises(error) as caught:
            mirvox.align(value, chain)
        assert message in str(caught.value), value
    with pytest.raises(TypeError, match="b must be a Chain"):
        mirvox.align(chain, mirvox.assign(chain))
    # Core arguments are checked before any alignment: letters outside the blocks, rows that do
    # not match the letters.
    ca = backbone[:, 1]
    for blocks, coordinates in (("Q" * len(ca), ca), ("A" * (len(ca) - 1), ca), ("", ca[:0])):
        with pytest.raises(ValueError):
            mirvox._core.align_chain_blocks(blocks, coordinates, "A" * len(ca), ca, False, True)
