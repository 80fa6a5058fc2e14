# SPDX-License-Identifier: MIT
"""mirvox.compare and mirvox-compare: calibration under the null on strongly correlated
synthetic block series, power on planted differences, agreement with mirvox-batch on real
ensembles, the input formats, the picture and bad inputs."""

import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import mirvox
from mirvox.compare import benjamini_hochberg, compare, read_replica
from block_support import markov_series, write_npz, write_traj_fasta
from conftest import BATCH, SHARED_DIR
from report_support import table_rows as read_table

POSITIONS = 300


def compare_command(*args):
    """Runs mirvox-compare; returns the finished process."""
    return subprocess.run([sys.executable, "-m", "mirvox.compare", *map(str, args)],
                          capture_output=True, text=True)


def jump_distributions(rng, positions=POSITIONS):
    """Per position, the distribution a jump draws its block from: 2 to 6 blocks with
    Dirichlet(1) weights, so some positions have a rare block and some an even mix."""
    pi = np.zeros((positions, 16))
    for i in range(positions):
        k = rng.integers(2, 7)
        pi[i, rng.choice(16, k, replace=False)] = rng.dirichlet(np.ones(k))
    return pi


def naive_p(result):
    """p-values of a Pearson chi-square on the raw counts, as if frames were independent."""
    from scipy import stats

    a = result.counts_a[:, :16].astype(float)
    b = result.counts_b[:, :16].astype(float)
    n_a, n_b = a.sum(axis=1, keepdims=True), b.sum(axis=1, keepdims=True)
    total = a + b
    present = total > 0
    expected_a = np.where(present, total * n_a / (n_a + n_b), 1.0)
    expected_b = np.where(present, total * n_b / (n_a + n_b), 1.0)
    chi2 = np.where(present, (a - expected_a) ** 2 / expected_a
                    + (b - expected_b) ** 2 / expected_b, 0.0).sum(axis=1)
    return stats.chi2.sf(chi2, np.maximum(present.sum(axis=1) - 1, 1))


SETTINGS = [pytest.param(3, 2000, id="3x2000"), pytest.param(1, 6000, id="1x6000")]


@pytest.mark.parametrize("replicas,frames", SETTINGS)
def test_null_calibration(replicas, frames):
    """Both conditions from the same processes: at most 2 of 20 data sets have any position
    called changed at q = 0.05; a chi-square on the raw counts calls far more."""
    with_calls = 0
    naive_with_calls = 0
    for data_set in range(20):
        rng = np.random.default_rng([replicas, frames, data_set])
        pi = jump_distributions(rng)
        a = [markov_series(rng, pi, frames) for _ in range(replicas)]
        b = [markov_series(rng, pi, frames) for _ in range(replicas)]
        result = compare(a, b, q=0.05)
        with_calls += bool(result.changed.any())
        naive_with_calls += bool((benjamini_hochberg(naive_p(result)) <= 0.05).any())
        assert not np.isnan(result.p).any()
    assert with_calls <= 2
    assert naive_with_calls > 10


def planted_data_set(rng, replicas, frames, planted=30):
    """A data set where `planted` positions move 0.3 of their frequency from their most
    frequent block to another block in condition B."""
    pi = jump_distributions(rng)
    where = rng.choice(POSITIONS, planted, replace=False)
    pi_b = pi.copy()
    for i in where:
        source = int(np.argmax(pi[i]))
        if pi[i, source] < 0.3:  # too little to move: two blocks, 0.6 and 0.4
            pi[i] = 0.0
            pi[i, source], pi[i, (source + 1) % 16] = 0.6, 0.4
            pi_b[i] = pi[i]
        target = int(rng.choice([k for k in range(16) if k != source]))
        pi_b[i, source] -= 0.3
        pi_b[i, target] += 0.3
    a = [markov_series(rng, pi, frames) for _ in range(replicas)]
    b = [markov_series(rng, pi_b, frames) for _ in range(replicas)]
    truth = np.zeros(POSITIONS, dtype=bool)
    truth[where] = True
    return a, b, truth


@pytest.mark.parametrize("replicas,frames", SETTINGS + [pytest.param(5, 1000, id="5x1000")])
def test_power(replicas, frames):
    """30 of 300 positions planted: at least 80 % found in every data set, at most 10 % of
    the calls over the data sets not planted."""
    calls = 0
    false_calls = 0
    for data_set in range(3):
        rng = np.random.default_rng([7, replicas, frames, data_set])
        a, b, truth = planted_data_set(rng, replicas, frames)
        result = compare(a, b, q=0.05)
        assert (result.changed & truth).sum() >= 0.8 * truth.sum()
        calls += result.changed.sum()
        false_calls += (result.changed & ~truth).sum()
        # The planted positions are also the largest divergences.
        assert np.median(result.jsd[truth]) > np.quantile(result.jsd[~truth], 0.9)
    assert false_calls <= 0.10 * calls


