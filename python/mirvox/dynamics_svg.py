# SPDX-License-Identifier: MIT
"""The pictures of a chain's dynamics: Neq per residue and window as a heatmap with the change
points marked, and the transitions between the blocks of the whole chain as a 16 × 16 grid.
Neq is coloured as the report pages colour it: blue (1) over white to red (the top)."""

from __future__ import annotations

import math
from typing import List

import numpy as np

from mirvox import _core
from mirvox._core import column_width
from mirvox._text import svg_number as _num
from mirvox._text import xml_text as escaped

LETTERS = "ABCDEFGHIJKLMNOP"
NO_NEQ_COLOUR = _core.block_palette()["no_block"]  # the pages' grey of a position without Neq
CHANGE_COLOUR = "#000000"
LEFT = 90        # px: window axis and its labels
TOP = 40         # px: title
BOTTOM = 56      # px: residue ticks, labels and axis title
RIGHT = 120      # px: colour scale
MIN_LABEL_GAP = 36  # px between two residue labels
HEATMAP_HEIGHT = 360.0  # px for the windows, at most
CELL = 28        # px per block in the transition picture


def neq_colour(value: float, top: float) -> str:
    """The colour of a Neq from 1 (blue) over white to top (red); grey for NaN."""
    if math.isnan(value):
        return NO_NEQ_COLOUR
    t = min(max((value - 1.0) / (top - 1.0), 0.0), 1.0) if top > 1 else 0.0
    end = (44, 95, 184) if t < 0.5 else (198, 40, 40)
    s = 1 - 2 * t if t < 0.5 else 2 * t - 1
    r, g, b = (round(255 + (c - 255) * s) for c in end)
    return f"#{r:02x}{g:02x}{b:02x}"


def neq_top(neq: np.ndarray) -> float:
    """The top of the colour scale: the largest Neq rounded up, at least 2."""
    finite = neq[np.isfinite(neq)]
    return float(max(2, math.ceil(finite.max()))) if finite.size else 2.0


def heatmap_svg(item) -> str:
    """Residues (across) × windows (down) coloured by Neq, each change a black triangle at its
    residue and frame, with the chain, method and run in the title."""
    r = item.result
    n_res = len(item.residues)
    n_win = r.neq_time.shape[0]
    cell_w = column_width(n_res)
    cell_h = max(2.0, min(16.0, HEATMAP_HEIGHT / max(n_win, 1)))
    width = LEFT + n_res * cell_w + RIGHT
    height = TOP + n_win * cell_h + BOTTOM
    top = neq_top(r.neq_time)
    parts: List[str] = [
        '<?xml version="1.0" encoding="UTF-8"?>\n',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{_num(width)}" '
        f'height="{_num(height)}" viewBox="0 0 {_num(width)} {_num(height)}" '
        'font-family="sans-serif">\n',
        f'<rect width="{_num(width)}" height="{_num(height)}" fill="#ffffff"/>\n',
        f'<text x="{LEFT}" y="22" font-size="14">{escaped(f"chain {item.chain} {item.method}")}'
        f' · Neq over windows of {r.window} frames · {len(r.changes)} change(s), '
        f'q ≤ {_num(r.q_threshold)}</text>\n']
    for w in range(n_win):
        y = TOP + w * cell_h
        for k in range(n_res):
            parts.append(f'<rect x="{_num(LEFT + k * cell_w)}" y="{_num(y)}" '
                         f'width="{_num(cell_w)}" height="{_num(cell_h)}" '
                         f'fill="{neq_colour(float(r.neq_time[w, k]), top)}"/>\n')
    # window axis: first frame of some windows
    every = max(1, math.ceil(14 / cell_h))
    for w in range(0, n_win, every):
        y = TOP + (w + 0.5) * cell_h
        parts.append(f'<text x="{LEFT - 6}" y="{_num(y + 4)}" font-size="10" '
                     f'text-anchor="end">{r.window_first[w]}</text>\n')
    parts.append(f'<text x="14" y="{_num(TOP + n_win * cell_h / 2)}" font-size="12" '
                 f'transform="rotate(-90 14 {_num(TOP + n_win * cell_h / 2)})" '
                 'text-anchor="middle">frame</text>\n')
    # residue axis
    every = max(1, math.ceil(MIN_LABEL_GAP / cell_w))
    base = TOP + n_win * cell_h
    for k in range(0, n_res, every):
        x = LEFT + (k + 0.5) * cell_w
        parts.append(f'<line x1="{_num(x)}" y1="{_num(base)}" x2="{_num(x)}" '
                     f'y2="{_num(base + 4)}" stroke="#000000"/>\n')
        parts.append(f'<text x="{_num(x)}" y="{_num(base + 16)}" font-size="10" '
                     f'text-anchor="middle">{escaped(item.residues[k])}</text>\n')
    parts.append(f'<text x="{_num(LEFT + n_res * cell_w / 2)}" y="{_num(base + 40)}" '
                 'font-size="12" text-anchor="middle">residue</text>\n')
    # changes: a triangle at the residue, at the frame's place on the window axis
    if n_win and len(r.changes):
        first, last = int(r.window_first[0]), int(r.window_last[-1])
        span = max(last - first + 1, 1)
        for e in range(len(r.changes)):
            k = int(r.changes.residue[e])
            frame = int(r.changes.frame[e])
            x = LEFT + (k + 0.5) * cell_w
            y = TOP + min(max((frame - first) / span, 0.0), 1.0) * n_win * cell_h
            s = max(3.0, min(6.0, cell_w / 2))
            title = (f"{item.residues[k]} {item.sequence[k]}: frame {frame}, "
                     f"{_block(r.changes.before[e])} to {_block(r.changes.after[e])}, "
                     f"q {r.changes.q[e]:.3g}")
            parts.append(f'<path d="M{_num(x)} {_num(y)} l{_num(-s)} {_num(-s)} h{_num(2 * s)}z"'
                         f' fill="{CHANGE_COLOUR}" stroke="#ffffff" stroke-width="0.5">'
                         f'<title>{escaped(title)}</title></path>\n')
    # colour scale
    x0 = LEFT + n_res * cell_w + 24
    steps = 20
    for i in range(steps):
        value = top - (top - 1) * i / (steps - 1)
        parts.append(f'<rect x="{_num(x0)}" y="{_num(TOP + i * 8)}" width="14" height="8" '
                     f'fill="{neq_colour(value, top)}"/>\n')
    for value, y in ((top, TOP + 8), (1.0, TOP + steps * 8)):
        parts.append(f'<text x="{_num(x0 + 20)}" y="{_num(y)}" font-size="10">'
                     f'{_num(value)}</text>\n')
    parts.append(f'<text x="{_num(x0)}" y="{_num(TOP - 6)}" font-size="11">Neq</text>\n')
    parts.append(f'<path d="M{_num(x0 + 7)} {_num(TOP + steps * 8 + 22)} l-5 -5 h10z" '
                 f'fill="{CHANGE_COLOUR}"/>\n')
    parts.append(f'<text x="{_num(x0 + 18)}" y="{_num(TOP + steps * 8 + 21)}" '
                 'font-size="10">change</text>\n')
    parts.append("</svg>\n")
    return "".join(parts)


