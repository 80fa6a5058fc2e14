# SPDX-License-Identifier: MIT
"""mdCATH dataset files: a protein domain's atoms and its frames at several temperatures and
replicas, in one HDF5 file (``mdcath_dataset_DOMAIN.h5``).

The layout read::

    /DOMAIN/pdbProteinAtoms              PDB text of the protein's atoms
    /DOMAIN/TEMPERATURE/REPLICA/coords   float (frames, atoms, 3); attribute unit: Angstrom
    /DOMAIN/TEMPERATURE/REPLICA          may say numFrames; its other arrays (box, dssp,
                                         forces, rmsd, ...) are not read

The atoms of ``coords`` are those of ``pdbProteinAtoms``, in its order. A domain is a group at
the file's top, a temperature a group in it, a replica a group in that. Any departure from the
layout raises :class:`MdcathError`, whose message names the file and the HDF5 path.

h5py is imported when a file is read, MDAnalysis by :func:`open_mdcath` only.
"""

from __future__ import annotations

import io
import os
import unicodedata
import warnings
from contextlib import contextmanager
from dataclasses import dataclass, field
from typing import Iterator, List, Optional, Sequence, Tuple, Union

import numpy as np

from mirvox._command import one_line
from mirvox.structure import ReadError

__all__ = [
    "AmbiguousEntry",
    "MdcathError",
    "MdcathReplica",
    "is_mdcath_name",
    "mdcath_entries",
    "open_mdcath",
    "read_mdcath",
]

PathLike = Union[str, "os.PathLike[str]"]
Name = Union[str, int, None]

#: File name endings taken for mdCATH files by ``mirvox-traj -s``.
SUFFIXES = (".h5", ".hdf5")

# Spellings of the unit of coords that mean Ångström, compared after Unicode normalisation
# (the Ångström sign U+212B becomes Å) and case folding.
_ANGSTROM = {"angstrom", "angstroms", "ångström", "ångströms", "ångstrom", "angström", "å",
             "a", "ang"}
# What h5py raises for an object it cannot read in a damaged or unusual file.
_H5_ERRORS = (OSError, KeyError, RuntimeError, ValueError, TypeError)


class MdcathError(ReadError):
    """A file that is not an mdCATH file as read here.

    ``filename`` names the file, ``group`` the HDF5 path at fault (None when the file is not
    HDF5 at all) and ``reason`` says why, after the path.
    """

    def __init__(self, filename: str, group: Optional[str], reason: str) -> None:
        super().__init__(filename, reason if group is None else f"{group}: {reason}")
        self.group = group


class AmbiguousEntry(MdcathError):
    """The file holds several domains, temperatures or replicas where none was named.

    ``level`` is ``"domain"``, ``"temperature"`` or ``"replica"``; ``choices`` the names
    found, any of which can be given.
    """

    def __init__(self, filename: str, group: str, level: str, choices: Sequence[str]) -> None:
        super().__init__(filename, group, f"holds several {level}s ({', '.join(choices)})")
        self.level = level
        self.choices = list(choices)


@dataclass(frozen=True, eq=False)
class MdcathReplica:
    """The frames of one temperature and replica of a domain, as read from the file.

    Attributes
    ----------
    file : str
        The path as given.
    domain, temperature, replica : str
        The names of the three groups.
    pdb : str
        The PDB text of ``/DOMAIN/pdbProteinAtoms``.
    coords : numpy.ndarray
        float32 (n_frames, n_atoms, 3) in Å, the atoms in the order of ``pdb``.
    """

    file: str
    domain: str
    temperature: str
    replica: str
    pdb: str = field(repr=False)
    coords: np.ndarray = field(repr=False)

    @property
    def group(self) -> str:
        """The HDF5 path of the replica, ``/DOMAIN/TEMPERATURE/REPLICA``."""
        return f"/{self.domain}/{self.temperature}/{self.replica}"

    @property
    def label(self) -> str:
        """``FILE:/DOMAIN/TEMPERATURE/REPLICA``: the name the frames go by in outputs."""
        return f"{self.file}:{self.group}"


def is_mdcath_name(path: PathLike) -> bool:
    """Whether a file name ends as an mdCATH file does (``.h5`` or ``.hdf5``, any case)."""
    return os.fsdecode(path).lower().endswith(SUFFIXES)


def _h5py():
    try:
        import h5py
    except ImportError as error:
        raise ModuleNotFoundError("reading mdCATH files needs h5py (Debian: python3-h5py)",
                                  name="h5py") from error
    return h5py


