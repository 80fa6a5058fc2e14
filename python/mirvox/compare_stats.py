# SPDX-License-Identifier: MIT
"""The statistics of comparing the Protein Blocks of two conditions, each given as one or more
replicas.

:func:`compare` takes, per condition, a list of uint8 index arrays (n_frames, n_residues) of
one chain and method, one per replica (0-15 for blocks A-P, 255 for no block), and gives per
position the Jensen-Shannon divergence of the block frequencies between the conditions, Neq,
the replicas' agreement and a test of whether the frequencies differ.

The test
--------
Consecutive frames are correlated, so frames are not independent draws. Each replica is cut
into ``BATCHES`` consecutive batches (or, with at least ``REPLICA_UNITS`` replicas on both
sides, each replica is one unit): the units' block frequencies scatter around their
condition's frequencies by as much as the correlation of the frames makes them scatter. That
scatter, measured per position in the units of a Pearson chi-square (the dispersion phi, at
least 1: frames are never taken as more informative than independent draws), scales the
chi-square of the difference between the conditions, and the ratio is referred to an F
distribution (a quasi-likelihood F test) whose second degrees of freedom are (units - 2)
times sqrt(blocks - 1), fewer than the (units - 2) times (blocks - 1) of a textbook scatter,
because block counts come in runs. Blocks too rare for a chi-square at the effective sample
size (expected effective count below ``RARE_COUNT``) are merged into one category.
Differences between replicas of one condition enter the scatter, so replicas that disagree
make a position harder to call.
Benjamini-Hochberg q-values are taken over the positions tested.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import List, Optional, Sequence

import numpy as np

from mirvox.ensemble import block_counts, neq

#: Consecutive batches each replica is cut into for the scatter, with few replicas.
BATCHES = 5
#: With at least this many replicas on both sides, replicas are the units instead of batches.
REPLICA_UNITS = 5
#: A side needs at least this many frames with a block at a position, and at least two units
#: with one, for the position to be tested.
MIN_FRAMES = 3
#: Blocks whose expected effective count is below this are merged into one category.
RARE_COUNT = 5.0


@dataclass
class Comparison:
    """Per-position results of :func:`compare`, every array (n_residues,) unless stated.

    Attributes
    ----------
    counts_a, counts_b : numpy.ndarray
        int64 (n_residues, 17): frames with each block A-P, then frames without a block,
        summed over the condition's replicas (:func:`mirvox.block_counts`).
    frames_a, frames_b : numpy.ndarray
        int64: frames with a block, over the condition's replicas.
    jsd : numpy.ndarray
        float64: Jensen-Shannon divergence (base 2, 0 to 1) between the conditions' block
        frequencies, each replica weighted equally; NaN where a side has no block.
    neq_a, neq_b, delta_neq : numpy.ndarray
        float64: Neq of each side's summed counts (:func:`mirvox.neq`), and neq_b - neq_a.
    top_a, top_b : numpy.ndarray
        uint8: most frequent block of each side (0-15; 255 where the side has no block).
    top_share_a, top_share_b : numpy.ndarray
        float64: its frequency (replicas weighted equally); NaN without a block.
    jsd_within_a, jsd_within_b : numpy.ndarray
        float64: mean JSD over pairs of the side's replicas; NaN with fewer than two
        replicas that have a block there.
    p, q : numpy.ndarray
        float64: p-value of the test and its Benjamini-Hochberg q-value over the tested
        positions; NaN where a side has too few frames with a block.
    changed : numpy.ndarray
        bool: q <= the threshold given; never where p is NaN.
    dispersion : numpy.ndarray
        float64: the scatter factor phi the test used (about the autocorrelation time of the
        frames); NaN where untested.
    shares_a, shares_b : numpy.ndarray
        float64 (n_residues, 17): share of the frames with each block A-P and without a
        block, replicas weighted equally (what the logos draw).
    """

    counts_a: np.ndarray
    counts_b: np.ndarray
    frames_a: np.ndarray
    frames_b: np.ndarray
    jsd: np.ndarray
    neq_a: np.ndarray
    neq_b: np.ndarray
    delta_neq: np.ndarray
    top_a: np.ndarray
    top_b: np.ndarray
    top_share_a: np.ndarray
    top_share_b: np.ndarray
    jsd_within_a: np.ndarray
    jsd_within_b: np.ndarray
    p: np.ndarray
    q: np.ndarray
    changed: np.ndarray
    dispersion: np.ndarray
    shares_a: np.ndarray
    shares_b: np.ndarray


def jensen_shannon(first: np.ndarray, second: np.ndarray) -> np.ndarray:
    """Jensen-Shannon divergence in bits between rows of two frequency arrays.

    Parameters
    ----------
    first, second : numpy.ndarray
        float (..., k) frequencies, each row summing to 1 (NaN rows give NaN).

    Returns
    -------
    numpy.ndarray
        float64 (...): 0 for equal rows, 1 for rows without a common category.
    """
    first = np.asarray(first, dtype=np.float64)
    second = np.asarray(second, dtype=np.float64)
    middle = 0.5 * (first + second)
    with np.errstate(divide="ignore", invalid="ignore"):
        left = np.where(first > 0, first * np.log2(first / middle), 0.0)
        right = np.where(second > 0, second * np.log2(second / middle), 0.0)
    value = 0.5 * (left.sum(axis=-1) + right.sum(axis=-1))
    value = np.clip(value, 0.0, 1.0)
    undefined = np.isnan(first).any(axis=-1) | np.isnan(second).any(axis=-1)
    return np.where(undefined, np.nan, value)


def benjamini_hochberg(p: np.ndarray) -> np.ndarray:
    """Benjamini-Hochberg q-values of the p-values that are not NaN (NaN stays NaN)."""
    p = np.asarray(p, dtype=np.float64)
    q = np.full(p.shape, np.nan)
    tested = np.flatnonzero(~np.isnan(p))
    m = tested.size
    if m == 0:
        return q
    order = np.argsort(p[tested], kind="stable")
    ranked = p[tested][order] * m / np.arange(1, m + 1)
    ranked = np.minimum.accumulate(ranked[::-1])[::-1]
    q[tested[order]] = np.minimum(ranked, 1.0)
    return q


def _check_side(side: Sequence[np.ndarray], name: str) -> List[np.ndarray]:
    if isinstance(side, np.ndarray):
        raise ValueError(f"{name} must be a list of index arrays, one per replica")
    arrays = [np.asarray(x) for x in side]
    if not arrays:
        raise ValueError(f"{name} holds no replica")
    for k, x in enumerate(arrays):
        if x.ndim != 2:
            raise ValueError(f"{name}[{k}] is not a 2-D (n_frames, n_residues) array")
        if x.dtype != np.uint8:
            raise ValueError(f"{name}[{k}] is {x.dtype}, not uint8")
        if x.shape[0] == 0:
            raise ValueError(f"{name}[{k}] has no frame")
    return arrays


class _Side:
    """Counts of one condition: per unit, per replica and summed."""

    def __init__(self, replicas: List[np.ndarray], replica_units: bool) -> None:
        n_res = replicas[0].shape[1]
        self.unit_counts: List[np.ndarray] = []  # float64 (n_res, 16) each
        replica_freqs = []
        replica_frames = []
        self.counts = np.zeros((n_res, 17), dtype=np.int64)
        self.shares = np.zeros((n_res, 17))
        for index in replicas:
            n_units = 1 if replica_units else min(BATCHES, index.shape[0])
            edges = np.linspace(0, index.shape[0], n_units + 1).astype(np.int64)
            total = np.zeros((n_res, 17), dtype=np.int64)
            for start, stop in zip(edges[:-1], edges[1:]):
                counts = block_counts(index[start:stop])
                total += counts
                self.unit_counts.append(counts[:, :16].astype(np.float64))
            self.counts += total
            self.shares += total / (index.shape[0] * len(replicas))
            frames = total[:, :16].sum(axis=1)
            with np.errstate(invalid="ignore", divide="ignore"):
                replica_freqs.append(total[:, :16] / frames[:, None])
            replica_frames.append(frames)
        #: (n_replicas, n_res, 16) frequencies, NaN rows where a replica has no block.
        self.replica_freqs = np.stack(replica_freqs)
        frames = np.stack(replica_frames).astype(np.float64)
        has_block = frames > 0
        self.replicas_with_block = has_block.sum(axis=0)
        with np.errstate(invalid="ignore", divide="ignore"):
            #: Frequencies with every replica weighted equally; NaN without any block.
            summed = np.where(has_block[:, :, None], self.replica_freqs, 0.0).sum(axis=0)
            self.freqs = summed / self.replicas_with_block[:, None]
            # Frames an equally weighted mean of replicas is worth (harmonic form).
            self.effective_frames = self.replicas_with_block ** 2 / np.where(
                has_block, 1.0 / np.where(has_block, frames, 1.0), 0.0).sum(axis=0)
        self.frames = self.counts[:, :16].sum(axis=1)
        self.units_with_block = sum((c.sum(axis=1) > 0).astype(np.int64)
                                    for c in self.unit_counts)

    def within(self) -> np.ndarray:
        """Mean JSD over pairs of replicas; NaN with fewer than two replicas with a block."""
        n_rep = self.replica_freqs.shape[0]
        total = np.zeros(self.freqs.shape[0])
        pairs = np.zeros(self.freqs.shape[0])
        for i in range(n_rep):
            for j in range(i + 1, n_rep):
                value = jensen_shannon(self.replica_freqs[i], self.replica_freqs[j])
                ok = ~np.isnan(value)
                total[ok] += value[ok]
                pairs += ok
        with np.errstate(invalid="ignore", divide="ignore"):
            return np.where(pairs > 0, total / np.maximum(pairs, 1), np.nan)


def _merge_rare(freqs: np.ndarray, rare: np.ndarray) -> np.ndarray:
    """(n_res, 16) to (n_res, 17): rare categories moved to the last column."""
    kept = np.where(rare, 0.0, freqs)
    merged = np.where(rare, freqs, 0.0).sum(axis=1)
    return np.concatenate([kept, merged[:, None]], axis=1)


def _quasi_f_test(sides: Sequence[_Side], freqs: Sequence[np.ndarray],
                  unit_freqs: Sequence[Sequence[np.ndarray]], unit_frames,
                  tested: np.ndarray):
    """p-values and dispersions of the quasi-likelihood F test over given categories."""
    from scipy import special

    a, b = sides
    n_a, n_b = a.effective_frames, b.effective_frames
    with np.errstate(invalid="ignore", divide="ignore"):
        pooled = (n_a[:, None] * freqs[0] + n_b[:, None] * freqs[1]) / (n_a + n_b)[:, None]
        present = (pooled > 0) & tested[:, None]
        weight = np.where(present, 1.0 / np.where(present, pooled, 1.0), 0.0)
        diff = np.nan_to_num(freqs[0] - freqs[1])
        chi2 = (diff * diff * weight).sum(axis=1) * n_a * n_b / (n_a + n_b)
    scatter = np.zeros(len(tested))
    units = np.zeros(len(tested))
    for s in range(2):
        for f_unit, frames in zip(unit_freqs[s], unit_frames[s]):
            deviation = np.nan_to_num(f_unit - freqs[s])
            scatter += frames * (deviation * deviation * weight).sum(axis=1)
            units += frames > 0
    categories = present.sum(axis=1)
    df1 = np.maximum(categories - 1, 1).astype(np.float64)
    with np.errstate(invalid="ignore", divide="ignore"):
        dispersion = np.maximum(1.0, scatter / (np.maximum(units - 2, 1) * df1))
        # The F reference gives the scatter sqrt(K - 1) degrees of freedom per unit, not the
        # K - 1 of a textbook scatter: blocks come in runs, so a unit's deviations over the
        # blocks are far from independent normal parts, and a scatter that is low by chance
        # is more common than K - 1 would say (measured: K - 1 calls too often under the null).
        df2 = np.maximum(units - 2, 1) * np.sqrt(df1)
        p = special.fdtrc(df1, df2, np.nan_to_num(chi2) / df1 / dispersion)
    p = np.where(categories <= 1, 1.0, p)
    return np.where(tested, p, np.nan), np.where(tested, dispersion, np.nan)


def _test(a: _Side, b: _Side, tested: np.ndarray):
    unit_frames = [[c.sum(axis=1) for c in s.unit_counts] for s in (a, b)]
    with np.errstate(invalid="ignore", divide="ignore"):
        unit_freqs = [[c / np.where(n > 0, n, 1.0)[:, None] for c, n in zip(s.unit_counts, nf)]
                      for s, nf in zip((a, b), unit_frames)]
    freqs = [np.nan_to_num(a.freqs), np.nan_to_num(b.freqs)]
    # Unit frequencies where a unit has no block are zero rows with zero weight.
    p, dispersion = _quasi_f_test((a, b), freqs, unit_freqs, unit_frames, tested)
    # Blocks too rare for the chi-square at the effective sample size go into one category.
    n_a, n_b = a.effective_frames, b.effective_frames
    with np.errstate(invalid="ignore", divide="ignore"):
        pooled = (n_a[:, None] * freqs[0] + n_b[:, None] * freqs[1]) / (n_a + n_b)[:, None]
        effective = np.minimum(n_a, n_b) / np.where(np.isnan(dispersion), 1.0, dispersion)
    rare = (pooled > 0) & (pooled * effective[:, None] < RARE_COUNT)
    if rare.any():
        freqs = [_merge_rare(f, rare) for f in freqs]
        unit_freqs = [[_merge_rare(f, rare) for f in side] for side in unit_freqs]
        p, dispersion = _quasi_f_test((a, b), freqs, unit_freqs, unit_frames, tested)
    return p, dispersion


def compare(a: Sequence[np.ndarray], b: Sequence[np.ndarray], q: float = 0.05,
            seed: Optional[int] = None) -> Comparison:
    """Compare the blocks of one chain and method between two conditions.

    Parameters
    ----------
    a, b : list of numpy.ndarray
        The replicas of each condition: uint8 (n_frames, n_residues) block indices (0-15,
        255 for no block), frames in time order, as ``assign_frames`` and ``ProteinBlocks``
        give them. Every replica has the same number of residues; frame counts may differ.
    q : float
        Threshold on the Benjamini-Hochberg q-value for ``changed``, in (0, 1).
    seed : int, optional
        Accepted for reproducibility of random draws; the test draws nothing at random, so
        the results are the same for every seed.

    Returns
    -------
    Comparison
        The table's columns as arrays.

    Raises
    ------
    ValueError
        An empty side, an array that is not uint8 (n_frames, n_residues) or has no frame,
        replicas with different numbers of residues, a value other than 0-15 and 255, or q
        outside (0, 1).
    """
    if not (isinstance(q, (int, float)) and 0.0 < float(q) < 1.0):
        raise ValueError(f"q must lie in (0, 1), not {q}")
    side_a = _check_side(a, "a")
    side_b = _check_side(b, "b")
    widths = {x.shape[1] for x in side_a + side_b}
    if len(widths) != 1:
        raise ValueError(f"replicas have different numbers of residues: {sorted(widths)}")
    replica_units = min(len(side_a), len(side_b)) >= REPLICA_UNITS
    first = _Side(side_a, replica_units)
    second = _Side(side_b, replica_units)

    jsd = jensen_shannon(first.freqs, second.freqs)
    neq_a = neq(first.counts)
    neq_b = neq(second.counts)
    tops = []
    for side in (first, second):
        has = side.frames > 0
        top = np.where(has, np.argmax(np.nan_to_num(side.freqs), axis=1), 255).astype(np.uint8)
        share = np.where(has, np.nan_to_num(side.freqs).max(axis=1), np.nan)
        tops.append((top, share))
    tested = ((first.frames >= MIN_FRAMES) & (second.frames >= MIN_FRAMES)
              & (first.units_with_block >= 2) & (second.units_with_block >= 2))
    p, dispersion = _test(first, second, tested)
    q_values = benjamini_hochberg(p)
    changed = np.where(np.isnan(q_values), False, q_values <= q)
    return Comparison(
        counts_a=first.counts, counts_b=second.counts,
        frames_a=first.frames, frames_b=second.frames,
        jsd=jsd, neq_a=neq_a, neq_b=neq_b, delta_neq=neq_b - neq_a,
        top_a=tops[0][0], top_b=tops[1][0], top_share_a=tops[0][1], top_share_b=tops[1][1],
        jsd_within_a=first.within(), jsd_within_b=second.within(),
        p=p, q=q_values, changed=changed.astype(bool), dispersion=dispersion,
        shares_a=first.shares, shares_b=second.shares,
    )
