# SPDX-License-Identifier: MIT
"""The three steps of a dataset's run, each over any part of the dataset, so that one machine
runs them one after the other and a cluster's workflow runs the first two by shards of
systems:

1. :func:`run_trajectory`: one trajectory's files, those of ``mirvox-traj --npz --dynamics``
   (the same library functions write them), in ``OUTDIR/SYSTEM/CONDITION/REPLICA.*``, and
   its one-row ``REPLICA.status.tsv``.
2. :func:`run_system`: every other condition of a system compared with the reference, as
   ``mirvox-compare`` compares the ``.npz`` files, in ``OUTDIR/SYSTEM/CONDITION.compare.tsv``;
   the system's ``comparisons.tsv`` (what was compared, what not and why) and its report
   pages in ``OUTDIR/report/``.
3. :func:`write_summary`: ``OUTDIR/summary.tsv`` and the report's index from the files of the
   first two steps only.

Every step writes only from the files of the steps before, so a step run again gives the same
bytes. The statistics of the summary are over the RMSD assignment.
"""

from __future__ import annotations

import json
import math
import os
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np

from mirvox._command import Failure, table_field
from mirvox._command import one_line as _one_line
from mirvox._command import write_text as _write
from mirvox._text import file_name_part
from mirvox.dataset.manifest import Dataset, Trajectory

Q = 0.05  # the comparisons' and change points' threshold, as the commands' default
SUMMARY_METHOD = "RMSD"
STATUS_SUFFIX = ".status.tsv"
# Per assigned trajectory, what the report's pages show of its dynamics (its blocks over time
# and pictures, made by the same run that writes its dynamics files).
PAGE_SUFFIX = ".page.json"
STATUS_HEADER = "status\tframes\tresidues\tmean_neq\tchange_points\tmessage\n"
COMPARISONS = "comparisons.tsv"
COMPARISONS_HEADER = "condition\treference\tstatus\tchanged\tmessage\n"
SUMMARY = "summary.tsv"
SUMMARY_HEADER = ("system\tcondition\treplicas\tframes\tresidues\tmean_neq\t"
                  "changed_vs_reference\tchange_points\tstatus\tmessage\n")
REPORT = "report"
REPORT_TITLE = "mirvox-dataset report"

msg_reference = "reference"
msg_one_condition = "no comparison: one condition"
msg_no_reference = "no comparison: no reference condition {reference}"
msg_no_replica = "no comparison: no replica of {condition} assigned"
msg_failed_replica = "replica {replica}: {message}"
msg_not_run = "not run"
msg_cannot_create = "cannot create {path}: {reason}"


@dataclass
class TrajectoryStatus:
    """What a trajectory's run gave: ``status`` "ok" or "failed" with its message."""

    status: str
    frames: int = 0
    residues: int = 0
    mean_neq: float = math.nan
    change_points: int = 0
    message: str = ""


def prefix_of(outdir: str, t: Trajectory) -> str:
    """OUTDIR/SYSTEM/CONDITION/REPLICA, from the names' file name pieces."""
    return os.path.join(outdir, *t.parts)


def _number_or_na(value: float) -> str:
    return "NA" if math.isnan(value) else f"{value:.3f}"


def _status_text(s: TrajectoryStatus) -> str:
    return STATUS_HEADER + "\t".join((s.status, str(s.frames), str(s.residues),
                                      _number_or_na(s.mean_neq), str(s.change_points),
                                      table_field(s.message))) + "\n"


def read_status(outdir: str, t: Trajectory) -> TrajectoryStatus:
    """The trajectory's status file; "failed" with "not run" when there is none."""
    try:
        with open(prefix_of(outdir, t) + STATUS_SUFFIX, encoding="utf-8") as handle:
            lines = handle.read().split("\n")
        fields = lines[1].split("\t")
        return TrajectoryStatus(fields[0], int(fields[1]), int(fields[2]),
                                math.nan if fields[3] == "NA" else float(fields[3]),
                                int(fields[4]), fields[5])
    except (OSError, IndexError, ValueError):
        return TrajectoryStatus("failed", message=msg_not_run)


def _makedirs(path: str) -> None:
    try:
        os.makedirs(path, exist_ok=True)
    except OSError as error:
        raise Failure(msg_cannot_create.format(path=path, reason=error.strerror or str(error)))


