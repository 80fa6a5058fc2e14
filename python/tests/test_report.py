# SPDX-License-Identifier: MIT
"""mirvox-batch --report: the data each chain page embeds equals the run's tables, names
stay text and page names stay clean, and a folder that cannot be made is a usage error."""

import re
import shutil
import subprocess
from collections import defaultdict
from pathlib import Path

import pytest

from conftest import BATCH, SHARED_DIR, need
from report_support import chain_pages, embedded, fasta_records, table_rows, trajectory_report

# A crystal structure, NMR ensembles (2lfu, 1lcd with DNA chains skipped), insertion codes,
# seven chains, a CA-only file without any assignable chain and no SEQRES.
CORPUS = ["1ubi.pdb", "2lfu.pdb", "1lcd.pdb", "1orc.pdb", "1tii.pdb", "pdb1gdr.ent", "il2.pdb",
          "2n0n_m1.pdb"]


def batch_report(folder, paths, *options):
    need(BATCH, "mirvox-batch")
    folder = Path(folder)
    run = subprocess.run(
        [BATCH, "-q", "-j", "2", "-o", str(folder / "out"), "--counts", str(folder / "out"),
         "--report", str(folder / "report"), *options, *map(str, paths)],
        capture_output=True, text=True,
    )
    return run


@pytest.fixture(scope="module")
def corpus_report(tmp_path_factory):
    paths = [SHARED_DIR / "pdb" / name for name in CORPUS]
    if not all(p.exists() for p in paths):
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    folder = tmp_path_factory.mktemp("report")
    run = batch_report(folder, paths, "--all-models")
    assert run.returncode in (0, 1), run.stderr
    return folder


def test_page_data_equals_the_tables(corpus_report):
    rows = table_rows(corpus_report / "out.tsv")
    counts = table_rows(corpus_report / "out.counts.tsv")
    pages = chain_pages(corpus_report / "report")
    by_chain = defaultdict(list)
    for row in rows:
        by_chain[(row["file"], row["chain"])].append(row)
    # every assigned chain has its page, and nothing else has one
    assert set(pages) == set(by_chain)
    for key, (page, data) in pages.items():
        models = {row["model"] for row in by_chain[key]}
        shown = [row for row in by_chain[key] if row["model"] == data["model"]]
        assert data["model"] == min(models, key=int)
        assert len(data["residues"]) == len(shown), page
        for residue, row in zip(data["residues"], shown):
            assert residue["label"] == row["residue"]
            assert residue["aa"] == row["aa"]
            assert residue["rmsd_block"] == row["rmsd_pb"]
            assert residue["rmsda_block"] == row["rmsda_pb"]
            # the same digits, null where the table is empty
            assert residue["rmsd"] == (row["rmsd"] or None)
            assert residue["rmsda"] == (row["rmsda"] or None)
        ensemble = len(models) > 1
        assert all(("rmsd_neq" in r) == ensemble for r in data["residues"]), page
        if not ensemble:
            continue
        for method in ("RMSD", "RMSDA"):
            neq = [c for c in counts if (c["file"], c["chain"], c["method"]) == (*key, method)]
            assert len(neq) == len(data["residues"])
            for residue, row in zip(data["residues"], neq):
                assert residue["label"] == row["residue"] or not residue["label"]
                expected = None if row["Neq"] == "NA" else row["Neq"]
                assert residue[method.lower() + "_neq"] == expected
            for picture in ("map", "logo"):
                assert (page.parent / f"{page.stem}.{method}.{picture}.svg").is_file()


