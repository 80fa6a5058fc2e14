# SPDX-License-Identifier: MIT
"""mirvox-dataset and workflow/dataset.smk: a dataset's trajectories give the files mirvox-traj
gives, its comparisons those of mirvox-compare, its summary what those files say; failures
are reported and do not stop the others; the workflow gives the same bytes and resumes."""

import csv
import filecmp
import json
import os
import re
import shutil
import subprocess
import sys
import warnings
from pathlib import Path

import numpy as np
import pytest

warnings.simplefilter("ignore")
h5py = pytest.importorskip("h5py")
mda = pytest.importorskip("MDAnalysis")
warnings.simplefilter("ignore")

import mirvox  # noqa: E402
from mdcath_support import DOMAIN, ENTRIES, make_mdcath_dataset  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
TRAJ_SUFFIXES = (".fasta", ".counts.tsv", ".npz", ".transitions.tsv", ".dwell.tsv",
                 ".neq_time.tsv", ".changes.tsv", ".dynamics.npz")


def command(module, *args, cwd=None):
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    return subprocess.run([sys.executable, "-m", module, *map(str, args)], capture_output=True,
                          text=True, cwd=cwd, env=env)


def table(path):
    with open(path, encoding="utf-8", newline="") as handle:
        return list(csv.DictReader(handle, delimiter="\t", quoting=csv.QUOTE_NONE))


def index_rows(folder):
    text = (Path(folder) / "report" / "index.html").read_text(encoding="utf-8")
    data = re.search(r'<script type="application/json" id="mirvox-index">(.*?)</script>', text,
                     re.S).group(1)
    return json.loads(data)["rows"]


def tree(folder):
    """Every file under folder (the workflow's own .workflow left out) by relative path."""
    found = {}
    for top, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if d != ".workflow"]
        for name in files:
            path = Path(top) / name
            found[str(path.relative_to(folder))] = path.read_bytes()
    return found


@pytest.fixture(scope="module")
def mdcath(tmp_path_factory):
    """The mdCATH folder (two temperatures, two replicas) run by mirvox-dataset."""
    folder, _ = make_mdcath_dataset(tmp_path_factory.mktemp("mdcath"))
    out = tmp_path_factory.mktemp("run") / "out"
    run = command("mirvox.dataset", folder, "-o", out, "-q")
    assert run.returncode == 0, run.stderr
    return folder, out


@pytest.mark.parametrize("temperature,replica", [e[1:] for e in ENTRIES])
def test_trajectory_files_are_those_of_mirvox_traj(mdcath, tmp_path, temperature, replica):
    folder, out = mdcath
    prefix = tmp_path / "traj"
    run = command("mirvox.traj", "-s", folder / f"mdcath_dataset_{DOMAIN}.h5", "--temperature",
                  temperature, "--replica", replica, "--npz", "--dynamics", "-q", "-o", prefix)
    assert run.returncode == 0, run.stderr
    ours = out / DOMAIN / temperature / replica
    for suffix in TRAJ_SUFFIXES:
        assert filecmp.cmp(f"{prefix}{suffix}", f"{ours}{suffix}", shallow=False), suffix
    written = sorted(p.name for p in ours.parent.iterdir() if p.name.startswith(replica + "."))
    assert written == sorted(replica + s for s in TRAJ_SUFFIXES + (".status.tsv", ".page.json"))


def test_comparison_is_that_of_mirvox_compare(mdcath, tmp_path):
    _, out = mdcath
    npz = {t: [out / DOMAIN / t / f"{r}.npz" for r in ("0", "1")] for t in ("320", "450")}
    run = command("mirvox.compare", "-a", *npz["320"], "-b", *npz["450"], "-o", tmp_path / "c")
    assert run.returncode == 0, run.stderr
    assert filecmp.cmp(tmp_path / "c.compare.tsv", out / DOMAIN / "450.compare.tsv",
                       shallow=False)
    assert not (out / DOMAIN / "320.compare.tsv").exists()