def _change_points(prefix: str) -> int:
    """Rows of the RMSD method in PREFIX.changes.tsv (the change points of every residue)."""
    with open(prefix + ".changes.tsv", encoding="utf-8") as handle:
        return sum(1 for line in handle.read().split("\n")[1:]
                   if line.split("\t")[1:2] == [SUMMARY_METHOD])


def _assign(t: Trajectory, prefix: str, threads: int) -> TrajectoryStatus:
    """The trajectory's files, as ``mirvox-traj -q --npz --dynamics`` writes them."""
    from mirvox.analysis import ProteinBlocks, TrajectoryDamaged, frame_files, trajectory_files
    from mirvox.report import chain_pages
    from mirvox.trajectory_run import (msg_bad_frame, msg_damaged, msg_no_backbone,
                                       open_mdcath_universe, open_universe, select_atoms,
                                       write_dynamics, write_outputs)

    if t.mdcath is not None:
        universe = open_mdcath_universe(t.topology, *t.mdcath)
    else:
        universe = open_universe(t.topology, t.trajectories or None)
    own_frames = t.mdcath is not None or bool(t.trajectories)
    atoms = select_atoms(universe, t.selection)
    try:
        pb = ProteinBlocks(atoms, method="both", threads=threads, distances=True)
    except ValueError:
        raise Failure(msg_no_backbone.format(sel=t.selection))
    files = trajectory_files(universe.trajectory) if own_frames else [t.topology]
    damage = None
    try:
        pb.run(verbose=False)
    except TrajectoryDamaged as error:
        damage = error
    except ValueError as error:
        raise Failure(msg_bad_frame.format(file=",".join(files), reason=_one_line(error)))
    n = len(pb.results.frames)
    per_frame = frame_files(universe.trajectory, pb.results.frames) if own_frames \
        else [t.topology] * n
    write_outputs(pb, prefix, per_frame, ",".join(files), False, True)
    if damage is not None:
        raise Failure(msg_damaged.format(file=damage.filename, reason=damage.reason,
                                         n=damage.frames_read))
    over_time = write_dynamics(pb, prefix, False)
    shown = [(f"frame {int(pb.results.frames[0])}", 0)] if n else []
    structures = {page.chain: page.structures for page in chain_pages(pb, shown)} if n else {}
    _write(prefix + PAGE_SUFFIX, json.dumps(
        {name: {"dynamics": page, "pictures": pictures, "structures": structures.get(name, [])}
         for name, (page, pictures) in over_time.items()}, separators=(",", ":")))
    neq = np.asarray(pb.results.neq["rmsd"], dtype=np.float64)
    mean_neq = float(np.nanmean(neq)) if np.any(~np.isnan(neq)) else math.nan
    return TrajectoryStatus("ok", n, pb.n_residues, mean_neq, _change_points(prefix))


def run_trajectory(outdir: str, t: Trajectory, threads: int = 0) -> TrajectoryStatus:
    """Runs one trajectory and writes its status file; a failure is its status, not an
    exception (but for a status file that cannot be written).

    Raises
    ------
    mirvox._command.Failure
        The folder or status file cannot be written.
    """
    import warnings

    prefix = prefix_of(outdir, t)
    _makedirs(os.path.dirname(prefix))
    for suffix in (STATUS_SUFFIX, PAGE_SUFFIX):
        try:
            os.remove(prefix + suffix)
        except OSError:
            pass
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            status = _assign(t, prefix, threads)
    except Failure as failure:
        status = TrajectoryStatus("failed", message=str(failure))
    except MemoryError:
        status = TrajectoryStatus("failed", message="out of memory")
    except Exception as error:  # one trajectory's unforeseen failure stops no other
        status = TrajectoryStatus("failed", message=_one_line(error))
    _write(prefix + STATUS_SUFFIX, _status_text(status))
    return status


@dataclass
class ConditionComparison:
    """One condition of a system against the reference: ``status`` "reference",
    "compared", "none" (no comparison) or "failed"; ``changed`` the RMSD positions changed."""

    condition: str
    status: str
    changed: Optional[int]
    message: str


def _conditions(dataset: Dataset, system: str) -> List[str]:
    mine = {t.condition for t in dataset.of_system(system)}
    return [c for c in dataset.conditions if c in mine]


