# SPDX-License-Identifier: MIT
"""``mirvox-dataset``: every trajectory of an MD dataset, its comparisons, one summary table and
one report index.

A thin command over :mod:`mirvox.dataset`. Without ``--step`` it runs the whole dataset on
this machine. ``--step`` and ``--shard``/``--shards`` run one step over one shard of the
systems (what workflow/dataset.smk runs as cluster jobs); ``--list-shards`` prints what each
shard writes, for the workflow's bookkeeping.

Exit status: 0 when every trajectory was assigned, 1 when any failed (its message is in the
summary and the index; the others are run), for a dataset that cannot be read or a file that
cannot be written, 2 for a usage error. The steps ``trajectories``, ``systems`` and
``summary`` end with 0 when trajectories failed (the ``check`` step tells).
"""

from __future__ import annotations

import sys
from typing import Optional, Sequence

from mirvox._command import Failure, Parser, run_trajectory_command

PROGRAM = "mirvox-dataset"
STEPS = ("all", "trajectories", "systems", "summary", "check")

msg_usage_threads = "-j must be 0 (every core) or more"
msg_usage_shards = "--shards must be at least 1"
msg_usage_per_shard = "--systems-per-shard must be at least 1"
msg_usage_both = "--shards and --systems-per-shard exclude each other"
msg_usage_shard = "--shard must lie between 1 and the shards ({shards}), not {shard}"
msg_usage_shard_step = "--shard is taken with --step trajectories or systems only"
msg_failed = "{label}: {message}"
msg_done = ("{n} trajectories, {failed} failed; {systems} systems; summary {summary}, "
            "report {index}")
msg_check = "{failed} of {n} trajectories failed; see {summary}"


def _parser() -> Parser:
    """The command's argument parser (also read by the documentation)."""
    parser = Parser(prog=PROGRAM, description="Protein Blocks of every trajectory of an MD "
                    "dataset, each condition compared with a reference, one summary table "
                    "and one report index.")
    parser.add_argument("dataset", metavar="DATASET",
                        help="manifest TSV (system condition replica topology trajectory "
                        "[selection] [chain]) or a folder of mdCATH files")
    parser.add_argument("-o", "--output", required=True, metavar="OUTDIR",
                        help="output folder")
    parser.add_argument("--reference", metavar="CONDITION",
                        help="condition the others are compared with (default: the first: "
                        "the lowest when every condition is a number, else the first listed)")
    parser.add_argument("-j", "--threads", type=int, default=0, metavar="N",
                        help="threads per trajectory (default: every core)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress bar")
    parser.add_argument("--step", choices=STEPS, default="all",
                        help="run one step only (workflows): the trajectories, the systems' "
                        "comparisons and pages, the summary and index, or check that no "
                        "trajectory failed (default: all)")
    parser.add_argument("--shards", type=int, default=1, metavar="N",
                        help="systems cut into N shards of consecutive systems (workflows)")
    parser.add_argument("--systems-per-shard", type=int, metavar="S",
                        help="instead of --shards: as many shards as give S systems each (the "
                        "last takes the rest)")
    parser.add_argument("--shard", type=int, default=0, metavar="K",
                        help="with --step trajectories or systems: shard K (1 to N) only")
    parser.add_argument("--list-shards", action="store_true",
                        help="print per shard and step the files it writes that show it ran "
                        "(shard, step, path; tab-separated) and stop")
    return parser


def _check(args) -> None:
    if args.threads < 0:
        raise Failure(msg_usage_threads, 2)
    if args.shards < 1:
        raise Failure(msg_usage_shards, 2)
    if args.systems_per_shard is not None:
        if args.systems_per_shard < 1:
            raise Failure(msg_usage_per_shard, 2)
        if args.shards != 1:
            raise Failure(msg_usage_both, 2)
    if args.shard < 0 or (args.systems_per_shard is None and args.shard > args.shards):
        raise Failure(msg_usage_shard.format(shards=args.shards, shard=args.shard), 2)
    if args.shard and args.step not in ("trajectories", "systems"):
        raise Failure(msg_usage_shard_step, 2)


def _progress_bar(total: int, quiet: bool):
    if quiet or not sys.stderr.isatty():
        return None
    try:
        from tqdm import tqdm
    except ModuleNotFoundError:
        return None
    return tqdm(total=total, unit="trajectory", file=sys.stderr, dynamic_ncols=True)


def run(argv: Optional[Sequence[str]] = None) -> int:
    """The command with its arguments; returns the exit status (raises Failure)."""
    import os

    from mirvox.dataset.manifest import DatasetError, read_dataset, shard_systems
    from mirvox.dataset.steps import (COMPARISONS, STATUS_SUFFIX, SUMMARY, index_command,
                                      prefix_of, read_status, run_system, run_trajectory,
                                      write_summary)
    from mirvox._text import file_name_part

    args = _parser().parse_args(argv)
    _check(args)
    try:
        data = read_dataset(args.dataset)
        reference = data.reference(args.reference)
    except DatasetError as error:
        raise Failure(str(error))
    if args.systems_per_shard is not None:
        args.shards = -(-len(data.systems) // args.systems_per_shard)
        if args.shard > args.shards:
            raise Failure(msg_usage_shard.format(shards=args.shards, shard=args.shard), 2)
    out = args.output
    shards = range(1, args.shards + 1) if not args.shard else [args.shard]
    systems = [s for k in shards for s in shard_systems(data, k - 1, args.shards)]
    if args.list_shards:
        for k in range(1, args.shards + 1):
            for system in shard_systems(data, k - 1, args.shards):
                for t in data.of_system(system):
                    print(f"{k}\ttrajectories\t{prefix_of(out, t)}{STATUS_SUFFIX}")
                print(f"{k}\tsystems\t{os.path.join(out, file_name_part(system), COMPARISONS)}")
        return 0
    if args.step in ("all", "trajectories"):
        chosen = [t for s in systems for t in data.of_system(s)]
        bar = _progress_bar(len(chosen), args.quiet)
        for t in chosen:
            status = run_trajectory(out, t, args.threads)
            if status.status != "ok" and args.step == "all":
                if bar is not None:
                    bar.clear()
                print(f"{PROGRAM}: " + msg_failed.format(label=t.label, message=status.message),
                      file=sys.stderr, flush=True)
            if bar is not None:
                bar.update(1)
        if bar is not None:
            bar.close()
    if args.step in ("all", "systems"):
        for system in systems:
            run_system(out, data, system, reference)
    if args.step in ("all", "summary"):
        command = index_command(args.dataset, out, args.reference)
        _, paths = write_summary(out, data, reference, command)
    failed = [t for t in data.trajectories if read_status(out, t).status != "ok"] \
        if args.step in ("all", "check") else []
    if args.step == "all":
        print(msg_done.format(n=len(data.trajectories), failed=len(failed),
                              systems=len(data.systems), summary=paths[0], index=paths[1]),
              flush=True)
        return 1 if failed else 0
    if args.step == "check" and failed:
        raise Failure(msg_check.format(failed=len(failed), n=len(data.trajectories),
                                       summary=os.path.join(out, SUMMARY)))
    return 0


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Entry point of ``mirvox-dataset``: one line on standard error for any failure."""
    return run_trajectory_command(PROGRAM, run, argv)


if __name__ == "__main__":
    sys.exit(main())
