# SPDX-License-Identifier: MIT
"""What a run of the dynamics writes: per chain and method the four tables, the NumPy file, the
pictures and the report page's data, and the summary lines (``mirvox-dynamics`` and
``mirvox-traj --dynamics``)."""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence

import numpy as np

from mirvox._command import Failure, msg_cannot_write, npz_bytes, table_field
from mirvox._command import one_line as _one_line
from mirvox._text import file_name_part, fixed_or_na, probability_text, time_text
from mirvox.dynamics_stats import LETTERS, Dynamics, _CHANGE_FIELDS, dynamics

msg_bad_chain = "chain {chain} {method}: {reason}"
msg_summary = ("chain {chain} {method}: {changes} change(s) in {residues} of {total} residues "
               "(q <= {q}), {windows} windows of {window} frames")

TRANSITIONS_HEADER = "chain\tmethod\tposition\tresidue\taa\tfrom\tto\tcount\n"
DWELL_HEADER = "chain\tmethod\tposition\tresidue\taa\tblock\truns\tmean_frames\tmax_frames\n"
NEQ_TIME_HEADER = "chain\tmethod\tposition\tresidue\twindow_first\twindow_last\tneq\n"
CHANGES_HEADER = "chain\tmethod\tposition\tresidue\taa\tframe\ttime\tbefore\tafter\tp\tq\n"
SUFFIXES = (".transitions.tsv", ".dwell.tsv", ".neq_time.tsv", ".changes.tsv",
            ".dynamics.npz")


@dataclass
class ChainDynamics:
    """One chain and method of a run: what the tables, pictures and pages show."""

    chain: str
    method: str  # "RMSD" or "RMSDA"
    residues: List[str]  # labels, or the positions where the input names none
    sequence: str
    result: Dynamics


def _letter(block: int) -> str:
    return LETTERS[block] if 0 <= block < 16 else "NA"


def table_texts(items: Sequence[ChainDynamics]) -> Dict[str, str]:
    """The four tables' texts by suffix."""
    transitions, dwell, neq_time, changes = ([TRANSITIONS_HEADER], [DWELL_HEADER],
                                             [NEQ_TIME_HEADER], [CHANGES_HEADER])
    for item in items:
        r = item.result
        chain = table_field(item.chain)
        for k, label in enumerate(item.residues):
            head = f"{chain}\t{item.method}\t{k + 1}\t{table_field(label)}"
            aa = item.sequence[k]
            for i, j in zip(*np.nonzero(r.transitions[k])):
                transitions.append(f"{head}\t{aa}\t{LETTERS[i]}\t{LETTERS[j]}\t"
                                   f"{r.transitions[k, i, j]}\n")
            for b in np.flatnonzero(r.runs[k]):
                dwell.append(f"{head}\t{aa}\t{LETTERS[b]}\t{r.runs[k, b]}\t"
                             f"{r.mean_frames[k, b]:.2f}\t{r.max_frames[k, b]}\n")
            for w in range(r.neq_time.shape[0]):
                neq_time.append(f"{head}\t{r.window_first[w]}\t{r.window_last[w]}\t"
                                f"{fixed_or_na(r.neq_time[w, k], 3)}\n")
        c = r.changes
        for e in range(len(c)):
            k = int(c.residue[e])
            changes.append("\t".join((
                chain, item.method, str(k + 1), table_field(item.residues[k]),
                item.sequence[k], str(c.frame[e]), time_text(c.time[e]),
                _letter(int(c.before[e])), _letter(int(c.after[e])), probability_text(c.p[e]),
                probability_text(c.q[e]))) + "\n")
    return {".transitions.tsv": "".join(transitions), ".dwell.tsv": "".join(dwell),
            ".neq_time.tsv": "".join(neq_time), ".changes.tsv": "".join(changes)}


def npz_arrays(items: Sequence[ChainDynamics]) -> Dict[str, np.ndarray]:
    """The arrays of PREFIX.dynamics.npz: per position of every chain its chain, label and
    amino acid, and per method its arrays, positions of the chains one after the other; the
    changes name their position (0-based) in those arrays."""
    arrays: Dict[str, np.ndarray] = {}
    by_method: Dict[str, List[ChainDynamics]] = {}
    for item in items:
        by_method.setdefault(item.method, []).append(item)
    first = next(iter(by_method.values()))
    arrays["chains"] = np.array([i.chain for i in first for _ in i.residues], dtype=str)
    arrays["residues"] = np.array([label for i in first for label in i.residues], dtype=str)
    arrays["sequence"] = np.array([a for i in first for a in i.sequence], dtype=str)
    r0 = first[0].result
    arrays["frames"] = r0.frames
    arrays["times"] = r0.times
    arrays["window_first"] = r0.window_first
    arrays["window_last"] = r0.window_last
    for method, group in by_method.items():
        m = method.lower()
        arrays[f"{m}_transitions"] = np.concatenate([i.result.transitions for i in group])
        arrays[f"{m}_runs"] = np.concatenate([i.result.runs for i in group])
        arrays[f"{m}_mean_frames"] = np.concatenate([i.result.mean_frames for i in group])
        arrays[f"{m}_max_frames"] = np.concatenate([i.result.max_frames for i in group])
        arrays[f"{m}_neq_time"] = np.concatenate([i.result.neq_time for i in group], axis=1)
        offset = 0
        parts: Dict[str, List[np.ndarray]] = {name: [] for name in _CHANGE_FIELDS}
        for i in group:
            for name in _CHANGE_FIELDS:
                value = getattr(i.result.changes, name)
                parts[name].append(value + offset if name == "residue" else value)
            offset += len(i.residues)
        for name in _CHANGE_FIELDS:
            key = "position" if name == "residue" else name
            arrays[f"{m}_change_{key}"] = np.concatenate(parts[name])
    return arrays


