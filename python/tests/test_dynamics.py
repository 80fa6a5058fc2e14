# SPDX-License-Identifier: MIT
"""mirvox.dynamics and mirvox-dynamics: exact counts on hand-built series, calibration of the
change points under the null on strongly correlated synthetic block series (and the failure of
a test that ignores the correlation), power on planted changes, agreement of every input route,
the pictures, the report page and bad inputs."""

import math
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import numpy as np
import pytest

import mirvox
from mirvox.compare import benjamini_hochberg
from block_support import markov_series, traj_fasta, write_traj_fasta
from conftest import BATCH, SHARED_DIR
from report_support import chain_pages, embedded, model_walk_trajectory, table_rows

RESIDUES = 300
DATA_SETS = 20
OUTPUTS = (".transitions.tsv", ".dwell.tsv", ".neq_time.tsv", ".changes.tsv", ".dynamics.npz")


def command(*args, module="mirvox.dynamics"):
    """Runs a command of the package; returns the finished process."""
    return subprocess.run([sys.executable, "-m", module, *map(str, args)], capture_output=True,
                          text=True)


def neq_of(*shares):
    """Neq of block frequencies, worked out here: exp of their entropy."""
    return math.exp(-sum(p * math.log(p) for p in shares if p > 0))


# Exactness ---------------------------------------------------------------------------------

# one residue with a frame without a block, and one residue without any block
SERIES = [0, 0, 0, 3, 3, -1, 3, 0, 0, 0]


def hand_built():
    return np.array([SERIES, [-1] * len(SERIES)]).T


@pytest.mark.parametrize("lag,expected", [
    (1, {(0, 0): 4, (0, 3): 1, (3, 3): 1, (3, 0): 1}),
    (2, {(0, 0): 2, (0, 3): 2, (3, 3): 1, (3, 0): 1}),
    (7, {(0, 0): 3}),
])
def test_transitions_count_pairs_with_blocks(lag, expected):
    d = mirvox.dynamics(hand_built(), lag=lag)
    wanted = np.zeros((16, 16), dtype=np.int64)
    for (i, j), n in expected.items():
        wanted[i, j] = n
    assert np.array_equal(d.transitions[0], wanted)
    assert not d.transitions[1].any()


def test_runs_are_cut_by_other_and_missing_blocks():
    d = mirvox.dynamics(hand_built())
    assert d.runs[0, 0] == 2 and d.mean_frames[0, 0] == 3.0 and d.max_frames[0, 0] == 3
    assert d.runs[0, 3] == 2 and d.mean_frames[0, 3] == 1.5 and d.max_frames[0, 3] == 2
    others = [b for b in range(16) if b not in (0, 3)]
    assert not d.runs[0, others].any() and np.isnan(d.mean_frames[0, others]).all()
    assert not d.runs[1].any() and not d.max_frames[1].any()


@pytest.mark.parametrize("window,step,first,expected", [
    (5, None, [0, 5], [neq_of(0.6, 0.4), neq_of(0.75, 0.25)]),
    (4, 3, [0, 3, 6], [neq_of(0.75, 0.25), 1.0, neq_of(0.75, 0.25)]),
    (10, 1, [0], [neq_of(6 / 9, 3 / 9)]),
    (3, 5, [0, 5], [1.0, neq_of(0.5, 0.5)]),
])
def test_windowed_neq(window, step, first, expected):
    frames = np.arange(100, 110)
    d = mirvox.dynamics(hand_built(), window=window, step=step, frames=frames)
    assert d.window_first.tolist() == [100 + f for f in first]
    assert d.window_last.tolist() == [100 + f + window - 1 for f in first]
    assert np.allclose(d.neq_time[:, 0], expected, rtol=0, atol=1e-12)
    assert np.isnan(d.neq_time[:, 1]).all()


def test_default_window_and_blocks_as_255():
    x = np.array(SERIES * 30)[:, None]
    d = mirvox.dynamics(x)
    assert d.window == 15 and d.step == 15 and d.neq_time.shape == (20, 1)
    as_uint8 = np.where(x < 0, 255, x).astype(np.uint8)
    e = mirvox.dynamics(as_uint8)
    assert np.array_equal(d.transitions, e.transitions)
    assert np.array_equal(d.neq_time, e.neq_time, equal_nan=True)


