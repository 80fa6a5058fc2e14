# SPDX-License-Identifier: MIT
"""HTML views of Protein Blocks: the report pages of trajectories and notebook displays.

The pages themselves are written by the library's report writer (the one of
``mirvox-batch --report``, through :mod:`mirvox._core`): this module only turns arrays into
its residue entries, and for notebooks puts the page's script, style and viewer inline so
that the HTML stands alone. Nothing here needs IPython; objects with ``_repr_html_`` are
shown by any notebook that shows HTML.
"""

from __future__ import annotations

from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np

from mirvox import _core
from mirvox._text import html_text, number_text

LETTERS = "ABCDEFGHIJKLMNOP"
# The colours of the pictures and the report pages (data/block_palette.json, through the
# library): blocks A..P, no block, and the blocks whose letter is written dark on them.
_PALETTE = _core.block_palette()
COLOURS = _PALETTE["blocks"]
NO_BLOCK_COLOUR = _PALETTE["no_block"]
DARK_LETTERS = _PALETTE["dark_letters"]
RMSD_DECIMALS = 3   # as the batch's table
RMSDA_DECIMALS = 2  # as the batch's table

Residue = Tuple[str, str, str, Optional[str], str, Optional[str], Optional[str], Optional[str]]


def neq_column(rows: str) -> List[Optional[str]]:
    """The Neq column of counts rows (the library's text), None for "NA"."""
    return [None if line.rsplit("\t", 1)[1] == "NA" else line.rsplit("\t", 1)[1]
            for line in rows.splitlines()]


def residue_entries(labels: Sequence[str], sequence: str,
                    index: Dict[str, Optional[np.ndarray]],
                    distance: Dict[str, Optional[np.ndarray]],
                    neq: Optional[Dict[str, Sequence[Optional[str]]]] = None) -> List[Residue]:
    """The page entries of one chain: per residue its label, amino acid, and per method its
    block (``Z`` where none), distance text and Neq text (None where none).

    ``index`` and ``distance`` map "rmsd" and "rmsda" to one row of uint8 block indices (255:
    no block) and of distances, or None for a method not computed.
    """
    n = len(labels)
    columns = {}
    for method, decimals in (("rmsd", RMSD_DECIMALS), ("rmsda", RMSDA_DECIMALS)):
        blocks = index.get(method)
        values = distance.get(method)
        letters = ["Z"] * n if blocks is None else [
            LETTERS[b] if b < 16 else "Z" for b in np.asarray(blocks).tolist()]
        texts = [None] * n
        if values is not None:
            texts = [number_text(v, decimals) if letters[k] != "Z" else None
                     for k, v in enumerate(np.asarray(values, dtype=np.float64).tolist())]
        columns[method] = (letters, texts)
    neq = neq or {}
    empty = [None] * n
    return [
        (labels[k], sequence[k], columns["rmsd"][0][k], columns["rmsd"][1][k],
         columns["rmsda"][0][k], columns["rmsda"][1][k], neq.get("rmsd", empty)[k],
         neq.get("rmsda", empty)[k])
        for k in range(n)
    ]


def _inline_script(text: str) -> str:
    # "</" inside a script element would end it; "<\/" means the same to JavaScript.
    return "<script>" + text.replace("</", "<\\/") + "</script>"


def standalone_page(page: str) -> str:
    """A report page with its style, viewer and script inline, to show without its folder."""
    assets = {name: data.decode("utf-8") for name, data in _core.report_assets().items()}
    page = page.replace('<link rel="stylesheet" href="assets/mirvox-report.css">',
                        "<style>" + assets["mirvox-report.css"] + "</style>")
    for name in ("3Dmol-min.js", "mirvox-report.js"):
        if name not in assets:
            continue  # a build without the viewer: the page says it has no 3D view
        page = page.replace(f'<script src="assets/{name}"></script>',
                            _inline_script(assets[name]))
    return page


class HtmlView:
    """An HTML document shown by a notebook in a frame of its own (``_repr_html_``)."""

    def __init__(self, document: str, height: int = 900) -> None:
        self.document = document
        self.height = height

    def _repr_html_(self) -> str:
        return (f'<iframe srcdoc="{html_text(self.document)}" '
                f'style="width: 100%; height: {self.height}px; border: 0;" '
                'sandbox="allow-scripts"></iframe>')

    def save(self, path: str) -> None:
        """Writes the document to an HTML file that opens on its own."""
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(self.document)


def tracks_html(rmsd_blocks: str, rmsda_blocks: str, sequence: Optional[str] = None,
                title: Optional[str] = None) -> str:
    """Coloured block tracks as static HTML (inline styles only): the sequence when given,
    then the RMSD and RMSDA blocks, one coloured cell per residue, 60 residues a line."""
    rows = [("RMSD", rmsd_blocks), ("RMSDA", rmsda_blocks)]
    if sequence is not None:
        rows.insert(0, ("sequence", sequence))
    cell = ("display:inline-block;width:12px;height:14px;font:10px/14px monospace;"
            "text-align:center;")
    parts = ['<div class="mirvox-tracks" style="font-family:sans-serif">']
    if title:
        parts.append(f"<div><b>{html_text(title)}</b></div>")
    n = max(len(text) for _, text in rows)
    for start in range(0, n, 60):
        parts.append('<div style="margin:4px 0">')
        for name, text in rows:
            parts.append('<div style="white-space:nowrap">'
                         '<span style="display:inline-block;width:70px;font-size:11px">'
                         f"{html_text(name)}</span>")
            for letter in text[start:start + 60]:
                if name == "sequence":
                    parts.append(f'<span style="{cell}">{html_text(letter)}</span>')
                    continue
                colour = COLOURS[ord(letter) - 65] if "A" <= letter <= "P" else NO_BLOCK_COLOUR
                ink = "#000" if letter in DARK_LETTERS or letter == "Z" else "#fff"
                shown = "" if letter == "Z" else letter
                parts.append(f'<span title="{html_text(letter)}" style="{cell}'
                             f'background:{colour};color:{ink}">{shown}</span>')
            parts.append("</div>")
        parts.append(f'<div style="font-size:10px;color:#666">{start + 1}&ndash;'
                     f"{min(n, start + 60)}</div></div>")
    parts.append("</div>")
    return "".join(parts)
