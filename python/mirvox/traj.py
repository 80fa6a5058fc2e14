# SPDX-License-Identifier: MIT
"""``mirvox-traj``: Protein Blocks of every frame of a molecular dynamics trajectory.

A thin command over :class:`mirvox.analysis.ProteinBlocks`: it reads any topology and
trajectory MDAnalysis reads, or one temperature and replica of an mdCATH file
(:mod:`mirvox.io.mdcath`) (``--select``, ``-b``, ``-e`` and ``--step`` choose the atoms and
frames, ``--method`` the assignments, ``-j`` and ``--chunk`` how they are run) and writes the
batch tool's FASTA and counts formats; with ``--svg`` the pictures, with ``--npz`` a NumPy
file, with ``--cluster`` the clusters of frames and their medoids, with ``--report`` an HTML
report, with ``--annotate`` annotated structures of the first frame (or of each cluster's
medoid) and colouring scripts, and with ``--dynamics`` the blocks' transitions, dwell times,
Neq over time and change points (:mod:`mirvox.dynamics`).

Exit status: 0 when every frame asked for was assigned and written, 1 for a file that cannot
be read or written, a selection without a backbone or a damaged trajectory (the frames read
before the damage are written), 2 for a usage error.
"""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional, Sequence, Tuple

from mirvox._command import Failure, Parser, msg_cannot_write, run_trajectory_command
from mirvox._command import write_text as _write
from mirvox._command import one_line as _one_line
from mirvox._text import time_text
from mirvox.io.mdcath import is_mdcath_name
from mirvox.trajectory_run import (msg_bad_frame, msg_damaged, msg_no_backbone,
                                   open_mdcath_universe, open_universe, select_atoms,
                                   write_dynamics, write_outputs)

PROGRAM = "mirvox-traj"

msg_usage_step = "--step must be at least 1"
msg_usage_first = "-b must be 0 or more"
msg_usage_last = "-e must be 0 or more"
msg_usage_order = "-b {first} is after -e {last}"
msg_usage_threads = "-j must be 0 (every core) or more"
msg_usage_cluster = "--cluster must be at least 1"
msg_usage_chunk = "--chunk must be at least 1"
msg_first_past_end = "-b {first} is past the last frame ({n} frames)"
msg_done = "{frames} frames, {chains} chain(s), {residues} residues assigned"
msg_cluster = "cluster {n}: {size} frames ({share:.1f} %), medoid frame {frame} at {time} ps"
msg_cluster_sample = "clustered an evenly spaced sample of {sample} of the {frames} frames"
msg_cannot_create = "cannot create {path}: {reason}"
msg_annotation = "cannot annotate frame {frame}: {reason}"
msg_cannot_create_report = "cannot create {path}"
msg_report_title = "mirvox-traj report"
msg_no_frames = "no frame read"
msg_usage_mdcath_options = ("--temperature and --replica are taken with an mdCATH file "
                            "(.h5, .hdf5) as topology -s only")
msg_usage_mdcath_trajectory = "-f is not taken with an mdCATH file: {top} holds its frames"



def _parser() -> argparse.ArgumentParser:
    parser = Parser(
        prog=PROGRAM,
        description="Protein Blocks of every frame of a trajectory, read by MDAnalysis.",
    )
    parser.add_argument("-s", "--topology", required=True, metavar="TOPOLOGY",
                        help="topology (PDB, GRO, PSF, TPR, ...), or an mdCATH file "
                        "(.h5, .hdf5) holding the frames too")
    parser.add_argument("-f", "--trajectory", nargs="+", metavar="TRAJ",
                        help="trajectory files, read one after another (default: the "
                        "topology's own coordinates, every model of a multi-model PDB)")
    parser.add_argument("-o", "--output", required=True, metavar="PREFIX",
                        help="prefix of the output files")
    parser.add_argument("--temperature", metavar="K",
                        help="temperature group of the mdCATH file -s, e.g. 320 (default: "
                        "its only one)")
    parser.add_argument("--replica", metavar="N",
                        help="replica group of that temperature, e.g. 0 (default: its only "
                        "one)")
    parser.add_argument("--select", default="protein", metavar="SEL",
                        help="MDAnalysis selection (default: protein)")
    parser.add_argument("-b", dest="first", type=int, metavar="FIRST",
                        help="first frame index (0-based)")
    parser.add_argument("-e", dest="last", type=int, metavar="LAST",
                        help="last frame index, included")
    parser.add_argument("--step", type=int, default=1, metavar="N", help="every N-th frame")
    parser.add_argument("--method", choices=("both", "rmsd", "rmsda"), default="both",
                        help="assignments computed and written (default: both)")
    parser.add_argument("-j", "--threads", type=int, default=0, metavar="N",
                        help="threads (default: every core; 1: no overlap of reading)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress bar")
    parser.add_argument("--svg", action="store_true",
                        help="block map and logo pictures per chain and method")
    parser.add_argument("--cluster", type=int, metavar="K",
                        help="group the frames into K clusters by their blocks")
    parser.add_argument("--npz", action="store_true",
                        help="NumPy file with the index and distance arrays")
    parser.add_argument("--report", metavar="DIR",
                        help="HTML report in folder DIR: a page per chain with its blocks, "
                        "Neq, pictures and a 3D view of the first frame or of each cluster's "
                        "medoid (opens from disk, no network needed)")
    parser.add_argument("--chunk", type=int, metavar="N",
                        help="frames read per chunk (default: about 4 MB of coordinates)")
    parser.add_argument("--dynamics", action="store_true",
                        help="per residue the transitions, dwell times, Neq over windows and "
                        "change points, as mirvox-dynamics writes them (with --svg its "
                        "pictures, with --report a heatmap on each chain page)")
    parser.add_argument("--annotate", metavar="DIR",
                        help="each cluster medoid (or the first frame) as PDB with Neq as "
                        "B-factor, as mmCIF with its blocks, and ChimeraX and PyMOL scripts")
    return parser


