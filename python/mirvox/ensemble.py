# SPDX-License-Identifier: MIT
"""Block counts and Neq over the frames or models of an ensemble, and the reference blocks."""

from __future__ import annotations

import numpy as np

from mirvox import _core

#: The block letters; index k of an index array is ``BLOCKS[k]``.
BLOCKS: str = _core.BLOCKS


def block_counts(index: np.ndarray) -> np.ndarray:
    """Count the blocks of each residue over frames.

    Parameters
    ----------
    index : array_like
        Integer (n_frames, n_residues) block indices, 0-15 or 255 for no block (as
        ``Frames.rmsd_index`` holds them).

    Returns
    -------
    numpy.ndarray
        int64 (n_residues, 17): frames with each block A-P, then frames without a block.

    Raises
    ------
    ValueError
        Not a 2-D integer array, or a value other than 0-15 and 255.
    """
    return _core.block_counts(np.asarray(index))


def neq(counts: np.ndarray) -> np.ndarray:
    """Equivalent number of blocks per residue, as ``mirvox-batch --counts`` defines it.

    Neq = exp(-sum p ln p) over the frequencies of the blocks among the frames that have a
    block at the residue: 1 where they all agree, up to 16.

    Parameters
    ----------
    counts : array_like
        Integer (n_residues, 17), as :func:`block_counts` gives (the last column, frames
        without a block, takes no part).

    Returns
    -------
    numpy.ndarray
        float64 (n_residues,); NaN where no frame has a block.

    Raises
    ------
    ValueError
        Not an integer (n_residues, 17) array, or a negative count.
    """
    return _core.neq(np.asarray(counts))


def reference_fragments() -> np.ndarray:
    """The reference fragments of the 16 blocks.

    Returns
    -------
    numpy.ndarray
        float64 (16, 5, 3, 3): block A-P, residue, atom (N, CA, C), x/y/z in Å; a new array
        on each call.
    """
    return _core.reference_fragments()


def block_dissimilarity() -> np.ndarray:
    """Dissimilarity of every pair of blocks, from the library's own reference fragments.

    Returns
    -------
    numpy.ndarray
        float64 (16, 16): RMSD in Å between the reference fragments of two blocks after
        optimal superposition, computed at run time on fresh copies; 0 on the diagonal,
        symmetric.
    """
    return _core.block_dissimilarity()