def test_abrupt_change_is_found_at_its_frame():
    # blocks A and B in turns of 4 frames, then C and D: the change is at frame 200 exactly
    before = np.repeat([0, 1], 4)
    after = np.repeat([2, 3], 4)
    x = np.concatenate([np.tile(before, 25), np.tile(after, 25)])
    steady = np.tile(before, 50)
    d = mirvox.dynamics(np.stack([x, steady], axis=1), dt=2.5)
    c = d.changes
    assert c.residue.tolist() == [0] and c.frame.tolist() == [200]
    assert c.time.tolist() == [500.0]
    assert (c.before.tolist(), c.after.tolist()) == ([0], [2])
    assert c.p[0] < 1e-10 and c.q[0] <= 0.05
    assert len(d.tested.of(1)) == 1 and d.tested.of(1).p[0] > 0.5


def test_same_input_same_output():
    rng = np.random.default_rng(5)
    x = markov_series(rng, jump_distributions(rng, 40), 3000)
    first, second = mirvox.dynamics(x), mirvox.dynamics(x.copy())
    for name in ("residue", "frame", "p", "q"):
        assert np.array_equal(getattr(first.tested, name), getattr(second.tested, name))


@pytest.mark.parametrize("index,options,message", [
    (np.zeros((1, 3), dtype=int), {}, "at least two"),
    (np.zeros((0, 3), dtype=int), {}, "at least two"),
    (np.zeros((5, 3), dtype=int), {"lag": 5}, "lag 5 is not smaller"),
    (np.zeros((5, 3), dtype=int), {"window": 6}, "window 6 is larger"),
    (np.zeros((5, 3), dtype=int), {"step": 0}, "step must be"),
    (np.zeros((5, 3), dtype=int), {"q": 1.0}, "q must lie"),
    (np.full((5, 3), 16), {}, "other than 0-15"),
    (np.zeros(5, dtype=int), {}, "2-D"),
    (np.zeros((5, 3)), {}, "integers"),
    (np.zeros((5, 3), dtype=int), {"times": [1.0]}, "times must hold 5"),
])
def test_library_rejects_bad_arguments(index, options, message):
    with pytest.raises(ValueError, match=message):
        mirvox.dynamics(index, **options)


# Calibration and power ---------------------------------------------------------------------


def jump_distributions(rng, residues=RESIDUES):
    """Per residue the distribution a jump draws its block from: a top block with 40-80 % of
    the frequency and the rest spread over 1 to 5 other blocks (Dirichlet(1) weights)."""
    pi = np.zeros((residues, 16))
    for i in range(residues):
        blocks = rng.choice(16, rng.integers(2, 7), replace=False)
        top = rng.uniform(0.4, 0.8)
        pi[i, blocks[0]] = top
        pi[i, blocks[1:]] = (1 - top) * rng.dirichlet(np.ones(blocks.size - 1))
    return pi


def plain_chi_square_calls(x, q=0.05):
    """Residues a Pearson chi-square of the first half's blocks against the second half's
    calls at q, as if frames were independent draws."""
    from scipy import special

    half = x.shape[0] // 2
    a = mirvox.block_counts(x[:half])[:, :16].astype(float)
    b = mirvox.block_counts(x[half:])[:, :16].astype(float)
    total = a + b
    seen = total > 0
    expected_a = total * a.sum(axis=1, keepdims=True) / total.sum(axis=1, keepdims=True)
    expected_b = total - expected_a
    with np.errstate(invalid="ignore", divide="ignore"):
        chi2 = np.where(seen, (a - expected_a) ** 2 / expected_a
                        + (b - expected_b) ** 2 / expected_b, 0.0).sum(axis=1)
    p = special.chdtrc(np.maximum(seen.sum(axis=1) - 1, 1), chi2)
    return int(np.count_nonzero(benjamini_hochberg(p) <= q))


@pytest.mark.parametrize("frames", [5000, 20000])
def test_null_calibration(frames):
    rng = np.random.default_rng(frames)
    with_calls = plain_with_calls = 0
    for _ in range(DATA_SETS):
        x = markov_series(rng, jump_distributions(rng), frames)
        with_calls += len(mirvox.dynamics(x).changes) > 0
        plain_with_calls += plain_chi_square_calls(x) > 0
    assert with_calls <= 2
    # ignoring the correlation calls changes in (nearly) every data set
    assert plain_with_calls > 2 and plain_with_calls >= DATA_SETS - 2


