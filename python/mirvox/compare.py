# SPDX-License-Identifier: MIT
"""Compare the Protein Blocks of two conditions, each given as one or more replicas.

:func:`compare` takes, per condition, a list of uint8 index arrays (n_frames, n_residues) of
one chain and method, one per replica (0-15 for blocks A-P, 255 for no block), and gives per
position the Jensen-Shannon divergence of the block frequencies between the conditions, Neq,
the replicas' agreement and a test of whether the frequencies differ. ``mirvox-compare`` is
the command over it: it reads the FASTA of ``mirvox-traj`` or ``mirvox-batch --all-models``
and the NumPy files of ``mirvox-traj --npz``.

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

import sys
import types
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence

import numpy as np

from mirvox.ensemble import block_counts, neq
from mirvox._text import fixed_or_na, probability_text
from mirvox.blockfile import BLANKS, METHODS, ChainBlocks, msg_unknown_format, read_fasta
from mirvox._command import Failure, Parser, msg_cannot_write, run_command, table_field
from mirvox._command import write_text as _write
from mirvox._command import one_line as _one_line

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


# The command ----------------------------------------------------------------------------

PROGRAM = "mirvox-compare"

msg_usage_q = "--q must lie strictly between 0 and 1, not {q}"
msg_no_file = "cannot read {path}: {reason}"
msg_bad_npz = "{path}: not a NumPy file of mirvox-traj ({reason})"
msg_missing_chain = "chain {chain} is in {have} but not in {lack}"
msg_no_chain = "chain {chain} is in none of the inputs"
msg_no_method = "{path} has no {method} blocks"
msg_no_common_method = "the inputs have no method in common"
msg_length_differs = ("chain {chain}: {first} has {n_first} positions but {other} has "
                      "{n_other}")
msg_sequence_differs = ("chain {chain}: {first} and {other} differ first at position "
                        "{position}: {aa_first} against {aa_other}")
msg_same_labels = "--labels must name the two conditions differently"
msg_structure_needs_report = "--structure needs --report"
msg_bad_structure = "cannot read structure {path}: {reason}"
msg_no_protein = "no protein chain"
msg_bad_pair = "--pair takes NAME_A:NAME_B, one chain of each side, not {pair!r}"
msg_paired_twice = "--pair: chain {chain} of {side} is paired twice"
msg_unknown_pair = "--pair {pair}: chain {chain} is in none of the {side} inputs"
msg_pair_not_compared = "--pair {pair}: chain {chain} is not among the chains compared"
msg_summary = ("chain {chain} {method}: {changed} of {tested} positions changed "
               "(q <= {q}), {untested} untested")

TABLE_HEADER = ("chain\tmethod\tposition\tresidue\taa\tframes_a\tframes_b\tjsd\tneq_a\tneq_b"
                "\tdelta_neq\ttop_a\ttop_b\tjsd_within_a\tjsd_within_b\tp\tq\tchanged\n")


def read_npz(path: str, methods: Sequence[str] = METHODS) -> List[ChainBlocks]:
    """Chains of a NumPy file written by ``mirvox-traj --npz``; index arrays of `methods`."""
    import zipfile

    wanted = {"chains", "residues", "sequence"} | {f"{m.lower()}_index" for m in methods}
    try:
        with np.load(path, allow_pickle=False) as data:
            arrays = {name: data[name] for name in data.files if name in wanted}
    except (OSError, ValueError, zipfile.BadZipFile, EOFError) as error:
        raise Failure(msg_bad_npz.format(path=path, reason=_one_line(error)))
    methods = [m for m in METHODS if f"{m.lower()}_index" in arrays]
    if "chains" not in arrays:
        raise Failure(msg_bad_npz.format(path=path, reason="no chains array"))
    chain_of_column = arrays["chains"].astype(str)
    n_columns = chain_of_column.shape[0] if chain_of_column.ndim == 1 else -1
    for m in methods:
        index = arrays[f"{m.lower()}_index"]
        if index.dtype != np.uint8 or index.ndim != 2 or index.shape[1] != n_columns:
            raise Failure(msg_bad_npz.format(path=path, reason=f"{m.lower()}_index is not "
                                             "uint8 (frames, residues) matching chains"))
        if index.shape[0] == 0:
            raise Failure(msg_bad_npz.format(path=path, reason="no frame"))
        if np.any((index > 15) & (index != 255)):
            raise Failure(msg_bad_npz.format(path=path, reason=f"{m.lower()}_index holds a "
                                             "value other than 0-15 and 255"))
    residues = arrays.get("residues")
    sequence = arrays.get("sequence")
    labelled = (residues is not None and sequence is not None and residues.shape ==
                (n_columns,) and sequence.shape == (n_columns,))
    chains = []
    names = [str(c) for c in chain_of_column]
    for name in dict.fromkeys(names):
        columns = np.flatnonzero(chain_of_column == name)
        whole = columns.size == n_columns  # one chain: the array itself, no copy
        index = {m: arrays[f"{m.lower()}_index"] if whole else
                 np.ascontiguousarray(arrays[f"{m.lower()}_index"][:, columns]) for m in methods}
        chain = ChainBlocks(name, index)
        if labelled:
            chain.residues = [str(r) for r in residues[columns]]
            chain.sequence = "".join(str(s)[:1] or "X" for s in sequence[columns])
        chains.append(chain)
    return chains


def read_replica(path: str, methods: Sequence[str] = METHODS) -> List[ChainBlocks]:
    """The chains of one input, FASTA or NumPy file, recognised by its first bytes, with the
    index arrays of `methods` (those the file has)."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError as error:
        raise Failure(msg_no_file.format(path=path, reason=error.strerror or _one_line(error)))
    if data.startswith(b"PK"):
        return read_npz(path, methods)
    if data.lstrip(BLANKS).startswith(b">"):
        return read_fasta(path, data, methods)
    raise Failure(msg_unknown_format.format(path=path))