@contextmanager
def _opened(file: str) -> Iterator:
    # The operating system's own error (missing, directory, permission) as Python gives it.
    with open(file, "rb"):
        pass
    h5py = _h5py()
    if not h5py.is_hdf5(file):
        raise MdcathError(file, None, "not an HDF5 file")
    try:
        handle = h5py.File(file, "r")
    except _H5_ERRORS as error:
        raise MdcathError(file, None, f"cannot be opened as HDF5 ({one_line(error)})")
    with handle:
        yield handle


def _file_name(path: PathLike) -> str:
    return os.fsdecode(os.fspath(path))


def _child(parent: str, name: str) -> str:
    return f"{parent.rstrip('/')}/{name}"


def _ordered(names: List[str]) -> List[str]:
    """Names in numeric order where they are numbers (temperatures, replicas), then the rest."""
    def key(name: str):
        number = name.isascii() and name.isdigit()
        return (0, int(name), name) if number else (1, 0, name)

    return sorted(names, key=key)


def _subgroups(file: str, group, path: str) -> List[str]:
    """The names of the groups directly in ``group``."""
    h5py = _h5py()
    try:
        return _ordered([name for name in group
                         if isinstance(group.get(name), h5py.Group)])
    except _H5_ERRORS as error:
        raise MdcathError(file, path, f"cannot be read ({one_line(error)})")


def _choose(file: str, group, path: str, level: str, name: Name) -> Tuple[str, object, str]:
    """The subgroup of ``group`` that is the domain, temperature or replica asked for (the
    only one when ``name`` is None): its name, the group and its HDF5 path."""
    names = _subgroups(file, group, path)
    if name is None:
        if not names:
            raise MdcathError(file, path, f"holds no {level} group")
        if len(names) > 1:
            raise AmbiguousEntry(file, path, level, names)
        name = names[0]
    name = str(name)
    if name not in names:
        found = ", ".join(names) if names else "none"
        raise MdcathError(file, _child(path, name), f"no such group ({level}s: {found})")
    return name, group[name], _child(path, name)


def _dataset(file: str, group, path: str, name: str):
    h5py = _h5py()
    try:
        item = group.get(name)
    except _H5_ERRORS as error:
        raise MdcathError(file, _child(path, name), f"cannot be read ({one_line(error)})")
    if not isinstance(item, h5py.Dataset):
        raise MdcathError(file, _child(path, name), "no such dataset")
    return item


def _decoded(data: bytes) -> str:
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def _pdb_text(file: str, dataset, path: str) -> str:
    """The text of a string dataset: one string, or an array of strings (lines)."""
    try:
        value = dataset[()]
    except _H5_ERRORS as error:
        raise MdcathError(file, path, f"cannot be read ({one_line(error)})")
    if isinstance(value, np.ndarray):
        if value.ndim != 1 or value.dtype.kind not in "SUO":
            raise MdcathError(file, path, f"not PDB text but a {value.dtype} array")
        parts = list(value)
    else:
        parts = [value]
    texts = []
    for part in parts:
        if isinstance(part, bytes):  # numpy.bytes_ included
            part = _decoded(bytes(part))
        if not isinstance(part, str):
            raise MdcathError(file, path, f"not PDB text but {type(part).__name__}")
        texts.append(part)
    if len(texts) == 1:
        return texts[0]
    return "".join(t if t.endswith("\n") else t + "\n" for t in texts)


def _pdb_atom_count(text: str) -> int:
    """The ATOM and HETATM records of PDB text before its first END or ENDMDL record: the
    atoms MDAnalysis's PDB reader takes."""
    count = 0
    for line in text.splitlines():
        if line.startswith("END"):
            break
        if line.startswith(("ATOM", "HETATM")):
            count += 1
    return count


def _attribute(file: str, holder, path: str, name: str):
    """An attribute's value (one element of a one-element array), or None when absent."""
    try:
        if name not in holder.attrs:
            return None
        value = holder.attrs[name]
    except _H5_ERRORS as error:
        raise MdcathError(file, path, f"attribute {name} cannot be read ({one_line(error)})")
    if isinstance(value, np.ndarray) and value.size == 1:
        value = value.reshape(-1)[0]
    return value


def _is_angstrom(unit) -> bool:
    if isinstance(unit, bytes):
        unit = _decoded(bytes(unit))
    if not isinstance(unit, str):
        return False
    return unicodedata.normalize("NFC", unit.strip()).casefold() in _ANGSTROM