def test_power():
    frames, planted, sets = 20000, 30, 3
    rng = np.random.default_rng(26)
    found = calls = false = 0
    for _ in range(sets):
        pi = jump_distributions(rng)
        x = markov_series(rng, pi, frames)
        where = rng.choice(RESIDUES, planted, replace=False)
        at = rng.integers(int(0.2 * frames), int(0.8 * frames) + 1, planted)
        # 30 % of the top block's frequency moves to another block from the planted frame on
        changed = pi[where].copy()
        top = changed.argmax(axis=1)
        other = np.array([rng.choice([b for b in range(16) if b != t]) for t in top])
        moved = 0.3 * changed[np.arange(planted), top]
        changed[np.arange(planted), top] -= moved
        changed[np.arange(planted), other] += moved
        after = markov_series(rng, changed, frames)
        for k, residue in enumerate(where):
            x[at[k]:, residue] = after[at[k]:, k]
        c = mirvox.dynamics(x).changes
        truth = dict(zip(where.tolist(), at.tolist()))
        near = np.array([r in truth and abs(f - truth[r]) <= 0.05 * frames
                         for r, f in zip(c.residue.tolist(), c.frame.tolist())], dtype=bool)
        calls += len(c)
        false += int(np.count_nonzero(~near))
        found += sum(bool(np.any(np.abs(c.frame[c.residue == r] - f) <= 0.05 * frames))
                     for r, f in truth.items())
    assert found >= 0.8 * planted * sets
    assert false <= 0.1 * calls


# The command and mirvox-traj ---------------------------------------------------------------


@pytest.fixture(scope="module")
def walk_run(tmp_path_factory):
    """mirvox-traj --npz --dynamics --svg --report on a trajectory that walks through the
    three models of 2lfu."""
    pytest.importorskip("MDAnalysis")
    models = SHARED_DIR / "pdb" / "2lfu.pdb"
    if not models.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    folder = tmp_path_factory.mktemp("walk")
    topology, trajectory = model_walk_trajectory(folder, models, frames_each=40)
    run = command("-q", "-s", topology, "-f", trajectory, "-o", folder / "run", "--npz",
                  "--dynamics", "--svg", "--report", folder / "report", module="mirvox.traj")
    assert run.returncode == 0, run.stderr
    return folder


def npz_equal(first, second):
    with np.load(first) as a, np.load(second) as b:
        assert sorted(a.files) == sorted(b.files)
        for name in a.files:
            assert np.array_equal(a[name], b[name], equal_nan=a[name].dtype.kind == "f"), name


def test_every_route_gives_the_same_dynamics(walk_run, tmp_path):
    for source in ("run.fasta", "run.npz"):
        run = command(walk_run / source, "-o", tmp_path / source)
        assert run.returncode == 0, run.stderr
        assert run.stdout.count("\n") == 2  # a line per method
        for suffix in OUTPUTS[:-1]:
            assert ((tmp_path / (source + suffix)).read_bytes()
                    == (walk_run / ("run" + suffix)).read_bytes()), suffix
        npz_equal(tmp_path / (source + ".dynamics.npz"), walk_run / "run.dynamics.npz")
    changes = table_rows(walk_run / "run.changes.tsv")
    assert changes and {row["frame"] for row in changes} & {"40", "80"}
    # the function on the arrays of the run
    with np.load(walk_run / "run.npz") as run, np.load(walk_run / "run.dynamics.npz") as out:
        for method in ("rmsd", "rmsda"):
            d = mirvox.dynamics(run[f"{method}_index"], frames=run["frames"],
                                times=np.round(run["times"], 3))
            assert np.array_equal(d.transitions, out[f"{method}_transitions"])
            assert np.array_equal(d.runs, out[f"{method}_runs"])
            assert np.array_equal(d.mean_frames, out[f"{method}_mean_frames"], equal_nan=True)
            assert np.array_equal(d.neq_time, out[f"{method}_neq_time"], equal_nan=True)
            assert np.array_equal(d.changes.frame, out[f"{method}_change_frame"])
            assert np.array_equal(d.changes.residue, out[f"{method}_change_position"])
            assert np.array_equal(d.changes.q, out[f"{method}_change_q"])