def test_summary_says_what_the_files_say(mdcath):
    _, out = mdcath
    rows = {r["condition"]: r for r in table(out / "summary.tsv")}
    assert list(rows) == ["320", "450"]
    for condition, row in rows.items():
        frames, neqs, points = 0, [], 0
        for replica in ("0", "1"):
            prefix = out / DOMAIN / condition / replica
            with np.load(f"{prefix}.npz") as data:
                frames += len(data["frames"])
                residues = data["rmsd_index"].shape[1]
            neq = [float(r["Neq"]) for r in table(f"{prefix}.counts.tsv")
                   if r["method"] == "RMSD" and r["Neq"] != "NA"]
            neqs.append(np.mean(neq))
            points += sum(r["method"] == "RMSD" for r in table(f"{prefix}.changes.tsv"))
        assert (row["replicas"], row["frames"], row["residues"]) == ("2", str(frames),
                                                                     str(residues))
        assert float(row["mean_neq"]) == pytest.approx(np.mean(neqs), abs=1e-3)
        assert row["change_points"] == str(points)
        assert row["status"] == "ok"
    assert (rows["320"]["changed_vs_reference"], rows["320"]["message"]) == ("NA", "reference")
    changed = sum(r["method"] == "RMSD" and r["changed"] == "1"
                  for r in table(out / DOMAIN / "450.compare.tsv"))
    assert rows["450"]["changed_vs_reference"] == str(changed)


def test_index_links_a_page_per_system_and_condition(mdcath):
    _, out = mdcath
    rows = index_rows(out)
    assert [(r["file"], r["chain"]) for r in rows] == [(DOMAIN, "320"), (DOMAIN, "450")]
    for row in rows:
        page = out / "report" / row["page"]
        assert page.is_file()
        assert (out / "report" / (page.stem + ".RMSD.dynamics.svg")).is_file()
    assert (out / "report" / f"{DOMAIN}.450.RMSD.compare.svg").is_file()


def test_python_function_returns_the_summary(mdcath, tmp_path):
    folder, out = mdcath
    result = mirvox.dataset(str(folder), str(tmp_path / "out"), reference="450")
    assert result.failed == []
    summary = result.summary
    assert list(summary["condition"]) == ["320", "450"]
    assert list(summary["changed_vs_reference"]) == [
        int(table(out / "summary.tsv")[1]["changed_vs_reference"]), -1]
    assert str(tmp_path / "out" / "summary.tsv") in result.paths
    assert (tmp_path / "out" / DOMAIN / "320.compare.tsv").is_file()
    from mirvox.dataset.manifest import ordered
    assert ordered(["450", "320", "1e3"]) == ["320", "450", "1e3"]
    assert ordered(["wt", "mut", "wt"]) == ["wt", "mut"]


@pytest.fixture(scope="module")
def manifest_run(mdcath, tmp_path_factory):
    """A manifest with relative paths (run from another folder): a system with a missing
    trajectory, a system named to climb out of the output folder with one condition and a
    selection."""
    folder, _ = mdcath
    top = tmp_path_factory.mktemp("manifest")
    data = top / "set" / "data"
    data.mkdir(parents=True)
    for name in ("top.pdb", "320_0.dcd", "320_1.dcd", "450_0.dcd", "450_1.dcd"):
        shutil.copy(folder / name, data / name)
    rows = [("hpv", "wt", "1", "data/top.pdb", "data/320_0.dcd", ""),
            ("hpv", "wt", "2", "data/top.pdb", "data/320_1.dcd", ""),
            ("hpv", "hot", "1", "data/top.pdb", "data/450_0.dcd", ""),
            ("hpv", "hot", "2", "data/top.pdb", "data/missing.dcd", ""),
            ("../../lone", "wt", "1", "data/top.pdb", "data/450_1.dcd",
             "protein and resid 1:40")]
    lines = ["system\tcondition\treplica\ttopology\ttrajectory\tselection"]
    lines += ["\t".join(row) for row in rows]
    (top / "set" / "manifest.tsv").write_text("\n".join(lines) + "\n")
    run = command("mirvox.dataset", "set/manifest.tsv", "-o", "out", "-q", cwd=top)
    return top, run


def test_manifest_run_goes_on_past_a_missing_file(manifest_run):
    top, run = manifest_run
    assert run.returncode == 1
    assert "hpv/hot/2: cannot read set/data/missing.dcd" in run.stderr
    assert "Traceback" not in run.stderr
    rows = {(r["system"], r["condition"]): r for r in table(top / "out" / "summary.tsv")}
    assert list(rows) == [("hpv", "wt"), ("hpv", "hot"), ("../../lone", "wt")]
    hot = rows["hpv", "hot"]
    assert (hot["replicas"], hot["status"]) == ("1", "partial")
    assert hot["message"].startswith("replica 2: cannot read set/data/missing.dcd")
    assert hot["changed_vs_reference"].isdigit()
    lone = rows["../../lone", "wt"]
    assert (lone["residues"], lone["changed_vs_reference"]) == ("40", "NA")
    assert lone["message"] == "no comparison: one condition"
    failed = [r for r in index_rows(top / "out") if r["status"] != "ok"]
    assert [(r["file"], r["chain"]) for r in failed] == [("hpv", "hot")]


