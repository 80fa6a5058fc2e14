# SPDX-License-Identifier: MIT
"""The picture of a comparison: both conditions' block logos one above the other and the JSD
along the sequence, in the colours and axis layout of the batch's logo pictures."""

from __future__ import annotations

from typing import List, Sequence

import numpy as np

from mirvox import _core
from mirvox._text import svg_number as _num
from mirvox._text import xml_text as escaped

#: Colours of blocks A-P and of no block, as the batch's pictures draw them (the library's,
#: from data/block_palette.json).
BLOCK_COLOURS = _core.block_palette()["blocks"]
NO_BLOCK_COLOUR = _core.block_palette()["no_block"]
JSD_COLOUR = "#404040"
CHANGED_COLOUR = "#000000"

LEFT_MARGIN = 70      # px: frequency axis and its labels
TOP_MARGIN = 40       # px: title
AXIS_HEIGHT = 56      # px: residue ticks, labels and axis title
LEGEND_WIDTH = 110    # px
LEGEND_ROW = 16       # px per legend entry
MIN_LABEL_GAP = 36    # px between two residue labels
BARS_HEIGHT = 200     # px for frequency 1
PANEL_TITLE = 18      # px above each logo for the condition's name
GAP = 24              # px between plots
JSD_HEIGHT = 90       # px for the top of the JSD axis
JSD_AXIS_ENDS = (0.05, 0.1, 0.2, 0.5, 1.0)


def column_width(positions: int) -> float:
    """Width of one position's column: narrower for long chains, never below 1 px."""
    return 10.0 if positions <= 0 else min(max(1200.0 / positions, 1.0), 14.0)


def tick_step(pixels_per_item: float, gap: float) -> int:
    """Smallest of 1, 2, 5, 10, 20, ... whose spacing is at least gap px."""
    magnitude = 1
    while True:
        for factor in (1, 2, 5):
            if factor * magnitude * pixels_per_item >= gap or magnitude > 100000000:
                return factor * magnitude
        magnitude *= 10


def _logo(out: List[str], freqs: np.ndarray, top: float, cell: float) -> None:
    """Stacked block shares per position, the most frequent at the bottom, no block on top."""
    bottom = top + BARS_HEIGHT
    for p in range(freqs.shape[0]):
        x = LEFT_MARGIN + p * cell
        base = bottom
        shares = freqs[p, :16]
        for b in np.argsort(-shares, kind="stable"):
            if shares[b] <= 0:
                continue
            h = BARS_HEIGHT * shares[b]
            base -= h
            out.append(f'<rect x="{_num(x)}" y="{_num(base)}" width="{_num(cell)}" '
                       f'height="{_num(h)}" fill="{BLOCK_COLOURS[b]}"/>\n')
            if h >= 10 and cell >= 7:
                size = min(h, cell * 1.4)
                out.append(f'<text x="{_num(x + cell / 2)}" y="{_num(base + h / 2 + size * 0.35)}"'
                           f' font-size="{_num(size)}" text-anchor="middle" fill="#ffffff">'
                           f'{"ABCDEFGHIJKLMNOP"[b]}</text>\n')
        if freqs[p, 16] > 0:
            h = BARS_HEIGHT * freqs[p, 16]
            out.append(f'<rect x="{_num(x)}" y="{_num(base - h)}" width="{_num(cell)}" '
                       f'height="{_num(h)}" fill="{NO_BLOCK_COLOUR}"/>\n')
    _vertical_axis(out, top, BARS_HEIGHT, ((0.0, "0"), (0.5, "0.5"), (1.0, "1")), "Frequency")


def _vertical_axis(out: List[str], top: float, height: float, ticks, title: str) -> None:
    bottom = top + height
    out.append(f'<line x1="{LEFT_MARGIN}" y1="{_num(top)}" x2="{LEFT_MARGIN}" '
               f'y2="{_num(bottom)}" stroke="#000000"/>\n')
    for value, text in ticks:
        y = bottom - value * height
        out.append(f'<text x="{LEFT_MARGIN - 6}" y="{_num(y + 3.5)}" font-size="10" '
                   f'text-anchor="end">{text}</text>\n')
    middle = _num(top + height / 2)
    out.append(f'<text x="16" y="{middle}" font-size="12" text-anchor="middle" '
               f'transform="rotate(-90 16 {middle})">{escaped(title)}</text>\n')


def _residue_axis(out: List[str], labels: Sequence[str], cell: float, y: float) -> None:
    end = LEFT_MARGIN + len(labels) * cell
    out.append(f'<line x1="{LEFT_MARGIN}" y1="{_num(y)}" x2="{_num(end)}" y2="{_num(y)}" '
               f'stroke="#000000"/>\n')
    step = tick_step(cell, MIN_LABEL_GAP)
    for p in range(0, len(labels), step):
        x = _num(LEFT_MARGIN + (p + 0.5) * cell)
        out.append(f'<line x1="{x}" y1="{_num(y)}" x2="{x}" y2="{_num(y + 5)}" '
                   f'stroke="#000000"/>\n<text x="{x}" y="{_num(y + 18)}" font-size="10" '
                   f'text-anchor="middle">{escaped(labels[p])}</text>\n')
    out.append(f'<text x="{_num((LEFT_MARGIN + end) / 2)}" y="{_num(y + 40)}" font-size="12" '
               f'text-anchor="middle">Residue</text>\n')