# The command and its inputs ------------------------------------------------------------

@pytest.fixture(scope="module")
def two_conditions(tmp_path_factory):
    """Two chains ('A' and 'x/1', a name unfit for a file name), two replicas of 600 frames
    per condition, 40 positions of which 8 differ; as FASTA and as NumPy files."""
    folder = tmp_path_factory.mktemp("conditions")
    rng = np.random.default_rng(11)
    lengths = {"A": 40, "x/1": 12}
    sides = {}
    for side in "ab":
        sides[side] = []
        for replica in range(2):
            chains = {}
            for name, n in lengths.items():
                pi = np.full((n, 16), 0.0)
                pi[:, 3], pi[:, 7] = 0.7, 0.3
                if side == "b":
                    pi[:8, 3], pi[:8, 7] = 0.2, 0.8
                methods = {m: markov_series(rng, pi, 600, stay=0.8) for m in ("RMSD", "RMSDA")}
                methods["RMSD"][:, 0] = 255  # a chain end: no block in any frame
                chains[name] = methods
            sides[side].append(chains)
    sequence = "M" * 40 + "G" * 12
    paths = {}
    for side, replicas in sides.items():
        for k, chains in enumerate(replicas):
            write_traj_fasta(folder / f"{side}{k}.fasta", chains)
            write_npz(folder / f"{side}{k}.npz", chains, sequence)
            paths.setdefault(side, []).append(folder / f"{side}{k}")
    return folder, sides, paths


def test_command_formats_and_library_agree(two_conditions, tmp_path):
    """FASTA and NumPy inputs give the same table, whose columns are the library's."""
    folder, sides, paths = two_conditions
    tables = []
    for suffix in (".fasta", ".npz"):
        prefix = tmp_path / suffix[1:]
        run = compare_command("-a", *[f"{p}{suffix}" for p in paths["a"]],
                              "-b", *[f"{p}{suffix}" for p in paths["b"]], "-o", prefix,
                              "--svg", "--labels", "apo <1>", "holo & co")
        assert run.returncode == 0, run.stderr
        assert run.stderr == ""
        tables.append(read_table(f"{prefix}.compare.tsv"))
    fasta_rows, npz_rows = tables
    # The FASTA names no residue; the NumPy file does.
    assert [{k: v for k, v in r.items() if k not in ("residue", "aa")} for r in fasta_rows] == \
        [{k: v for k, v in r.items() if k not in ("residue", "aa")} for r in npz_rows]
    assert {r["residue"] for r in fasta_rows} == {"NA"}
    assert [r["aa"] for r in npz_rows if r["method"] == "RMSD"] == list("M" * 40 + "G" * 12)
    assert list(dict.fromkeys((r["chain"], r["method"]) for r in npz_rows)) == [
        ("A", "RMSD"), ("A", "RMSDA"), ("x/1", "RMSD"), ("x/1", "RMSDA")]
    for name in ("A", "x/1"):
        for method in ("RMSD", "RMSDA"):
            # The package's name is the function too.
            result = mirvox.compare([c[name][method] for c in sides["a"]],
                                    [c[name][method] for c in sides["b"]])
            rows = [r for r in npz_rows if r["chain"] == name and r["method"] == method]
            assert [r["changed"] for r in rows] == [
                "NA" if np.isnan(p) else str(int(c)) for p, c in zip(result.p, result.changed)]
            assert [r["jsd"] for r in rows] == [
                "NA" if np.isnan(j) else f"{j:.4f}" for j in result.jsd]
            assert [r["frames_a"] for r in rows] == [str(f) for f in result.frames_a]
    chain_a = [r for r in npz_rows if r["chain"] == "A" and r["method"] == "RMSD"]
    assert chain_a[0]["p"] == "NA" and chain_a[0]["jsd"] == "NA"
    assert all(r["changed"] == "1" for r in chain_a[1:8])
    assert sum(r["changed"] == "1" for r in chain_a[8:]) <= 1
    assert chain_a[1]["top_a"].startswith("D:") and chain_a[1]["top_b"].startswith("H:")
    # One picture per chain and method, the chain's name made fit for a file name, valid XML
    # with the labels escaped and the changed positions marked.
    import xml.etree.ElementTree as ElementTree

    pictures = sorted(p.name for p in tmp_path.glob("npz.*.svg"))
    assert pictures == ["npz.A.RMSD.compare.svg", "npz.A.RMSDA.compare.svg",
                        "npz.x_1.RMSD.compare.svg", "npz.x_1.RMSDA.compare.svg"]
    text = (tmp_path / "npz.A.RMSD.compare.svg").read_text()
    ElementTree.fromstring(text.encode())
    assert "apo &lt;1&gt;" in text and "holo &amp; co" in text
    assert text.count("<path ") == sum(r["changed"] == "1" for r in chain_a)