class _Parser:
    """The command's argument parser, built on first use."""

    @staticmethod
    def build():
        parser = Parser(prog=PROGRAM, description="Which residues change their Protein Blocks "
                        "between two conditions, each given as one or more replicas.")
        parser.add_argument("-a", nargs="+", required=True, metavar="A",
                            help="replicas of the first condition: FASTA of mirvox-traj or "
                            "mirvox-batch --all-models, or .npz of mirvox-traj --npz")
        parser.add_argument("-b", nargs="+", required=True, metavar="B",
                            help="replicas of the second condition")
        parser.add_argument("-o", "--output", required=True, metavar="PREFIX",
                            help="prefix of the output files")
        parser.add_argument("--method", choices=("both", "rmsd", "rmsda"), default="both",
                            help="assignments compared (default: both, where the inputs have "
                            "them)")
        parser.add_argument("--q", type=float, default=0.05, metavar="Q",
                            help="q-value threshold of 'changed' (default 0.05)")
        parser.add_argument("--chain", nargs="+", metavar="C",
                            help="chains compared (default: every chain of the inputs)")
        parser.add_argument("--pair", action="append", metavar="NAME_A:NAME_B",
                            help="compare chain NAME_A of the -a inputs with chain NAME_B of "
                            "the -b inputs (repeatable; other chains pair by equal name; when "
                            "each side holds one chain the two pair whatever their names)")
        parser.add_argument("--labels", nargs=2, default=("A", "B"),
                            metavar=("NAME_A", "NAME_B"), help="names of the conditions")
        parser.add_argument("--svg", action="store_true",
                            help="per chain and method a picture: both logos and the JSD")
        parser.add_argument("--report", metavar="DIR", help="an HTML comparison page in DIR")
        parser.add_argument("--structure", metavar="FILE",
                            help="PDB or mmCIF file of the compared protein: with --report, "
                            "a 3D view of each chain coloured by JSD (residues matched to "
                            "positions by label)")
        parser.add_argument("--seed", type=int, metavar="N",
                            help="seed of random draws (the test draws none: any seed gives "
                            "the same results)")
        return parser


