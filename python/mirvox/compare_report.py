# SPDX-License-Identifier: MIT
"""The comparison page of ``mirvox-compare --report DIR``: one HTML file with, per chain and
method, the comparison picture and the table, sortable by any column, changed positions first.
Every name from the inputs is escaped. Without a structure the page loads nothing; with one
(``--structure FILE``) each section also gets a 3D view of the chain coloured by JSD, drawn by
the report's own script and viewer, copied into DIR/assets."""

from __future__ import annotations

import json
import math
import os
from typing import Dict, List, Optional, Sequence

import numpy as np

from mirvox._text import html_text, script_json
from mirvox.compare_svg import comparison_svg

PAGE = "index.html"

STYLE = """
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
       margin: 0 auto; max-width: 1200px; padding: 16px 24px 48px; color: #1b1b1b; }
h1 { font-size: 1.4em; margin: 0.2em 0; overflow-wrap: anywhere; }
h2 { font-size: 1.1em; margin: 1.4em 0 0.5em; border-bottom: 1px solid #c8c8c8; }
.mv-muted { color: #5a5a5a; }
.mv-command { font-family: ui-monospace, "DejaVu Sans Mono", monospace; background: #f4f4f4;
              padding: 6px 8px; border-radius: 4px; overflow-wrap: anywhere; font-size: 0.9em; }
.mv-picture { overflow-x: auto; border: 1px solid #c8c8c8; border-radius: 4px; }
.mv-scroll { max-height: 480px; overflow: auto; }
table.mv-table { border-collapse: collapse; width: 100%; font-size: 0.85em; white-space: nowrap; }
table.mv-table th, table.mv-table td { border-bottom: 1px solid #e3e3e3; padding: 3px 6px;
    text-align: right; font-variant-numeric: tabular-nums; }
table.mv-table th { cursor: pointer; user-select: none; background: #f4f4f4; position: sticky;
    top: 0; }
table.mv-table th[data-sort="ascending"]::after { content: " \\25B2"; }
table.mv-table th[data-sort="descending"]::after { content: " \\25BC"; }
tr.mv-changed td { background: #fff3c4; font-weight: 600; }
.mv-compare-view { display: flex; gap: 16px; align-items: flex-start; margin: 8px 0 12px; }
.mv-compare-view .mv-viewer { position: relative; width: 560px; height: 400px;
    border: 1px solid #c8c8c8; border-radius: 4px; flex: none; }
.mv-compare-view .mv-controls { font-size: 0.9em; max-width: 320px; }
.mv-gradient { width: 220px; height: 12px; border: 1px solid #b0b0b0; }
.mv-gradient-labels { display: flex; justify-content: space-between; width: 222px;
    font-size: 0.85em; }
.mv-swatch { display: inline-block; width: 12px; height: 12px; border: 1px solid #b0b0b0;
    vertical-align: middle; margin-right: 4px; }
.mv-info { margin-top: 10px; min-height: 2.6em; font-variant-numeric: tabular-nums; }
"""

# Sorting by a header: numbers as numbers, NA last either way; a second click reverses.
SCRIPT = """
document.querySelectorAll("table.mv-table").forEach(function (table) {
  var headers = table.querySelectorAll("th");
  headers.forEach(function (th, column) {
    th.addEventListener("click", function () {
      var descending = th.getAttribute("data-sort") === "ascending";
      headers.forEach(function (h) { h.removeAttribute("data-sort"); });
      th.setAttribute("data-sort", descending ? "descending" : "ascending");
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      function key(row) {
        var text = row.cells[column].textContent;
        var number = parseFloat(text.replace(/^[A-P]:/, ""));
        return text === "NA" ? null : (isNaN(number) ? text : number);
      }
      rows.sort(function (a, b) {
        var x = key(a), y = key(b);
        if (x === null || y === null) { return x === y ? 0 : (x === null ? 1 : -1); }
        var order = x < y ? -1 : (x > y ? 1 : 0);
        return descending ? -order : order;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
});
"""

COLUMNS = ("position", "residue", "aa", "frames_a", "frames_b", "jsd", "neq_a", "neq_b",
           "delta_neq", "top_a", "top_b", "jsd_within_a", "jsd_within_b", "p", "q", "changed")


