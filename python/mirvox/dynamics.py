# SPDX-License-Identifier: MIT
"""When each residue's Protein Blocks change over a trajectory.

:func:`dynamics` takes the block indices of one chain and method over time, frames ×
residues, and gives per residue the transitions between blocks, how long each block is kept
(dwell times), Neq over consecutive windows of frames, and the frames at which the residue's
block distribution changes lastingly (change points). ``mirvox-dynamics`` is the command over
it: it reads what ``mirvox-compare`` reads (the FASTA of ``mirvox-traj`` or ``mirvox-batch
--all-models`` and the NumPy files of ``mirvox-traj --npz``); ``mirvox-traj --dynamics``
writes the same files on a run.

The statistics (the change-point test is described there) are in
:mod:`mirvox.dynamics_stats`, what a run writes in :mod:`mirvox.dynamics_outputs`; this module
gives their public names and is the command.
"""

from __future__ import annotations

import sys
import types
from typing import List, Optional, Sequence

import numpy as np

from mirvox._command import Failure, Parser, run_command
from mirvox.dynamics_outputs import (
    CHANGES_HEADER, DWELL_HEADER, NEQ_TIME_HEADER, SUFFIXES, TRANSITIONS_HEADER, ChainDynamics,
    chain_results, msg_bad_chain, msg_summary, npz_arrays, page_json, picture_files,
    rounded_times, summary_lines, table_texts, write_files)
from mirvox.dynamics_stats import (
    CHUNK, LETTERS, MIN_SEGMENT_FRAMES, MIN_SEGMENT_SHARE, NO_BLOCK, RARE_VISITS, Changes,
    Dynamics, benjamini_hochberg, change_points, default_window, dwell_times, dynamics,
    max_ratio_pvalue, min_segment, transition_counts, windowed_neq, windows)

__all__ = [
    # the statistics
    "CHUNK", "LETTERS", "MIN_SEGMENT_FRAMES", "MIN_SEGMENT_SHARE", "NO_BLOCK", "RARE_VISITS",
    "Changes", "Dynamics", "benjamini_hochberg", "change_points", "default_window", "dwell_times",
    "dynamics", "max_ratio_pvalue", "min_segment", "transition_counts", "windowed_neq", "windows",
    # what a run writes
    "msg_bad_chain", "msg_summary", "TRANSITIONS_HEADER", "DWELL_HEADER", "NEQ_TIME_HEADER",
    "CHANGES_HEADER", "SUFFIXES", "ChainDynamics", "table_texts", "npz_arrays",
    "picture_files", "write_files", "page_json", "chain_results", "summary_lines",
    "rounded_times",
    # the command
    "PROGRAM", "msg_usage_positive", "msg_usage_q", "msg_no_chain", "msg_no_method",
    "msg_frames_differ", "msg_chains_differ", "read_input", "check_options", "run", "main",
]

# The command ----------------------------------------------------------------------------

PROGRAM = "mirvox-dynamics"

msg_usage_positive = "--{name} must be at least 1, not {value}"
msg_usage_q = "--q must lie strictly between 0 and 1, not {q}"
msg_no_chain = "chain {chain} is not in {path}"
msg_no_method = "{path} has no {method} blocks"
msg_frames_differ = ("{path}: chain {chain} has {n_first} frames of {first} blocks but "
                     "{n_other} of {other}")
msg_chains_differ = "{path}: chain {chain} has {n_chain} frames but chain {first} has {n_first}"

def read_input(path: str, methods: Sequence[str]):
    """The chains of a FASTA or NumPy file (mirvox.compare_readers) with the frame numbers
    and times of their rows (None where the input has none)."""
    from mirvox.blockfile import frame_times
    from mirvox.compare_readers import read_replica

    chains = read_replica(path, methods)
    frames = times = None
    try:
        with open(path, "rb") as handle:
            head = handle.read(2)
    except OSError:
        head = b""
    if head == b"PK":
        with np.load(path, allow_pickle=False) as data:
            if "frames" in data.files and "times" in data.files:
                frames = np.asarray(data["frames"], dtype=np.int64).ravel()
                times = np.asarray(data["times"], dtype=np.float64).ravel()
    elif chains and chains[0].index:
        with open(path, "rb") as handle:
            data = handle.read()
        first = chains[0]
        frames, times = frame_times(data, first.name, next(iter(first.index)))
    return chains, frames, times


