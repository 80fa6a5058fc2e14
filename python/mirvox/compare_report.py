# SPDX-License-Identifier: MIT
"""The comparison page of ``mirvox-compare --report DIR``: one self-contained HTML file with,
per chain and method, the comparison picture and the table, sortable by any column, changed
positions first. Every name from the inputs is escaped; the page loads nothing."""

from __future__ import annotations

import html
import os
from typing import List, Sequence

import numpy as np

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


def _escape(text: str) -> str:
    return html.escape(text, quote=True)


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
        out.append(f"<tr{css}>" + "".join(f"<td>{_escape(v)}</td>" for v in row) + "</tr>\n")
    out.append("</tbody></table></div>\n")
    return "".join(out)


def comparison_page(items, labels: Sequence[str], q: float, inputs_a: Sequence[str],
                    inputs_b: Sequence[str]) -> str:
    """The page's HTML text."""
    from mirvox.compare import table_rows

    title = f"{labels[0]} against {labels[1]}"
    out = ["<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
           f"<title>{_escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n",
           f"<h1>{_escape(title)}</h1>\n"]
    for name, inputs in ((labels[0], inputs_a), (labels[1], inputs_b)):
        out.append(f'<p><b>{_escape(name)}</b> ({len(inputs)} replica'
                   f'{"s" if len(inputs) != 1 else ""}):</p>\n<div class="mv-command">'
                   + "<br>".join(_escape(os.fspath(p)) for p in inputs) + "</div>\n")
    out.append(f'<p class="mv-muted">Changed: Benjamini&ndash;Hochberg q &le; {q:g}. No 3D '
               "view: the inputs hold blocks, not coordinates.</p>\n")
    for item in items:
        result = item.result
        tested = int(np.count_nonzero(~np.isnan(result.p)))
        changed = int(result.changed.sum())
        out.append(f"<h2>Chain {_escape(item.chain)}, {item.method}</h2>\n<p>{changed} of "
                   f"{tested} tested positions changed, {len(result.p) - tested} untested."
                   "</p>\n")
        out.append('<div class="mv-picture">' + _inline_svg(comparison_svg(item, labels, q))
                   + "</div>\n")
        out.append(_table(table_rows(item)))
    out.append(f"<script>{SCRIPT}</script>\n</body>\n</html>\n")
    return "".join(out)


def write_report(directory: str, items: List, labels: Sequence[str], q: float,
                 inputs_a: Sequence[str], inputs_b: Sequence[str]) -> str:
    """Writes DIRECTORY/index.html (the folder is made when missing); returns its path.

    Raises
    ------
    OSError
        The folder or the page cannot be written.
    """
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, PAGE)
    with open(path, "w", encoding="utf-8", newline="") as handle:
        handle.write(comparison_page(items, labels, q, inputs_a, inputs_b))
    return path