def _inline_svg(svg: str) -> str:
    """The picture as markup inside the page: without its XML declaration."""
    return svg.split("\n", 1)[1] if svg.startswith("<?xml") else svg


def _table(rows_text: str) -> str:
    """An HTML table of rows of PREFIX.compare.tsv (one chain and method), changed positions
    first, then by JSD, largest first."""
    rows = [line.split("\t")[2:] for line in rows_text.splitlines()]

    def order(row):
        jsd = -float(row[5]) if row[5] != "NA" else 1.0
        return (0 if row[15] == "1" else 1, jsd, int(row[0]))

    rows.sort(key=order)
    out = ['<div class="mv-scroll"><table class="mv-table"><thead><tr>']
    out += [f"<th>{c}</th>" for c in COLUMNS]
    out.append("</tr></thead><tbody>\n")
    for row in rows:
        css = ' class="mv-changed"' if row[15] == "1" else ""
        out.append(f"<tr{css}>" + "".join(f"<td>{html_text(v)}</td>" for v in row) + "</tr>\n")
    out.append("</tbody></table></div>\n")
    return "".join(out)


# The white-to-red scale of JSD in the 3D view; grey where a position has no JSD.
JSD_LOW = (255, 255, 255)
JSD_HIGH = (198, 40, 40)
NO_JSD_COLOUR = "#bdbdbd"
ASSETS = ("3Dmol-min.js", "3Dmol.LICENSE.txt", "mirvox-report.js")


def jsd_top(jsd: np.ndarray) -> float:
    """The top of the colour scale: the largest JSD rounded up to a tenth, 0.1 at least, 1
    (the most a JSD in bits can be) at most."""
    finite = jsd[~np.isnan(jsd)]
    largest = float(finite.max()) if finite.size else 0.0
    return min(1.0, max(0.1, math.ceil(round(largest * 10, 9)) / 10))


def jsd_colour(value: float, top: float) -> str:
    """The colour of one JSD on the white-to-red scale from 0 to `top`."""
    if math.isnan(value):
        return NO_JSD_COLOUR
    t = min(max(value / top, 0.0), 1.0)
    return "#" + "".join(f"{round(lo + (hi - lo) * t):02x}" for lo, hi in zip(JSD_LOW, JSD_HIGH))


def structure_view(item, chain) -> Optional[dict]:
    """The 3D view of one chain and method: the chain's backbone put at the table's positions
    by residue label (positions whose label the structure lacks are not drawn), and per
    position its label, amino acid, JSD, q, changed flag and colour (of the JSD as shown, to 4
    decimals). None when no position has coordinates."""
    from mirvox import _core

    result = item.result
    n = len(result.jsd)
    backbone = np.full((n, 3, 3), np.nan)
    where = {label: k for k, label in enumerate(chain.residues) if label}
    for position, label in enumerate(item.residues):
        k = where.get(label)
        if k is not None:
            backbone[position] = chain.backbone[k]
    if not np.isfinite(backbone).all(axis=(1, 2)).any():
        return None
    top = jsd_top(result.jsd)

    def number(value: float, digits: int):
        return None if math.isnan(value) else round(float(value), digits)

    residues = [{"position": k + 1, "label": item.residues[k], "aa": item.sequence[k],
                 "jsd": number(result.jsd[k], 4), "q": None if math.isnan(result.q[k])
                 else float(f"{result.q[k]:.3g}"),
                 "changed": bool(not math.isnan(result.p[k]) and result.changed[k]),
                 "colour": jsd_colour(round(float(result.jsd[k]), 4), top)} for k in range(n)]
    return {"atoms": json.loads(_core.backbone_json(backbone)), "top": top,
            "residues": residues}


def _structure_chain(item, chains: Dict[str, object]):
    """The structure's chain of a section: the one named as the chain of A, else as B's."""
    for name in (item.chain, item.chain_b):
        if name is not None and name in chains:
            return chains[name]
    return None


def _view_note(item, chains: Optional[Dict[str, object]]) -> str:
    """Why a section has no 3D view ('' when it has one)."""
    if chains is None:
        return ""
    if _structure_chain(item, chains) is None:
        names = " or ".join(html_text(n) for n in dict.fromkeys((item.chain, item.chain_b or
                                                               item.chain)))
        return f"No 3D view: the structure has no chain {names}."
    if item.residues is None:
        return "No 3D view: the inputs do not name their residues."
    return "No 3D view: no residue label of the structure matches a position."


