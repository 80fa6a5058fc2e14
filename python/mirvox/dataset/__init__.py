# SPDX-License-Identifier: MIT
"""MD datasets: many systems, conditions and replicas in one run.

``mirvox.dataset(manifest_or_folder, outdir, reference=None, threads=0)`` runs a dataset (a
manifest TSV or a folder of mdCATH files, :mod:`mirvox.dataset.manifest`) and returns its
summary table and the paths it wrote (:class:`DatasetResult`). This subpackage is also the
command ``mirvox-dataset`` (:mod:`mirvox.dataset.command`, ``python3 -m mirvox.dataset``);
calling the subpackage calls :func:`run_dataset`, as calling ``mirvox.compare`` calls the
comparison. The work is done by the steps of :mod:`mirvox.dataset.steps`, which a cluster's
workflow runs by shards of systems.
"""

from __future__ import annotations

import sys
import types
from dataclasses import dataclass, field
from typing import Callable, List, Optional, Tuple

import numpy as np

from mirvox.dataset.manifest import Dataset, DatasetError, Trajectory, read_dataset
from mirvox.dataset.steps import (SummaryRow, TrajectoryStatus, index_command, run_system,
                                  run_trajectory, write_summary)

__all__ = ["Dataset", "DatasetError", "DatasetResult", "SummaryRow", "Trajectory",
           "TrajectoryStatus", "read_dataset", "run_dataset", "SUMMARY_DTYPE"]

# The summary as a NumPy structured array (NaN where the table writes NA; -1 for a count it
# writes as NA).
SUMMARY_DTYPE = np.dtype([("system", object), ("condition", object), ("replicas", np.int64),
                          ("frames", np.int64), ("residues", np.int64),
                          ("mean_neq", np.float64), ("changed_vs_reference", np.int64),
                          ("change_points", np.int64), ("status", object),
                          ("message", object)])


@dataclass
class DatasetResult:
    """What a dataset's run gave.

    Attributes
    ----------
    rows : list of SummaryRow
        The rows of summary.tsv, one per system and condition.
    paths : list of str
        Every file in the output folder after the run, by folder and name: per trajectory
        its files, per system its comparison tables, summary.tsv and the report.
    failed : list of tuple of str
        (system/condition/replica, message) of every trajectory that failed.
    """

    rows: List[SummaryRow]
    paths: List[str] = field(default_factory=list)
    failed: List[Tuple[str, str]] = field(default_factory=list)

    @property
    def summary(self) -> np.ndarray:
        """The summary as a structured array of :data:`SUMMARY_DTYPE`."""
        return np.array([(r.system, r.condition, r.replicas, r.frames, r.residues, r.mean_neq,
                          -1 if r.changed_vs_reference is None else r.changed_vs_reference,
                          -1 if r.change_points is None else r.change_points, r.status,
                          r.message) for r in self.rows], dtype=SUMMARY_DTYPE)


def _written(outdir: str) -> List[str]:
    import os

    found = []
    for top, dirs, files in os.walk(outdir):
        dirs.sort()
        found += [os.path.join(top, name) for name in sorted(files)]
    return found


def run_dataset(dataset: str, outdir: str, reference: Optional[str] = None, threads: int = 0,
                progress: Optional[Callable[[Trajectory, TrajectoryStatus], None]] = None
                ) -> DatasetResult:
    """Runs every trajectory of a dataset, compares each system's conditions with the
    reference and writes the summary and report.

    Parameters
    ----------
    dataset : str
        A manifest (TSV) or a folder of mdCATH files.
    outdir : str
        The output folder (made when missing).
    reference : str, optional
        The reference condition (default: the first in order).
    threads : int
        Threads of each trajectory's assignment (0: every core).
    progress : callable, optional
        Called after each trajectory with it and its status.

    Returns
    -------
    DatasetResult

    Raises
    ------
    DatasetError
        A dataset that cannot be read, or an unknown reference.
    mirvox._command.Failure
        An output folder or file that cannot be written.
    """
    data = read_dataset(dataset)
    chosen = data.reference(reference)
    failed = []
    for t in data.trajectories:
        status = run_trajectory(outdir, t, threads)
        if status.status != "ok":
            failed.append((t.label, status.message))
        if progress is not None:
            progress(t, status)
    for system in data.systems:
        run_system(outdir, data, system, chosen)
    rows, _ = write_summary(outdir, data, chosen, index_command(dataset, outdir, reference))
    return DatasetResult(rows, _written(outdir), failed)


class _CallableModule(types.ModuleType):
    """``mirvox.dataset(...)`` calls :func:`run_dataset`: the name is also the subpackage of
    the command ``mirvox-dataset``."""

    def __call__(self, dataset: str, outdir: str, reference: Optional[str] = None,
                 threads: int = 0, progress=None) -> DatasetResult:
        return run_dataset(dataset, outdir, reference, threads, progress)


sys.modules[__name__].__class__ = _CallableModule