def _top(block: int, share: float) -> str:
    return "NA" if block == 255 else f"{BLOCK_LETTERS[block]}:{share:.3f}"


BLOCK_LETTERS = "ABCDEFGHIJKLMNOP"


@dataclass
class ChainComparison:
    """One chain and method of a run: what the table, pictures and page show."""

    chain: str  # the chain of the -a inputs
    method: str
    residues: Optional[List[str]]  # None when the inputs do not name the residues
    sequence: str
    result: Comparison
    chain_b: Optional[str] = None  # its partner in the -b inputs when named differently

    @property
    def name(self) -> str:
        """The chain as the outputs name it: its name, or ``NAME_A:NAME_B`` for two chains
        named differently."""
        if self.chain_b is None or self.chain_b == self.chain:
            return self.chain
        return f"{self.chain}:{self.chain_b}"


def table_rows(item: ChainComparison) -> str:
    """The rows of PREFIX.compare.tsv for one chain and method."""
    r = item.result
    rows = []
    chain = table_field(item.name)
    residues = item.residues if item.residues is not None else [""] * len(r.jsd)
    for k in range(len(r.jsd)):
        rows.append("\t".join((
            chain, item.method, str(k + 1), table_field(residues[k]) or "NA",
            item.sequence[k], str(r.frames_a[k]), str(r.frames_b[k]), fixed_or_na(r.jsd[k], 4),
            fixed_or_na(r.neq_a[k], 3), fixed_or_na(r.neq_b[k], 3), fixed_or_na(r.delta_neq[k], 3),
            _top(r.top_a[k], r.top_share_a[k]), _top(r.top_b[k], r.top_share_b[k]),
            fixed_or_na(r.jsd_within_a[k], 4), fixed_or_na(r.jsd_within_b[k], 4),
            probability_text(r.p[k]), probability_text(r.q[k]),
            "NA" if np.isnan(r.p[k]) else str(int(r.changed[k])))) + "\n")
    return "".join(rows)


def _gather(paths: Sequence[str], methods: Sequence[str]) -> List[tuple]:
    return [(path, {c.name: c for c in read_replica(path, methods)}) for path in paths]


def parse_pairs(texts: Optional[Sequence[str]]) -> Dict[str, str]:
    """The chain pairs of ``--pair NAME_A:NAME_B`` options as a mapping from A's names to B's.

    Raises
    ------
    Failure
        (status 2) A text that is not two non-empty names around one ':', or a chain of
        either side paired twice.
    """
    pairs: Dict[str, str] = {}
    for text in texts or ():
        name_a, colon, name_b = text.partition(":")
        if not colon or not name_a or not name_b or ":" in name_b:
            raise Failure(msg_bad_pair.format(pair=text), 2)
        if name_a in pairs:
            raise Failure(msg_paired_twice.format(chain=name_a, side="-a"), 2)
        if name_b in pairs.values():
            raise Failure(msg_paired_twice.format(chain=name_b, side="-b"), 2)
        pairs[name_a] = name_b
    return pairs


def _chain_names(inputs) -> List[str]:
    return list(dict.fromkeys(name for _, chains in inputs for name in chains))


