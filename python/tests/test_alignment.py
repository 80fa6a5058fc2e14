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


def observed_example(tmp_path):
    """The incomplete example without its sequence records (the sequence is that of the
    residues observed), chain A's numbers from 30 on (a residue with a CA only) shifted by 5:
    rows follow the residues observed, not their numbers."""
    lines = []
    for line in open(incomplete_example(tmp_path)).read().splitlines(keepends=True):
        if line.startswith("SEQRES"):
            continue
        if line.startswith("ATOM") and line[21] == "A" and int(line[22:26]) >= 30:
            line = f"{line[:22]}{int(line[22:26]) + 5:4d}{line[26:]}"
        lines.append(line)
    path = tmp_path / "observed.pdb"
    path.write_text("".join(lines))
    return str(path)


# (query, query chain, target, target chain, options); shared files are skipped without them.
CASES = [
    ("example", "A", "example", "B", ()),
    ("incomplete", "A", "example", "B", ()),
    ("observed", "A", "example", "B", ()),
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
    if name == "observed":
        return observed_example(tmp_path)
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
    assert f"{result.evalue:.2e}" == row["evalue"]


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


# mirvox.search

SEARCH = os.environ.get("MIRVOX_SEARCH", "")
needs_search = pytest.mark.skipif(
    not hasattr(mirvox._core, "search_paths"), reason="built without the search library")


def tool_hits(tmp_path, queries, database, *options):
    """mirvox-search's table: its header and rows, split at tabs."""
    need(SEARCH, "mirvox-search")
    out = tmp_path / "hits.tsv"
    subprocess.run([SEARCH, *queries, "-d", database, "-o", str(out), *options],
                   check=True, capture_output=True)
    header, *rows = (line.split("\t") for line in out.read_text().splitlines())
    return header, rows


def table_row(hit):
    """A hit written as the table writes it."""
    def tm(value):
        return "NA" if np.isnan(value) else f"{value:.4f}"
    return [str(hit[name]) for name in ("query", "query_chain", "target", "target_chain")] + [
        str(hit["score"]), f"{hit['evalue']:.2e}",
        *(str(hit[name]) for name in ("qstart", "qend", "tstart", "tend", "aligned")),
        tm(hit["tm_query"]), tm(hit["tm_target"]),
    ]


def search_database(kind, tmp_path):
    """The database of a case: the shared folder (else the examples' folder), a structure
    file, or a block database made of the folder by the tool."""
    folder = SHARED_DIR / "pdb" if (SHARED_DIR / "pdb").is_dir() else EXAMPLES_DIR
    if kind == "folder":
        return str(folder)
    if kind == "file":
        return EXAMPLE
    need(SEARCH, "mirvox-search")
    database = tmp_path / "blocks.db"
    subprocess.run([SEARCH, "--make-db", str(database), str(folder)], check=True,
                   capture_output=True)
    return str(database)


@needs_search
@pytest.mark.parametrize("database_kind, options, keywords", [
    ("folder", (), {}),
    ("database", ("--evalue", "1000", "--tm", "3", "-j", "2"),
     {"evalue": 1000.0, "tm": 3, "threads": 2}),
    ("file", ("--max-hits", "1", "--tm", "0", "--db-size", "5000"),
     {"max_hits": 1, "tm": 0, "db_size": 5000}),
])
def test_search_equals_the_tool(tmp_path, database_kind, options, keywords):
    database = search_database(database_kind, tmp_path)
    queries = [EXAMPLE, incomplete_example(tmp_path)]
    header, rows = tool_hits(tmp_path, queries, database, *options)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        hits = mirvox.search(queries, database, **keywords)
    assert hits.dtype.names == tuple(header)
    assert [table_row(hit) for hit in hits] == rows
    assert len(rows) > 0


@needs_search
def test_search_columns_and_order():
    hits = mirvox.search(EXAMPLE, [EXAMPLE], tm=1)
    kinds = {name: hits.dtype[name].kind for name in hits.dtype.names}
    assert kinds == {
        "query": "U", "query_chain": "U", "target": "U", "target_chain": "U", "score": "i",
        "evalue": "f", "qstart": "i", "qend": "i", "tstart": "i", "tend": "i", "aligned": "i",
        "tm_query": "f", "tm_target": "f",
    }
    # Each query's hits best first; TM-scores for its first hit only.
    for chain in ("A", "B"):
        own = hits[hits["query_chain"] == chain]
        assert own["target_chain"].tolist() == [chain, "B" if chain == "A" else "A"]
        assert np.all(np.diff(own["evalue"]) >= 0)
        assert not np.isnan(own["tm_query"][0]) and np.isnan(own["tm_query"][1:]).all()
    assert (hits["qstart"] >= 1).all() and (hits["qend"] <= 99).all()
    # No hit at all: an empty array of the same fields.
    none = mirvox.search(EXAMPLE, EXAMPLE, evalue=0.0)
    assert len(none) == 0 and none.dtype.names == hits.dtype.names


@needs_search
def test_search_inputs_it_cannot_use(tmp_path):
    missing = str(tmp_path / "missing.pdb")
    damaged = tmp_path / "damaged.db"
    damaged.write_bytes(b"MIRVOXBD" + bytes(range(40)))
    short = edited_pdb(EXAMPLE, tmp_path / "short.pdb", lambda chain, number, atom: number > 4)
    for path in (missing, str(damaged), short):
        with pytest.raises(mirvox.SearchError) as caught:
            mirvox.search(path, EXAMPLE)
        assert isinstance(caught.value, OSError) and "\n" not in str(caught.value)
        if SEARCH:
            run = subprocess.run([SEARCH, path, "-d", EXAMPLE, "-o", str(tmp_path / "h.tsv")],
                                 capture_output=True, text=True)
            assert run.returncode == 1
            assert run.stderr == f"mirvox-search: {caught.value}\n"
    # In a folder, an entry that cannot be used is skipped with a warning.
    folder = tmp_path / "folder"
    folder.mkdir()
    (folder / "bad.pdb").write_text("not a structure\n")
    (folder / "good.pdb").write_text(open(EXAMPLE).read())
    with pytest.warns(UserWarning, match="bad.pdb"):
        hits = mirvox.search(EXAMPLE, str(folder))
    assert set(hits["target"]) == {str(folder / "good.pdb")}
    for keywords, error in (
        ({"evalue": -1.0}, ValueError),
        ({"evalue": float("nan")}, ValueError),
        ({"max_hits": -1}, ValueError),
        ({"tm": 1.5}, ValueError),
        ({"threads": 0}, ValueError),
        ({"db_size": 0}, ValueError),
    ):
        with pytest.raises(error):
            mirvox.search(EXAMPLE, EXAMPLE, **keywords)
    for queries in (None, 3, []):
        with pytest.raises((TypeError, ValueError)):
            mirvox.search(queries, EXAMPLE)
