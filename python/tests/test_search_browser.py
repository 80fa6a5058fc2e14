# SPDX-License-Identifier: MIT
"""A search's report pages in headless chromium (see test_report_browser.py): the hits' table
sorts, choosing a row switches the alignment and the superposed hit, and the 3D view shows
the query's and the hit's CA traces. The pages are of an example search written by the test
program write_search_report_example (MIRVOX_SEARCH_REPORT_EXAMPLE): 1hpv chain A as the query
under a name holding markup, its hits a moved copy of it, chain B and a piece of A.

Skipped when chromium, chromedriver, Selenium or the program is missing."""

import os
import subprocess

import pytest

from conftest import EXAMPLES_DIR, need
from report_support import embedded
import test_report_browser
from test_report_browser import (ARTEFACTS, console_errors, only_local_resources, open_page,
                                 picture, wait_for)

EXAMPLE = os.environ.get("MIRVOX_SEARCH_REPORT_EXAMPLE", "")
QUERY_TITLE = "q<b>&\"x'<!--.pdb chain <i>"
# the report tests' headless chromium
browser = test_report_browser.browser


@pytest.fixture(scope="module")
def search_report(tmp_path_factory):
    need(EXAMPLE, "write_search_report_example")
    folder = tmp_path_factory.mktemp("search") / "report"
    subprocess.run([EXAMPLE, str(EXAMPLES_DIR / "1hpv.pdb"), str(folder)], check=True)
    pages = [p for p in sorted(folder.glob("*.html")) if p.name != "index.html"]
    page = next(p for p in pages if embedded(p)["mirvox-search"]["hits"])
    return folder, page


def hit_order(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#mv-hits tbody tr'), "
        "tr => Number(tr.dataset.hit))")


def row_blocks(driver, side):
    return driver.execute_script(
        f"return Array.from(document.querySelectorAll('#mv-alignment [data-blocks={side}] "
        ".mv-cell'), c => c.dataset.block || '-').join('')")


def trace_colours(image):
    """Pixels of the query's blue-grey and of the hit's orange (shaded)."""
    pixels = list(image.getdata())
    blue = sum(1 for r, g, b in pixels if b > r + 25 and b < 230)
    orange = sum(1 for r, g, b in pixels if r > b + 80 and r > g + 20)
    return blue, orange


def test_search_page(browser, search_report):
    folder, page = search_report
    data = embedded(page)["mirvox-search"]
    open_page(browser, page, "search")
    assert console_errors(browser) == []
    assert only_local_resources(browser)
    # the input's names are text: the title as given, no element made of them
    assert browser.title == QUERY_TITLE
    assert browser.execute_script(
        "return document.querySelectorAll('i, script:not([src]):not([type])').length") == 0
    cells = browser.execute_script(
        "return Array.from(document.querySelectorAll('#mv-hits tbody tr'), "
        "tr => Array.from(tr.cells, td => td.textContent))")
    assert cells == [hit["cells"] for hit in data["hits"]]
    headers = browser.find_elements("css selector", "#mv-hits thead th")
    assert [th.text for th in headers] == data["columns"]

    # sorting: by score ascending then descending; by tm_query with NA last either way
    column = {th.text: th for th in headers}
    assert hit_order(browser) == [0, 1, 2]
    column["score"].click()
    assert hit_order(browser) == [2, 1, 0]
    column["score"].click()
    assert hit_order(browser) == [0, 1, 2]
    column["tm_query"].click()
    assert hit_order(browser) == [1, 0, 2]
    column["tm_query"].click()
    assert hit_order(browser) == [0, 1, 2]
    column["evalue"].click()
    assert hit_order(browser) == [0, 1, 2]

    # the best hit is chosen first: the moved copy of the query, its blocks under the query's
    assert browser.execute_script("return mirvoxReport.selected") == 0
    query_blocks = data["query"]["blocks"]
    assert row_blocks(browser, "query") == query_blocks
    assert row_blocks(browser, "hit") == data["hits"][0]["alignment"]["blocks"]
    counts = browser.execute_script(
        "const r = mirvoxReport; return [r.queryModel.selectedAtoms({}).length,"
        " r.hitModel.selectedAtoms({}).length, r.viewer.selectedAtoms({}).length]")
    hit_length = len(data["hits"][0]["alignment"]["blocks"])
    assert counts == [len(query_blocks), hit_length, len(query_blocks) + hit_length]

    # choosing the second row switches the alignment and the superposed hit
    browser.find_element("css selector", "#mv-hits tbody tr[data-hit='1'] td").click()
    wait_for(browser, "return mirvoxReport.selected === 1")
    second = data["hits"][1]["alignment"]
    targets = [int(t) for t in second["pairs"][1::2]]
    # the hit's residues from its first aligned one to its last, gaps between
    assert row_blocks(browser, "hit").replace("-", "") == \
        second["blocks"][targets[0]:targets[-1] + 1]
    assert row_blocks(browser, "hit") != row_blocks(browser, "query")
    assert "mv-selected" in browser.find_element(
        "css selector", "#mv-hits tbody tr[data-hit='1']").get_attribute("class")
    hit_ca = browser.execute_script(
        "return mirvoxReport.hitModel.selectedAtoms({}).map(a => [a.x, a.y, a.z])")
    assert len(hit_ca) == len(second["ca"]) // 3
    assert max(abs(a - float(b)) for xyz, k in zip(hit_ca, range(0, len(second["ca"]), 3))
               for a, b in zip(xyz, second["ca"][k:k + 3])) < 0.01
    viewer = browser.find_element("id", "mv-viewer")
    image = picture(viewer.screenshot_as_png)
    image.save(ARTEFACTS / "search-page.png")
    blue, orange = trace_colours(image)
    assert blue > 200 and orange > 200, (blue, orange)

    # a hit without a TM-score: no alignment, the query alone in the view
    browser.find_element("css selector", "#mv-hits tbody tr[data-hit='2'] td").click()
    wait_for(browser, "return mirvoxReport.selected === 2")
    assert "not superposed" in browser.find_element("id", "mv-alignment").text
    shown = browser.execute_script("return mirvoxReport.hitModel === null && "
                                   "mirvoxReport.viewer.selectedAtoms({}).length")
    assert shown == len(query_blocks)
    assert trace_colours(picture(viewer.screenshot_as_png))[1] < 20
    assert console_errors(browser) == []

    # the index links every query's page
    open_page(browser, folder / "index.html", "index")
    links = browser.execute_script(
        "return Array.from(document.querySelectorAll('#mv-index a'), a => a.getAttribute('href'))")
    assert sorted(links) == sorted(p.name for p in folder.glob("*.html") if p.name != "index.html")