def _pair_chains(inputs_a, inputs_b, wanted: Optional[Sequence[str]],
                 pairs: Optional[Dict[str, str]], sides: Sequence[str]) -> List[tuple]:
    """The (chain of A, chain of B) compared: `wanted` (A's names) or every chain of the first
    input of A, each with its partner in `pairs` or the chain of B of the same name; without
    pairs, when each side holds one chain, those two."""
    names_a, names_b = _chain_names(inputs_a), _chain_names(inputs_b)
    if pairs:
        for name_a, name_b in pairs.items():
            pair = f"{name_a}:{name_b}"
            if name_a not in names_a:
                raise Failure(msg_unknown_pair.format(pair=pair, chain=name_a, side=sides[0]))
            if name_b not in names_b:
                raise Failure(msg_unknown_pair.format(pair=pair, chain=name_b, side=sides[1]))
        explicit = dict(pairs)
    elif len(names_a) == 1 and len(names_b) == 1 and (not wanted or names_a[0] in wanted):
        explicit, pairs = {}, {names_a[0]: names_b[0]}
    else:
        explicit, pairs = {}, {}
    everything = [(path, chains, "a") for path, chains in inputs_a] + \
        [(path, chains, "b") for path, chains in inputs_b]

    def side_name(name: str, side: str) -> str:
        return pairs.get(name, name) if side == "b" else name

    if wanted:
        names = list(dict.fromkeys(wanted))
        for name in names:
            if not any(side_name(name, side) in chains for _, chains, side in everything):
                raise Failure(msg_no_chain.format(chain=name))
    else:
        names = list(inputs_a[0][1])
    for name_a, name_b in explicit.items():
        if name_a not in names:
            raise Failure(msg_pair_not_compared.format(pair=f"{name_a}:{name_b}", chain=name_a))
    for name in names:
        for path, chains, side in everything:
            if side_name(name, side) not in chains:
                # A paired chain is looked for on its own side, a chain of one name anywhere.
                have = next(p for p, c, s in everything if side_name(name, s) in c and
                            (s == side or pairs.get(name, name) == name))
                raise Failure(msg_missing_chain.format(chain=side_name(name, side), have=have,
                                                       lack=path))
    return [(name, pairs.get(name, name)) for name in names]


def _select_methods(inputs_a, inputs_b, pairs: List[tuple], asked: str) -> List[str]:
    chains_of = [(path, chains, name_a) for path, chains in inputs_a for name_a, _ in pairs] + \
        [(path, chains, name_b) for path, chains in inputs_b for _, name_b in pairs]
    if asked != "both":
        method = asked.upper()
        for path, chains, name in chains_of:
            if method not in chains[name].index:
                raise Failure(msg_no_method.format(path=path, method=method))
        return [method]
    methods = [m for m in METHODS if all(m in chains[name].index for _, chains, name in chains_of)]
    if not methods:
        raise Failure(msg_no_common_method)
    return methods


def _check_same_chain(inputs_a, inputs_b, name_a: str, name_b: str) -> tuple:
    """Residue labels and sequence of a chain, after checking every replica agrees."""
    shown = name_a if name_a == name_b else f"{name_a}:{name_b}"
    everything = [(path, chains[name_a]) for path, chains in inputs_a] + \
        [(path, chains[name_b]) for path, chains in inputs_b]
    first_path, first = everything[0]
    residues, sequence, labelled_path = None, None, None
    for path, chain in everything:
        if chain.length != first.length:
            raise Failure(msg_length_differs.format(chain=shown, first=first_path,
                                                    n_first=first.length, other=path,
                                                    n_other=chain.length))
        if chain.sequence is None:
            continue
        if sequence is None:
            residues, sequence, labelled_path = chain.residues, chain.sequence, path
            continue
        for k, (x, y) in enumerate(zip(sequence, chain.sequence)):
            if x != y:
                raise Failure(msg_sequence_differs.format(chain=shown, first=labelled_path,
                                                          other=path, position=k + 1,
                                                          aa_first=x, aa_other=y))
    if sequence is None:
        residues, sequence = None, "X" * first.length
    return residues, sequence