def test_manifest_names_stay_inside_and_selection_is_mirvox_traj_s(manifest_run, tmp_path):
    top, _ = manifest_run
    assert sorted(p.name for p in top.iterdir()) == ["out", "set"]
    lone = top / "out" / ".._.._lone" / "wt" / "1"
    run = command("mirvox.traj", "-s", "set/data/top.pdb", "-f", "set/data/450_1.dcd",
                  "--select", "protein and resid 1:40", "--npz", "--dynamics", "-q", "-o",
                  tmp_path / "lone", cwd=top)
    assert run.returncode == 0, run.stderr
    for suffix in TRAJ_SUFFIXES:
        assert filecmp.cmp(f"{tmp_path / 'lone'}{suffix}", f"{lone}{suffix}", shallow=False)


HEADER = "system\tcondition\treplica\ttopology\ttrajectory\n"


@pytest.mark.parametrize("text, args, message", [
    ("", (), "empty file, no header"),
    (HEADER, (), "no trajectory listed"),
    ("system\tcondition\treplica\ttopology\n", (), "missing column(s) trajectory"),
    (HEADER + "a\tc\t1\tt.pdb\t-\na\tc\t1\tt.pdb\t-\n", (), "listed twice (first on line 2)"),
    (HEADER + "a/b\tc\t1\tt.pdb\t-\na_b\tc\t1\tt.pdb\t-\n", (), "give the same output files"),
    (HEADER + "a\tc\tr\tt.pdb\t-\na\tc\tr.npz\tt.pdb\t-\n", (), "give the same output files"),
    (HEADER + "report\tc\t1\tt.pdb\t-\n", (), "taken by the run's own output"),
    (HEADER + "a\tc\t1\tt.pdb\t-\n", ("--reference", "d"), "no condition d"),
    (HEADER + "a\tc\t1\tt.pdb\n", (), "line 2: 4 fields, the header has 5"),
])
def test_bad_manifest_is_one_line(tmp_path, text, args, message):
    (tmp_path / "m.tsv").write_text(text)
    run = command("mirvox.dataset", tmp_path / "m.tsv", "-o", tmp_path / "out", *args)
    assert run.returncode == 1
    assert run.stderr.count("\n") == 1 and message in run.stderr, run.stderr
    assert not (tmp_path / "out").exists()


@pytest.mark.skipif(shutil.which("snakemake") is None, reason="snakemake not installed")
def test_workflow_gives_the_same_bytes_and_resumes(mdcath, tmp_path):
    folder, _ = mdcath
    (tmp_path / "one").mkdir()
    (tmp_path / "two").mkdir()
    run = command("mirvox.dataset", folder, "-o", "out", "-q", cwd=tmp_path / "one")
    assert run.returncode == 0, run.stderr

    def workflow():
        env = dict(os.environ, SOURCE_DATE_EPOCH="0")
        return subprocess.run(
            ["snakemake", "-s", str(ROOT / "workflow" / "dataset.smk"), "--cores", "2",
             "--config", f"dataset={folder}", "outdir=out", "systems_per_shard=1",
             f"mirvox_dataset={sys.executable} -m mirvox.dataset"],
            cwd=tmp_path / "two", capture_output=True, text=True, env=env)

    flow = workflow()
    assert flow.returncode == 0, flow.stderr
    expected = tree(tmp_path / "one" / "out")
    assert tree(tmp_path / "two" / "out") == expected
    for path in (tmp_path / "two" / "out" / DOMAIN / "450").glob("1.*"):
        path.unlink()
    flow = workflow()
    assert flow.returncode == 0, flow.stderr
    assert "rule trajectories" in flow.stderr
    assert tree(tmp_path / "two" / "out") == expected
    flow = workflow()
    assert "Nothing to be done" in flow.stderr


@pytest.mark.skipif(shutil.which("snakemake") is None, reason="snakemake not installed")
def test_workflow_reports_a_failed_trajectory_and_fails(manifest_run):
    top, _ = manifest_run
    flow = subprocess.run(
        ["snakemake", "-s", str(ROOT / "workflow" / "dataset.smk"), "--cores", "2",
         "--config", "dataset=set/manifest.tsv", "outdir=flow", "systems_per_shard=1",
         f"mirvox_dataset={sys.executable} -m mirvox.dataset"],
        cwd=top, capture_output=True, text=True)
    assert flow.returncode != 0
    assert "1 of 5 trajectories failed" in flow.stderr
    ours, theirs = tree(top / "out"), tree(top / "flow")
    # the index names the output folder of its run
    assert ours.pop("report/index.html") and theirs.pop("report/index.html")
    assert theirs == ours