def test_chains_named_differently_pair(two_conditions, tmp_path):
    """One-chain sides whose chains are named differently, and --pair, give the table of the
    same data with equal names; the outputs name both chains (A's:B's), and equal names keep
    every output as it was."""
    folder, sides, paths = two_conditions

    def written(name, replicas, renames):
        files = []
        for k, chains in enumerate(replicas):
            path = tmp_path / f"{name}{k}.fasta"
            write_traj_fasta(path, {renames.get(c, c): chains[c] for c in renames})
            files.append(path)
        return files

    def run(prefix, a, b, *options):
        done = compare_command("-a", *a, "-b", *b, "-o", tmp_path / prefix, "--svg", *options)
        assert done.returncode == 0, done.stderr
        return (tmp_path / f"{prefix}.compare.tsv").read_text(), done.stdout

    same_a = written("same_a", sides["a"], {"A": "A"})
    same_b = written("same_b", sides["b"], {"A": "A"})
    seg_a = written("seg_a", sides["a"], {"A": "4AKE"})
    two_a = written("two_a", sides["a"], {"A": "4AKE", "x/1": "x/1"})
    two_b = written("two_b", sides["b"], {"A": "A", "x/1": "x/1"})
    equal, equal_out = run("equal", same_a, same_b)
    equal_two, _ = run("equal_two", written("eq2_a", sides["a"], {"A": "A", "x/1": "x/1"}),
                       two_b)
    # Naming a pair of equal names changes nothing.
    assert run("equal_pair", same_a, same_b, "--pair", "A:A")[0] == equal
    one, one_out = run("one", seg_a, same_b)
    paired, _ = run("paired", two_a, two_b, "--pair", "4AKE:A")
    assert one == equal.replace("\nA\t", "\n4AKE:A\t")
    assert one_out == equal_out.replace("chain A ", "chain 4AKE:A ")
    assert paired == equal_two.replace("\nA\t", "\n4AKE:A\t")
    assert (tmp_path / "one.4AKE_A.RMSD.compare.svg").read_text() == (
        tmp_path / "equal.A.RMSD.compare.svg").read_text().replace(
            ">A RMSD: ", ">4AKE:A RMSD: ")
    # A swap: each chain of A with the other chain of B (both 12 or 40 long, so only the
    # lengths check that the pairing was taken).
    swapped = compare_command("-a", *two_a, "-b", *two_b, "-o", tmp_path / "swap",
                              "--pair", "4AKE:x/1", "--pair", "x/1:A")
    assert swapped.returncode == 1 and "chain 4AKE:x/1: " in swapped.stderr
    # The library takes the same pairing.
    items = mirvox.compare.compare_chains(
        [{"4AKE": c["A"]} for c in sides["a"]], [{"A": c["A"], "x/1": c["x/1"]}
                                                 for c in sides["b"]],
        pairs={"4AKE": "A"})
    assert [(i.chain, i.chain_b, i.name, i.method) for i in items] == [
        ("4AKE", "A", "4AKE:A", "RMSD"), ("4AKE", "A", "4AKE:A", "RMSDA")]
    rows = [line.split("\t", 1)[1] for line in one.splitlines()[1:]]
    from mirvox.compare import table_rows

    assert [line.split("\t", 1)[1] for item in items
            for line in table_rows(item).splitlines()] == rows
    items = mirvox.compare.compare_chains([str(p) for p in seg_a], [str(p) for p in same_b],
                                          method="rmsd")
    assert [i.name for i in items] == ["4AKE:A"]
    with pytest.raises(ValueError, match="chain Q is in none of the b inputs"):
        mirvox.compare.compare_chains([str(p) for p in two_a], [str(p) for p in two_b],
                                      pairs={"4AKE": "Q"})


# The picture ---------------------------------------------------------------------------

DATA_DIR = Path(__file__).parent / "data"