def test_index_lists_every_file_and_chain(corpus_report):
    index = embedded(corpus_report / "report" / "index.html")["mirvox-index"]
    summary = table_rows(corpus_report / "out.summary.tsv")
    rows = index["rows"]
    assert index["counts"]["files"] == str(len(summary))
    assert {r["file"] for r in rows} == {s["file"] for s in summary}
    pages = {r["page"] for r in rows if r["page"]}
    assert pages == {p.name for p, _ in chain_pages(corpus_report / "report").values()}
    # a file without an assigned chain shows its status on its rows; a skipped chain of a file
    # with assigned chains is "skipped"
    status = {s["file"]: s["status"] for s in summary}
    for r in rows:
        assert r["status"] in ("ok", "skipped") if status[r["file"]] == "ok" else (
            r["status"] == status[r["file"]])
    skipped = sum(int(s["chains_skipped"]) for s in summary)
    assert len([r for r in rows if r["chain"] and not r["page"]]) == skipped
    for r in rows:
        if r["m"] is not None:
            assert abs(float(r["m"]) + float(r["d"]) + float(r["other"]) - 100) < 0.2


def test_assets_are_written_with_the_viewer_licence(corpus_report):
    from mirvox import _core

    assets = corpus_report / "report" / "assets"
    names = {p.name for p in assets.iterdir()}
    viewer = {"3Dmol-min.js", "3Dmol.LICENSE.txt"} if _core.report_has_viewer() else set()
    assert names == viewer | {"mirvox-report.js", "mirvox-report.css"}
    if viewer:
        assert "BSD" in (assets / "3Dmol.LICENSE.txt").read_text()
    # the pages fetch nothing: every script and style is a relative path into assets/
    for page in (corpus_report / "report").glob("*.html"):
        text = page.read_text()
        assert "http:" not in text.replace("http://www.w3.org", "")
        assert "https:" not in text


def test_hostile_and_clashing_names(tmp_path):
    source = SHARED_DIR / "pdb" / "1ubi.pdb"
    if not source.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    names = ["a<b>&\"c'.pdb", "a_b__c_.pdb", "A_B__C_.pdb", "<img src=x onerror=alert(1)>.pdb"]
    for n, name in enumerate(names):
        (tmp_path / f"d{n}").mkdir()
        shutil.copy(source, tmp_path / f"d{n}" / name)
    paths = [tmp_path / f"d{n}" / name for n, name in enumerate(names)]
    run = batch_report(tmp_path, paths)
    assert run.returncode == 0, run.stderr
    pages = chain_pages(tmp_path / "report")
    assert sorted(data["file"] for _, data in pages.values()) == sorted(map(str, paths))
    files = [page.name for page, _ in pages.values()]
    # four pages, no two of them the same file even where case is ignored
    assert len({f.lower() for f in files}) == 4
    for page, data in pages.values():
        assert set(page.name) <= set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789.-_")
        text = page.read_text()
        # the name appears only escaped: in the title as character references, in the JSON
        # with \u003c and the like
        assert "<b>" not in text and "<img" not in text
        title = text.split("<title>")[1].split("</title>")[0]
        assert "<" not in title and '"' not in title and "'" not in title


def test_pages_say_when_the_build_has_no_viewer(tmp_path):
    """A build without the viewer library (no npm) writes the pages without it and says so on
    each page and in one line on standard error; a build with it says nothing."""
    from mirvox import _core

    source = SHARED_DIR / "pdb" / "1ubi.pdb"
    if not source.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    run = batch_report(tmp_path, [source])
    assert run.returncode == 0, run.stderr
    (page, _), = chain_pages(tmp_path / "report").values()
    text = page.read_text()
    note = f'<p class="mv-muted" id="mirvox-no-viewer">{_core.msg_report_no_viewer_page}</p>'
    if _core.report_has_viewer():
        assert run.stderr == ""
        assert '<script src="assets/3Dmol-min.js"></script>' in text and note not in text
    else:
        assert run.stderr == f"mirvox-batch: {_core.msg_report_no_viewer}\n"
        assert "3Dmol" not in text and note in text
        assert "no 3D view" in _core.msg_report_no_viewer_page
        assert "no 3D view" in _core.msg_report_no_viewer
        # the trajectories' pages and their notebook views as well
        pytest.importorskip("MDAnalysis")
        (tmp_path / "t").mkdir()
        traj = trajectory_report(tmp_path / "t", source)
        assert traj.returncode == 0, traj.stderr
        assert traj.stderr == f"mirvox-traj: {_core.msg_report_no_viewer}\n"
        (page, _), = chain_pages(tmp_path / "t" / "report").values()
        assert note in page.read_text()