def test_tables_columns_and_rows(walk_run):
    counts = table_rows(walk_run / "run.counts.tsv")
    n = len(counts) // 2
    header = {suffix: (walk_run / ("run" + suffix)).read_text().split("\n", 1)[0]
              for suffix in OUTPUTS[:-1]}
    assert header[".transitions.tsv"] == "chain\tmethod\tposition\tresidue\taa\tfrom\tto\tcount"
    assert header[".dwell.tsv"] == ("chain\tmethod\tposition\tresidue\taa\tblock\truns"
                                    "\tmean_frames\tmax_frames")
    assert header[".neq_time.tsv"] == ("chain\tmethod\tposition\tresidue\twindow_first"
                                       "\twindow_last\tneq")
    assert header[".changes.tsv"] == ("chain\tmethod\tposition\tresidue\taa\tframe\ttime"
                                      "\tbefore\tafter\tp\tq")
    transitions = table_rows(walk_run / "run.transitions.tsv")
    assert all(int(row["count"]) > 0 for row in transitions)
    # per residue and method the transitions add up to the pairs with blocks
    fasta_pairs = {}
    for row in transitions:
        key = (row["method"], row["position"])
        fasta_pairs[key] = fasta_pairs.get(key, 0) + int(row["count"])
    assert max(fasta_pairs.values()) == 119
    neq_rows = table_rows(walk_run / "run.neq_time.tsv")
    assert len(neq_rows) == 2 * n * 12  # windows of 10 frames
    assert {(r["window_first"], r["window_last"]) for r in neq_rows} == {
        (str(f), str(f + 9)) for f in range(0, 120, 10)}
    labels = [row["residue"] for row in counts[:n]]
    assert [row["residue"] for row in neq_rows[:12 * n:12]] == labels
    for row in table_rows(walk_run / "run.changes.tsv"):
        assert float(row["q"]) <= 0.05 and row["time"] == f"{10 * int(row['frame'])}.000"
    for row in table_rows(walk_run / "run.dwell.tsv"):
        assert int(row["runs"]) > 0 and len(row["mean_frames"].split(".")[1]) == 2


def test_pictures_and_report_page(walk_run):
    for method in ("RMSD", "RMSDA"):
        for kind in ("dynamics", "transitions"):
            ElementTree.parse(walk_run / f"run.A.{method}.{kind}.svg")
    (page, data), = chain_pages(walk_run / "report").values()
    dynamics = embedded(page)["mirvox-page"]["dynamics"]["methods"]
    assert [m["method"] for m in dynamics] == ["RMSD", "RMSDA"]
    rows = table_rows(walk_run / "run.changes.tsv")
    for entry in dynamics:
        assert len(entry["neq"]) == 12 and len(entry["neq"][0]) == len(data["residues"])
        assert [str(c[1]) for c in entry["changes"]] == [
            r["frame"] for r in rows if r["method"] == entry["method"]]
    assert (page.parent / (page.stem + ".RMSD.dynamics.svg")).exists()


def test_command_on_models_and_its_own_report(tmp_path):
    """mirvox-batch's FASTA of an NMR entry's models: frames are the models, from 0."""
    models = SHARED_DIR / "pdb" / "2lfu.pdb"
    if not (models.exists() and BATCH):
        pytest.skip("mirvox-batch or the real PDB files are missing")
    subprocess.run([BATCH, "-q", "--all-models", "-o", str(tmp_path / "m"), str(models)],
                   check=True, capture_output=True)
    run = command(tmp_path / "m.fasta", "-o", tmp_path / "d", "--window", "2", "--step", "1",
                  "--report", tmp_path / "report", "--method", "rmsd", "--svg")
    assert run.returncode == 0, run.stderr
    neq_rows = table_rows(tmp_path / "d.neq_time.tsv")
    assert {(r["window_first"], r["window_last"]) for r in neq_rows} == {("0", "1"), ("1", "2")}
    assert {r["method"] for r in neq_rows} == {"RMSD"}
    (page, data), = chain_pages(tmp_path / "report").values()
    assert "dynamics" in embedded(page)["mirvox-page"]