def picture_item(chain, method, residues, shares_a, shares_b, jsd, changed):
    """A chain and method of a comparison with the arrays the picture draws."""
    from types import SimpleNamespace

    from mirvox.compare import ChainComparison

    result = SimpleNamespace(shares_a=np.asarray(shares_a, dtype=np.float64),
                             shares_b=np.asarray(shares_b, dtype=np.float64),
                             jsd=np.asarray(jsd, dtype=np.float64),
                             changed=np.asarray(changed, dtype=bool))
    return ChainComparison(chain, method, residues, "X" * len(result.jsd), result)


def shares(rows, positions):
    """(positions, 17) shares, zero but for {position: {column: share}}."""
    out = np.zeros((positions, 17))
    for p, row in rows.items():
        for column, value in row.items():
            out[p, column] = value
    return out


def picture_cases():
    """{fixture name: (item, labels, q)}."""
    marked = picture_item(
        "x&<1>", "RMSDA", ["1", "2A", "<3>", "", "5", "6", "7", "8"],
        shares({0: {16: 1.0},                          # no block only
                1: {0: 0.25, 1: 0.5, 2: 0.25},         # tie: A below C
                2: {3: 0.6, 4: 0.26, 5: 0.04, 16: 0.1},  # F too thin for its letter
                3: {0: 1 / 3, 7: 1 / 3, 15: 1 / 3},
                4: {b: 1 / 7 for b in range(2, 9)},
                5: {12: 0.999, 13: 0.001},             # 6: nothing at all
                # shares one step apart, drawn equally tall: G, the larger, below D
                7: {3: 0.09999999999999999, 6: 0.1, 11: 0.8}}, 8),
        shares({0: {16: 1.0}, 1: {2: 0.5, 0: 0.5}, 2: {3: 0.2, 4: 0.8}, 3: {8: 1.0},
                4: {9: 0.75, 16: 0.25}, 5: {12: 0.5, 13: 0.5}, 7: {11: 1.0}}, 8),
        [np.nan, 0.0, -0.0, 0.12345678901, 0.3, 1 / 3, np.nan, 0.01],
        [False, True, False, True, True, False, False, False])
    quiet = picture_item(
        "B", "RMSD", None,
        shares({p: {p % 16: 0.7, 16: 0.3} for p in range(10)}, 90),
        shares({p: {(p + 3) % 16: 1.0} for p in range(10)}, 90),
        [np.nan] * 90, [False] * 90)
    long_chain = picture_item(
        "A", "RMSD", [f"{k + 1}{'A' if k == 700 else ''}" for k in range(1300)],
        shares({p: {p % 16: 1.0} for p in range(0, 1300, 100)}, 1300),
        shares({p: {(p + 1) % 16: 0.5, 16: 0.5} for p in range(0, 1300, 100)}, 1300),
        [k / 1300 if k % 50 == 0 else np.nan for k in range(1300)],
        [k % 200 == 0 for k in range(1300)])
    empty = picture_item("C", "RMSD", [], np.zeros((0, 17)), np.zeros((0, 17)), [], [])
    return {
        "comparison_marked.svg": (marked, ("apo <1> 'α'", 'holo "β" & co'), 0.01),
        "comparison_quiet.svg": (quiet, ("a", "b"), 0.05),
        "comparison_long.svg": (long_chain, ("first", "second"), 1e-05),
        "comparison_empty.svg": (empty, ("a", "b"), 0.05),
    }


@pytest.mark.parametrize("name", sorted(picture_cases()))
def test_picture_bytes(name):
    """The picture byte for byte: escaped names (markup, quotes, non-ASCII), ties between
    blocks kept in letter order, NaN and negative-zero JSD, no changed position, residues
    numbered from 1 when unnamed, a chain longer than 1200 positions, no position at all."""
    from mirvox.compare_svg import comparison_svg

    item, labels, q = picture_cases()[name]
    assert comparison_svg(item, labels, q) == (DATA_DIR / name).read_text(encoding="utf-8")