def test_page_writer_checks_python_values():
    """Values handed from Python become JSON (numbers, null, strings through the JSON string
    writer) or a ValueError naming the residue and field; the caller's objects stay as they
    were."""
    import copy
    import json
    import math

    import numpy as np
    from mirvox import _core

    good = ("1", "A", "D", "1.250", "P", 12.5, None, None)

    def page(residues, structures=(), file="f.pdb", chain="A"):
        html = _core.report_chain_page(file, chain, 1, 1, True, False, residues,
                                       list(structures))
        found = {m.group("id"): json.loads(m.group("text")) for m in
                 re.finditer(r'<script type="application/json" id="(?P<id>[a-z-]+)">'
                             r"(?P<text>.*?)</script>", html, re.S)}
        assert set(found) == {"mirvox-data", "mirvox-page", "mirvox-stem"}
        return html, found

    hostile = "</script><script>alert(1)</script>"
    residues = [(hostile, "<", "A", float("nan"), "Z", float("inf"), -math.inf, np.float32(2)),
                ("2\u2028\"", "G", "P", 0.12345, "Z", 7, "3", "-0.5e+3"),
                ["3", "K", "Z", None, "A", np.float64(1.0), 1.5, None]]
    kept = copy.deepcopy(residues)
    html, found = page(residues, [(hostile, "[1,0,0,0,1,1,1,2,2,2]")], file=hostile,
                       chain=hostile)
    assert residues == kept or all(
        repr(a) == repr(b) for a, b in zip(residues, kept))  # NaN is not equal to itself
    assert "<script>alert" not in html
    data = found["mirvox-data"]
    assert data["file"] == hostile and data["chain"] == hostile
    assert [r["label"] for r in data["residues"]] == [hostile, "2\u2028\"", "3"]
    assert [(r["rmsd"], r["rmsda"], r["rmsd_neq"], r["rmsda_neq"]) for r in
            data["residues"]] == [(None, None, None, 2.0), (0.123, 7.0, 3, -500.0),
                                  (None, 1.0, 1.5, None)]
    # numbers from Python floats get the tables' decimals; texts stay as given
    assert '"rmsd":0.123,' in html and '"rmsda":7.00,' in html and '"rmsda_neq":-0.5e+3}' in html
    assert found["mirvox-page"]["structures"][0]["name"] == hostile
    bad = [
        ((good[:7],), "residue 0: not a tuple"),
        (("not a tuple",), "residue 0: not a tuple"),
        ((good, good[:2] + ('"',) + good[3:]), "residue 1: rmsd_block must be one of"),
        ((good[:4] + ("Q",) + good[5:],), "rmsda_block must be one of the letters A-P or Z"),
        ((good[:2] + ("a",) + good[3:],), "rmsd_block must be one of"),
        ((good[:2] + ("",) + good[3:],), "rmsd_block must be one of"),
        ((good[:2] + (None,) + good[3:],), "rmsd_block must be one of"),
        ((good[:1] + ("AB",) + good[2:],), "residue 0: aa must be one character"),
        (((1,) + good[1:],), "residue 0: label must be a str"),
        ((good[:3] + ("nan",) + good[4:],), "residue 0: rmsd must be a number"),
        ((good[:3] + ("1</script>",) + good[4:],), "rmsd must be a number"),
        ((good[:3] + ("",) + good[4:],), "rmsd must be a number"),
        ((good[:3] + (True,) + good[4:],), "rmsd must be a number"),
        ((good[:3] + (b"1",) + good[4:],), "rmsd must be a number"),
        ((good[:3] + ([1.0],) + good[4:],), "rmsd must be a number"),
        ((good[:6] + ("1,2",) + good[7:],), "rmsd_neq must be a number"),
    ]
    for residues, message in bad:
        with pytest.raises(ValueError, match=re.escape(message)):
            page(list(residues))
    for atoms in (hostile, "[1,2,3]", "[1,2,3,4,5,6,7,8,9,\"x\"]", "[1,2,3,4,5,6,7,8,9,10,]",
                  "[1,2,3,4,5,6,7,8,9,NaN]", "{}", ""):
        with pytest.raises(ValueError, match="atoms must be the text of backbone_json"):
            page([good], [("s", atoms)])
    writer = _core.ReportWriter("/nonexistent/never", "t", "c")
    for name in ("/../../x.svg", "x.svg", ".a/b.svg", "."):
        with pytest.raises(ValueError, match="the name must start with '.'"):
            writer.add_chain("f", "A", 1, 1, False, False, [good], [], [(name, "<svg/>")])
    # the 3D view's backbone keeps every residue, and the caller's array stays as it was
    backbone = np.arange(10001 * 9, dtype=np.float64).reshape(10001, 3, 3) / 1000
    before = backbone.copy()
    atoms = json.loads(_core.backbone_json(backbone))
    assert atoms[::10] == list(range(1, 10002))
    assert np.array_equal(backbone, before)


