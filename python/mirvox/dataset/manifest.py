# SPDX-License-Identifier: MIT
"""A dataset's trajectories: read from a manifest (TSV) or from a folder of mdCATH files.

A manifest is a tab-separated table with the header ``system condition replica topology
trajectory`` and optionally ``selection`` and ``chain`` columns, in any order. Paths are taken
from the manifest's folder (absolute paths stay as they are). An empty trajectory (or ``-``)
reads the topology's own coordinates. A folder holding ``mdcath_dataset_*.h5`` (or
``.hdf5``) files is a dataset too: its systems are the domains, its conditions the
temperatures and its replicas the replicas of each file.

Every name becomes a piece of an output path through :func:`mirvox._text.file_name_part`
(so no name can lead outside the output folder), and names that would give the same file,
or one another's files (a replica ``r`` writes ``r.npz``, so a replica ``r.npz`` is refused
beside it), are refused.
"""

from __future__ import annotations

import csv
import os
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Sequence, Tuple

from mirvox._text import file_name_part

REQUIRED = ("system", "condition", "replica", "topology", "trajectory")
OPTIONAL = ("selection", "chain")
DEFAULT_SELECTION = "protein"
MDCATH_PREFIX = "mdcath_dataset_"
MDCATH_SUFFIXES = (".h5", ".hdf5")
# What the run writes beside the systems' folders and the conditions' folders (.workflow: the
# cluster workflow's logs and markers).
RESERVED_SYSTEMS = ("report", "summary.tsv", ".workflow")
RESERVED_CONDITIONS = ("comparisons.tsv",)

msg_no_dataset = "cannot read {path}: {reason}"
msg_no_mdcath = "{path} holds no mdCATH file (mdcath_dataset_DOMAIN.h5)"
msg_empty = "{path}: no trajectory listed"
msg_no_header = "{path}: empty file, no header"
msg_missing_columns = "{path}: missing column(s) {columns} (the header needs {required})"
msg_unknown_column = "{path}: unknown column {column}"
msg_repeated_column = "{path}: column {column} given twice"
msg_row_width = "{path} line {line}: {found} fields, the header has {expected}"
msg_empty_field = "{path} line {line}: empty {column}"
msg_duplicate = ("{path} line {line}: system {system}, condition {condition}, replica "
                 "{replica} listed twice (first on line {first})")
msg_name_clash = ("{path}: {level} names {a!r} and {b!r} give the same output files "
                  "({part_a!r}, {part_b!r})")
msg_reserved = "{path}: {level} name {name!r} is taken by the run's own output {part!r}"
msg_bad_mdcath = "{path}: {reason}"
msg_duplicate_file = ("{path}: domain {system}, temperature {condition}, replica {replica} "
                      "is also in {first}")
msg_unknown_reference = "no condition {reference}; the dataset's conditions: {conditions}"


class DatasetError(ValueError):
    """A dataset that cannot be run: a manifest or folder that cannot be read or is wrong."""


@dataclass
class Trajectory:
    """One trajectory of a dataset.

    ``topology`` and ``trajectories`` are paths as the run opens them (joined to the
    manifest's folder); ``mdcath`` names the (temperature, replica) groups when the topology
    is an mdCATH file holding the frames. ``selection`` is the MDAnalysis selection, with the
    chain's restriction when a chain is given.
    """

    system: str
    condition: str
    replica: str
    topology: str
    trajectories: List[str]
    selection: str = DEFAULT_SELECTION
    chain: str = ""
    mdcath: Optional[Tuple[str, str]] = None
    line: int = 0

    @property
    def parts(self) -> Tuple[str, str, str]:
        """The file name pieces of system, condition and replica."""
        return (file_name_part(self.system), file_name_part(self.condition),
                file_name_part(self.replica))

    @property
    def label(self) -> str:
        """The trajectory as messages name it: system/condition/replica."""
        return f"{self.system}/{self.condition}/{self.replica}"


