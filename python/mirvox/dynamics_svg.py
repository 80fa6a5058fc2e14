# SPDX-License-Identifier: MIT
"""The pictures of a chain's dynamics: Neq per residue and window as a heatmap with the change
points marked, and the transitions between the blocks of the whole chain as a 16 × 16 grid.
Neq is coloured as the report pages colour it: blue (1) over white to red (the top). Drawn by
the library, as the batch's and the comparison's pictures are."""

from __future__ import annotations

from mirvox import _core


def heatmap_svg(item) -> str:
    """Residues (across) × windows (down) coloured by Neq, each change a black triangle at its
    residue and frame, with the chain, method and run in the title."""
    r = item.result
    c = r.changes
    return _core.dynamics_svg(item.chain, item.method, list(item.residues), item.sequence,
                              r.window, r.q_threshold, r.neq_time, r.window_first,
                              r.window_last, c.residue, c.frame, c.before, c.after, c.q)


def transitions_svg(item) -> str:
    """The chain's transitions summed over its residues: row i, column j shaded by the share
    of block i's pairs that go to j (white 0, dark 1), with the count in each cell's tip."""
    return _core.transitions_svg(item.chain, item.method, item.result.lag,
                                 item.result.transitions)