def test_report_folder_that_cannot_be_made_is_a_usage_error(tmp_path):
    need(BATCH, "mirvox-batch")
    source = SHARED_DIR / "pdb" / "1ubi.pdb"
    blocker = tmp_path / "file"
    blocker.write_text("")
    run = subprocess.run(
        [BATCH, "-q", "-o", str(tmp_path / "out"), "--report", str(blocker / "report"),
         str(source)],
        capture_output=True, text=True,
    )
    assert run.returncode == 2
    assert run.stderr == f"mirvox-batch: cannot create {blocker / 'report'}\n"


def test_runs_without_report_are_unchanged(tmp_path):
    source = SHARED_DIR / "pdb" / "2lfu.pdb"
    if not source.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    need(BATCH, "mirvox-batch")
    outputs = []
    for name, extra in (("plain", []), ("report", ["--report", str(tmp_path / "r")])):
        prefix = tmp_path / name
        subprocess.run([BATCH, "-q", "--all-models", "-o", str(prefix), "--counts", str(prefix),
                        *extra, str(source)], check=True, capture_output=True)
        outputs.append([(prefix.parent / (name + ext)).read_bytes()
                        for ext in (".fasta", ".tsv", ".summary.tsv", ".counts.tsv")])
    assert outputs[0] == outputs[1]


@pytest.fixture(scope="module")
def ensemble_trajectory(tmp_path_factory):
    """mirvox-traj on the three models of an NMR entry, clustered in two, with a report."""
    pytest.importorskip("MDAnalysis")
    topology = SHARED_DIR / "pdb" / "2lfu.pdb"
    if not topology.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    folder = tmp_path_factory.mktemp("trajectory")
    run = trajectory_report(folder, topology, "--cluster", "2")
    assert run.returncode == 0, run.stderr
    return folder, run