def _compare_inputs(inputs_a, inputs_b, chains: Optional[Sequence[str]],
                    pairs: Optional[Dict[str, str]], method: str, q: float,
                    seed: Optional[int], sides: Sequence[str] = ("-a", "-b")
                    ) -> List[ChainComparison]:
    """Every chain pair and method of the inputs compared; Failure for inputs that do not
    fit together (`sides` name the two sides in messages)."""
    paired = _pair_chains(inputs_a, inputs_b, chains, pairs, sides)
    methods = _select_methods(inputs_a, inputs_b, paired, method)
    items: List[ChainComparison] = []
    for name_a, name_b in paired:
        residues, sequence = _check_same_chain(inputs_a, inputs_b, name_a, name_b)
        shown = name_a if name_a == name_b else f"{name_a}:{name_b}"
        for m in methods:
            a = [replica[name_a].index[m] for _, replica in inputs_a]
            b = [replica[name_b].index[m] for _, replica in inputs_b]
            try:
                result = compare(a, b, q=q, seed=seed)
            except ValueError as error:
                raise Failure(f"chain {shown} {m}: {error}")
            items.append(ChainComparison(name_a, m, residues, sequence, result, name_b))
    return items


def compare_chains(a: Sequence, b: Sequence, pairs: Optional[Dict[str, str]] = None,
                   chains: Optional[Sequence[str]] = None, method: str = "both",
                   q: float = 0.05, seed: Optional[int] = None) -> List[ChainComparison]:
    """Compare every chain and method of two conditions, as ``mirvox-compare`` does.

    Parameters
    ----------
    a, b : list
        The replicas of each condition: paths of FASTA or NumPy files (as the command reads
        them), or each a mapping of chain names to mappings of methods ("RMSD", "RMSDA") to
        uint8 (n_frames, n_residues) index arrays.
    pairs : dict, optional
        Chain names of `a` to the names of their partners in `b` (``--pair``); chains not in
        it pair with the chain of `b` of the same name. Without pairs, when each side holds
        one chain, the two are compared whatever their names.
    chains : list of str, optional
        Chains of `a` compared (``--chain``); default: every chain of its first replica.
    method : {"both", "rmsd", "rmsda"}
        The methods compared; "both": each one every replica holds.
    q, seed
        As :func:`compare`.

    Returns
    -------
    list of ChainComparison
        Per chain pair and method: the chain of `a` (``chain``), of `b` (``chain_b``), the
        outputs' name for both (``name``: ``NAME_A:NAME_B``, or the name when equal), the
        residue labels, the sequence and the :class:`Comparison`.

    Raises
    ------
    ValueError
        An unknown or twice-paired chain, chains missing from a replica or differing in
        length or sequence, no method in common, a file that cannot be read, or bad arrays.
    """
    if method not in ("both", "rmsd", "rmsda"):
        raise ValueError(f"method must be 'both', 'rmsd' or 'rmsda', not {method!r}")
    kept = METHODS if method == "both" else (method.upper(),)
    checked: Dict[str, str] = {}
    for name_a, name_b in (pairs or {}).items():
        if name_b in checked.values():
            raise ValueError(msg_paired_twice.format(chain=name_b, side="b"))
        checked[str(name_a)] = str(name_b)

    def side(replicas, letter: str) -> List[tuple]:
        if isinstance(replicas, (str, bytes)) or not replicas:
            raise ValueError(f"{letter} must be a non-empty list of replicas")
        out = []
        for k, replica in enumerate(replicas):
            if isinstance(replica, (str, bytes)) or hasattr(replica, "__fspath__"):
                out.append((str(replica), {c.name: c for c in read_replica(replica, kept)}))
                continue
            blocks = {}
            for name, methods in dict(replica).items():
                index = {str(m).upper(): np.asarray(x) for m, x in dict(methods).items()}
                for m, x in index.items():
                    if x.ndim != 2:
                        raise ValueError(f"{letter}[{k}] chain {name} {m}: not a 2-D "
                                         "(n_frames, n_residues) array")
                blocks[str(name)] = ChainBlocks(str(name), {m: x for m, x in index.items()
                                                            if m in kept})
            out.append((f"{letter}[{k}]", blocks))
        return out

    try:
        return _compare_inputs(side(a, "a"), side(b, "b"), chains, checked, method, q, seed,
                               ("a", "b"))
    except Failure as failure:
        raise ValueError(str(failure)) from None