def test_picture_rejects_bad_arrays():
    """The library's picture takes only arrays that fit: shares (n, 17) finite and not
    negative, JSD (n,) within 0..1 or NaN, changed bool (n,), one label per position."""
    from mirvox import _core

    good = {"shares_a": np.full((3, 17), 1 / 17), "shares_b": np.full((3, 17), 1 / 17),
            "jsd": np.array([0.0, np.nan, 1.0]), "changed": np.array([False, True, False]),
            "labels": ["1", "2", "3"]}
    cases = [
        ({"shares_a": np.zeros((3, 16))}, "shares_a must have shape"),
        ({"shares_b": np.zeros((2, 17))}, "shares_b must have shape"),
        ({"shares_a": np.full((3, 17), np.nan)}, "shares_a must be finite"),
        ({"shares_b": np.full((3, 17), -0.1)}, "shares_b must be finite, 0 or more"),
        ({"shares_a": np.full((3, 17), "x")}, "shares_a must be an array of numbers"),
        ({"jsd": np.zeros((3, 1))}, "jsd must have shape"),
        ({"jsd": np.array([0.0, 1.5, 0.0])}, "jsd must lie in 0..1"),
        ({"jsd": np.array([0.0, -np.inf, 0.0])}, "jsd must lie in 0..1"),
        ({"changed": np.array([0, 1, 0])}, "changed must be a bool array"),
        ({"changed": np.array([False, True])}, "changed must be a bool array"),
        ({"labels": ["1", "2"]}, "labels must have one entry"),
    ]
    assert _core.comparison_svg("t", "a", "b", q=0.05, **good).endswith("</svg>\n")
    for bad, message in cases:
        with pytest.raises(ValueError, match=message):
            _core.comparison_svg("t", "a", "b", q=0.05, **{**good, **bad})


def multi_model_files():
    import re

    folder = SHARED_DIR / "pdb"
    if not folder.is_dir():
        return []
    return sorted(p for p in folder.iterdir() if p.suffix in (".pdb", ".ent")
                  and len(re.findall(rb"^MODEL", p.read_bytes(), re.M)) > 1)


@pytest.mark.parametrize("source", multi_model_files(), ids=lambda p: p.name)
def test_ensemble_compared_with_itself_agrees_with_batch(source, tmp_path):
    """An NMR ensemble against itself: every JSD 0, nothing changed; the frames with a block
    and Neq are those of mirvox-batch --counts, and so are the library's counts."""
    if not BATCH or not Path(BATCH).exists():
        pytest.skip("mirvox-batch not available")
    prefix = tmp_path / "nmr"
    subprocess.run([BATCH, "-q", "-o", prefix, "--all-models", "--counts", prefix, source],
                   check=True, capture_output=True)
    run = compare_command("-a", f"{prefix}.fasta", "-b", f"{prefix}.fasta", "-o", tmp_path / "c")
    assert run.returncode == 0, run.stderr
    rows = read_table(tmp_path / "c.compare.tsv")
    counts = read_table(f"{prefix}.counts.tsv")
    assert len(rows) == len(counts)
    for row, expected in zip(rows, counts):
        assert (row["chain"], row["method"], row["position"], row["aa"]) == (
            expected["chain"], expected["method"], expected["position"], expected["aa"])
        assert row["residue"] == (expected["residue"] or "NA")
        assert row["frames_a"] == row["frames_b"] == str(
            int(expected["models"]) - int(expected["unassigned"]))
        assert row["neq_a"] == row["neq_b"] == expected["Neq"]
        assert row["jsd"] == ("NA" if expected["Neq"] == "NA" else "0.0000")
        assert row["changed"] in ("0", "NA")
    chains = read_replica(f"{prefix}.fasta")
    for chain in chains:
        for method, index in chain.index.items():
            result = compare([index], [index])
            expected = np.array([[int(r[b]) for b in "ABCDEFGHIJKLMNOP"] + [int(r["unassigned"])]
                                 for r in counts
                                 if r["chain"] == chain.name and r["method"] == method])
            np.testing.assert_array_equal(result.counts_a, expected)
            np.testing.assert_array_equal(result.counts_b, expected)


def test_library_rejects_bad_arrays():
    good = np.zeros((10, 4), dtype=np.uint8)
    cases = [
        (([], [good]), {}, "holds no replica"),
        ((good, [good]), {}, "must be a list"),
        (([good.astype(np.int64)], [good]), {}, "not uint8"),
        (([good[0]], [good]), {}, "not a 2-D"),
        (([good[:0]], [good]), {}, "has no frame"),
        (([good], [np.zeros((10, 5), dtype=np.uint8)]), {}, "different numbers of residues"),
        (([good], [good + 16]), {}, "0-15"),
        (([good], [good]), {"q": 0.0}, "q must lie"),
        (([good], [good]), {"q": 1.0}, "q must lie"),
    ]
    for args, options, message in cases:
        with pytest.raises(ValueError, match=message):
            compare(*args, **options)


