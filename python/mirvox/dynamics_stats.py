# SPDX-License-Identifier: MIT
"""The statistics of when each residue's Protein Blocks change over a trajectory: transitions,
dwell times, Neq over windows and change points (:func:`dynamics`); ``mirvox.dynamics`` is
the public module and the command over them.

The change-point test
---------------------
Consecutive frames are correlated: a residue that keeps its block for twenty frames and then
moves is not changing its distribution. Each residue's blocks are taken as a first-order Markov
chain of a sticky form: from block i the next frame keeps i with probability s_i, or moves to
block j with probability g_j. For a stretch of frames and a candidate frame, the likelihood
ratio compares one such chain over the stretch with two, one before the candidate and one from
it on (the "stay or move" outcomes per block and the destinations of the moves; blocks visited
fewer than ``RARE_VISITS`` times merged into one). It is shrunk by a Williams-type
small-sample factor that grows towards the stretch's ends, and its maximum over the candidates,
which leave at least ``min_segment`` frames on each side, is referred to the tail of the
maximum of a standardised chi-square process over that range (the approximation of the maximum
of a likelihood ratio over a change point, with as many degrees of freedom as the outcomes have
free parameters). A stretch whose best candidate has a p-value of at most the threshold is cut
there and both parts are tested again (binary segmentation). Benjamini-Hochberg q-values are
taken over every stretch tested, all residues together; a change is called when its q-value is
at most the threshold and the stretches it was found in were all cut. Nothing is drawn at
random: the same input gives the same output.
"""

from __future__ import annotations

import math
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

import numpy as np

from mirvox.compare_stats import benjamini_hochberg

#: Blocks a stretch visits (as the source of a transition) fewer times than this are merged
#: into one state for the test: their counts are too small for the chi-square approximation.
RARE_VISITS = 20
#: A change leaves at least this many frames on each side ...
MIN_SEGMENT_FRAMES = 20
#: ... and at least this share of the run's frames.
MIN_SEGMENT_SHARE = 0.02
#: Frames × residues handled at once (bounds the working memory).
CHUNK = 1 << 17

LETTERS = "ABCDEFGHIJKLMNOP"
NO_BLOCK = -1
# Elements of the test: per pair the outcome of its first block's row (block * 2 + moved,
# blocks 0-15 and 16 for the merged rare ones), and for a move the destination (after the
# outcomes); one more code marks a pair without blocks.
_OUTCOMES = 17 * 2
_CODES = _OUTCOMES + 17
_INVALID = _CODES
_DESTINATION_ROW = 17
_ROWS = 18


@dataclass
class Changes:
    """Change points, one entry each, ordered by residue then frame.

    Attributes
    ----------
    residue : numpy.ndarray
        int64: the residue's column in the index array (0-based).
    frame : numpy.ndarray
        int64: the first frame of the new distribution (the input's frame number).
    time : numpy.ndarray
        float64: that frame's time.
    before, after : numpy.ndarray
        int64: the most frequent block (0-15) between the previous change (or the start) and
        this one, and between this one and the next (or the end); -1 without any block.
    p, q : numpy.ndarray
        float64: p-value of the test and its Benjamini-Hochberg q-value.
    """

    residue: np.ndarray
    frame: np.ndarray
    time: np.ndarray
    before: np.ndarray
    after: np.ndarray
    p: np.ndarray
    q: np.ndarray

    def __len__(self) -> int:
        return int(self.residue.size)

    def of(self, residue: int) -> "Changes":
        """The changes of one residue (its 0-based column)."""
        keep = self.residue == residue
        return Changes(*(getattr(self, name)[keep] for name in _CHANGE_FIELDS))


_CHANGE_FIELDS = ("residue", "frame", "time", "before", "after", "p", "q")