def test_trajectory_page_equals_its_counts_and_records(ensemble_trajectory):
    folder, run = ensemble_trajectory
    (page, data), = chain_pages(folder / "report").values()
    # the blocks shown are those of cluster 1's medoid
    medoid = int(run.stdout.splitlines()[1].split("medoid frame ")[1].split()[0])
    assert data["model"] == str(medoid)
    records = fasta_records(folder / "t.fasta")
    for method in ("RMSD", "RMSDA"):
        header = next(h for h in records if f"|frame={medoid}|" in h and
                      h.endswith(f"|chain=A|method={method}"))
        assert "".join(r[method.lower() + "_block"] for r in data["residues"]) == records[header]
        neq = [row["Neq"] for row in table_rows(folder / "t.counts.tsv")
               if row["method"] == method]
        assert [r[method.lower() + "_neq"] for r in data["residues"]] == [
            None if n == "NA" else n for n in neq]
        for kind in ("map", "logo"):
            assert (folder / "report" / f"{page.stem}.{method}.{kind}.svg").is_file()
    assert all((r["rmsd"] is None) == (r["rmsd_block"] == "Z") for r in data["residues"])
    structures = embedded(page)["mirvox-page"]["structures"]
    assert [s["name"].split(":")[0] for s in structures] == ["cluster 1", "cluster 2"]
    # the 3D view's backbone: per residue with coordinates its place in the page and 9
    # coordinates; the models differ
    atoms = [s["atoms"] for s in structures]
    places = [int(a) for a in atoms[0][::10]]
    assert places == [k + 1 for k, r in enumerate(data["residues"]) if r["label"]]
    assert len(atoms[1]) == len(atoms[0]) and atoms[1] != atoms[0]


def test_notebook_view_shows_the_report_page_of_its_frame(ensemble_trajectory, tmp_path):
    """The notebook view and the report page come from one builder: for the frame the report
    shows, the residues, blocks, distances and Neq are the same text, and so is the 3D view's
    backbone of that frame."""
    import MDAnalysis as mda

    from mirvox.analysis import ProteinBlocks

    folder, run = ensemble_trajectory
    (page, data), = chain_pages(folder / "report").values()
    medoid = int(data["model"])
    topology = SHARED_DIR / "pdb" / "2lfu.pdb"
    pb = ProteinBlocks(mda.Universe(str(topology)).select_atoms("protein")).run()
    pb.view(frame=medoid).save(str(tmp_path / "view.html"))
    view = embedded(tmp_path / "view.html")
    assert view["mirvox-data"]["residues"] == data["residues"]
    assert [view["mirvox-data"][k] for k in ("file", "chain", "model")] == [
        data[k] for k in ("file", "chain", "model")]
    structure, = view["mirvox-page"]["structures"]
    assert structure == dict(embedded(page)["mirvox-page"]["structures"][0],
                             name=f"frame {medoid}")


def test_trajectory_report_folder_that_cannot_be_made(tmp_path):
    pytest.importorskip("MDAnalysis")
    blocker = tmp_path / "file"
    blocker.write_text("")
    run = trajectory_report(blocker, SHARED_DIR / "pdb" / "1ubi.pdb")
    assert run.returncode == 2
    assert run.stderr == f"mirvox-traj: cannot create {blocker / 'report'}\n"


def test_notebook_views_need_no_ipython(tmp_path):
    pytest.importorskip("MDAnalysis")
    source = SHARED_DIR / "pdb" / "2lfu.pdb"
    script = (
        "import sys\n"
        "sys.modules['IPython'] = None\n"  # any import of IPython fails
        "import MDAnalysis as mda, mirvox\n"
        "from mirvox.analysis import ProteinBlocks\n"
        f"chain = mirvox.read({str(source)!r})[0]\n"
        "tracks = mirvox.assign(chain)._repr_html_()\n"
        f"pb = ProteinBlocks(mda.Universe({str(source)!r}).select_atoms('protein')).run()\n"
        "summary = pb._repr_html_()\n"
        "view = pb.view(frame=1)\n"
        f"view.save({str(tmp_path / 'view.html')!r})\n"
        "print(tracks.count('background:'), summary.count('background:'))\n"
        "print('srcdoc=' in view._repr_html_())\n"
    )
    import subprocess
    import sys

    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    n = len(chain_sequence(source))
    assert run.stdout.split() == [str(2 * n), str(2 * 160), "True"]
    page = (tmp_path / "view.html").read_text()
    # one file: no asset is referenced, the data is there
    assert 'src="assets/' not in page and 'href="assets/' not in page
    data = embedded(tmp_path / "view.html")["mirvox-data"]
    assert data["model"] == "1" and len(data["residues"]) == 160


def chain_sequence(source):
    import mirvox

    return mirvox.read(str(source))[0].sequence