@dataclass
class Dataset:
    """The trajectories of a dataset and its conditions in order.

    ``conditions`` are in numeric order when every one is a number, else in order of first
    appearance; ``systems`` in order of first appearance; ``trajectories`` by system, then
    condition (in that order), then replica (numeric order when every replica of the
    condition is a number, else as listed).
    """

    source: str
    trajectories: List[Trajectory]
    conditions: List[str] = field(default_factory=list)
    systems: List[str] = field(default_factory=list)

    def of_system(self, system: str) -> List[Trajectory]:
        """The trajectories of one system, in the dataset's order."""
        return [t for t in self.trajectories if t.system == system]

    def reference(self, asked: Optional[str] = None) -> str:
        """The reference condition: the one asked for, else the first in order.

        Raises
        ------
        DatasetError
            A condition the dataset does not have.
        """
        if asked is None:
            return self.conditions[0]
        if asked not in self.conditions:
            raise DatasetError(msg_unknown_reference.format(
                reference=asked, conditions=", ".join(self.conditions)))
        return asked


def _number(text: str) -> Optional[float]:
    try:
        value = float(text)
    except ValueError:
        return None
    return value if value == value else None  # NaN is not a number to order by


def ordered(names: Sequence[str]) -> List[str]:
    """Distinct names in numeric order when every one is a number, else in order of first
    appearance."""
    distinct = list(dict.fromkeys(names))
    numbers = [_number(n) for n in distinct]
    if all(n is not None for n in numbers):
        return [name for _, name in sorted(zip(numbers, distinct), key=lambda p: p[0])]
    return distinct


def _check_parts(path: str, level: str, names: Sequence[str],
                 reserved: Sequence[str] = ()) -> None:
    """Refuses sibling names whose file name pieces are equal, or one the other's piece and a
    dot ahead of more (its files would be the other's), or a reserved piece."""
    parts = {}
    for name in dict.fromkeys(names):
        part = file_name_part(name)
        if part in reserved or any(part.startswith(r + ".") for r in reserved):
            raise DatasetError(msg_reserved.format(path=path, level=level, name=name,
                                                   part=part))
        parts[name] = part
    by_part = sorted(parts.items(), key=lambda item: item[1])
    for (a, part_a), (b, part_b) in zip(by_part, by_part[1:]):
        if part_a == part_b or part_b.startswith(part_a + "."):
            raise DatasetError(msg_name_clash.format(path=path, level=level, a=a, b=b,
                                                     part_a=part_a, part_b=part_b))
    # A piece may sort between another and its dotted extensions ("a", "a-b", "a.c").
    for a, part_a in parts.items():
        for b, part_b in parts.items():
            if a != b and part_b.startswith(part_a + "."):
                raise DatasetError(msg_name_clash.format(path=path, level=level, a=a, b=b,
                                                         part_a=part_a, part_b=part_b))


def _finish(source: str, trajectories: List[Trajectory]) -> Dataset:
    """Orders the trajectories and checks their names."""
    if not trajectories:
        raise DatasetError(msg_empty.format(path=source))
    systems = list(dict.fromkeys(t.system for t in trajectories))
    conditions = ordered([t.condition for t in trajectories])
    _check_parts(source, "system", systems, RESERVED_SYSTEMS)
    rank = {c: k for k, c in enumerate(conditions)}
    result = []
    for system in systems:
        mine = [t for t in trajectories if t.system == system]
        own = [c for c in conditions if any(t.condition == c for t in mine)]
        _check_parts(source, "condition", own, RESERVED_CONDITIONS)
        for condition in sorted(own, key=rank.__getitem__):
            replicas = [t for t in mine if t.condition == condition]
            _check_parts(source, "replica", [t.replica for t in replicas])
            order = {r: k for k, r in enumerate(ordered([t.replica for t in replicas]))}
            result += sorted(replicas, key=lambda t: order[t.replica])
    return Dataset(source, result, conditions, systems)


def chain_selection(selection: str, chain: str) -> str:
    """The selection of one chain: by chain identifier or segment name."""
    if not chain:
        return selection
    return f"({selection}) and (chainID {chain} or segid {chain})"