ABCD = np.tile(np.arange(4, dtype=np.uint8), (30, 1))  # blocks A, B, C, D in every frame


def one_frame_fasta(path):
    return write_traj_fasta(path, {"A": {"RMSD": ABCD[:1, :3]}}, dt=1)


def two_chain_fasta(path):
    """Chain A in 30 frames, chain B in the first 20 only."""
    path.write_text(traj_fasta({"A": {"RMSD": ABCD[:20]}, "B": {"RMSD": ABCD[:20]}}, dt=1)
                    + traj_fasta({"A": {"RMSD": ABCD[20:]}}, dt=1, first=20))
    return path


def ten_frames(path):
    return write_traj_fasta(path, {"A": {"RMSD": ABCD[:10]}}, dt=1)


@pytest.mark.parametrize("make,options,status,message", [
    (lambda p: p.write_text("") or p, [], 1, "neither a FASTA"),
    (one_frame_fasta, [], 1, "at least two are needed"),
    (ten_frames, ["--window", "11"], 1, "window 11 is larger than the run (10 frames)"),
    (ten_frames, ["--lag", "10"], 1, "lag 10 is not smaller than the run (10 frames)"),
    (ten_frames, ["--chain", "B"], 1, "chain B is not in"),
    (ten_frames, ["--method", "rmsda"], 1, "has no RMSDA blocks"),
    (two_chain_fasta, [], 1, "chain B has 20 frames but chain A has 30"),
    (ten_frames, ["--lag", "0"], 2, "--lag must be at least 1"),
    (ten_frames, ["--q", "0"], 2, "--q must lie strictly between 0 and 1"),
    (lambda p: p, [], 1, "cannot read"),
])
def test_bad_inputs(tmp_path, make, options, status, message):
    source = make(tmp_path / "in.fasta")
    run = command(source, "-o", tmp_path / "out", *options)
    assert run.returncode == status
    assert message in run.stderr and run.stderr.count("\n") == 1
    assert run.stderr.startswith("mirvox-dynamics: ")
    assert not list(tmp_path.glob("out*"))


# Pictures byte for byte -----------------------------------------------------------------------

DATA_DIR = Path(__file__).parent / "data"


def picture_runs():
    """{name: ChainDynamics} of runs the pictures are checked on."""
    from types import SimpleNamespace

    from mirvox.dynamics_outputs import ChainDynamics
    from mirvox.dynamics_stats import Changes

    rng = np.random.default_rng(7)
    frames = 400
    turns = np.repeat([0, 1], 4)
    index = np.full((frames, 8), -1, dtype=np.int64)
    index[:, 0] = np.concatenate([np.tile(turns, 25), np.tile(turns + 2, 25)])  # change at 200
    pi = np.zeros((8, 16))
    pi[:, [3, 7, 12]] = 1 / 3
    index[:, 1:5] = markov_series(rng, pi[:4], frames, stay=0.6)  # mixed, no change
    index[:100, 2] = -1                                            # windows without a block
    index[:, 5] = np.concatenate([np.tile(turns + 14, 35), np.tile(turns + 5, 15)])
    index[:, 6] = 9                                                # column 7 has no block
    changes = ChainDynamics("x&<'\"α", "RMSDA", ["1", "2A", "<3>", "é4", "5", "6'", '7"', "8&"],
                            "MKLVAÖGS", mirvox.dynamics(index, window=40,
                                                        frames=np.arange(100, 100 + frames)))

    steady = np.tile(np.array([[0, 1, 2, -1]]), (200, 1))
    steady[::2, 1] = 4
    steady[:30, 2] = -1
    quiet = ChainDynamics("B", "RMSD", ["10", "11", "12", "13"], "ACDE",
                          mirvox.dynamics(steady, window=5, q=0.01))

    long_index = (np.arange(1300) + np.tile(turns, 50)[:, None]) % 16
    long_index[200:, 700] = (long_index[200:, 700] + 8) % 16
    long_chain = ChainDynamics("A", "RMSD", [f"{k + 1}{'A' if k == 700 else ''}"
                                             for k in range(1300)], "G" * 1300,
                               mirvox.dynamics(long_index, window=400))

    # exact values where a rounding tie or a clamp shows: Neq 1.75 of a top of 2 gives the red
    # end half way, 509 of a row of 510 leaves 255 / 510 to round; a change outside the windows
    tied = np.zeros((2, 16, 16), dtype=np.int64)
    tied[0, 0, 0], tied[1, 0, 1] = 509, 1
    tied[0, 4, 4] = tied[0, 4, 5] = 3
    no_change = Changes(*(np.zeros(0, dtype=np.int64) for _ in range(7)))
    hand = SimpleNamespace(
        neq_time=np.array([[1.75, np.nan], [1.0, 2.0], [1.5, 1.25]]),
        window_first=np.array([0, 4, 8]), window_last=np.array([3, 7, 11]), window=4,
        lag=3, q_threshold=0.05, transitions=tied,
        changes=Changes(np.array([1, 0]), np.array([20, -4]), np.array([20.0, -4.0]),
                        np.array([-1, 2]), np.array([15, -1]), np.array([1e-9, 0.0123456]),
                        np.array([1.23456e-7, 0.04999])),
        tested=no_change)
    exact = ChainDynamics("h", "RMSD", ["-1", "0"], "PW", hand)
    return {"changes": changes, "quiet": quiet, "long": long_chain, "exact": exact}