def test_bad_inputs(two_conditions, tmp_path):
    """One line on standard error naming the fault, status 2 for usage and 1 for input."""
    folder, sides, paths = two_conditions
    a, b = f"{paths['a'][0]}.fasta", f"{paths['b'][0]}.fasta"
    good_npz = f"{paths['a'][0]}.npz"

    def written(name, content):
        path = tmp_path / name
        path.write_bytes(content if isinstance(content, bytes) else content.encode())
        return path

    letters = "D" * 40
    header = ">run.xtc|frame=0|time=0.000|chain=A|method=RMSD\n"
    other_chain = tmp_path / "other.fasta"
    write_traj_fasta(other_chain, {"B": {"RMSD": sides["a"][0]["A"]["RMSD"]}})
    shorter = tmp_path / "short.npz"
    write_npz(shorter, {name: {m: x[:, :-1] for m, x in methods.items()}
                        for name, methods in sides["a"][0].items()}, "M" * 39 + "G" * 11)
    mutant = tmp_path / "mutant.npz"
    write_npz(mutant, sides["b"][0], "M" * 5 + "W" + "M" * 34 + "G" * 12)
    two_files = written("two.fasta", ">x.pdb|model=1|chain=A|method=RMSD\nDD\n"
                        ">y.pdb|model=1|chain=A|method=RMSD\nDD\n")
    truncated = written("cut.npz", Path(good_npz).read_bytes()[:200])
    cases = [
        (["-a", "-b", b], 2, "expected at least one argument"),
        (["-a", a], 2, "required: -b"),
        (["-a", tmp_path / "missing.fasta", "-b", b], 1, "cannot read"),
        (["-a", tmp_path, "-b", b], 1, "cannot read"),
        (["-a", written("binary", b"\x00\x01\x02garbage"), "-b", b], 1, "neither a FASTA"),
        (["-a", written("empty.fasta", ""), "-b", b], 1, "neither a FASTA"),
        (["-a", written("letter.fasta", header + "DDXD\n"), "-b", b], 1,
         "'X' is not a block letter"),
        (["-a", written("head.fasta", ">no fields here\nDD\n"), "-b", b], 1,
         "not a block record header"),
        (["-a", written("ragged.fasta", header + letters + "\n" + header + "DD\n"), "-b", b], 1,
         "record 2 has 2 positions, the first had 40"),
        (["-a", two_files, "-b", b], 1, "records of several structure files"),
        (["-a", written("blank.fasta", header + header + letters + "\n"), "-b", b], 1,
         "line 1: a record without letters"),
        (["-a", truncated, "-b", b], 1, "not a NumPy file"),
        (["-a", other_chain, "-b", b], 1, "chain B is in"),
        (["-a", a, "-b", b, "--chain", "Q"], 1, "chain Q is in none of the inputs"),
        (["-a", good_npz, "-b", shorter], 1, "has 40 positions but"),
        (["-a", good_npz, "-b", mutant], 1, "differ first at position 6: M against W"),
        (["-a", a, "-b", b, "--method", "dihedral"], 2, "invalid choice"),
        (["-a", other_chain, "-b", other_chain, "--method", "rmsda"], 1, "has no RMSDA blocks"),
        (["-a", a, "-b", b, "--q", "0"], 2, "--q must lie strictly between 0 and 1"),
        (["-a", a, "-b", b, "--q", "1"], 2, "--q must lie strictly between 0 and 1"),
        (["-a", a, "-b", b, "--q", "nan"], 2, "--q must lie strictly between 0 and 1"),
        (["-a", a, "-b", b, "--q", "much"], 2, "invalid float value"),
        (["-a", a, "-b", b, "--labels", "x", "x"], 2, "name the two conditions differently"),
        (["-a", a, "-b", b, "--pair", "A"], 2, "--pair takes NAME_A:NAME_B"),
        (["-a", a, "-b", b, "--pair", "A:"], 2, "--pair takes NAME_A:NAME_B"),
        (["-a", a, "-b", b, "--pair", ":A"], 2, "--pair takes NAME_A:NAME_B"),
        (["-a", a, "-b", b, "--pair", "A:B:C"], 2, "--pair takes NAME_A:NAME_B"),
        (["-a", a, "-b", b, "--pair", "A:A", "--pair", "A:x/1"], 2,
         "--pair: chain A of -a is paired twice"),
        (["-a", a, "-b", b, "--pair", "A:A", "--pair", "x/1:A"], 2,
         "--pair: chain A of -b is paired twice"),
        (["-a", a, "-b", b, "--pair", "Q:A"], 1, "--pair Q:A: chain Q is in none of the -a"),
        (["-a", a, "-b", b, "--pair", "A:Q"], 1, "--pair A:Q: chain Q is in none of the -b"),
        (["-a", a, "-b", b, "--chain", "x/1", "--pair", "A:A"], 1,
         "--pair A:A: chain A is not among the chains compared"),
    ]
    for args, status, message in cases:
        prefix = args[-1] if False else tmp_path / "out"
        run = compare_command(*args, "-o", prefix) if "-o" not in args else compare_command(*args)
        assert run.returncode == status, (args, run.stderr)
        assert run.stderr.startswith("mirvox-compare: ") and message in run.stderr, (args,
                                                                                      run.stderr)
        assert run.stderr.count("\n") == 1 and "Traceback" not in run.stderr
    run = compare_command("-a", a, "-b", b, "-o", tmp_path / "no" / "such" / "dir")
    assert run.returncode == 1 and run.stderr.startswith("mirvox-compare: cannot write")