def _check_arguments(args: argparse.Namespace) -> None:
    checks = [
        (args.step < 1, msg_usage_step),
        (args.first is not None and args.first < 0, msg_usage_first),
        (args.last is not None and args.last < 0, msg_usage_last),
        (args.threads < 0, msg_usage_threads),
        (args.cluster is not None and args.cluster < 1, msg_usage_cluster),
        (args.chunk is not None and args.chunk < 1, msg_usage_chunk),
    ]
    for failed, message in checks:
        if failed:
            raise Failure(message, 2)
    if args.first is not None and args.last is not None and args.first > args.last:
        raise Failure(msg_usage_order.format(first=args.first, last=args.last), 2)
    if is_mdcath_name(args.topology):
        if args.trajectory:
            raise Failure(msg_usage_mdcath_trajectory.format(top=args.topology), 2)
    elif args.temperature is not None or args.replica is not None:
        raise Failure(msg_usage_mdcath_options, 2)



def _cluster(pb, universe, atoms, prefix: str, k: int,
             medoid_rows: Optional[List[int]] = None) -> List[str]:
    """Clusters the frames, writes PREFIX.clusters.tsv and the medoids; returns the summary.
    The medoids' rows in ``pb.results`` are appended to ``medoid_rows`` when given."""
    import numpy as np

    import mirvox
    from mirvox.cluster import cluster_frames

    results = pb.results
    method = "rmsd" if "rmsd" in pb.methods else "rmsda"
    clustering = cluster_frames(results[f"{method}_index"], k, mirvox.block_dissimilarity())
    rows = ["frame\ttime\tcluster\n"]
    for frame, time, label in zip(results.frames, results.times, clustering.labels):
        rows.append(f"{frame}\t{time_text(time)}\t{label}\n")
    _write(prefix + ".clusters.tsv", "".join(rows))
    lines = []
    if clustering.sample is not None:
        lines.append(msg_cluster_sample.format(sample=len(clustering.sample),
                                               frames=len(clustering.labels)))
    n_frames = len(clustering.labels)
    for n, medoid in enumerate(clustering.medoids, start=1):
        frame = int(results.frames[medoid])
        path = f"{prefix}.cluster-{n}.pdb"
        universe.trajectory[frame]
        try:
            atoms.write(path)
        except OSError as error:
            raise Failure(msg_cannot_write.format(path=path,
                                                  reason=error.strerror or str(error)))
        if medoid_rows is not None:
            medoid_rows.append(int(medoid))
        size = int(np.count_nonzero(clustering.labels == n))
        lines.append(msg_cluster.format(n=n, size=size, share=100.0 * size / n_frames,
                                        frame=frame, time=time_text(results.times[medoid])))
    return lines


def write_report(pb, writer, label: str, pictures: dict, shown: Sequence[Tuple[str, int]],
                 message: str = "", dynamics: Optional[dict] = None) -> None:
    """Adds one page per chain of the selection to the report and writes its index.

    ``shown`` names the structures of the 3D view with their rows in the results (the first
    frame, or each cluster's medoid); the blocks and distances are those of the first. Neq is
    over every frame. ``pictures`` gives per (chain name, method) the map and logo pictures;
    ``dynamics`` per chain name the page's blocks over time (JSON) and its pictures, when asked
    for.
    """
    from mirvox.report import chain_pages

    for page in chain_pages(pb, shown, pictures=pictures):
        over_time, more = ("", []) if dynamics is None else dynamics[page.chain]
        writer.add_chain(label, page.chain, page.model, page.model_count, True, True,
                         page.residues, page.structures, page.pictures + more, message,
                         over_time)
    n = len(pb.chains)
    if not writer.finish(1, 1, 0, 0, n, 0):
        raise Failure(msg_cannot_write.format(path=writer.failed, reason="write failed"))