def _npz_bytes(arrays: Dict[str, np.ndarray]) -> bytes:
    return npz_bytes(arrays)


def picture_files(prefix: str, items: Sequence[ChainDynamics]) -> Dict[str, str]:
    """The pictures by path: per chain and method the heatmap and the transition picture."""
    from mirvox.dynamics_svg import heatmap_svg, transitions_svg

    files = {}
    for item in items:
        stem = f"{prefix}.{file_name_part(item.chain)}.{item.method}"
        files[stem + ".dynamics.svg"] = heatmap_svg(item)
        files[stem + ".transitions.svg"] = transitions_svg(item)
    return files


def write_files(prefix: str, items: Sequence[ChainDynamics], svg: bool) -> List[str]:
    """Writes the tables, PREFIX.dynamics.npz and, with svg, the pictures; all made before
    the first is written, and those written removed again when one cannot be."""
    import os

    contents: Dict[str, object] = {prefix + s: t for s, t in table_texts(items).items()}
    contents[prefix + ".dynamics.npz"] = _npz_bytes(npz_arrays(items))
    if svg:
        contents.update(picture_files(prefix, items))
    written: List[str] = []
    for path, data in contents.items():
        try:
            if isinstance(data, bytes):
                with open(path, "wb") as handle:
                    handle.write(data)
            else:
                with open(path, "w", encoding="utf-8", newline="") as handle:
                    handle.write(data)
        except OSError as error:
            for done in written + [path]:
                try:
                    os.remove(done)
                except OSError:
                    pass
            raise Failure(msg_cannot_write.format(path=path, reason=error.strerror or str(error)))
        written.append(path)
    return written


def page_json(item_by_method: Dict[str, ChainDynamics]) -> str:
    """The page data of a chain's dynamics, per method: windows, Neq per window and residue
    (3 decimals, null where none) and the changes (residue's 0-based place, frame, time,
    blocks before and after, q)."""
    import json

    methods = []
    for method, item in item_by_method.items():
        r = item.result
        neq_rows = [[None if math.isnan(v) else float(f"{v:.3f}") for v in row]
                    for row in r.neq_time.tolist()]
        c = r.changes
        changes = [[int(c.residue[e]), int(c.frame[e]), float(time_text(c.time[e])),
                    _letter(int(c.before[e])), _letter(int(c.after[e])),
                    probability_text(c.q[e])] for e in range(len(c))]
        methods.append({"method": method, "first": r.window_first.tolist(),
                        "last": r.window_last.tolist(), "frames": [int(r.frames[0]),
                                                                   int(r.frames[-1])],
                        "neq": neq_rows, "changes": changes})
    return json.dumps({"methods": methods}, separators=(",", ":"), allow_nan=False)


def chain_results(index: Dict[str, np.ndarray], name: str, residues: Optional[List[str]],
                  sequence: Optional[str], lag: int, window: Optional[int], step: Optional[int],
                  q: float, frames=None, times=None) -> List[ChainDynamics]:
    """Dynamics of one chain for each method of ``index`` ("RMSD"/"RMSDA" to index arrays)."""
    items = []
    for method, array in index.items():
        n_residues = array.shape[1]
        labels = residues if residues is not None else [str(k + 1) for k in range(n_residues)]
        try:
            result = dynamics(array, lag=lag, window=window, step=step, q=q, frames=frames,
                              times=times)
        except ValueError as error:
            raise Failure(msg_bad_chain.format(chain=name, method=method,
                                               reason=_one_line(error)))
        items.append(ChainDynamics(name, method, labels, sequence or "X" * n_residues, result))
    return items


def summary_lines(items: Sequence[ChainDynamics]) -> List[str]:
    """One line per chain and method for standard output."""
    lines = []
    for item in items:
        r = item.result
        lines.append(msg_summary.format(
            chain=item.chain, method=item.method, changes=len(r.changes),
            residues=len(set(r.changes.residue.tolist())), total=len(item.residues),
            q=r.q_threshold, windows=r.neq_time.shape[0], window=r.window))
    return lines


def rounded_times(times):
    """Times as the outputs write them (3 decimals), so that every input of a run agrees."""
    if times is None:
        return None
    return np.array([float(time_text(t)) for t in np.asarray(times, dtype=np.float64)])
