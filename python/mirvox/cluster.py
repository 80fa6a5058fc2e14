# SPDX-License-Identifier: MIT
"""Frames grouped by their Protein Blocks: average-linkage clustering of block strings.

The distance between two frames is the mean, over the residues where both have a block, of
the dissimilarity of their two blocks (by default the RMSD between the blocks' reference
fragments after superposition, ``mirvox.block_dissimilarity()``). Two frames without a
residue where both have a block are as far apart as the two most different blocks.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Optional

import numpy as np

__all__ = ["Clustering", "cluster_frames", "frame_distances", "MAX_CLUSTERED_FRAMES"]

#: Most frames clustered at once: their condensed distance matrix (float64) takes at most
#: 1 GiB, so that it and SciPy's working copy of it fit in 2 GB. More frames are sampled.
MAX_CLUSTERED_FRAMES = 16384

# Frames per block of rows and per tile of columns of the distance computation: a tile of
# sums stays in the processor's cache while the residues are added up.
_BLOCK = 512
_TILE = 128


@dataclass
class Clustering:
    """The clusters of the frames.

    Attributes
    ----------
    labels : numpy.ndarray
        int (n_frames,): cluster of each frame, 1..K, cluster 1 the largest (ties: the one
        whose first frame comes first).
    medoids : numpy.ndarray
        int (K,): row of each cluster's medoid, the frame with the least summed distance to
        the cluster's (clustered) frames.
    sample : numpy.ndarray or None
        Rows clustered when the frames were too many, else None; the other frames join the
        cluster of their nearest medoid.
    """

    labels: np.ndarray
    medoids: np.ndarray
    sample: Optional[np.ndarray]


def frame_distances(first: np.ndarray, second: np.ndarray,
                    dissimilarity: np.ndarray) -> np.ndarray:
    """Distances (Å by default) between the frames of two index arrays.

    Parameters
    ----------
    first, second : numpy.ndarray
        uint8 (n, n_residues) and (m, n_residues): blocks 0-15, 255 for no block.
    dissimilarity : numpy.ndarray
        (16, 16) symmetric block-to-block dissimilarity.

    Returns
    -------
    numpy.ndarray
        float64 (n, m).
    """
    first = np.asarray(first)
    second = np.asarray(second)
    if first.ndim != 2 or second.ndim != 2 or first.shape[1] != second.shape[1]:
        raise ValueError(
            f"index arrays of shape (n, n_residues) needed, not {first.shape} and {second.shape}"
        )
    dissimilarity = np.asarray(dissimilarity, dtype=np.float64)
    if dissimilarity.shape != (16, 16):
        raise ValueError(f"dissimilarity of shape (16, 16) needed, not {dissimilarity.shape}")
    far = float(np.nanmax(dissimilarity))
    # Per residue, a table over the second frames: row b holds the dissimilarity of block b to
    # each frame's block plus 1j where that frame has a block; row 16 (no block) is 0. Adding
    # the rows the first frames pick sums, in one pass, the dissimilarities (real part) and
    # the residues both frames assign (imaginary part, whole numbers, exact in float32).
    blocks = dissimilarity.astype(np.float32) + np.complex64(1j)
    total = np.zeros((len(first), len(second)), dtype=np.complex64)
    picked = np.empty_like(total)
    table = np.zeros((17, len(second)), dtype=np.complex64)
    for r in range(first.shape[1]):
        column = second[:, r]
        assigned = column < 16
        table[:16] = 0
        table[:16, assigned] = blocks[:, column[assigned]]
        rows = np.where(first[:, r] < 16, first[:, r], 16)
        np.take(table, rows, axis=0, out=picked)
        total += picked
    common = total.imag.astype(np.float64)
    with np.errstate(invalid="ignore", divide="ignore"):
        distances = total.real.astype(np.float64) / common
    distances[common == 0] = far
    return distances


def _condensed(index: np.ndarray, dissimilarity: np.ndarray) -> np.ndarray:
    """The condensed distance matrix of the frames (as scipy.spatial.distance.pdist gives)."""
    n = len(index)
    condensed = np.empty(n * (n - 1) // 2, dtype=np.float64)
    for start in range(0, n, _BLOCK):
        stop = min(n, start + _BLOCK)
        strip = np.concatenate(
            [
                frame_distances(index[start:stop], index[col:col + _TILE], dissimilarity)
                for col in range(start, n, _TILE)
            ],
            axis=1,
        )
        for i in range(start, stop):
            at = n * i - i * (i + 1) // 2
            condensed[at:at + n - i - 1] = strip[i - start, i - start + 1:]
    return condensed


def _cut(tree: np.ndarray, k: int) -> np.ndarray:
    """The k clusters left after the first n - k merges of a linkage tree (as roots' ids).

    SciPy's fcluster by cluster count can give fewer clusters than asked for when merge
    heights are close; the merges themselves say exactly which k groups exist.
    """
    n = len(tree) + 1
    parent = np.arange(2 * n - 1)
    merges = max(0, n - k)
    if merges > 0:
        children = tree[:merges, :2].astype(np.intp)
        parent[children[:, 0]] = n + np.arange(merges)
        parent[children[:, 1]] = n + np.arange(merges)
    while True:
        upper = parent[parent]
        if np.array_equal(upper, parent):
            return parent[:n]
        parent = upper


def _medoid(members: np.ndarray, condensed: np.ndarray, n: int) -> int:
    """The member with the least summed distance to the other members."""
    best, best_sum = int(members[0]), np.inf
    for i in members:
        others = members[members != i]
        low = np.minimum(i, others)
        high = np.maximum(i, others)
        total = condensed[n * low - low * (low + 1) // 2 + high - low - 1].sum()
        if total < best_sum:
            best, best_sum = int(i), total
    return best


def cluster_frames(index: np.ndarray, k: int, dissimilarity: np.ndarray,
                   max_frames: int = MAX_CLUSTERED_FRAMES) -> Clustering:
    """Average-linkage clustering of frames by their blocks into at most ``k`` clusters.

    Parameters
    ----------
    index : numpy.ndarray
        uint8 (n_frames, n_residues): blocks 0-15, 255 for no block.
    k : int
        Number of clusters (fewer when there are fewer distinct frames).
    dissimilarity : numpy.ndarray
        (16, 16) block-to-block dissimilarity, e.g. ``mirvox.block_dissimilarity()``.
    max_frames : int
        Most frames clustered at once; with more, an evenly spaced sample of that many frames
        is clustered and every other frame joins the cluster of its nearest medoid.

    Returns
    -------
    Clustering

    Raises
    ------
    ValueError
        An empty index array, ``k`` below 1 or ``max_frames`` below 2.
    """
    from scipy.cluster.hierarchy import linkage

    index = np.asarray(index)
    if index.ndim != 2 or len(index) == 0:
        raise ValueError(f"index array of shape (n_frames, n_residues) needed, not {index.shape}")
    if k < 1:
        raise ValueError(f"k must be at least 1, not {k}")
    if max_frames < 2:
        raise ValueError(f"max_frames must be at least 2, not {max_frames}")
    n = len(index)
    sample = None
    rows = np.arange(n)
    if n > max_frames:
        sample = np.unique(np.linspace(0, n - 1, max_frames).round().astype(np.intp))
        rows = sample
    chosen = index[rows]
    m = len(rows)
    if m == 1:
        groups = np.ones(1, dtype=np.intp)
        condensed = np.empty(0)
    else:
        condensed = _condensed(chosen, dissimilarity)
        groups = _cut(linkage(condensed, method="average"), k)
    # Clusters renumbered: the largest first, ties by their first frame.
    found = np.unique(groups)
    order = sorted(found, key=lambda g: (-np.count_nonzero(groups == g), np.argmax(groups == g)))
    renumber = {int(g): n_new for n_new, g in enumerate(order, start=1)}
    groups = np.array([renumber[int(g)] for g in groups], dtype=np.intp)
    medoids = np.array(
        [
            rows[_medoid(np.flatnonzero(groups == c), condensed, m)]
            for c in range(1, len(order) + 1)
        ],
        dtype=np.intp,
    )
    if sample is None:
        return Clustering(groups, medoids, None)
    labels = np.empty(n, dtype=np.intp)
    for start in range(0, n, _BLOCK):
        stop = min(n, start + _BLOCK)
        near = frame_distances(index[start:stop], index[medoids], dissimilarity)
        labels[start:stop] = np.argmin(near, axis=1) + 1
    labels[sample] = groups
    return Clustering(labels, medoids, sample)