def read_manifest(path: str) -> Dataset:
    """The trajectories a manifest lists.

    Parameters
    ----------
    path : str
        The TSV file.

    Returns
    -------
    Dataset

    Raises
    ------
    DatasetError
        The file cannot be read, misses columns, has a row of the wrong width or an empty
        name, lists a (system, condition, replica) twice, or lists no trajectory.
    """
    try:
        with open(path, encoding="utf-8", newline="") as handle:
            rows = list(csv.reader(handle, delimiter="\t", quoting=csv.QUOTE_NONE))
    except (OSError, UnicodeDecodeError) as error:
        reason = getattr(error, "strerror", None) or str(error)
        raise DatasetError(msg_no_dataset.format(path=path, reason=reason))
    numbered = [(k, row) for k, row in enumerate(rows, start=1)
                if row and not (len(row) == 1 and not row[0].strip())
                and not row[0].startswith("#")]
    if not numbered:
        raise DatasetError(msg_no_header.format(path=path))
    header = [name.strip() for name in numbered[0][1]]
    for name in header:
        if name not in REQUIRED + OPTIONAL:
            raise DatasetError(msg_unknown_column.format(path=path, column=name))
        if header.count(name) > 1:
            raise DatasetError(msg_repeated_column.format(path=path, column=name))
    missing = [name for name in REQUIRED if name not in header]
    if missing:
        raise DatasetError(msg_missing_columns.format(path=path, columns=", ".join(missing),
                                                      required=" ".join(REQUIRED)))
    folder = os.path.dirname(path)
    seen: Dict[Tuple[str, str, str], int] = {}
    trajectories = []
    for line, row in numbered[1:]:
        if len(row) != len(header):
            raise DatasetError(msg_row_width.format(path=path, line=line, found=len(row),
                                                    expected=len(header)))
        fields = dict(zip(header, (value.strip() for value in row)))
        for name in REQUIRED[:4]:
            if not fields[name]:
                raise DatasetError(msg_empty_field.format(path=path, line=line, column=name))
        key = (fields["system"], fields["condition"], fields["replica"])
        if key in seen:
            raise DatasetError(msg_duplicate.format(path=path, line=line, system=key[0],
                                                    condition=key[1], replica=key[2],
                                                    first=seen[key]))
        seen[key] = line
        trajectory = fields["trajectory"]
        chain = fields.get("chain", "")
        trajectories.append(Trajectory(
            *key, topology=os.path.join(folder, fields["topology"]),
            trajectories=[] if trajectory in ("", "-") else [os.path.join(folder, trajectory)],
            selection=chain_selection(fields.get("selection") or DEFAULT_SELECTION, chain),
            chain=chain, line=line))
    return _finish(path, trajectories)


def mdcath_files(folder: str) -> List[str]:
    """The mdCATH files of a folder (``mdcath_dataset_*.h5``/``.hdf5``), sorted by name."""
    try:
        names = sorted(os.listdir(folder))
    except OSError as error:
        raise DatasetError(msg_no_dataset.format(path=folder, reason=error.strerror))
    return [os.path.join(folder, name) for name in names
            if name.startswith(MDCATH_PREFIX) and name.endswith(MDCATH_SUFFIXES)
            and os.path.isfile(os.path.join(folder, name))]


def read_mdcath_folder(folder: str) -> Dataset:
    """The trajectories of a folder of mdCATH files: per file every domain, temperature and
    replica it holds.

    Raises
    ------
    DatasetError
        No mdCATH file, or a file whose groups cannot be read.
    """
    from mirvox.io.mdcath import mdcath_entries

    files = mdcath_files(folder)
    if not files:
        raise DatasetError(msg_no_mdcath.format(path=folder))
    trajectories = []
    for path in files:
        try:
            entries = mdcath_entries(path)
        except (OSError, ValueError) as error:
            reason = getattr(error, "strerror", None) or str(error).splitlines()[0]
            raise DatasetError(msg_bad_mdcath.format(path=path, reason=reason))
        for domain, temperature, replica in entries:
            trajectories.append(Trajectory(domain, temperature, replica, path, [],
                                           mdcath=(temperature, replica)))
    seen: Dict[Tuple[str, str, str], str] = {}
    for t in trajectories:
        key = (t.system, t.condition, t.replica)
        if key in seen:
            raise DatasetError(msg_duplicate_file.format(path=t.topology, system=key[0],
                                                         condition=key[1], replica=key[2],
                                                         first=seen[key]))
        seen[key] = t.topology
    return _finish(folder, trajectories)


def read_dataset(path: str) -> Dataset:
    """A manifest file or a folder of mdCATH files.

    Raises
    ------
    DatasetError
        See :func:`read_manifest` and :func:`read_mdcath_folder`.
    """
    if os.path.isdir(path):
        return read_mdcath_folder(path)
    return read_manifest(path)


def shard_systems(dataset: Dataset, shard: int, shards: int) -> List[str]:
    """The systems of one shard (0-based) of ``shards``."""
    n = len(dataset.systems)
    return dataset.systems[shard * n // shards:(shard + 1) * n // shards] if n else []
