# SPDX-License-Identifier: MIT
"""Two protein chains aligned by their blocks and superposed in 3D, as ``mirvox-align`` does."""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Tuple, Union

import numpy as np

from mirvox import _core
from mirvox.structure import Chain

_NO_ALIGNMENT = (
    "block alignment is not available: mirvox was built without parasail "
    "(pkg-config parasail-1), as mirvox-align is"
)


@dataclass(frozen=True, eq=False)
class Alignment:
    """Two chains aligned by their blocks, then superposed on the aligned CA atoms.

    The first chain given to :func:`align` is the query (a), the second the target (b).

    Attributes
    ----------
    pairs : numpy.ndarray
        Read-only int64 (k, 2): each aligned pair as (row of a, row of b), rows of
        ``Chain.sequence`` and ``Chain.backbone`` (or of the backbone arrays given), in
        increasing order.
    score : int
        The block alignment score of the pairs (the scoring of ``mirvox-align``).
    evalue : float
        The E-value of the pair as ``mirvox-align`` gives it: the expected number of unrelated
        chains scoring at least the pair's local block score in a search of a one-chain
        database (``mirvox.search`` with b alone as the database).
    rotation : numpy.ndarray
        Read-only float64 (3, 3): with translation, the superposition moving b onto a,
        ``x_a ≈ rotation @ x_b + translation``; the one maximising the TM-score normalised
        by a's residues, as ``mirvox-align --superposed`` moves b.
    translation : numpy.ndarray
        Read-only float64 (3,), in Å.
    rmsd : float
        RMSD (Å) of the aligned CA atoms under that superposition.
    tm_query, tm_target : float
        TM-scores normalised by the residues of a and of b (those with a CA atom).
    block_identity : float
        Fraction of the pairs whose residues have the same block, A-P (0 without pairs).
    """

    pairs: np.ndarray = field(repr=False)
    score: int
    evalue: float
    rotation: np.ndarray = field(repr=False)
    translation: np.ndarray = field(repr=False)
    rmsd: float
    tm_query: float
    tm_target: float
    block_identity: float


def _require_alignment() -> None:
    if not hasattr(_core, "align_chain_blocks"):
        raise RuntimeError(_NO_ALIGNMENT)


def _chain_name(chain: Chain) -> str:
    if chain.model == 1:
        return f"{chain.file}: chain {chain.id}"
    return f"{chain.file}: model {chain.model} chain {chain.id}"


def _side(
    chain_or_backbone: Union[Chain, np.ndarray], name: str
) -> Tuple[str, np.ndarray, np.ndarray]:
    """(blocks, rows, CA) of one side: its residues with a CA atom, as mirvox-align sees them."""
    if isinstance(chain_or_backbone, Chain):
        chain = chain_or_backbone
        where = _chain_name(chain)
        if not chain._image:
            raise ValueError(f"{where}: no residue has N, CA and C")
        ca = chain._ca if chain._ca is not None else chain.backbone[:, 1]
        blocks, rows, coordinates, reason = _core.image_chain_blocks(chain._image, ca)
    elif isinstance(chain_or_backbone, (np.ndarray, list, tuple)):
        where = f"{name}: backbone"
        try:
            backbone = np.asarray(chain_or_backbone)
        except (TypeError, ValueError) as error:
            raise ValueError(f"{where} must be an array of numbers: {error}") from None
        try:
            blocks, rows, coordinates, reason = _core.backbone_chain_blocks(backbone)
        except ValueError as error:
            raise ValueError(f"{where}: {error}") from None
    else:
        raise TypeError(
            f"{name} must be a Chain from mirvox.read or an (n_residues, 3, 3) backbone array; "
            f"got {type(chain_or_backbone).__name__}"
        )
    if reason:
        raise ValueError(f"{where}: {reason}")
    return blocks, rows, coordinates


def _read_only(array: np.ndarray) -> np.ndarray:
    array.setflags(write=False)
    return array


def align(
    a: Union[Chain, np.ndarray],
    b: Union[Chain, np.ndarray],
    *,
    local: bool = False,
    refine: bool = True,
) -> Alignment:
    """Align two protein chains by their blocks and superpose b onto a, as ``mirvox-align``.

    Each chain is seen as ``mirvox-align`` sees a file's chain: its residues with a CA atom
    (a residue whose backbone is incomplete counts with no block), their RMSDA blocks and CA
    coordinates. The block strings are aligned with the tool's scoring (semi-global, or
    local), the aligned CA atoms superposed by the TM-score, and (``refine``) the alignment
    redone on the distances of the superposed chains while the TM-score improves. Pairs,
    score and TM-scores equal the tool's on the same files and chains.

    Parameters
    ----------
    a, b : Chain or array_like
        The query and the target: chains from :func:`mirvox.read`, or float32/float64
        (n_residues, 3, 3) backbones (atoms N, CA, C; x/y/z in Å; NaN where an atom is
        absent), assigned as :func:`mirvox.assign` assigns them; a residue counts where its
        CA is given.
    local : bool
        Local block alignment instead of semi-global (``mirvox-align --local``).
    refine : bool
        The 3D refinement (``mirvox-align --no-refine`` is ``refine=False``).

    Returns
    -------
    Alignment

    Raises
    ------
    TypeError
        a or b is neither a Chain nor an array.
    ValueError
        A chain with fewer than 5 residues with a CA atom, or with no block at all (the
        message names it as ``mirvox-align`` does); a backbone of the wrong shape or dtype,
        or with an infinite coordinate.
    RuntimeError
        The package was built without the alignment library (parasail missing).

    Examples
    --------
    The two chains of the bundled example, a homodimer: 99 pairs on the diagonal, as
    ``mirvox-align examples/1hpv.pdb examples/1hpv.pdb --query-chain A --target-chain B``
    reports them.

    >>> import mirvox
    >>> a, b = mirvox.read("examples/1hpv.pdb")
    >>> result = mirvox.align(a, b)
    >>> len(result.pairs), bool((result.pairs[:, 0] == result.pairs[:, 1]).all())
    (99, True)
    >>> result.score, round(result.tm_query, 4), round(result.rmsd, 3), result.evalue < 1e-4
    (526, 0.996, 0.232, True)

    The rotation and translation move b's CA atoms onto a's, to that RMSD:

    >>> import numpy as np
    >>> moved = b.backbone[:, 1] @ result.rotation.T + result.translation
    >>> round(float(np.sqrt(np.mean(np.sum((moved - a.backbone[:, 1]) ** 2, axis=1)))), 3)
    0.232
    """
    _require_alignment()
    query_blocks, query_rows, query_ca = _side(a, "a")
    target_blocks, target_rows, target_ca = _side(b, "b")
    (
        pairs,
        score,
        evalue,
        identical,
        rotation,
        translation,
        rmsd,
        tm_query,
        tm_target,
        _refined,
    ) = _core.align_chain_blocks(
        query_blocks, query_ca, target_blocks, target_ca, bool(local), bool(refine)
    )
    rows = np.empty((len(pairs), 2), dtype=np.int64)
    rows[:, 0] = query_rows[pairs[:, 0]]
    rows[:, 1] = target_rows[pairs[:, 1]]
    return Alignment(
        pairs=_read_only(rows),
        score=int(score),
        evalue=float(evalue),
        rotation=_read_only(rotation),
        translation=_read_only(translation),
        rmsd=float(rmsd),
        tm_query=float(tm_query),
        tm_target=float(tm_target),
        block_identity=float(identical) / len(pairs) if len(pairs) else 0.0,
    )