def test_report_page(two_conditions, tmp_path):
    """--report DIR: one page with the picture and the table of each chain and method, changed
    positions first, every name from the inputs escaped."""
    folder, sides, paths = two_conditions
    from html.parser import HTMLParser

    report = tmp_path / "made" / "report"
    run = compare_command("-a", *[f"{p}.npz" for p in paths["a"]],
                          "-b", *[f"{p}.npz" for p in paths["b"]], "-o", tmp_path / "c",
                          "--labels", "<script>alert(1)</script>", "b&b", "--report", report)
    assert run.returncode == 0, run.stderr

    class Page(HTMLParser):
        def __init__(self):
            super().__init__()
            self.tags, self.tables, self.text = [], [], []

        def handle_starttag(self, tag, attrs):
            self.tags.append(tag)
            if tag == "table":
                self.tables.append([])
            elif tag == "tr" and self.tables:
                self.tables[-1].append([dict(attrs).get("class"), []])

        def handle_data(self, data):
            self.text.append(data)
            if self.tables and self.tables[-1] and self.tags[-1] == "td" and data.strip():
                self.tables[-1][-1][1].append(data)

    text = (report / "index.html").read_text()
    page = Page()
    page.feed(text)
    # a report page: the report's head and foot (style and script, no viewer without a
    # structure), no script of its own but the JSON the report's script reads
    from mirvox import _core

    title = "<script>alert(1)</script> against b&b"
    assert text.startswith(_core.report_page_head(title))
    assert text.endswith(_core.report_page_foot(False))
    assert page.tags.count("script") == 2 and page.tags.count("svg") == 4
    assert embedded_views(text) == []
    assert "&lt;script&gt;alert(1)&lt;/script&gt;" in text and "b&amp;b" in text
    table = read_table(tmp_path / "c.compare.tsv")
    for rows, (chain, method) in zip(page.tables, [("A", "RMSD"), ("A", "RMSDA"),
                                                   ("x/1", "RMSD"), ("x/1", "RMSDA")]):
        expected = [r for r in table if r["chain"] == chain and r["method"] == method]
        body = [cells for css, cells in rows[1:]]
        assert len(body) == len(expected)
        changed = [css == "mv-changed" for css, cells in rows[1:]]
        assert changed == sorted(changed, reverse=True)
        assert sum(changed) == sum(r["changed"] == "1" for r in expected)
        assert sorted(tuple(cells) for cells in body) == sorted(
            tuple(list(r.values())[2:]) for r in expected)


def embedded_views(text):
    """The JSON of the page's 3D views."""
    import json

    start = text.index('<script type="application/json" id="mirvox-compare">')
    body = text[text.index(">", start) + 1:text.index("</script>", start)]
    assert not set("<>&") & set(body)
    return json.loads(body)["views"]


@pytest.fixture(scope="module")
def truncated_structure(tmp_path_factory):
    """Chain A of 1hpv cut after residue 30: positions 31-40 of chain A have no residue."""
    source = SHARED_DIR / "pdb" / "1hpv.pdb"
    if not source.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    lines = [line for line in source.read_text().splitlines()
             if line.startswith("ATOM") and line[21] == "A" and int(line[22:26]) <= 30]
    path = tmp_path_factory.mktemp("structure") / "a30.pdb"
    path.write_text("\n".join(lines) + "\nEND\n")
    return path


