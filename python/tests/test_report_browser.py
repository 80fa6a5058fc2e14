# SPDX-License-Identifier: MIT
"""The HTML report in a real browser: Debian's chromium, headless, with software WebGL, driven
by Selenium. Pages open from file:// with name resolution off, so nothing can be fetched.
One screenshot per page type is kept in MIRVOX_TEST_ARTEFACTS (not compared to anything).

Skipped when chromium, chromedriver or Selenium is missing."""

import io
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from conftest import BATCH, SHARED_DIR, need
from report_support import (chain_pages, embedded, fasta_records, model_walk_trajectory,
                            table_rows, trajectory_report)

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
ARTEFACTS = Path(os.environ.get("MIRVOX_TEST_ARTEFACTS", tempfile.gettempdir()))
HOSTILE = "a<b>&\"c'.pdb"


@pytest.fixture(scope="module")
def browser():
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        pytest.skip("selenium not installed")
    if not (Path(CHROMIUM).exists() and Path(CHROMEDRIVER).exists()):
        pytest.skip("chromium or chromedriver not installed")
    profile = tempfile.mkdtemp(prefix="mirvox-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--disable-dev-shm-usage",
                     "--window-size=1280,1400", "--host-resolver-rules=MAP * ~NOTFOUND",
                     f"--user-data-dir={profile}"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    yield driver
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)


def open_page(driver, path, ready):
    driver.get(Path(path).resolve().as_uri())
    deadline = time.time() + 30
    while driver.execute_script("return document.body && document.body.dataset.ready") != ready:
        assert time.time() < deadline, f"{path} not drawn"
        time.sleep(0.05)


def console_errors(driver):
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def only_local_resources(driver):
    urls = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name)")
    return all(url.startswith("file://") for url in urls)


def picture(png):
    from PIL import Image

    return Image.open(io.BytesIO(png)).convert("RGB")


def painted_share(image):
    """Share of the pixels that are not the white background."""
    pixels = list(image.getdata())
    return sum(1 for p in pixels if p != (255, 255, 255)) / len(pixels)


def wait_for(driver, script, timeout=10):
    deadline = time.time() + timeout
    while not driver.execute_script(script):
        assert time.time() < deadline, script
        time.sleep(0.05)


@pytest.fixture(scope="module")
def batch_report(tmp_path_factory):
    need(BATCH, "mirvox-batch")
    files = [SHARED_DIR / "pdb" / name for name in ("1ubi.pdb", "2lfu.pdb", "1tii.pdb",
                                                    "pdb1gdr.ent")]
    if not all(f.exists() for f in files):
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    folder = tmp_path_factory.mktemp("browser")
    (folder / "in").mkdir()
    shutil.copy(files[0], folder / "in" / HOSTILE)
    subprocess.run([BATCH, "-q", "-j", "2", "--all-models", "-o", str(folder / "out"),
                    "--report", str(folder / "report"), *map(str, files),
                    str(folder / "in" / HOSTILE)], capture_output=True)
    return folder


