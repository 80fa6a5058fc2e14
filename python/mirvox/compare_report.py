# SPDX-License-Identifier: MIT
"""The comparison page of ``mirvox-compare --report DIR``: one HTML file with, per chain and
method, the comparison picture and the table, sortable by any column, changed positions first.
Every name from the inputs is escaped. The page is a report page: its head and foot are the
batch report's, its style and script (which sorts the tables) the report's, copied into
DIR/assets. With a structure (``--structure FILE``) each section also gets a 3D view of the
chain coloured by JSD, drawn by the report's script and viewer (copied there too)."""

from __future__ import annotations

import json
import math
import os
from typing import Dict, List, Optional, Sequence

import numpy as np

from mirvox._text import html_text, script_json
from mirvox.compare_svg import comparison_svg

PAGE = "index.html"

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
# The assets of a page without 3D views (with them, every asset of the report).
PAGE_ASSETS = ("mirvox-report.js", "mirvox-report.css")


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
    from mirvox import _core
    from mirvox.compare_pairs import table_rows

    title = f"{labels[0]} against {labels[1]}"
    out = [_core.report_page_head(title), f"<h1>{html_text(title)}</h1>\n"]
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
    # the views' data (none without a structure) tells the report's script to draw this page
    out.append('<script type="application/json" id="mirvox-compare">'
               + script_json({"views": views}) + "</script>\n")
    out.append(_core.report_page_foot(chains is not None))
    return "".join(out)


def write_report(directory: str, items: List, labels: Sequence[str], q: float,
                 inputs_a: Sequence[str], inputs_b: Sequence[str], structure: Optional[str] = None,
                 chains: Optional[Dict[str, object]] = None) -> str:
    """Writes DIRECTORY/index.html (the folder is made when missing) and the report's script
    and style in DIRECTORY/assets, with `chains` also the viewer; returns the page's path.

    Raises
    ------
    OSError
        The folder or a file of it cannot be written.
    """
    from mirvox import _core

    os.makedirs(os.path.join(directory, "assets"), exist_ok=True)
    for name, data in _core.report_assets().items():
        if chains is not None or name in PAGE_ASSETS:
            with open(os.path.join(directory, "assets", name), "wb") as handle:
                handle.write(data)
    path = os.path.join(directory, PAGE)
    with open(path, "w", encoding="utf-8", newline="") as handle:
        handle.write(comparison_page(items, labels, q, inputs_a, inputs_b, structure, chains))
    return path