def _block(block) -> str:
    return LETTERS[int(block)] if 0 <= int(block) < 16 else "none"


def transitions_svg(item) -> str:
    """The chain's transitions summed over its residues: row i, column j shaded by the share
    of block i's pairs that go to j (white 0, dark 1), with the count in each cell's tip."""
    r = item.result
    counts = r.transitions.sum(axis=0)
    rows = counts.sum(axis=1)
    share = np.divide(counts, rows[:, None], out=np.zeros((16, 16)), where=rows[:, None] > 0)
    left, top = 40, 60
    width = left + 16 * CELL + 20
    height = top + 16 * CELL + 40
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>\n',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="sans-serif">\n',
        f'<rect width="{width}" height="{height}" fill="#ffffff"/>\n',
        f'<text x="{left}" y="20" font-size="14">{escaped(f"chain {item.chain} {item.method}")}'
        f' · transitions at lag {r.lag}</text>\n',
        f'<text x="{left}" y="38" font-size="11">row: block at t; column: block at t + '
        f'{r.lag}; shade: share of the row</text>\n']
    for i in range(16):
        parts.append(f'<text x="{left - 8}" y="{top + i * CELL + CELL / 2 + 4:.0f}" '
                     f'font-size="11" text-anchor="end">{LETTERS[i]}</text>\n')
        parts.append(f'<text x="{left + i * CELL + CELL / 2:.0f}" y="{top - 6}" '
                     f'font-size="11" text-anchor="middle">{LETTERS[i]}</text>\n')
        for j in range(16):
            level = round(255 * (1 - share[i, j]))
            fill = f"#{level:02x}{level:02x}{level:02x}"
            parts.append(f'<rect x="{left + j * CELL}" y="{top + i * CELL}" width="{CELL}" '
                         f'height="{CELL}" fill="{fill}" stroke="#e0e0e0">'
                         f'<title>{LETTERS[i]} to {LETTERS[j]}: {counts[i, j]}</title></rect>\n')
    parts.append(f'<text x="{left}" y="{top + 16 * CELL + 24}" font-size="11">'
                 f'{int(counts.sum())} pairs over {len(item.residues)} residues</text>\n')
    parts.append("</svg>\n")
    return "".join(parts)