def _ok_replicas(outdir: str, dataset: Dataset, system: str, condition: str
                 ) -> List[Trajectory]:
    return [t for t in dataset.of_system(system) if t.condition == condition
            and read_status(outdir, t).status == "ok"]


def _chains(path: str, cache: Dict[str, list]) -> list:
    """The chains of a replica's NumPy file, read once per system step."""
    from mirvox.compare_readers import read_npz

    if path not in cache:
        cache[path] = read_npz(path)
    return cache[path]


def _compare(ref_paths: Sequence[str], paths: Sequence[str], out: str,
             cache: Dict[str, list]):
    """The comparison of mirvox-compare -a REF... -b PATHS... -o OUT (its table)."""
    from mirvox.compare_pairs import TABLE_HEADER, compare_inputs, table_rows

    inputs_a = [(p, {c.name: c for c in _chains(p, cache)}) for p in ref_paths]
    inputs_b = [(p, {c.name: c for c in _chains(p, cache)}) for p in paths]
    items = compare_inputs(inputs_a, inputs_b, None, None, "both", Q, None)
    _write(out + ".compare.tsv", TABLE_HEADER + "".join(table_rows(i) for i in items))
    return items


def compare_system(outdir: str, dataset: Dataset, system: str, reference: str,
                   cache: Optional[Dict[str, list]] = None
                   ) -> Tuple[List[ConditionComparison], Dict[str, list]]:
    """Every other condition of the system compared with the reference; writes the
    comparison tables and ``comparisons.tsv``. Returns the rows and, per compared condition,
    the comparison's items (for the report's pictures)."""
    cache = {} if cache is None else cache
    conditions = _conditions(dataset, system)
    system_dir = os.path.join(outdir, file_name_part(system))
    _makedirs(system_dir)
    rows: List[ConditionComparison] = []
    items: Dict[str, list] = {}
    ref_ok = _ok_replicas(outdir, dataset, system, reference) if reference in conditions \
        else []
    for condition in conditions:
        out = os.path.join(system_dir, file_name_part(condition))
        if condition != reference:
            try:
                os.remove(out + ".compare.tsv")
            except OSError:
                pass
        if condition == reference:
            message = msg_one_condition if len(conditions) == 1 else msg_reference
            rows.append(ConditionComparison(condition, "reference", None, message))
            continue
        if reference not in conditions:
            rows.append(ConditionComparison(condition, "none", None,
                                            msg_no_reference.format(reference=reference)))
            continue
        ok = _ok_replicas(outdir, dataset, system, condition)
        missing = reference if not ref_ok else condition if not ok else None
        if missing is not None:
            rows.append(ConditionComparison(condition, "none", None,
                                            msg_no_replica.format(condition=missing)))
            continue
        try:
            compared = _compare([prefix_of(outdir, t) + ".npz" for t in ref_ok],
                                [prefix_of(outdir, t) + ".npz" for t in ok], out, cache)
        except Failure as failure:
            rows.append(ConditionComparison(condition, "failed", None, str(failure)))
            continue
        changed = sum(int(i.result.changed.sum()) for i in compared
                      if i.method == SUMMARY_METHOD)
        items[condition] = compared
        rows.append(ConditionComparison(condition, "compared", changed, ""))
    text = [COMPARISONS_HEADER]
    for row in rows:
        text.append("\t".join((table_field(row.condition), table_field(reference), row.status,
                               "NA" if row.changed is None else str(row.changed),
                               table_field(row.message))) + "\n")
    _write(os.path.join(system_dir, COMPARISONS), "".join(text))
    return rows, items


def read_comparisons(outdir: str, system: str) -> Dict[str, ConditionComparison]:
    """A system's ``comparisons.tsv`` by condition (empty when there is none)."""
    rows = {}
    try:
        with open(os.path.join(outdir, file_name_part(system), COMPARISONS),
                  encoding="utf-8") as handle:
            lines = handle.read().split("\n")[1:]
    except OSError:
        return rows
    for line in lines:
        fields = line.split("\t")
        if len(fields) == 5:
            rows[fields[0]] = ConditionComparison(
                fields[0], fields[2], None if fields[3] == "NA" else int(fields[3]), fields[4])
    return rows