def _check_frame_count(file: str, holders, n_frames: int) -> None:
    """A numFrames attribute of the replica group or of coords must be the frames coords
    holds: anything else means a damaged or partly written file."""
    for holder, path in holders:
        value = _attribute(file, holder, path, "numFrames")
        if value is None:
            continue
        try:
            stated = int(value)
            whole = stated == float(value)
        except (TypeError, ValueError):
            whole = False
        if not whole:
            raise MdcathError(file, path, f"numFrames {value!r} is not a frame count")
        if stated != n_frames:
            raise MdcathError(file, path,
                              f"numFrames is {stated} but coords holds {n_frames} frames")


def mdcath_entries(path: PathLike) -> List[Tuple[str, str, str]]:
    """The (domain, temperature, replica) entries of an mdCATH file.

    Every group three levels down is one entry, whether or not it holds readable frames;
    :func:`read_mdcath` checks an entry when it reads it.

    Parameters
    ----------
    path : str or os.PathLike
        The HDF5 file.

    Returns
    -------
    list of tuple of str
        Group names, by domain, then temperature and replica (numbers in numeric order).

    Raises
    ------
    OSError
        The file is missing, is a directory or cannot be opened.
    MdcathError
        The file is not HDF5, or its groups cannot be read.
    ModuleNotFoundError
        h5py is not installed.
    """
    file = _file_name(path)
    entries = []
    with _opened(file) as handle:
        for domain in _subgroups(file, handle, "/"):
            domain_path = _child("/", domain)
            for temperature in _subgroups(file, handle[domain], domain_path):
                temperature_path = _child(domain_path, temperature)
                for replica in _subgroups(file, handle[domain][temperature], temperature_path):
                    entries.append((domain, temperature, replica))
    return entries


def read_mdcath(
    path: PathLike,
    temperature: Name = None,
    replica: Name = None,
    domain: Optional[str] = None,
) -> MdcathReplica:
    """The PDB text and coordinates of one temperature and replica of an mdCATH file.

    Parameters
    ----------
    path : str or os.PathLike
        The HDF5 file.
    temperature, replica : str or int, optional
        Group names, e.g. ``320`` and ``0``; each may be left out when the file holds only
        one there.
    domain : str, optional
        The domain's group, e.g. ``"1a0aA00"``; may be left out when the file holds one.

    Returns
    -------
    MdcathReplica
        With ``coords`` float32 (n_frames, n_atoms, 3) in Å.

    Raises
    ------
    OSError
        The file is missing, is a directory or cannot be opened.
    MdcathError
        The file is not HDF5; a group asked for is missing; ``pdbProteinAtoms`` is missing,
        not text or holds no atom; ``coords`` is missing, not (frames, atoms, 3) floating-point
        values, in a unit other than Ångström (or says none), holds no frame, has another
        atom count than the PDB text or another frame count than ``numFrames`` says.
    AmbiguousEntry
        A domain, temperature or replica was not named and the file holds several.
    ModuleNotFoundError
        h5py is not installed.
    """
    file = _file_name(path)
    with _opened(file) as handle:
        domain, domain_group, domain_path = _choose(file, handle, "/", "domain", domain)
        pdb_path = _child(domain_path, "pdbProteinAtoms")
        pdb = _pdb_text(file, _dataset(file, domain_group, domain_path, "pdbProteinAtoms"),
                        pdb_path)
        n_atoms = _pdb_atom_count(pdb)
        if n_atoms == 0:
            raise MdcathError(file, pdb_path, "holds no ATOM or HETATM record")
        temperature, temperature_group, temperature_path = _choose(
            file, domain_group, domain_path, "temperature", temperature)
        replica, replica_group, replica_path = _choose(
            file, temperature_group, temperature_path, "replica", replica)
        coords_path = _child(replica_path, "coords")
        dataset = _dataset(file, replica_group, replica_path, "coords")
        shape = dataset.shape
        if shape is None or len(shape) != 3 or shape[2] != 3:
            raise MdcathError(file, coords_path, f"shape {shape} is not (frames, atoms, 3)")
        if dataset.dtype.kind != "f":
            raise MdcathError(file, coords_path,
                              f"{dataset.dtype} values, not floating-point coordinates")
        unit = _attribute(file, dataset, coords_path, "unit")
        if unit is None:
            raise MdcathError(file, coords_path, "no unit attribute (Angstrom expected)")
        if not _is_angstrom(unit):
            raise MdcathError(file, coords_path, f"unit {unit!r} is not Angstrom")
        if shape[1] != n_atoms:
            raise MdcathError(file, coords_path, f"{shape[1]} atoms a frame but {pdb_path} "
                              f"has {n_atoms}")
        if shape[0] == 0:
            raise MdcathError(file, coords_path, "holds no frame")
        _check_frame_count(file, [(replica_group, replica_path), (dataset, coords_path)],
                           shape[0])
        try:
            coords = np.asarray(dataset[()], dtype=np.float32)
        except _H5_ERRORS as error:
            raise MdcathError(file, coords_path, f"cannot be read ({one_line(error)})")
    return MdcathReplica(file, domain, temperature, replica, pdb, coords)