@dataclass
class Dynamics:
    """What :func:`dynamics` finds; arrays of one chain and method.

    Attributes
    ----------
    transitions : numpy.ndarray
        int64 (n_residues, 16, 16): pairs of frames (t, t + lag) with block i at t and j at
        t + lag, over the pairs where both frames have a block.
    runs, mean_frames, max_frames : numpy.ndarray
        (n_residues, 16): per block the number of uninterrupted runs (int64), their mean
        length in frames (float64, NaN without a run) and the longest (int64, 0 without). A
        run ends at a different block or a frame without one.
    neq_time : numpy.ndarray
        float64 (n_windows, n_residues): Neq (:func:`mirvox.neq`) over each window; NaN where
        no frame of the window has a block.
    window_first, window_last : numpy.ndarray
        int64 (n_windows,): the frame numbers of each window's first and last frame.
    changes : Changes
        The change points called (q-value at most ``q``).
    tested : Changes
        Every stretch tested, with its best candidate frame, called or not (``before`` and
        ``after`` are those of the stretch's two parts).
    frames, times : numpy.ndarray
        int64 and float64 (n_frames,): the frame numbers and times of the rows.
    lag, window, step, min_segment : int
        The parameters used.
    q_threshold : float
        The threshold on q.
    """

    transitions: np.ndarray
    runs: np.ndarray
    mean_frames: np.ndarray
    max_frames: np.ndarray
    neq_time: np.ndarray
    window_first: np.ndarray
    window_last: np.ndarray
    changes: Changes
    tested: Changes
    frames: np.ndarray
    times: np.ndarray
    lag: int
    window: int
    step: int
    min_segment: int
    q_threshold: float = field(default=0.05)