def _annotate(pb, universe, atoms, directory: str, medoid_rows: List[int]) -> None:
    """Writes DIR/cluster-N.* for each medoid, or DIR/frame-F.* for the first frame."""
    import os

    from mirvox.annotate import write_frame

    try:
        os.makedirs(directory, exist_ok=True)
    except OSError as error:
        raise Failure(msg_cannot_create.format(path=directory,
                                               reason=error.strerror or str(error)))
    if medoid_rows:
        named = [(row, f"cluster-{n}") for n, row in enumerate(medoid_rows, start=1)]
    else:
        named = [(0, f"frame-{int(pb.results.frames[0])}")]
    for row, stem in named:
        try:
            write_frame(pb, universe, atoms, row, directory, stem)
        except OSError as error:
            raise Failure(msg_cannot_write.format(path=os.path.join(directory, stem) + ".*",
                                                  reason=error.strerror or str(error)))
        except ValueError as error:
            raise Failure(msg_annotation.format(frame=int(pb.results.frames[row]),
                                                reason=_one_line(error)))


def run(argv: Optional[Sequence[str]] = None) -> int:
    """The command with its arguments; returns the exit status (raises Failure)."""
    args = _parser().parse_args(argv)
    _check_arguments(args)

    from mirvox.analysis import ProteinBlocks, TrajectoryDamaged, frame_files, trajectory_files

    # An mdCATH file holds its frames: they go by the file and the replica's group.
    own_frames = is_mdcath_name(args.topology)
    if own_frames:
        universe = open_mdcath_universe(args.topology, args.temperature, args.replica)
    else:
        universe = open_universe(args.topology, args.trajectory)
    own_frames = own_frames or bool(args.trajectory)
    atoms = select_atoms(universe, args.select)
    writer = None
    if args.report is not None:
        import shlex

        from mirvox import _core

        words = sys.argv[1:] if argv is None else list(argv)
        command = " ".join([PROGRAM] + [shlex.quote(word) for word in words])
        writer = _core.ReportWriter(args.report, msg_report_title, command)
        if not writer.open():
            raise Failure(msg_cannot_create_report.format(path=writer.failed), 2)
        if not _core.report_has_viewer():
            print(f"{PROGRAM}: {_core.msg_report_no_viewer}", file=sys.stderr, flush=True)
    try:
        pb = ProteinBlocks(atoms, method=args.method, threads=args.threads,
                           chunk_size=args.chunk,
                           distances=args.npz or bool(args.annotate) or writer is not None)
    except ValueError:
        raise Failure(msg_no_backbone.format(sel=args.select))
    n_total = universe.trajectory.n_frames
    if args.first is not None and args.first >= n_total:
        raise Failure(msg_first_past_end.format(first=args.first, n=n_total))
    stop = None if args.last is None else min(args.last + 1, n_total)
    verbose = not args.quiet and sys.stderr.isatty()
    damage = None
    files = trajectory_files(universe.trajectory) if own_frames else [args.topology]
    try:
        pb.run(start=args.first, stop=stop, step=args.step, verbose=verbose)
    except TrajectoryDamaged as error:
        damage = error
    except ValueError as error:
        raise Failure(msg_bad_frame.format(file=",".join(files), reason=_one_line(error)))
    per_frame = frame_files(universe.trajectory, pb.results.frames) if own_frames else [
        args.topology] * len(pb.results.frames)
    label = ",".join(files)
    pictures = {} if writer is not None else None
    write_outputs(pb, args.output, per_frame, label, args.svg, args.npz, pictures)
    print(msg_done.format(frames=len(pb.results.frames), chains=len(pb.chains),
                          residues=pb.n_residues), flush=True)
    over_time = write_dynamics(pb, args.output, args.svg) if args.dynamics and damage is None \
        else None
    medoid_rows: List[int] = []
    if args.cluster is not None and len(pb.results.frames) > 0:
        for line in _cluster(pb, universe, atoms, args.output, args.cluster, medoid_rows):
            print(line, flush=True)
    if args.annotate and len(pb.results.frames) > 0:
        _annotate(pb, universe, atoms, args.annotate, medoid_rows)
    shown = [(f"frame {int(pb.results.frames[0])}", 0)] if len(pb.results.frames) else []
    if medoid_rows:
        shown = [(f"cluster {n}: medoid frame {int(pb.results.frames[row])}", row)
                 for n, row in enumerate(medoid_rows, start=1)]
    if writer is not None and shown:
        write_report(pb, writer, label, pictures, shown, dynamics=over_time)
    elif writer is not None:
        # no frame was read (a trajectory damaged at its start): an index saying so
        writer.add_row(label, "", 0, "failed", msg_no_frames)
        if not writer.finish(1, 0, 0, 1, 0, 0):
            raise Failure(msg_cannot_write.format(path=writer.failed, reason="write failed"))
    if damage is not None:
        raise Failure(msg_damaged.format(file=damage.filename, reason=damage.reason,
                                         n=damage.frames_read))
    return 0


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Entry point of ``mirvox-traj``: one line on standard error for any failure."""
    return run_trajectory_command(PROGRAM, run, argv)


if __name__ == "__main__":
    sys.exit(main())