def open_mdcath(
    path: PathLike,
    temperature: Name = None,
    replica: Name = None,
    domain: Optional[str] = None,
):
    """One temperature and replica of an mdCATH file as an MDAnalysis Universe.

    The topology is read from the PDB text, the frames are held in memory
    (:class:`MDAnalysis.coordinates.memory.MemoryReader`, one frame a picosecond: the file
    gives no time step). The trajectory's ``filename`` is
    ``FILE:/DOMAIN/TEMPERATURE/REPLICA``, the name its frames go by in ``mirvox-traj``'s
    outputs.

    Parameters
    ----------
    path, temperature, replica, domain
        As for :func:`read_mdcath`.

    Returns
    -------
    MDAnalysis.core.universe.Universe
        For :class:`mirvox.analysis.ProteinBlocks`: ``ProteinBlocks(u.select_atoms("protein"))``.

    Raises
    ------
    OSError, MdcathError, AmbiguousEntry, ModuleNotFoundError
        As for :func:`read_mdcath`; MdcathError also where MDAnalysis cannot read the PDB
        text or reads another number of atoms from it.

    Examples
    --------
    A file of chain A of the bundled example, two frames at 320 K:

    >>> import os, tempfile
    >>> import h5py
    >>> import numpy as np
    >>> from mirvox.analysis import ProteinBlocks
    >>> from mirvox.io import mdcath_entries, open_mdcath
    >>> pdb = "".join(line[:66] + "\\n" for line in open("examples/1hpv.pdb")
    ...               if line.startswith("ATOM") and line[21] == "A")
    >>> xyz = np.array([[float(line[c:c + 8]) for c in (30, 38, 46)]
    ...                 for line in pdb.splitlines()], dtype=np.float32)
    >>> folder = tempfile.TemporaryDirectory()
    >>> path = os.path.join(folder.name, "mdcath_dataset_1hpvA00.h5")
    >>> with h5py.File(path, "w") as f:
    ...     f["1hpvA00/pdbProteinAtoms"] = pdb
    ...     f["1hpvA00/320/0/coords"] = np.stack([xyz, xyz + 0.05])
    ...     f["1hpvA00/320/0/coords"].attrs["unit"] = "Angstrom"
    >>> mdcath_entries(path)
    [('1hpvA00', '320', '0')]
    >>> u = open_mdcath(path, temperature=320, replica=0)
    >>> pb = ProteinBlocks(u.select_atoms("protein")).run()
    >>> pb.results.rmsd_index.shape
    (2, 99)
    >>> folder.cleanup()
    """
    import MDAnalysis as mda
    from MDAnalysis.coordinates.memory import MemoryReader
    from MDAnalysis.lib.util import NamedStream

    entry = read_mdcath(path, temperature, replica, domain)
    pdb_path = f"/{entry.domain}/pdbProteinAtoms"
    stream = NamedStream(io.StringIO(entry.pdb), f"{entry.file}:{pdb_path}")
    try:
        with warnings.catch_warnings():
            # MDAnalysis wraps the named stream once more and says so; not about the file.
            warnings.filterwarnings("ignore", "Constructed NamedStream from a NamedStream")
            universe = mda.Universe(stream, topology_format="PDB", format="PDB")
    except Exception as error:  # MDAnalysis's parser raises many kinds for bad text
        raise MdcathError(entry.file, pdb_path, f"not readable as PDB ({one_line(error)})")
    n_atoms = entry.coords.shape[1]
    if universe.atoms.n_atoms != n_atoms:
        raise MdcathError(entry.file, pdb_path, f"MDAnalysis reads {universe.atoms.n_atoms} "
                          f"atoms but {entry.group}/coords has {n_atoms}")
    universe.load_new(entry.coords, format=MemoryReader, order="fac")
    universe.trajectory.filename = entry.label
    return universe