def page_stem(system: str, condition: str, chain: str, chains: int) -> str:
    """The report page of a system, condition and chain, without ``.html`` (the report
    writer names a page after its file and chain)."""
    shown = condition if chains == 1 else f"{condition} {chain}"
    return f"{file_name_part(system)}.{file_name_part(shown)}"


def _page_chain_name(condition: str, chain: str, chains: int) -> str:
    return condition if chains == 1 else f"{condition} {chain}"


def write_system_pages(outdir: str, dataset: Dataset, system: str, reference: str,
                       items: Dict[str, list], cache: Optional[Dict[str, list]] = None
                       ) -> None:
    """The system's report pages, one per condition (and chain): the blocks of the first
    frame of its first replica with its backbone in the 3D view, Neq over every replica's
    frames, the first replica's blocks over time and transitions (kept by its run in
    REPLICA.page.json), and the comparison with the reference."""
    from mirvox import _core
    from mirvox.compare_svg import comparison_svg
    from mirvox.ensemble import block_counts, neq
    from mirvox.report import neq_texts, residue_entries

    folder = os.path.join(outdir, REPORT)
    _makedirs(folder)
    writer = _core.ReportWriter(folder, REPORT_TITLE, "")
    for condition in _conditions(dataset, system):
        ok = _ok_replicas(outdir, dataset, system, condition)
        if not ok:
            continue
        paths = [prefix_of(outdir, t) + ".npz" for t in ok]
        replicas = [_chains(p, {} if cache is None else cache) for p in paths]
        try:
            with open(prefix_of(outdir, ok[0]) + PAGE_SUFFIX, encoding="utf-8") as handle:
                pages = json.load(handle)
        except (OSError, ValueError):
            pages = {}
        with np.load(paths[0], allow_pickle=False) as data:
            first = {name: data[name] for name in ("frames", "chains", "rmsd",
                                                   "rmsda") if name in data.files}
        chain_of_column = first["chains"].astype(str)
        n_chains = len(replicas[0])
        for k, chain in enumerate(replicas[0]):
            columns = np.flatnonzero(chain_of_column == chain.name)
            methods = [m for m in ("RMSD", "RMSDA") if m in chain.index]
            counts = {m: sum(block_counts(r[k].index[m]) for r in replicas) for m in methods}
            neq_text = {m.lower(): neq_texts(neq(counts[m])) for m in methods}
            blocks = {m.lower(): chain.index[m][0] if m in chain.index else None
                      for m in ("RMSD", "RMSDA")}
            distances = {m: first[m][0, columns] if m in first else None
                         for m in ("rmsd", "rmsda")}
            labels = chain.residues or [str(p + 1) for p in range(chain.length)]
            sequence = chain.sequence or "X" * chain.length
            residues = residue_entries(labels, sequence, blocks, distances, neq_text)
            page = pages.get(chain.name, {"dynamics": "", "pictures": [], "structures": []})
            pictures = [tuple(p) for p in page["pictures"]]
            for item in items.get(condition, []):
                if item.chain == chain.name:
                    pictures.append((f".{item.method}.compare.svg",
                                     comparison_svg(item, (reference, condition), Q)))
            frames = sum(len(r[k].index[methods[0]]) for r in replicas)
            writer.add_chain(system, _page_chain_name(condition, chain.name, n_chains),
                             int(first["frames"][0]), frames, True, True, residues,
                             [tuple(x) for x in page["structures"]], pictures, "",
                             page["dynamics"])
    if writer.failed:
        raise Failure(f"cannot write {writer.failed}")


def run_system(outdir: str, dataset: Dataset, system: str, reference: str) -> None:
    """A system's comparisons and report pages (after its trajectories)."""
    cache: Dict[str, list] = {}
    _, items = compare_system(outdir, dataset, system, reference, cache)
    write_system_pages(outdir, dataset, system, reference, items, cache)


@dataclass
class SummaryRow:
    """One row of summary.tsv: a system and condition."""

    system: str
    condition: str
    replicas: int
    frames: int
    residues: int
    mean_neq: float
    changed_vs_reference: Optional[int]
    change_points: Optional[int]
    status: str
    message: str

    def text(self) -> str:
        return "\t".join((
            table_field(self.system), table_field(self.condition), str(self.replicas),
            str(self.frames), str(self.residues), _number_or_na(self.mean_neq),
            "NA" if self.changed_vs_reference is None else str(self.changed_vs_reference),
            "NA" if self.change_points is None else str(self.change_points), self.status,
            table_field(self.message))) + "\n"


