# SPDX-License-Identifier: MIT
"""Protein Block assignment of chains, bare backbones and many conformations."""

from __future__ import annotations

import warnings
from dataclasses import dataclass, field
from typing import Optional, Union

import numpy as np

from mirvox import _core
from mirvox.structure import Chain


@dataclass(frozen=True, eq=False)
class Assignment:
    """The blocks of one chain by both methods, one entry per residue.

    Attributes
    ----------
    rmsd_blocks, rmsda_blocks : str
        Block letters A-P by coordinate RMSD and by torsion-angle deviation (RMSDA); ``Z``
        where a residue has no block (not the centre of a measured window of five).
    rmsd, rmsda : numpy.ndarray
        float64 (n_residues,): distance to the block, RMSD in Å and RMSDA in degrees; NaN
        where there is no block.
    rmsd_index, rmsda_index : numpy.ndarray
        uint8 (n_residues,): the block as 0-15 (A-P), 255 where there is no block.
    """

    rmsd_blocks: str
    rmsda_blocks: str
    rmsd_index: np.ndarray = field(repr=False)
    rmsda_index: np.ndarray = field(repr=False)
    rmsd: np.ndarray = field(repr=False)
    rmsda: np.ndarray = field(repr=False)

    def _repr_html_(self) -> str:
        """The two block strings as coloured tracks, for notebooks."""
        from mirvox.report import tracks_html

        return tracks_html(self.rmsd_blocks, self.rmsda_blocks)


@dataclass(frozen=True, eq=False)
class Frames:
    """The blocks of many conformations of one chain, (n_frames, n_residues) arrays.

    Attributes
    ----------
    rmsd_index, rmsda_index : numpy.ndarray
        uint8: the block as 0-15 (A-P), 255 where there is no block.
    rmsd, rmsda : numpy.ndarray
        float32: distance to the block, RMSD in Å and RMSDA in degrees; NaN where there is
        no block.
    """

    rmsd_index: np.ndarray = field(repr=False)
    rmsda_index: np.ndarray = field(repr=False)
    rmsd: np.ndarray = field(repr=False)
    rmsda: np.ndarray = field(repr=False)

    @property
    def n_frames(self) -> int:
        """Number of frames."""
        return int(self.rmsd_index.shape[0])

    @property
    def n_residues(self) -> int:
        """Number of residues per frame."""
        return int(self.rmsd_index.shape[1])


def _sequence_argument(sequence: Optional[str]) -> Optional[str]:
    if sequence is not None and not isinstance(sequence, str):
        raise ValueError(f"sequence must be a str of one-letter codes or None; got {type(sequence).__name__}")
    return sequence


def _coordinates(values: object) -> np.ndarray:
    # Array-likes become arrays here; dtype and shape are checked by the core.
    if isinstance(values, np.ndarray):
        return values
    try:
        return np.asarray(values)
    except (TypeError, ValueError) as error:
        raise ValueError(f"coordinates must be an array of numbers: {error}") from None