def check_chain_page(driver, page, data, rows, interact=False, screenshot=None):
    """The checks every chain page passes: drawn without errors or fetches, one track cell
    per residue with the table's block, a painted 3D view; with interact, hover both ways and
    the method toggle."""
    open_page(driver, page, "chain")
    assert console_errors(driver) == []
    assert only_local_resources(driver)
    for method, column in (("rmsd", "rmsd_pb"), ("rmsda", "rmsda_pb")):
        blocks = driver.execute_script(
            "return Array.from(document.querySelectorAll("
            f"'.mv-blocks[data-method={method}] .mv-cell'), c => c.dataset.block)")
        assert blocks == [row[column] for row in rows]
    viewer = driver.find_element("id", "mv-viewer")
    before = picture(viewer.screenshot_as_png)
    assert painted_share(before) > 0.02
    assert len(set(before.getdata())) > 20  # shaded cartoon in several block colours
    if not interact:
        assert console_errors(driver) == []
        return

    # hover in the tracks: the values are shown, the cell marked and a marker drawn in 3D
    from selenium.webdriver.common.action_chains import ActionChains

    assigned = [i for i, r in enumerate(data["residues"]) if r["rmsd_block"] != "Z"]
    target = assigned[len(assigned) // 2]
    cell = driver.find_elements("css selector", ".mv-blocks[data-method=rmsd] .mv-cell")[target]
    driver.execute_script("arguments[0].scrollIntoView({inline: 'center'})", cell)
    ActionChains(driver).move_to_element(cell).perform()
    wait_for(driver, f"return mirvoxReport.state.hovered === {target}")
    info = driver.find_element("id", "mv-info").text
    residue = data["residues"][target]
    assert residue["label"] in info and residue["rmsd"] in info
    assert "mv-hover" in cell.get_attribute("class")
    centre = driver.execute_script(
        "const s = mirvoxReport.viewer.shapes; return s.length === 1 ? "
        "[s[0].boundingSphere.center.x, s[0].boundingSphere.center.y,"
        " s[0].boundingSphere.center.z] : null")
    ca = driver.execute_script(
        f"const a = mirvoxReport.state.model.selectedAtoms({{resi: {target + 1}, atom: 'CA'}})[0];"
        "return [a.x, a.y, a.z]")
    assert centre is not None and max(abs(a - b) for a, b in zip(centre, ca)) < 0.01

    # hover in the 3D view: the pointer is moved over a spot where the viewer's own picking
    # finds the cartoon, and the tracks then mark the residue found there
    driver.execute_script("mirvoxReport.hover(null)")
    point = driver.execute_script(
        "const v = mirvoxReport.viewer;"
        "for (let y = 0.05; y < 1; y += 0.05) for (let x = 0.05; x < 1; x += 0.05) {"
        "  const hit = v.targetedObjects(2 * x - 1, 1 - 2 * y, v.hoverables);"
        "  if (hit.length) return [x * v.WIDTH, y * v.HEIGHT, hit[0].clickable.resi - 1];"
        "} return null;")
    assert point is not None
    size = viewer.size
    ActionChains(driver).move_to_element_with_offset(
        viewer, int(point[0] - size["width"] / 2), int(point[1] - size["height"] / 2)).perform()
    wait_for(driver, "return mirvoxReport.state.hoveredFrom === 'structure'")
    hovered = driver.execute_script("return mirvoxReport.state.hovered")
    assert abs(hovered - point[2]) <= 1  # the pointer lands within a pixel of the spot
    marked_cells = driver.find_elements("css selector", ".mv-blocks .mv-cell.mv-hover")
    assert {c.get_attribute("data-i") for c in marked_cells} == {str(hovered)}

    # the method toggle recolours the structure by the other method's blocks
    differing = [i for i, r in enumerate(data["residues"])
                 if r["rmsd_block"] != r["rmsda_block"]]
    colours = "return %s.map(i => mirvoxReport.residueColour(i))" % differing
    driver.execute_script("mirvoxReport.hover(null)")
    plain = picture(viewer.screenshot_as_png)
    by_rmsd = driver.execute_script(colours)
    driver.find_element("id", "mv-colour-rmsda").click()
    assert driver.execute_script("return document.body.dataset.colouring") == "rmsda"
    by_rmsda = driver.execute_script(colours)
    assert all(a != b for a, b in zip(by_rmsd, by_rmsda))
    if differing:
        assert picture(viewer.screenshot_as_png) != plain
    driver.find_element("id", "mv-colour-rmsd").click()
    if screenshot:
        driver.save_screenshot(str(ARTEFACTS / screenshot))
    assert console_errors(driver) == []


def test_every_chain_page_of_the_batch_report(browser, batch_report):
    ARTEFACTS.mkdir(parents=True, exist_ok=True)
    rows = table_rows(batch_report / "out.tsv")
    for (file, chain), (page, data) in chain_pages(batch_report / "report").items():
        shown = [r for r in rows if (r["file"], r["chain"], r["model"]) ==
                 (file, chain, data["model"])]
        interact = "1ubi" in file or "2lfu" in file
        name = "report-ensemble-page.png" if "2lfu" in file else None
        check_chain_page(browser, page, data, shown, interact, name)


def test_ensemble_page_colours_by_neq(browser, batch_report):
    pages = chain_pages(batch_report / "report")
    page, data = next(v for k, v in pages.items() if "2lfu" in k[0])
    open_page(browser, page, "chain")
    legend = browser.find_element("id", "mv-neq-legend")
    assert not legend.is_displayed()
    browser.find_element("id", "mv-colour-neq_rmsd").click()
    assert legend.is_displayed()
    # Neq 1 is blue, the largest Neq red
    neq = [(float(r["rmsd_neq"]), i) for i, r in enumerate(data["residues"]) if r["rmsd_neq"]]
    low = min(neq)[1]
    high = max(neq)[1]
    assert browser.execute_script(f"return mirvoxReport.residueColour({low})") == \
        "rgb(44,95,184)"
    assert browser.execute_script(f"return mirvoxReport.residueColour({high})") == \
        "rgb(198,40,40)"
    images = browser.find_elements("css selector", ".mv-pictures img")
    assert len(images) == 4
    assert all(browser.execute_script("return arguments[0].naturalWidth", i) > 0
               for i in images)
    assert console_errors(browser) == []


def test_index_filters_and_sorts(browser, batch_report):
    index = embedded(batch_report / "report" / "index.html")["mirvox-index"]
    open_page(browser, batch_report / "report" / "index.html", "index")
    assert console_errors(browser) == []
    assert only_local_resources(browser)
    browser.save_screenshot(str(ARTEFACTS / "report-index.png"))
    rows = browser.find_elements("css selector", "#mv-index tbody tr")
    assert len(rows) == len(index["rows"])
    box = browser.find_element("id", "mv-filter")
    # every typed word must occur in the file, chain, status or message; the
    # file is the path as given, so the expectations read the same fields
    # rather than assume what the directory holding the corpus is called
    def fields(r):
        return "\0".join([r["file"], r["chain"], r["status"], r["message"]]).lower()

    for typed in ("1tii", "2LFU", "no_chain", "1tii ok", ""):
        box.clear()
        box.send_keys(typed)
        if not typed:
            browser.execute_script("arguments[0].dispatchEvent(new Event('input'))", box)
        shown = browser.execute_script(
            "return Array.from(document.querySelectorAll('#mv-index tbody tr'))"
            ".filter(r => !r.hidden).length")
        words = typed.lower().split()
        expected = [r for r in index["rows"] if all(w in fields(r) for w in words)]
        assert 0 < len(expected) and (not typed or len(expected) < len(index["rows"])), typed
        assert shown == len(expected), typed
    # a click on "length" sorts the rows by length, rows without one last
    browser.find_element("css selector", "th[data-key=length]").click()
    lengths = browser.execute_script(
        "return Array.from(document.querySelectorAll('#mv-index tbody tr'),"
        " r => r.children[3].textContent)")
    numbers = [int(x) for x in lengths if x]
    assert numbers == sorted(numbers)
    assert lengths[len(numbers):] == [""] * (len(lengths) - len(numbers))


def test_hostile_file_name_shows_as_text(browser, batch_report):
    pages = chain_pages(batch_report / "report")
    page, data = next(v for k, v in pages.items() if k[0].endswith(HOSTILE))
    open_page(browser, page, "chain")
    assert console_errors(browser) == []
    assert browser.title == f"{HOSTILE} chain A"
    assert browser.find_element("tag name", "h1").text == f"{HOSTILE} chain A"
    assert browser.find_element("css selector", ".mv-file-name").text == data["file"]
    # no element came out of the name
    assert browser.execute_script("return document.querySelectorAll('b').length") == 0
    open_page(browser, batch_report / "report" / "index.html", "index")
    cells = browser.find_elements("css selector", "#mv-index td.mv-file")
    assert data["file"] in [c.text for c in cells]
    assert browser.execute_script("return document.querySelectorAll('td b').length") == 0


def test_trajectory_page_shows_each_medoid(browser, tmp_path):
    pytest.importorskip("MDAnalysis")
    topology = SHARED_DIR / "pdb" / "2lfu.pdb"
    if not topology.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    run = trajectory_report(tmp_path, topology, "--cluster", "2")
    assert run.returncode == 0, run.stderr
    (page, data), = chain_pages(tmp_path / "report").values()
    records = fasta_records(tmp_path / "t.fasta")
    shown = {}
    for method, column in (("RMSD", "rmsd_pb"), ("RMSDA", "rmsda_pb")):
        header = next(h for h in records if f"|frame={data['model']}|" in h and
                      h.endswith(f"method={method}"))
        shown[column] = records[header]
    rows = [{"rmsd_pb": a, "rmsda_pb": b} for a, b in zip(shown["rmsd_pb"], shown["rmsda_pb"])]
    check_chain_page(browser, page, data, rows, True, "report-trajectory-page.png")
    viewer = browser.find_element("id", "mv-viewer")
    first = picture(viewer.screenshot_as_png)
    from selenium.webdriver.support.ui import Select

    Select(browser.find_element("id", "mv-structure")).select_by_index(1)
    assert browser.execute_script("return mirvoxReport.state.structure") == 1
    assert picture(viewer.screenshot_as_png) != first
    assert console_errors(browser) == []


def test_notebook_view_stands_alone(browser, tmp_path):
    pytest.importorskip("MDAnalysis")
    import MDAnalysis as mda

    from mirvox.analysis import ProteinBlocks

    source = SHARED_DIR / "pdb" / "1ubi.pdb"
    pb = ProteinBlocks(mda.Universe(str(source)).select_atoms("protein")).run()
    view = pb.view()
    view.save(str(tmp_path / "view.html"))
    open_page(browser, tmp_path / "view.html", "chain")
    assert console_errors(browser) == []
    assert painted_share(picture(browser.find_element("id", "mv-viewer").screenshot_as_png)) > 0.02
    # as a notebook shows it: the page in a frame's srcdoc
    (tmp_path / "notebook.html").write_text(
        "<!DOCTYPE html><html><body data-ready='frame'>" + view._repr_html_() + "</body></html>")
    open_page(browser, tmp_path / "notebook.html", "frame")
    browser.switch_to.frame(browser.find_element("tag name", "iframe"))
    wait_for(browser, "return document.body && document.body.dataset.ready === 'chain'")
    assert browser.find_elements("css selector", "#mv-viewer canvas")
    browser.switch_to.default_content()
    assert console_errors(browser) == []


def test_comparison_page_shows_jsd_in_3d(browser, tmp_path):
    """mirvox-compare --report with --structure: the report's style and script draw it, the
    tables sort by a clicked column, the 3D view is drawn, hovering a residue shows its
    values, and the page logs no error."""
    import sys

    import numpy as np

    from block_support import write_npz

    source = SHARED_DIR / "pdb" / "1hpv.pdb"
    if not source.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    rng = np.random.default_rng(5)
    inputs = {}
    for side in "ab":
        for replica in range(2):
            index = rng.choice([3, 7], size=(200, 40), p=[0.7, 0.3]).astype(np.uint8)
            if side == "b":
                index[:, :10] = rng.choice([3, 7], size=(200, 10), p=[0.1, 0.9])
            path = tmp_path / f"{side}{replica}.npz"
            write_npz(path, {"A": {"RMSD": index, "RMSDA": index}}, "M" * 40)
            inputs.setdefault(side, []).append(path)
    run = subprocess.run([sys.executable, "-m", "mirvox.compare", "-a", *inputs["a"],
                          "-b", *inputs["b"], "-o", tmp_path / "c", "--method", "rmsd",
                          "--report", tmp_path / "report", "--structure", source],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    open_page(browser, tmp_path / "report" / "index.html", "compare")
    assert console_errors(browser) == [] and only_local_resources(browser)
    viewer = browser.find_element("css selector", ".mv-compare-view .mv-viewer")
    assert browser.find_elements("css selector", ".mv-compare-view canvas")
    image = picture(viewer.screenshot_as_png)
    image.save(ARTEFACTS / "report-comparison-page.png")
    assert painted_share(image) > 0.02
    browser.execute_script("mirvoxReport.views[0].hover(0)")
    info = browser.find_element("css selector", ".mv-compare-view .mv-info").text
    assert info.startswith("position 1 \u00b7 residue 1 M \u00b7 JSD ") and "changed" in info
    # the report's style marks the changed rows; a click on "jsd" sorts by it, a second
    # click the other way, positions without a JSD (NA) last either way
    assert browser.execute_script(
        "return getComputedStyle(document.querySelector('tr.mv-changed td')).backgroundColor"
    ) == "rgb(255, 243, 196)"
    table = browser.find_element("css selector", "table.mv-table")
    column = ("return Array.from(arguments[0].tBodies[0].rows, r => "
              "[r.cells[0].textContent, r.cells[5].textContent])")
    first = browser.execute_script(column, table)
    header = table.find_elements("tag name", "th")[5]
    assert header.text.startswith("jsd")
    for descending in (False, True):
        header.click()
        shown = browser.execute_script(column, table)
        jsd = [float(v) for _, v in shown if v != "NA"]
        assert jsd == sorted(jsd, reverse=descending) and len(set(jsd)) > 1
        assert [v for _, v in shown[len(jsd):]] == ["NA"] * (len(shown) - len(jsd))
        assert sorted(shown) == sorted(first)
        assert header.get_attribute("data-sort") == ("descending" if descending
                                                     else "ascending")
    assert console_errors(browser) == []


def test_residues_past_9999_are_in_the_3d_view(browser, tmp_path):
    """A chain of 10,002 residues (a helix): the view's structure holds every one of them,
    numbered by its place, however far past a PDB residue number's four columns."""
    import numpy as np

    from mirvox import _core
    from mirvox.report import standalone_page

    if not _core.report_has_viewer():
        pytest.skip("built without the viewer library")
    n = 10002
    place = np.arange(n)[:, None]
    # N, CA, C of an ideal helix: 1.5 Å rise and 100 degrees per residue, radius 1.6 to 2.3 Å
    angle = np.radians(100.0 * place + np.array([-28.0, 0.0, 28.0]))
    radius = np.array([1.55, 2.3, 1.65])
    backbone = np.stack([radius * np.cos(angle), radius * np.sin(angle),
                         1.5 * place + np.array([-0.5, 0.0, 0.5])], axis=-1)
    residues = [(str(k + 1), "A", "M", 0.1, "M", 10.0, None, None) for k in range(n)]
    page = _core.report_chain_page("long.pdb", "A", 1, 1, False, False, residues,
                                   [("model 1", _core.backbone_json(backbone))])
    (tmp_path / "long.html").write_text(standalone_page(page))
    open_page(browser, tmp_path / "long.html", "chain")
    assert console_errors(browser) == []
    found = browser.execute_script(
        "const m = mirvoxReport.state.model;"
        "return [m.selectedAtoms({atom: 'CA'}).length,"
        f" m.selectedAtoms({{resi: {n}, atom: 'CA'}}).length,"
        " m.selectedAtoms({resi: 10000, atom: 'N'}).length];")
    assert found == [n, 1, 1]


def test_trajectory_page_draws_the_blocks_over_time(browser, tmp_path):
    pytest.importorskip("MDAnalysis")
    models = SHARED_DIR / "pdb" / "2lfu.pdb"
    if not models.exists():
        pytest.skip("the real PDB files of ../shared/pdb are missing")
    topology, trajectory = model_walk_trajectory(tmp_path, models, frames_each=30)
    run = trajectory_report(tmp_path, topology, "-f", str(trajectory), "--dynamics")
    assert run.returncode == 0, run.stderr
    (page, data), = chain_pages(tmp_path / "report").values()
    methods = embedded(page)["mirvox-page"]["dynamics"]["methods"]
    open_page(browser, page, "chain")
    assert console_errors(browser) == []
    assert only_local_resources(browser)
    residues = len(data["residues"])
    for entry in methods:
        selector = f"#mv-dynamics svg[data-method={entry['method']}]"
        cells = browser.execute_script(
            f"return document.querySelectorAll('{selector} rect[data-i]').length")
        assert cells == len(entry["neq"]) * residues
        marks = browser.find_elements("css selector", f"{selector} .mv-change")
        assert len(marks) == len(entry["changes"]) > 0
        # each mark big enough to see at a glance, and inside its picture
        boxes = browser.execute_script(
            f"return Array.from(document.querySelectorAll('{selector} .mv-change'),"
            " m => {const b = m.getBBox(); return [b.x, b.y, b.width, b.height];})")
        assert all(w >= 12 and h >= 10 and y >= 0 for _, y, w, h in boxes)
    heatmap = browser.find_element("id", "mv-dynamics")
    assert painted_share(picture(heatmap.screenshot_as_png)) > 0.2
    heatmap.screenshot(str(ARTEFACTS / "report-dynamics-heatmap.png"))
    # pointing at a change highlights its residue in the tracks and names the change
    from selenium.webdriver.common.action_chains import ActionChains

    change = methods[0]["changes"][0]
    mark = browser.find_elements("css selector", "#mv-dynamics .mv-change")[0]
    browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", mark)
    ActionChains(browser).move_to_element(mark).perform()
    wait_for(browser, f"return mirvoxReport.state.hovered === {int(change[0])}")
    highlighted = browser.execute_script(
        "return Array.from(document.querySelectorAll('.mv-blocks .mv-cell.mv-hover'),"
        " c => Number(c.dataset.i))")
    assert highlighted == [int(change[0])] * 2
    assert f"change at frame {change[1]}" in browser.find_element("id", "mv-change-info").text
    assert console_errors(browser) == []


def test_dataset_index_links_each_condition_page(browser, tmp_path):
    pytest.importorskip("h5py")
    pytest.importorskip("MDAnalysis")
    import sys

    from mdcath_support import make_mdcath_dataset

    (tmp_path / "data").mkdir()
    folder, _ = make_mdcath_dataset(tmp_path / "data")
    run = subprocess.run([sys.executable, "-m", "mirvox.dataset", str(folder), "-o",
                          str(tmp_path / "out"), "-q"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    index = tmp_path / "out" / "report" / "index.html"
    rows = embedded(index)["mirvox-index"]["rows"]
    open_page(browser, index, "index")
    assert console_errors(browser) == []
    assert only_local_resources(browser)
    browser.save_screenshot(str(ARTEFACTS / "report-dataset-index.png"))
    links = browser.execute_script(
        "return Array.from(document.querySelectorAll('#mv-index tbody tr a'),"
        " a => a.getAttribute('href'))")
    assert links == [row["page"] for row in rows] and len(links) == 2
    for link in links:
        open_page(browser, index.parent / link, "chain")
        assert console_errors(browser) == []
        assert browser.find_elements("css selector", "#mv-dynamics svg")