PICTURES = [("dynamics_changes.svg", "changes", "heatmap_svg"),
            ("dynamics_quiet.svg", "quiet", "heatmap_svg"),
            ("dynamics_long.svg", "long", "heatmap_svg"),
            ("dynamics_exact.svg", "exact", "heatmap_svg"),
            ("transitions_changes.svg", "changes", "transitions_svg"),
            ("transitions_exact.svg", "exact", "transitions_svg")]


@pytest.mark.parametrize("name,run,picture", PICTURES)
def test_picture_bytes(name, run, picture):
    """The pictures byte for byte: changes and none, windows without Neq, a single window,
    a chain longer than 1200 residues, names with markup, quotes and non-ASCII letters, ties
    in the rounding of colours and shades, a change outside the windows."""
    from mirvox import dynamics_svg

    item = picture_runs()[run]
    assert getattr(dynamics_svg, picture)(item) == (DATA_DIR / name).read_text(encoding="utf-8")


def test_pictures_reject_bad_arrays():
    """The library's pictures take only arrays that fit: Neq (n_windows, n_residues) of
    numbers, one label and letter per residue, windows' frames and changes of matching
    lengths with residues in range, transitions (n_residues, 16, 16) whole and not negative."""
    from mirvox import _core

    good = {"chain": "A", "method": "RMSD", "labels": ["1", "2"], "sequence": "MK", "window": 4,
            "q": 0.05, "neq": np.ones((3, 2)), "window_first": np.array([0, 4, 8]),
            "window_last": np.array([3, 7, 11]), "change_residue": np.array([1]),
            "change_frame": np.array([5]), "change_before": np.array([0]),
            "change_after": np.array([3]), "change_q": np.array([0.01])}
    _core.dynamics_svg(**good)
    cases = [
        ({"neq": np.ones(6)}, "neq must have shape"),
        ({"neq": np.full((3, 2), "x")}, "neq must be an array of numbers"),
        ({"labels": ["1"]}, "labels and sequence must have one entry per residue"),
        ({"sequence": "MKL"}, "labels and sequence must have one entry per residue"),
        ({"window_first": np.array([0, 4])}, "window_first and window_last must be"),
        ({"window_last": np.array([3.0, 7.0, 11.0])}, "window_first and window_last must be"),
        ({"change_residue": np.array([2])}, "change_residue within"),
        ({"change_frame": np.array([5, 6])}, "of one length"),
        ({"change_q": np.array([[0.01]])}, "of one length"),
    ]
    for change, message in cases:
        with pytest.raises(ValueError, match=message):
            _core.dynamics_svg(**{**good, **change})
    _core.transitions_svg("A", "RMSD", 1, np.zeros((2, 16, 16), dtype=np.int64))
    for transitions in (np.zeros((2, 16, 15), dtype=np.int64), np.zeros((16, 16), dtype=np.int64),
                        np.zeros((2, 16, 16)), np.full((2, 16, 16), -1)):
        with pytest.raises(ValueError, match="transitions must be an integer array"):
            _core.transitions_svg("A", "RMSD", 1, transitions)