def read_structure(path: str) -> Dict[str, object]:
    """The chains of the first model of a PDB or mmCIF file by chain identifier; chains the
    reader skips are simply absent (the page says so).

    Raises
    ------
    Failure
        The file cannot be read as a structure or holds no protein chain.
    """
    import warnings

    from mirvox.structure import ReadError, read

    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            chains = read(path)
    except ReadError as error:
        reason = " ".join(error.reason.split()) or "not a structure"
        raise Failure(msg_bad_structure.format(path=path, reason=reason))
    except OSError as error:
        raise Failure(msg_bad_structure.format(path=path,
                                               reason=error.strerror or _one_line(error)))
    if not chains:
        raise Failure(msg_bad_structure.format(path=path, reason=msg_no_protein))
    return {chain.id: chain for chain in chains}


def _parser():
    """The command's argument parser (also read by the documentation)."""
    return _Parser.build()


def run(argv: Optional[Sequence[str]] = None) -> int:
    """The command with its arguments; returns the exit status (raises Failure)."""
    args = _parser().parse_args(argv)
    if not 0.0 < args.q < 1.0:
        raise Failure(msg_usage_q.format(q=args.q), 2)
    if args.labels[0] == args.labels[1]:
        raise Failure(msg_same_labels, 2)
    if args.structure is not None and not args.report:
        raise Failure(msg_structure_needs_report, 2)
    structure = read_structure(args.structure) if args.structure is not None else None
    pairs = parse_pairs(args.pair)
    kept = METHODS if args.method == "both" else (args.method.upper(),)
    inputs_a = _gather(args.a, kept)
    inputs_b = _gather(args.b, kept)
    items = _compare_inputs(inputs_a, inputs_b, args.chain, pairs, args.method, args.q,
                            args.seed)
    _write(args.output + ".compare.tsv", TABLE_HEADER + "".join(table_rows(i) for i in items))
    if args.svg:
        from mirvox.compare_svg import comparison_svg
        from mirvox.traj import file_name_part

        for item in items:
            path = f"{args.output}.{file_name_part(item.name)}.{item.method}.compare.svg"
            _write(path, comparison_svg(item, args.labels, args.q))
    if args.report:
        from mirvox.compare_report import write_report

        try:
            write_report(args.report, items, args.labels, args.q, args.a, args.b,
                         args.structure, structure)
        except OSError as error:
            raise Failure(msg_cannot_write.format(path=args.report,
                                                  reason=error.strerror or str(error)))
        from mirvox import _core

        if structure is not None and not _core.report_has_viewer():
            print(f"{PROGRAM}: {_core.msg_report_no_viewer}", file=sys.stderr, flush=True)
    for item in items:
        r = item.result
        tested = int(np.count_nonzero(~np.isnan(r.p)))
        print(msg_summary.format(chain=item.name, method=item.method,
                                 changed=int(r.changed.sum()), tested=tested, q=args.q,
                                 untested=len(r.p) - tested), flush=True)
    return 0


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Entry point of ``mirvox-compare``: one line on standard error for any failure."""
    return run_command(PROGRAM, run, argv)


class _CallableModule(types.ModuleType):
    """``mirvox.compare(a, b, ...)`` calls :func:`compare`: the module is also the command
    ``python3 -m mirvox.compare``, so the name cannot be the function alone."""

    def __call__(self, a, b, q: float = 0.05, seed: Optional[int] = None) -> Comparison:
        return compare(a, b, q=q, seed=seed)


if __name__ == "__main__":
    sys.exit(main())
else:
    sys.modules[__name__].__class__ = _CallableModule