def _parser():
    """The command's argument parser (also read by the documentation)."""
    parser = Parser(prog=PROGRAM, description="When each residue's Protein Blocks change over "
                    "a trajectory: transitions, dwell times, Neq over time and change points.")
    parser.add_argument("input", metavar="INPUT",
                        help="FASTA of mirvox-traj or mirvox-batch --all-models, or .npz of "
                        "mirvox-traj --npz")
    parser.add_argument("-o", "--output", required=True, metavar="PREFIX",
                        help="prefix of the output files")
    parser.add_argument("--method", choices=("both", "rmsd", "rmsda"), default="both",
                        help="assignments analysed (default: both, where the input has them)")
    parser.add_argument("--chain", nargs="+", metavar="C",
                        help="chains analysed (default: every chain of the input)")
    parser.add_argument("--lag", type=int, default=1, metavar="N",
                        help="frames between the blocks of a transition (default 1)")
    parser.add_argument("--window", type=int, metavar="N",
                        help="frames per Neq window (default: a twentieth of the frames, at "
                        "least 10)")
    parser.add_argument("--step", type=int, metavar="N",
                        help="frames between the starts of Neq windows (default: the window)")
    parser.add_argument("--q", type=float, default=0.05, metavar="Q",
                        help="q-value threshold of a change (default 0.05)")
    parser.add_argument("--svg", action="store_true",
                        help="per chain and method a Neq heatmap with the changes and a "
                        "transition picture")
    parser.add_argument("--report", metavar="DIR",
                        help="an HTML report in DIR: a page per chain with the heatmap")
    return parser


def check_options(lag: int, window: Optional[int], step: Optional[int], q: float) -> None:
    """Usage errors (status 2) of the options shared with mirvox-traj."""
    for name, value in (("lag", lag), ("window", window), ("step", step)):
        if value is not None and value < 1:
            raise Failure(msg_usage_positive.format(name=name, value=value), 2)
    if not 0.0 < q < 1.0:
        raise Failure(msg_usage_q.format(q=q), 2)


def run(argv: Optional[Sequence[str]] = None) -> int:
    """The command with its arguments; returns the exit status (raises Failure)."""
    args = _parser().parse_args(argv)
    check_options(args.lag, args.window, args.step, args.q)
    from mirvox.blockfile import METHODS

    kept = METHODS if args.method == "both" else (args.method.upper(),)
    chains, frames, times = read_input(args.input, kept)
    by_name = {c.name: c for c in chains}
    names = list(dict.fromkeys(args.chain)) if args.chain else [c.name for c in chains]
    for name in names:
        if name not in by_name:
            raise Failure(msg_no_chain.format(chain=name, path=args.input))
    items: List[ChainDynamics] = []
    n_first = None
    for name in names:
        chain = by_name[name]
        if args.method != "both" and kept[0] not in chain.index:
            raise Failure(msg_no_method.format(path=args.input, method=kept[0]))
        if not chain.index:
            raise Failure(msg_no_method.format(path=args.input, method=" or ".join(kept)))
        counts = {m: a.shape[0] for m, a in chain.index.items()}
        first_method = next(iter(counts))
        for m, n in counts.items():
            if n != counts[first_method]:
                raise Failure(msg_frames_differ.format(path=args.input, chain=name,
                                                       n_first=counts[first_method],
                                                       first=first_method, n_other=n, other=m))
        if n_first is None:
            n_first = (name, counts[first_method])
        elif counts[first_method] != n_first[1]:
            raise Failure(msg_chains_differ.format(path=args.input, chain=name,
                                                   n_chain=counts[first_method],
                                                   first=n_first[0], n_first=n_first[1]))
        n = counts[first_method]
        row_frames = frames if frames is not None and frames.shape == (n,) else None
        row_times = rounded_times(times) if row_frames is not None and times is not None \
            and times.shape == (n,) else None
        items += chain_results(chain.index, name, chain.residues, chain.sequence, args.lag,
                               args.window, args.step, args.q, row_frames, row_times)
    written = write_files(args.output, items, args.svg)
    if args.report:
        import shlex

        from mirvox.dynamics_report import write_report

        words = sys.argv[1:] if argv is None else list(argv)
        command = " ".join([PROGRAM] + [shlex.quote(word) for word in words])
        try:
            write_report(args.report, args.input, items, command,
                         {name: by_name[name].index for name in names})
        except Failure:
            import os

            for path in written:
                try:
                    os.remove(path)
                except OSError:
                    pass
            raise
    for line in summary_lines(items):
        print(line, flush=True)
    return 0


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Entry point of ``mirvox-dynamics``: one line on standard error for any failure."""
    return run_command(PROGRAM, run, argv)


class _CallableModule(types.ModuleType):
    """``mirvox.dynamics(index, ...)`` calls :func:`dynamics`: the module is also the command
    ``python3 -m mirvox.dynamics``, so the name cannot be the function alone."""

    def __call__(self, index, lag: int = 1, window: Optional[int] = None,
                 step: Optional[int] = None, q: float = 0.05, dt: float = 1.0, *, frames=None,
                 times=None) -> Dynamics:
        return dynamics(index, lag=lag, window=window, step=step, q=q, dt=dt, frames=frames,
                        times=times)


if __name__ == "__main__":
    sys.exit(main())
else:
    sys.modules[__name__].__class__ = _CallableModule