def default_window(n_frames: int) -> int:
    """The default window: a twentieth of the frames, at least 10."""
    return max(10, n_frames // 20)


def min_segment(n_frames: int) -> int:
    """Frames a change leaves at least on each side, for a run of n_frames."""
    return max(MIN_SEGMENT_FRAMES, int(math.ceil(MIN_SEGMENT_SHARE * n_frames)))


def _states(index: np.ndarray) -> np.ndarray:
    """int8 copy of an index array: 0-15 for the blocks, -1 for none (given as -1 or 255)."""
    array = np.asarray(index)
    if array.ndim != 2:
        raise ValueError("index must be a 2-D (n_frames, n_residues) array")
    if array.dtype == bool or not np.issubdtype(array.dtype, np.integer):
        raise ValueError(f"index must hold integers, not {array.dtype}")
    bad = (array < -1) | ((array > 15) & (array != 255))
    if np.any(bad):
        raise ValueError("index holds a value other than 0-15 and -1 or 255 (no block)")
    states = np.where(array == 255, NO_BLOCK, array).astype(np.int8)
    return states


def _chunks(n_rows: int, n_columns: int):
    """Column ranges whose rows × columns stay near CHUNK."""
    width = max(1, CHUNK // max(n_rows, 1))
    for start in range(0, n_columns, width):
        yield start, min(n_columns, start + width)


def transition_counts(states: np.ndarray, lag: int) -> np.ndarray:
    """(n_residues, 16, 16) counts of (block at t, block at t + lag)."""
    n, r = states.shape
    out = np.zeros((r, 256), dtype=np.int64)
    for c0, c1 in _chunks(n, r):
        a = states[:n - lag, c0:c1]
        b = states[lag:, c0:c1]
        ok = (a >= 0) & (b >= 0)
        column = np.broadcast_to(np.arange(c1 - c0, dtype=np.int64), a.shape)
        key = column[ok] * 256 + a[ok].astype(np.int64) * 16 + b[ok]
        out[c0:c1] = np.bincount(key, minlength=(c1 - c0) * 256).reshape(c1 - c0, 256)
    return out.reshape(r, 16, 16)


def dwell_times(states: np.ndarray) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
    """Runs, mean length and longest run per residue and block, (n_residues, 16) each."""
    n, r = states.shape
    runs = np.zeros((r, 16), dtype=np.int64)
    total = np.zeros((r, 16), dtype=np.int64)
    longest = np.zeros(r * 16, dtype=np.int64)
    for c0, c1 in _chunks(n, r):
        x = np.ascontiguousarray(states[:, c0:c1].T).ravel()  # residue by residue
        m = x.size
        start = np.empty(m, dtype=bool)
        start[0] = True
        np.not_equal(x[1:], x[:-1], out=start[1:])
        start[::n] = True
        first = np.flatnonzero(start)
        length = np.diff(np.append(first, m))
        block = x[first]
        kept = block >= 0
        key = (first[kept] // n + c0) * 16 + block[kept]
        runs.ravel()[:] += np.bincount(key, minlength=r * 16)
        total.ravel()[:] += np.bincount(key, weights=length[kept], minlength=r * 16).astype(
            np.int64)
        np.maximum.at(longest, key, length[kept])
    with np.errstate(invalid="ignore", divide="ignore"):
        mean = np.where(runs > 0, total / np.maximum(runs, 1), np.nan)
    return runs, mean, longest.reshape(r, 16)


def windows(n_frames: int, window: int, step: int) -> np.ndarray:
    """First rows of the windows: every step rows while a whole window fits."""
    return np.arange(0, n_frames - window + 1, step, dtype=np.int64)


def windowed_neq(states: np.ndarray, window: int, step: int) -> np.ndarray:
    """(n_windows, n_residues) Neq over windows of `window` rows moved by `step` rows."""
    from mirvox.ensemble import neq

    n, r = states.shape
    starts = windows(n, window, step)
    out = np.empty((starts.size, r))
    # The rows are cut where windows start and end; each window's counts are a difference of
    # the cumulative counts of the pieces.
    bounds = np.unique(np.concatenate([starts, starts + window]))
    piece = np.searchsorted(bounds, np.arange(n), side="right") - 1
    inside = (piece >= 0) & (piece < bounds.size - 1)
    rows = np.flatnonzero(inside)
    piece = piece[rows]
    first = np.searchsorted(bounds, starts)
    last = np.searchsorted(bounds, starts + window)
    n_pieces = bounds.size - 1
    for c0, c1 in _chunks(n, r):
        width = c1 - c0
        x = states[rows, c0:c1].astype(np.int64)
        x[x < 0] = 16
        key = (piece[:, None] * width + np.arange(width)) * 17 + x
        counts = np.zeros((n_pieces + 1, width, 17), dtype=np.int64)
        counts[1:] = np.bincount(key.ravel(), minlength=n_pieces * width * 17).reshape(
            n_pieces, width, 17)
        np.cumsum(counts, axis=0, out=counts)
        window_counts = counts[last] - counts[first]
        out[:, c0:c1] = neq(window_counts.reshape(-1, 17)).reshape(starts.size, width)
    return out


# The test ---------------------------------------------------------------------------------


def _xlogx(c: np.ndarray) -> np.ndarray:
    c = c.astype(np.float64)
    out = np.zeros_like(c)
    positive = c > 0
    out[positive] = c[positive] * np.log(c[positive])
    return out


def _group_ranks(keys: np.ndarray, weights: np.ndarray):
    """Per element: the weight of the earlier elements with the same key, the key's total
    weight, and whether it is the key's first element."""
    order = np.argsort(keys, kind="stable")
    sorted_keys = keys[order]
    w = weights[order]
    inclusive = np.cumsum(w)
    exclusive = inclusive - w
    start = np.empty(sorted_keys.size, dtype=bool)
    start[:1] = True
    np.not_equal(sorted_keys[1:], sorted_keys[:-1], out=start[1:])
    group = np.cumsum(start) - 1
    first = np.flatnonzero(start)
    last = np.append(first[1:], sorted_keys.size) - 1
    rank = np.empty(keys.size, dtype=np.int64)
    rank[order] = exclusive - exclusive[first][group]
    total = np.empty(keys.size, dtype=np.int64)
    total[order] = (inclusive[last] - exclusive[first])[group]
    is_first = np.zeros(keys.size, dtype=bool)
    is_first[order[first]] = True
    return rank, total, is_first


def _scan(source: np.ndarray, target: np.ndarray, lengths: np.ndarray, h: int):
    """The best split of each stretch.

    ``source`` and ``target`` hold the blocks of the consecutive frame pairs of S stretches
    one after the other (``lengths`` pairs each; -1 for no block). A split after k pairs puts
    pairs 0..k-1 in the first chain and k.. in the second (whose first pair starts from the
    first chain's last frame); it is a candidate when both sides keep at least h frames.

    The chain keeps block i with probability s_i and otherwise moves to block j with
    probability g_j, so a pair is one outcome "stay or move" of its first block's row and,
    when it moves, one draw of the destination row; the ratio is the sum of the two
    multinomial likelihood ratios.

    Returns the shrunk likelihood ratio of the best candidate (NaN for a stretch too short to
    have one), its k (-1 without) and the degrees of freedom.
    """
    s_count = lengths.size
    offsets = np.zeros(s_count + 1, dtype=np.int64)
    np.cumsum(lengths, out=offsets[1:])
    m = int(offsets[-1])
    stretch = np.repeat(np.arange(s_count, dtype=np.int64), lengths)
    valid = (source >= 0) & (target >= 0)
    src = np.where(valid, source, 0).astype(np.int64)
    dst = np.where(valid, target, 0).astype(np.int64)
    visits = np.bincount((stretch * 16 + src)[valid], minlength=s_count * 16)
    kept = visits >= RARE_VISITS
    src = np.where(kept[stretch * 16 + src], src, 16)
    dst = np.where(kept[stretch * 16 + dst], dst, 16)
    move = valid & (src != dst)
    # elements: each pair's outcome, then for a move its destination
    width = 1 + move.astype(np.int64)
    element_first = np.cumsum(width) - width
    e_count = int(element_first[-1] + width[-1]) if m else 0
    code = np.full(e_count, _INVALID, dtype=np.int64)
    row = np.full(e_count, _ROWS, dtype=np.int64)
    code[element_first] = np.where(valid, src * 2 + move, _INVALID)
    row[element_first] = np.where(valid, src, _ROWS)
    code[element_first[move] + 1] = _OUTCOMES + dst[move]
    row[element_first[move] + 1] = _DESTINATION_ROW
    e_stretch = np.repeat(stretch, width)
    e_k = np.repeat(np.arange(m, dtype=np.int64) - offsets[stretch], width)
    is_pair_start = np.zeros(e_count, dtype=bool)
    is_pair_start[element_first] = True
    del src, dst, move, valid, width, stretch
    k_low = h - 1
    k_high = lengths - h
    # The ratio is convex along a run of equal elements, so its maximum over the candidates
    # is at the ends of such runs: runs of equal codes, also cut where the candidates begin
    # and end, are the units.
    start = np.empty(e_count, dtype=bool)
    start[:1] = True
    np.not_equal(code[1:], code[:-1], out=start[1:])
    start[element_first[offsets[:-1][lengths > 0]]] = True
    start |= is_pair_start & ((e_k == k_low) | (e_k == k_high[e_stretch]))
    first = np.flatnonzero(start)
    r_stretch = e_stretch[first]
    r_code = code[first]
    r_row = row[first]
    k = e_k[first]
    at_pair = is_pair_start[first]
    size = np.diff(np.append(first, e_count))
    size[r_code == _INVALID] = 0
    del e_stretch, code, row, e_k, start, is_pair_start
    c0, n_code, code_first = _group_ranks(r_stretch * (_CODES + 1) + r_code, size)
    r0, n_row, row_first = _group_ranks(r_stretch * (_ROWS + 1) + r_row, size)
    delta = ((_xlogx(c0 + size) - _xlogx(c0)) - (_xlogx(r0 + size) - _xlogx(r0))
             + (_xlogx(n_code - c0 - size) - _xlogx(n_code - c0))
             - (_xlogx(n_row - r0 - size) - _xlogx(n_row - r0)))
    before = np.cumsum(delta) - delta  # log-likelihood gain of a split where this run starts
    run_offsets = np.searchsorted(first, element_first[np.minimum(offsets[:-1], max(m - 1, 0))])
    base = before[np.minimum(run_offsets, first.size - 1)]
    ratio = 2.0 * (before - base[r_stretch])
    # Degrees of freedom: outcomes seen minus rows seen; the Williams factor from the
    # reciprocal counts of both.
    codes_seen = code_first & (r_code != _INVALID)
    rows_seen = row_first & (r_row != _ROWS)
    df = (np.bincount(r_stretch[codes_seen], minlength=s_count)
          - np.bincount(r_stretch[rows_seen], minlength=s_count))
    reciprocal = (np.bincount(r_stretch[codes_seen], weights=1.0 / n_code[codes_seen],
                              minlength=s_count)
                  - np.bincount(r_stretch[rows_seen], weights=1.0 / n_row[rows_seen],
                                minlength=s_count))
    williams = reciprocal / (6.0 * np.maximum(df, 1))
    candidate = at_pair & (k >= k_low) & (k <= k_high[r_stretch])
    t = k / np.maximum(lengths[r_stretch], 1)
    with np.errstate(invalid="ignore", divide="ignore"):
        shrink = 1.0 + (1.0 / (t * (1.0 - t)) - 1.0) * williams[r_stretch]
        ratio = np.where(candidate, ratio / shrink, -np.inf)
    best = np.full(s_count, -np.inf)
    best_k = np.full(s_count, -1, dtype=np.int64)
    where = np.flatnonzero(candidate)
    if where.size:
        np.maximum.at(best, r_stretch[where], ratio[where])
        hit = where[ratio[where] == best[r_stretch[where]]]
        stretches, at = np.unique(r_stretch[hit], return_index=True)
        best_k[stretches] = k[hit[at]]
    best = np.where(best_k >= 0, np.maximum(best, 0.0), np.nan)
    return best, best_k, df


def max_ratio_pvalue(ratio: np.ndarray, df: np.ndarray, lengths: np.ndarray,
                     h: int) -> np.ndarray:
    """Tail probability of the maximum of a standardised chi-square process with df degrees
    of freedom over the candidates of stretches of `lengths` pairs (split fractions from
    (h-1)/n to (n-h)/n): b^d e^(-b²/2) / (2^(d/2) Γ(d/2)) · ((1 - d/b²) L + 4/b²), with b² the
    ratio and L the log-odds range of the fractions; never below the chi-square tail of one
    candidate, at most 1. 1 where there is nothing to test."""
    from scipy import special

    ratio = np.asarray(ratio, dtype=np.float64)
    df = np.asarray(df, dtype=np.float64)
    n = np.asarray(lengths, dtype=np.float64)
    low = (h - 1) / n
    high = (n - h) / n
    with np.errstate(invalid="ignore", divide="ignore", over="ignore"):
        span = np.log(high * (1 - low) / (low * (1 - high)))
        b = np.sqrt(ratio)
        log_density = (df * np.log(b) - ratio / 2 - df / 2 * math.log(2)
                       - special.gammaln(df / 2))
        tail = np.exp(log_density) * ((1 - df / ratio) * span + 4 / ratio)
        p = np.minimum(1.0, np.maximum(special.chdtrc(df, ratio), tail))
    return np.where((df > 0) & (ratio > 0) & np.isfinite(ratio), p, 1.0)


def _test_stretches(states: np.ndarray, stretches: List[Tuple[int, int, int]], h: int):
    """Best frame and p-value of each stretch (column, first row, stop row), in batches."""
    frame = np.full(len(stretches), -1, dtype=np.int64)
    p = np.ones(len(stretches))
    batch: List[int] = []
    size = 0

    def run(batch):
        lengths = np.array([stretches[i][2] - stretches[i][1] - 1 for i in batch],
                           dtype=np.int64)
        source = np.concatenate([states[a:b - 1, c] for c, a, b in (stretches[i]
                                                                     for i in batch)])
        target = np.concatenate([states[a + 1:b, c] for c, a, b in (stretches[i]
                                                                     for i in batch)])
        ratio, k, df = _scan(source, target, lengths, h)
        p_batch = max_ratio_pvalue(ratio, df, lengths, h)
        for j, i in enumerate(batch):
            if k[j] >= 0:
                frame[i] = stretches[i][1] + k[j] + 1
                p[i] = p_batch[j]

    for i, (_, a, b) in enumerate(stretches):
        if b - a < 2 * h:
            continue
        batch.append(i)
        size += b - a
        if size >= CHUNK:
            run(batch)
            batch, size = [], 0
    if batch:
        run(batch)
    return frame, p


def _top_block(states: np.ndarray, column: int, first: int, stop: int) -> int:
    counts = np.bincount(states[first:stop, column][states[first:stop, column] >= 0],
                         minlength=16)
    return int(np.argmax(counts)) if counts.sum() > 0 else NO_BLOCK


def change_points(states: np.ndarray, q: float, h: int):
    """Binary segmentation of every residue; returns the tested stretches as lists (column,
    frame row, p, q, parent) and which were called."""
    n, r = states.shape
    level = [(c, 0, n) for c in range(r)]
    parents = [-1] * r
    tested: List[Tuple[int, int, float, int, int, int]] = []  # column, row, p, parent, a, b
    while level:
        frame, p = _test_stretches(states, level, h)
        following: List[Tuple[int, int, int]] = []
        following_parents: List[int] = []
        for i, (c, a, b) in enumerate(level):
            if frame[i] < 0:
                continue
            tested.append((c, int(frame[i]), float(p[i]), parents[i], a, b))
            if p[i] <= q:
                here = len(tested) - 1
                following += [(c, a, int(frame[i])), (c, int(frame[i]), b)]
                following_parents += [here, here]
        level, parents = following, following_parents
    p_all = np.array([t[2] for t in tested], dtype=np.float64)
    q_all = benjamini_hochberg(p_all) if p_all.size else p_all
    called = np.zeros(len(tested), dtype=bool)
    for i, entry in enumerate(tested):  # parents come before their children
        parent = entry[3]
        called[i] = q_all[i] <= q and (parent < 0 or called[parent])
    return tested, q_all, called


def dynamics(index, lag: int = 1, window: Optional[int] = None, step: Optional[int] = None,
             q: float = 0.05, dt: float = 1.0, *, frames=None, times=None) -> Dynamics:
    """Transitions, dwell times, Neq over time and change points of each residue's blocks.

    Parameters
    ----------
    index : array_like
        Integer (n_frames, n_residues) block indices in time order: 0-15 for A-P, -1 (or
        255, as :func:`mirvox.assign_frames` gives them) where a frame has no block.
    lag : int
        Frames between the two blocks of a transition, at least 1 and below n_frames.
    window : int, optional
        Frames per window of ``neq_time``; default a twentieth of the frames, at least 10.
    step : int, optional
        Frames between the starts of consecutive windows; default ``window``.
    q : float
        Threshold on the Benjamini-Hochberg q-value of a change, in (0, 1).
    dt : float
        Time between frames, for the times of the changes when ``times`` is not given.
    frames : array_like, optional
        The frame numbers of the rows (default 0, 1, ...): what the changes and windows name.
    times : array_like, optional
        The times of the rows (default frame number × dt).

    Returns
    -------
    Dynamics

    Raises
    ------
    ValueError
        An index that is not a 2-D integer array of blocks, fewer than two frames, a lag not
        smaller than the run, a window larger than the run, a step, window or lag below 1, q
        outside (0, 1), or frames or times of the wrong length.

    Examples
    --------
    >>> import numpy as np, mirvox
    >>> series = np.array([[0]] * 6 + [[3]] * 4)
    >>> d = mirvox.dynamics(series, window=5)
    >>> int(d.transitions[0, 0, 0]), int(d.transitions[0, 0, 3]), int(d.runs[0, 3])
    (5, 1, 1)
    >>> d.neq_time[:, 0].round(3).tolist()
    [1.0, 1.649]
    """
    states = _states(index)
    n, r = states.shape
    if n < 2:
        raise ValueError(f"the run has {n} frame(s); at least two are needed")
    for name, value in (("lag", lag), ("window", window), ("step", step)):
        if value is not None and (isinstance(value, bool) or not isinstance(value, (int,
                                                                                   np.integer))
                                  or value < 1):
            raise ValueError(f"{name} must be a whole number of at least 1, not {value}")
    if lag >= n:
        raise ValueError(f"the lag {lag} is not smaller than the run ({n} frames)")
    window = min(default_window(n), n) if window is None else int(window)
    if window > n:
        raise ValueError(f"the window {window} is larger than the run ({n} frames)")
    step = window if step is None else int(step)
    if not (isinstance(q, (int, float)) and 0.0 < float(q) < 1.0):
        raise ValueError(f"q must lie in (0, 1), not {q}")
    frame_numbers = np.arange(n, dtype=np.int64) if frames is None else np.asarray(
        frames, dtype=np.int64)
    if frame_numbers.shape != (n,):
        raise ValueError(f"frames must hold {n} frame numbers")
    if times is None:
        frame_times = frame_numbers * float(dt)
    else:
        frame_times = np.asarray(times, dtype=np.float64)
        if frame_times.shape != (n,):
            raise ValueError(f"times must hold {n} times")

    transitions = transition_counts(states, int(lag))
    runs, mean, longest = dwell_times(states)
    starts = windows(n, window, step)
    neq_time = windowed_neq(states, window, step)
    h = min_segment(n)
    tested, q_all, called = change_points(states, float(q), h)

    # before/after blocks: between the neighbouring called changes of the residue
    rows_called: Dict[int, List[int]] = {}
    for (c, row, *_), ok in zip(tested, called):
        if ok:
            rows_called.setdefault(c, []).append(row)
    for c in rows_called:
        rows_called[c].sort()

    def table(entries, q_values, neighbours) -> Changes:
        order = sorted(range(len(entries)), key=lambda i: (entries[i][0], entries[i][1]))
        columns = {name: [] for name in _CHANGE_FIELDS}
        for i in order:
            c, row, p_value, _, a, b = entries[i]
            first, stop = neighbours(c, row, a, b)
            columns["residue"].append(c)
            columns["frame"].append(frame_numbers[row])
            columns["time"].append(frame_times[row])
            columns["before"].append(_top_block(states, c, first, row))
            columns["after"].append(_top_block(states, c, row, stop))
            columns["p"].append(p_value)
            columns["q"].append(q_values[i])
        kinds = (np.int64, np.int64, np.float64, np.int64, np.int64, np.float64, np.float64)
        return Changes(*(np.array(columns[name], dtype=kind)
                         for name, kind in zip(_CHANGE_FIELDS, kinds)))

    def between_called(c, row, a, b):
        rows = rows_called[c]
        k = rows.index(row)
        return (rows[k - 1] if k > 0 else 0), (rows[k + 1] if k + 1 < len(rows) else n)

    chosen = [i for i in range(len(tested)) if called[i]]
    changes = table([tested[i] for i in chosen], q_all[chosen], between_called)
    everything = table(tested, q_all, lambda c, row, a, b: (a, b))
    return Dynamics(
        transitions=transitions, runs=runs, mean_frames=mean, max_frames=longest,
        neq_time=neq_time, window_first=frame_numbers[starts],
        window_last=frame_numbers[starts + window - 1], changes=changes, tested=everything,
        frames=frame_numbers, times=frame_times, lag=int(lag), window=window, step=step,
        min_segment=h, q_threshold=float(q))