def assign(
    chain_or_backbone: Union[Chain, np.ndarray], sequence: Optional[str] = None
) -> Assignment:
    """Assign Protein Blocks to a chain from :func:`mirvox.read` or to a bare backbone.

    Parameters
    ----------
    chain_or_backbone : Chain or array_like
        A :class:`Chain` (its blocks equal ``mirvox-batch``'s on the same file), or a
        float32/float64 array (n_residues, 3, 3): residue, atom (N, CA, C), x/y/z in Å, NaN
        where an atom is absent. Neighbours are checked as the batch checks them: backbone
        bond lengths and angles, and the C-N link (below 1.8 Å) for windows across a break.
    sequence : str, optional
        One-letter codes, one per residue, for a bare backbone (not for a Chain).

    Returns
    -------
    Assignment

    Raises
    ------
    ValueError
        A wrong shape or dtype, an empty array, an infinite coordinate, or a sequence of the
        wrong length.

    Warns
    -----
    UserWarning
        No residue has a block (too few residues with N, CA and C, as when a file's atom
        names are misread): the chain's blocks are all ``Z``, which ``mirvox-batch`` reports
        as a skipped chain.

    Examples
    --------
    The first ten RMSD blocks of the bundled example's chain A, as ``MIRVOX -s`` writes them
    (``Z`` where it writes ``*``), then the same chain as a bare backbone:

    >>> import mirvox
    >>> chain = mirvox.read("examples/1hpv.pdb", chains=["A"])[0]
    >>> mirvox.assign(chain).rmsd_blocks[:10]
    'ZZDFKNOPPD'
    >>> bare = mirvox.assign(chain.backbone, chain.sequence)
    >>> bare.rmsd_blocks == mirvox.assign(chain).rmsd_blocks
    True
    """
    if isinstance(chain_or_backbone, Chain):
        if sequence is not None:
            raise ValueError("a Chain carries its own sequence; give sequence only with an array")
        chain = chain_or_backbone
        where = f"{chain.file}: model {chain.model} chain {chain.id}"
        if not chain._image:
            _warn_no_block(where, _core.no_block_reason(len(chain), 0, False))
            return _no_blocks(len(chain))
        return _assignment(_core.assign_image(chain._image), where)
    backbone = _coordinates(chain_or_backbone)
    return _assignment(_core.assign_backbone(backbone, _sequence_argument(sequence)), "backbone")


def _assignment(result: tuple, where: str) -> Assignment:
    """The Assignment of a binding's result, warning when no residue has a block."""
    _warn_no_block(where, result[6])
    return Assignment(*result[:6])


def _warn_no_block(where: str, reason: str) -> None:
    if reason:
        warnings.warn(f"{where}: {reason}", UserWarning, stacklevel=3)


def _no_blocks(n: int) -> Assignment:
    return Assignment(
        "Z" * n,
        "Z" * n,
        np.full(n, 255, np.uint8),
        np.full(n, 255, np.uint8),
        np.full(n, np.nan),
        np.full(n, np.nan),
    )


def assign_frames(
    coords: np.ndarray, sequence: Optional[str] = None, threads: int = 0, method: str = "both"
) -> Frames:
    """Assign Protein Blocks to many conformations of one chain.

    Each frame is assigned exactly as :func:`assign` assigns a backbone (the same indices
    for float64 input), from fresh reference fragments, so the results depend neither on the
    number of threads nor on the order of the frames.

    Parameters
    ----------
    coords : array_like
        float32 or float64, shaped (n_frames, n_residues, 3, 3) or
        (n_frames, 3 * n_residues, 3), atoms N, CA, C per residue, x/y/z in Å; NaN marks an
        absent atom. A non-contiguous view is copied once.
    sequence : str, optional
        One-letter codes, one per residue.
    threads : int
        Threads sharing the frames; 0 means every core. The interpreter lock is released
        during the work.
    method : {"both", "rmsd", "rmsda"}
        The methods computed. The one left out has no block anywhere (255, NaN). RMSDA alone
        gives the same blocks as both together except at ties within about 1e-9 degrees,
        and distances that may differ in the last bits: with both, the RMSD superpositions
        move the reference fragments rigidly before their torsions are taken.

    Returns
    -------
    Frames

    Raises
    ------
    ValueError
        A wrong shape or dtype, no residue, an infinite coordinate, a sequence of the wrong
        length, a negative number of threads, or an unknown method.
    """
    if method not in ("both", "rmsd", "rmsda"):
        raise ValueError(f'method must be "both", "rmsd" or "rmsda"; got {method!r}')
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)):
        raise ValueError(f"threads must be an int; got {type(threads).__name__}")
    if threads < 0:
        raise ValueError("threads must be 0 (every core) or more")
    threads = min(int(threads), 4096)
    return Frames(
        *_core.assign_frames(_coordinates(coords), _sequence_argument(sequence), threads, method)
    )