def _legend(out: List[str], x: float, y: float, q: float) -> None:
    entries = [(BLOCK_COLOURS[b], "ABCDEFGHIJKLMNOP"[b]) for b in range(16)]
    entries += [(NO_BLOCK_COLOUR, "no block"), (JSD_COLOUR, "JSD"),
                (CHANGED_COLOUR, f"changed, q \u2264 {q:g}")]
    for k, (colour, text) in enumerate(entries):
        row = y + k * LEGEND_ROW
        out.append(f'<rect x="{_num(x)}" y="{_num(row)}" width="12" height="12" fill="{colour}"'
                   f' stroke="#000000" stroke-width="0.5"/>\n<text x="{_num(x + 18)}" '
                   f'y="{_num(row + 10)}" font-size="11">{escaped(text)}</text>\n')


def comparison_svg(item, labels: Sequence[str], q: float = 0.05) -> str:
    """The SVG text for one chain and method of a comparison.

    Parameters
    ----------
    item : mirvox.compare.ChainComparison
        The chain, method, residue labels, shares per side and the result.
    labels : (str, str)
        Names of the two conditions.
    q : float
        The threshold the changed positions were called at (for the legend).
    """
    result = item.result
    positions = len(result.jsd)
    cell = column_width(positions)
    logo_a_top = TOP_MARGIN + PANEL_TITLE
    logo_b_top = logo_a_top + BARS_HEIGHT + GAP + PANEL_TITLE
    jsd_axis_top = logo_b_top + BARS_HEIGHT + GAP
    plot_bottom = jsd_axis_top + JSD_HEIGHT
    width = LEFT_MARGIN + max(1, positions) * cell + 20 + LEGEND_WIDTH + 30
    height = max(plot_bottom, TOP_MARGIN + 19.0 * LEGEND_ROW) + AXIS_HEIGHT
    title = f"{item.name} {item.method}: {labels[0]} against {labels[1]}"
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>\n',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{_num(width)}" height="{_num(height)}" '
        f'viewBox="0 0 {_num(width)} {_num(height)}" font-family="sans-serif">\n',
        f"<title>{escaped(title)}</title>\n",
        '<rect width="100%" height="100%" fill="#ffffff"/>\n',
        f'<text x="{LEFT_MARGIN}" y="24" font-size="15">{escaped(title)}</text>\n',
    ]
    for name, freqs, top in ((labels[0], result.shares_a, logo_a_top),
                             (labels[1], result.shares_b, logo_b_top)):
        out.append(f'<text x="{LEFT_MARGIN}" y="{_num(top - 5)}" font-size="12" '
                   f'font-weight="bold">{escaped(name)}</text>\n')
        _logo(out, freqs, top, cell)
    # The JSD axis ends at the first of 0.05, 0.1, 0.2, 0.5 and 1 above the largest value, so
    # that small divergences stay visible.
    largest = float(np.nanmax(result.jsd)) if not np.isnan(result.jsd).all() else 0.0
    jsd_top = next(t for t in JSD_AXIS_ENDS if largest <= t)
    for p in range(positions):
        value = result.jsd[p]
        if np.isnan(value):
            continue
        x = LEFT_MARGIN + p * cell
        h = JSD_HEIGHT * float(value) / jsd_top
        colour = CHANGED_COLOUR if result.changed[p] else JSD_COLOUR
        out.append(f'<rect x="{_num(x)}" y="{_num(plot_bottom - h)}" width="{_num(cell)}" '
                   f'height="{_num(h)}" fill="{colour}"/>\n')
        if result.changed[p]:
            # A triangle above the bar marks a changed position even where the JSD is small.
            cx, tip = x + cell / 2, plot_bottom - h - 2
            half = max(cell / 2, 3)
            out.append(f'<path d="M{_num(cx)} {_num(tip)} L{_num(cx - half)} {_num(tip - 7)} '
                       f'L{_num(cx + half)} {_num(tip - 7)} Z" fill="{CHANGED_COLOUR}"/>\n')
    _vertical_axis(out, jsd_axis_top, JSD_HEIGHT,
                   ((0.0, "0"), (0.5, f"{jsd_top / 2:g}"), (1.0, f"{jsd_top:g}")), "JSD")
    # Residue numbers as the batch labels them (blank without coordinates); positions from 1
    # when the inputs do not name the residues.
    residue_labels = item.residues if item.residues is not None else [
        str(k + 1) for k in range(positions)]
    _residue_axis(out, residue_labels, cell, plot_bottom)
    _legend(out, LEFT_MARGIN + max(1, positions) * cell + 20, TOP_MARGIN, q)
    out.append("</svg>\n")
    return "".join(out)