def comparison_page(items, labels: Sequence[str], q: float, inputs_a: Sequence[str],
                    inputs_b: Sequence[str], structure: Optional[str] = None,
                    chains: Optional[Dict[str, object]] = None) -> str:
    """The page's HTML text; with `chains` (the structure's chains by name, read from the file
    `structure`) a 3D view per chain and method whose chain the structure holds."""
    from mirvox.compare import table_rows

    title = f"{labels[0]} against {labels[1]}"
    out = ["<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
           f"<title>{html_text(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n",
           f"<h1>{html_text(title)}</h1>\n"]
    for name, inputs in ((labels[0], inputs_a), (labels[1], inputs_b)):
        out.append(f'<p><b>{html_text(name)}</b> ({len(inputs)} replica'
                   f'{"s" if len(inputs) != 1 else ""}):</p>\n<div class="mv-command">'
                   + "<br>".join(html_text(os.fspath(p)) for p in inputs) + "</div>\n")
    if chains is None:
        out.append(f'<p class="mv-muted">Changed: Benjamini&ndash;Hochberg q &le; {q:g}. No 3D '
                   "view: the inputs hold blocks, not coordinates; <code>--structure FILE"
                   "</code> adds one.</p>\n")
    else:
        out.append(f'<p class="mv-muted">Changed: Benjamini&ndash;Hochberg q &le; {q:g}. 3D '
                   f"views: chains of {html_text(os.fspath(structure))}, residues matched to "
                   "positions by label; positions without a residue are not drawn.</p>\n")
    views = []
    for item in items:
        result = item.result
        tested = int(np.count_nonzero(~np.isnan(result.p)))
        changed = int(result.changed.sum())
        out.append(f"<h2>Chain {html_text(item.name)}, {item.method}</h2>\n<p>{changed} of "
                   f"{tested} tested positions changed, {len(result.p) - tested} untested."
                   "</p>\n")
        out.append('<div class="mv-picture">' + _inline_svg(comparison_svg(item, labels, q))
                   + "</div>\n")
        view = None
        if chains is not None and item.residues is not None and \
                _structure_chain(item, chains) is not None:
            view = structure_view(item, _structure_chain(item, chains))
        if view is not None:
            out.append(f'<div class="mv-compare-view" data-view="{len(views)}"></div>\n')
            views.append(view)
        elif chains is not None:
            out.append(f'<p class="mv-muted mv-no-view">{_view_note(item, chains)}</p>\n')
        out.append(_table(table_rows(item)))
    out.append(f"<script>{SCRIPT}</script>\n")
    if chains is not None:
        from mirvox import _core

        out.append('<script type="application/json" id="mirvox-compare">'
                   + script_json({"views": views}) + "</script>\n")
        if _core.report_has_viewer():
            out.append('<script src="assets/3Dmol-min.js"></script>\n')
        else:
            # in place of the viewer in a build without it, as on the batch's chain pages
            out.append('<p class="mv-muted" id="mirvox-no-viewer">'
                       f"{html_text(_core.msg_report_no_viewer_page)}</p>\n")
        out.append('<script src="assets/mirvox-report.js"></script>\n')
    out.append("</body>\n</html>\n")
    return "".join(out)


def write_report(directory: str, items: List, labels: Sequence[str], q: float,
                 inputs_a: Sequence[str], inputs_b: Sequence[str], structure: Optional[str] = None,
                 chains: Optional[Dict[str, object]] = None) -> str:
    """Writes DIRECTORY/index.html (the folder is made when missing) and, with `chains`, the
    viewer and the report's script in DIRECTORY/assets; returns the page's path.

    Raises
    ------
    OSError
        The folder or the page cannot be written.
    """
    os.makedirs(directory, exist_ok=True)
    if chains is not None:
        from mirvox import _core

        assets = _core.report_assets()
        os.makedirs(os.path.join(directory, "assets"), exist_ok=True)
        for name in (n for n in ASSETS if n in assets):
            with open(os.path.join(directory, "assets", name), "wb") as handle:
                handle.write(assets[name])
    path = os.path.join(directory, PAGE)
    with open(path, "w", encoding="utf-8", newline="") as handle:
        handle.write(comparison_page(items, labels, q, inputs_a, inputs_b, structure, chains))
    return path