def test_report_with_structure(two_conditions, truncated_structure, tmp_path):
    """--structure FILE: each section of a chain the structure holds gets a 3D view whose
    residues carry the table's JSD, q and changed flag and the JSD colour; positions the
    structure lacks are not drawn; a chain it lacks gets a note instead. Without --structure
    the page says how to get the view and loads no viewer."""
    from mirvox import _core
    from mirvox.compare_report import jsd_colour

    folder, sides, paths = two_conditions
    report = tmp_path / "report"
    run = compare_command("-a", *[f"{p}.npz" for p in paths["a"]],
                          "-b", *[f"{p}.npz" for p in paths["b"]], "-o", tmp_path / "c",
                          "--report", report, "--structure", truncated_structure)
    assert run.returncode == 0, run.stderr
    text = (report / "index.html").read_text()
    assert {p.name for p in (report / "assets").iterdir()} == set(_core.report_assets())
    assert text.endswith(_core.report_page_foot(True))
    assert text.count('class="mv-compare-view"') == 2
    assert text.count("No 3D view: the structure has no chain x/1.") == 2
    table = read_table(tmp_path / "c.compare.tsv")
    views = embedded_views(text)
    assert len(views) == 2
    for view, method in zip(views, ("RMSD", "RMSDA")):
        expected = [r for r in table if r["chain"] == "A" and r["method"] == method]
        assert [r["position"] for r in view["residues"]] == list(range(1, 41))
        for r, row in zip(view["residues"], expected):
            assert r["label"] == row["residue"] and r["aa"] == row["aa"]
            jsd = float("nan") if row["jsd"] == "NA" else float(row["jsd"])
            assert (r["jsd"] is None) == (row["jsd"] == "NA")
            assert r["jsd"] is None or abs(r["jsd"] - jsd) < 1e-4
            assert (r["q"] is None) == (row["q"] == "NA")
            assert r["changed"] == (row["changed"] == "1")
            assert r["colour"] == jsd_colour(r["jsd"] if r["jsd"] is not None
                                             else float("nan"), view["top"])
        if method == "RMSD":  # the chain end has no RMSD block, so no JSD
            assert view["residues"][0]["colour"] == "#bdbdbd"
        assert any(r["changed"] for r in view["residues"])
        drawn = view["atoms"][0::10]
        assert drawn == list(range(1, 31))
        assert len(view["atoms"]) == 300
    plain = tmp_path / "plain"
    run = compare_command("-a", *[f"{p}.npz" for p in paths["a"]],
                          "-b", *[f"{p}.npz" for p in paths["b"]], "-o", tmp_path / "p",
                          "--report", plain)
    assert run.returncode == 0, run.stderr
    text = (plain / "index.html").read_text()
    assert "<code>--structure FILE</code> adds one" in text and "3Dmol" not in text
    assert {p.name for p in (plain / "assets").iterdir()} == {"mirvox-report.js",
                                                               "mirvox-report.css"}


def test_colour_scale():
    from mirvox.compare_report import jsd_colour, jsd_top

    assert [jsd_colour(v, 0.5) for v in (0.0, -0.1, 0.5, 0.9, float("nan"))] == [
        "#ffffff", "#ffffff", "#c62828", "#c62828", "#bdbdbd"]
    assert [jsd_top(np.array(v)) for v in ([0.0, np.nan], [0.31], [0.3], [0.97], [np.nan])] == [
        0.1, 0.4, 0.3, 1.0, 0.1]


def test_bad_structure(two_conditions, tmp_path):
    folder, sides, paths = two_conditions
    (tmp_path / "words.pdb").write_text("nothing of a structure here\n")
    (tmp_path / "empty.pdb").write_text("")
    water = "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00           O\n"
    (tmp_path / "water.pdb").write_text(water + "END\n")
    cases = [
        ([tmp_path / "missing.pdb"], 1, "cannot read structure"),
        ([tmp_path], 1, "cannot read structure"),
        ([tmp_path / "words.pdb"], 1, "cannot read structure"),
        ([tmp_path / "empty.pdb"], 1, "cannot read structure"),
        ([tmp_path / "water.pdb"], 1, "cannot read structure"),
    ]
    for extra, status, message in cases:
        run = compare_command("-a", f"{paths['a'][0]}.npz", "-b", f"{paths['b'][0]}.npz",
                              "-o", tmp_path / "c", "--report", tmp_path / "r",
                              "--structure", *extra)
        assert (run.returncode, run.stdout) == (status, ""), (extra, run.stderr)
        assert run.stderr.startswith(f"mirvox-compare: {message}"), run.stderr
        assert run.stderr.count("\n") == 1, run.stderr
    run = compare_command("-a", f"{paths['a'][0]}.npz", "-b", f"{paths['b'][0]}.npz",
                          "-o", tmp_path / "c", "--structure", tmp_path / "water.pdb")
    assert run.returncode == 2 and run.stderr == "mirvox-compare: --structure needs --report\n"
    assert not (tmp_path / "r").exists()
