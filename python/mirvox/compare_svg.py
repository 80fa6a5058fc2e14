# SPDX-License-Identifier: MIT
"""The picture of a comparison: both conditions' block logos one above the other and the JSD
along the sequence, in the colours and axis layout of the batch's logo pictures (drawn by the
library, as the batch's pictures are)."""

from __future__ import annotations

from typing import Sequence

from mirvox import _core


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
    # Residue numbers as the batch labels them (blank without coordinates); positions from 1
    # when the inputs do not name the residues.
    residues = item.residues if item.residues is not None else [
        str(k + 1) for k in range(len(result.jsd))]
    title = f"{item.name} {item.method}: {labels[0]} against {labels[1]}"
    return _core.comparison_svg(title, labels[0], labels[1], result.shares_a, result.shares_b,
                                result.jsd, result.changed, residues, q)