def summary_rows(outdir: str, dataset: Dataset, reference: str) -> List[SummaryRow]:
    """The summary's rows from the trajectories' status files and the systems'
    comparisons.tsv."""
    rows = []
    for system in dataset.systems:
        comparisons = read_comparisons(outdir, system)
        for condition in _conditions(dataset, system):
            listed = [t for t in dataset.of_system(system) if t.condition == condition]
            statuses = [(t, read_status(outdir, t)) for t in listed]
            ok = [s for _, s in statuses if s.status == "ok"]
            failed = [msg_failed_replica.format(replica=t.replica, message=s.message)
                      for t, s in statuses if s.status != "ok"]
            neqs = [s.mean_neq for s in ok if not math.isnan(s.mean_neq)]
            comparison = comparisons.get(condition)
            messages = failed[:]
            if comparison is None:
                messages.append(msg_not_run)
            elif comparison.message:
                messages.append(comparison.message)
            status = "ok" if not failed else "failed" if not ok else "partial"
            if comparison is not None and comparison.status == "failed":
                status = "failed"
            rows.append(SummaryRow(
                system, condition, len(ok), sum(s.frames for s in ok),
                ok[0].residues if ok else 0,
                float(np.mean(neqs)) if neqs else math.nan,
                None if comparison is None else comparison.changed,
                sum(s.change_points for s in ok) if ok else None, status,
                "; ".join(messages)))
    return rows


def index_command(source: str, outdir: str, reference: Optional[str]) -> str:
    """The command line the index shows: the run as one command, whichever steps wrote it."""
    import shlex

    words = ["mirvox-dataset", source, "-o", outdir]
    if reference is not None:
        words += ["--reference", reference]
    return " ".join(shlex.quote(w) for w in words)


def write_summary(outdir: str, dataset: Dataset, reference: str,
                  command: str) -> Tuple[List[SummaryRow], List[str]]:
    """Writes OUTDIR/summary.tsv and the report's index; returns the rows and the paths."""
    from mirvox import _core

    rows = summary_rows(outdir, dataset, reference)
    summary = os.path.join(outdir, SUMMARY)
    _write(summary, SUMMARY_HEADER + "".join(r.text() for r in rows))
    folder = os.path.join(outdir, REPORT)
    writer = _core.ReportWriter(folder, REPORT_TITLE, command)
    if not writer.open():
        raise Failure(msg_cannot_create.format(path=writer.failed, reason="write failed"))
    for row in rows:
        listed = [t for t in dataset.trajectories
                  if t.system == row.system and t.condition == row.condition]
        chains = _page_chains(outdir, dataset, row)
        page = page_stem(row.system, row.condition, chains[0], len(chains)) + ".html" \
            if chains else ""
        if page and os.path.isfile(os.path.join(folder, page)):
            writer.add_linked_row(row.system, row.condition, row.frames, row.residues,
                                  "ok" if row.status == "ok" else row.status, row.message,
                                  page)
        else:
            writer.add_row(row.system, row.condition, len(listed), row.status, row.message)
    statuses = [read_status(outdir, t).status for t in dataset.trajectories]
    n_ok = statuses.count("ok")
    if not writer.finish(len(statuses), n_ok, 0, len(statuses) - n_ok, len(rows), 0):
        raise Failure(msg_cannot_create.format(path=writer.failed, reason="write failed"))
    return rows, [summary, os.path.join(folder, "index.html")]


def _page_chains(outdir: str, dataset: Dataset, row: SummaryRow) -> List[str]:
    """The chains of the condition's first assigned replica (their pages' names)."""
    ok = _ok_replicas(outdir, dataset, row.system, row.condition)
    if not ok:
        return []
    try:
        with np.load(prefix_of(outdir, ok[0]) + ".npz", allow_pickle=False) as data:
            return list(dict.fromkeys(str(c) for c in data["chains"]))
    except (OSError, ValueError, KeyError):
        return []
