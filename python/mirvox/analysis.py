# SPDX-License-Identifier: MIT
"""Protein Blocks of every frame of a trajectory, as an MDAnalysis analysis class.

Frames are read in chunks; while MDAnalysis reads chunk k+1, a worker thread assigns chunk k
through :func:`mirvox.assign_frames` with the interpreter lock released
(:mod:`mirvox._chunked`); a file found damaged ends the run with the frames read before
(:mod:`mirvox._damage`). Only the block index
arrays (one byte per frame and residue and method), the running block counts and, when asked
for, the distances stay for all frames.
"""

from __future__ import annotations

import inspect
import os
import sys
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence

import numpy as np
from MDAnalysis.analysis.base import AnalysisBase
from MDAnalysis.core.groups import AtomGroup, ResidueGroup
from MDAnalysis.lib.util import inverse_aa_codes

import mirvox
from mirvox._chunked import ChunkedAssignment
from mirvox._damage import CheckedReading

__all__ = ["ProteinBlocks", "TrajectoryDamaged", "backbone_chains", "METHODS"]

#: The methods of each ``method`` argument, in output order.
METHODS: Dict[str, Sequence[str]] = {
    "both": ("rmsd", "rmsda"),
    "rmsd": ("rmsd",),
    "rmsda": ("rmsda",),
}

# One-letter codes of residue names: MDAnalysis's table (the standard names and the
# protonation variants of the common force fields: LYSH, CYSH, ASPH, HISA, ...) and the
# variants it lacks. Anything else is X.
_ONE_LETTER: Dict[str, str] = {
    **inverse_aa_codes,
    "HSP": "H", "HIP": "H", "HISD": "H", "HISE": "H", "HISH": "H", "HISP": "H", "CYX": "C",
    "CYM": "C", "ASPP": "D", "GLUP": "E", "LSN": "K",
}

_BACKBONE = ("N", "CA", "C")
# Chunk buffers are sized to about this many bytes (float32 coordinates), and hold at most
# _CHUNK_FRAMES frames so that the progress bar moves every few seconds.
_CHUNK_BYTES = 4 << 20
_CHUNK_FRAMES = 256


class TrajectoryDamaged(OSError):
    """Reading stopped before the last frame asked for, because the file is damaged.

    The analysis keeps the frames read before the damage: its results cover
    ``frames_read`` frames.
    """

    def __init__(self, filename: str, frames_read: int, reason: str) -> None:
        super().__init__(f"{filename}: {reason}")
        self.filename = filename
        self.frames_read = frames_read
        self.reason = reason


@dataclass
class Backbone_chain:
    """The residues of one chain that have N, CA and C, in the order of the topology.

    ``atoms`` holds, per residue, the indices of its N, CA and C atoms in the universe
    (shape (n_residues, 3)); ``columns`` is the chain's slice of the result arrays.
    """

    name: str
    residues: ResidueGroup
    atoms: np.ndarray
    sequence: str
    labels: List[str]
    columns: slice


def _chain_names(atomgroup: AtomGroup) -> np.ndarray:
    """Chain of each atom: its chain ID where the topology gives one, else its segment."""
    try:
        chain_ids = np.asarray(atomgroup.chainIDs, dtype=object)
    except AttributeError:  # NoDataError: the topology has no chain IDs
        chain_ids = None
    segids = np.asarray(atomgroup.segids, dtype=object)
    if chain_ids is None or not any(str(c).strip() for c in chain_ids):
        names = segids
    else:
        names = np.where([bool(str(c).strip()) for c in chain_ids], chain_ids, segids)
    return np.array([str(n).strip() or "_" for n in names], dtype=object)


def backbone_chains(atomgroup: AtomGroup) -> List[Backbone_chain]:
    """The chains of ``atomgroup`` with the residues whose N, CA and C atoms it holds.

    A chain is a chain ID where the topology gives one, else a segment; chains come in the
    order of their first atom. Of alternate locations, a blank or ``A`` one is taken first.

    Raises
    ------
    ValueError
        The group is empty or holds no residue with N, CA and C.
    """
    if len(atomgroup) == 0:
        raise ValueError("the selection holds no atoms")
    names = atomgroup.names
    resindices = atomgroup.resindices
    indices = atomgroup.indices
    chains = _chain_names(atomgroup)
    try:
        altlocs = atomgroup.altLocs
    except AttributeError:
        altlocs = None
    # Per residue (in order of first atom): its chain and, per backbone atom, the chosen atom
    # with whether its alternate location is a preferred one.
    residue_chain: Dict[int, str] = {}
    chosen: Dict[int, Dict[str, tuple]] = {}
    for k in range(len(names)):
        name = names[k]
        if name not in _BACKBONE:
            continue
        r = int(resindices[k])
        residue_chain.setdefault(r, chains[k])
        preferred = altlocs is None or str(altlocs[k]).strip() in ("", "A")
        atoms = chosen.setdefault(r, {})
        if name not in atoms or (preferred and not atoms[name][1]):
            atoms[name] = (int(indices[k]), preferred)
    universe = atomgroup.universe
    by_chain: Dict[str, List[int]] = {}
    for r in sorted(chosen, key=lambda r: r):
        if len(chosen[r]) == 3:
            by_chain.setdefault(residue_chain[r], []).append(r)
    if not by_chain:
        raise ValueError("the selection holds no residue with N, CA and C atoms")
    # Chains in the order of their first residue in the selection.
    order = sorted(by_chain, key=lambda c: min(by_chain[c]))
    result = []
    start = 0
    for name in order:
        rs = by_chain[name]
        residues = universe.residues[rs]
        atoms = np.array([[chosen[r][a][0] for a in _BACKBONE] for r in rs], dtype=np.intp)
        try:
            icodes = residues.icodes
        except AttributeError:
            icodes = [""] * len(rs)
        labels = [f"{resid}{str(icode).strip()}" for resid, icode in zip(residues.resids, icodes)]
        sequence = "".join(_ONE_LETTER.get(str(n).upper(), "X") for n in residues.resnames)
        result.append(
            Backbone_chain(name, residues, atoms, sequence, labels, slice(start, start + len(rs)))
        )
        start += len(rs)
    return result


class ProteinBlocks(AnalysisBase):
    """Protein Blocks of every frame, by coordinate RMSD and by torsion-angle RMSDA.

    Each frame is assigned exactly as ``mirvox-batch`` assigns a model: residues missing N,
    CA or C are left out, and a window over a chain break (C-N of neighbours not below 1.8 Å)
    gets no block.

    Parameters
    ----------
    atomgroup : MDAnalysis.core.groups.AtomGroup
        The atoms to follow; a chain is a chain ID where the topology gives one, else a segment.
    method : {"both", "rmsd", "rmsda"}
        Which assignments to keep.
    threads : int
        Threads of the assignment (0: every core). With 1, frames are read and assigned in
        turn; otherwise a worker thread assigns a chunk while the next one is read.
    chunk_size : int, optional
        Frames per chunk (default: about 4 MB of coordinates). The results do not depend on it.
    distances : bool
        Keep the distance arrays ``rmsd`` and ``rmsda`` (4 bytes per frame and residue each).
    verbose : bool
        Default of ``run``'s ``verbose``: a progress bar on standard error.

    Attributes
    ----------
    chains : list of Backbone_chain
        The chains and their residues, in column order of the results.
    results.rmsd_index, results.rmsda_index : numpy.ndarray
        uint8 (n_frames, n_residues): block 0-15 (A-P), 255 where there is no block.
    results.rmsd, results.rmsda : numpy.ndarray
        float32 (n_frames, n_residues): distance to the block (Å, degrees), NaN without one.
    results.counts, results.neq : dict of numpy.ndarray
        Per method name: (n_residues, 17) frames per block and without a block; Neq per
        residue (NaN where no frame has a block).
    results.times, results.frames : numpy.ndarray
        Time of each frame read (ps) and its index in the trajectory.
    results.residues : MDAnalysis.core.groups.ResidueGroup
        The residues of the columns; ``results.chains`` and ``results.labels`` give each
        column's chain and residue number with insertion code.

    A method not asked for has ``None`` for its arrays and no key in the dictionaries.

    Raises
    ------
    ValueError
        An unknown method, a negative thread count, or a group without a protein backbone.
    TrajectoryDamaged
        From ``run``: the trajectory ended inside a frame or could not be read further. The
        results then hold the frames read before the damage.

    Examples
    --------
    The three models of an NMR entry as frames (a trajectory is read the same way, e.g.
    ``mda.Universe("topol.gro", "traj.xtc")``):

    >>> import MDAnalysis as mda
    >>> from mirvox.analysis import ProteinBlocks
    >>> u = mda.Universe("../shared/pdb/2lfu.pdb")
    >>> pb = ProteinBlocks(u.select_atoms("protein")).run()
    >>> pb.results.rmsd_index.shape
    (3, 160)
    >>> pb.results.neq["rmsd"][20:25].round(2)
    array([3.  , 1.89, 1.  , 1.89, 1.89])
    """

    def __init__(
        self,
        atomgroup: AtomGroup,
        method: str = "both",
        threads: int = 0,
        chunk_size: Optional[int] = None,
        distances: bool = True,
        verbose: bool = False,
        **kwargs,
    ) -> None:
        if method not in METHODS:
            raise ValueError(f"method must be one of {', '.join(METHODS)}, not {method!r}")
        if threads < 0:
            raise ValueError(f"threads must be 0 (every core) or more, not {threads}")
        if chunk_size is not None and chunk_size < 1:
            raise ValueError(f"chunk_size must be at least 1, not {chunk_size}")
        super().__init__(atomgroup.universe.trajectory, verbose=verbose, **kwargs)
        self.atomgroup = atomgroup
        self.method = method
        self.methods = METHODS[method]
        self.threads = threads if threads > 0 else (os.cpu_count() or 1)
        self.chains = backbone_chains(atomgroup)
        self.n_residues = self.chains[-1].columns.stop
        if chunk_size is None:
            chunk_size = max(1, min(_CHUNK_FRAMES, _CHUNK_BYTES // (self.n_residues * 9 * 4)))
        self.chunk_size = chunk_size
        self.keep_distances = distances
        self._bar = None
        # Where assign_frames can leave out a method, the one not asked for is not computed.
        parameters = inspect.signature(mirvox.assign_frames).parameters
        self._method_option = {"method": method} if "method" in parameters else {}

    def _prepare(self) -> None:
        self._assignment = ChunkedAssignment(self.chains, self.methods, self.frames,
                                             self.chunk_size, self.threads, self.keep_distances,
                                             self._method_option, self._assigned)

    def _assigned(self, count: int) -> None:
        if self._bar is not None:
            self._bar.update(count)

    def _single_frame(self) -> None:
        self._assignment.add(self._ts.positions)

    def run(
        self,
        start: Optional[int] = None,
        stop: Optional[int] = None,
        step: Optional[int] = None,
        frames=None,
        verbose: Optional[bool] = None,
    ) -> "ProteinBlocks":
        """Reads and assigns the frames; see :class:`MDAnalysis.analysis.base.AnalysisBase`.

        Raises
        ------
        TrajectoryDamaged
            The trajectory could not be read to the last frame asked for; the results hold
            the frames read before.
        """
        verbose = getattr(self, "_verbose", False) if verbose is None else verbose
        self._setup_frames(self._trajectory, start=start, stop=stop, step=step, frames=frames)
        reading = CheckedReading(self._trajectory, self._sliced_trajectory, self.n_frames)
        self._prepare()
        try:
            self._bar = _progress_bar(self.n_frames) if verbose else None
            for ts in reading:
                self._frame_index = reading.read
                self._ts = ts
                self.frames[reading.read] = ts.frame
                self.times[reading.read] = ts.time
                self._single_frame()
            self._assignment.finish()
        finally:
            self._assignment.close()
            if self._bar is not None:
                self._bar.close()
            self._bar = None
        damage = reading.damage(self.frames)
        if reading.read < self.n_frames:
            self.n_frames = reading.read
            self.frames = self.frames[:reading.read]
            self.times = self.times[:reading.read]
            self._assignment.keep(reading.read)
        self._conclude()
        if damage is not None:
            raise TrajectoryDamaged(damage[0], reading.read, damage[1])
        return self

    def _repr_html_(self) -> str:
        """Per chain, the blocks of the first frame as coloured tracks, for notebooks."""
        from mirvox.report import summary_html

        return summary_html(self)

    def view(self, chain: Optional[str] = None, frame: int = 0, height: int = 900):
        """The report page of one chain (default: the first) as a notebook display: its
        blocks and distances in frame ``frame`` (a row of the results), Neq over every frame,
        and the 3D view of that frame. Needs distances (``distances=True``) for the plots.

        Returns an object a notebook shows (``_repr_html_``); its ``save(path)`` writes the
        page as one HTML file.

        Raises
        ------
        ValueError
            Not run yet, an unknown chain or a frame out of range.
        """
        from mirvox.report import chain_view

        return chain_view(self, chain, frame, height)

    def _conclude(self) -> None:
        results = self.results
        assignment = self._assignment
        for m in ("rmsd", "rmsda"):
            results[f"{m}_index"] = assignment.index.get(m)
            results[m] = assignment.distance.get(m)
        results.counts = dict(assignment.counts)
        results.neq = {m: mirvox.neq(c) for m, c in assignment.counts.items()}
        results.times = self.times
        results.frames = self.frames
        residues = [r for c in self.chains for r in c.residues]
        results.residues = ResidueGroup(residues) if residues else None
        results.chains = np.array([c.name for c in self.chains for _ in c.labels], dtype=object)
        results.labels = np.array([lab for c in self.chains for lab in c.labels], dtype=object)


def _progress_bar(total: int):
    """A progress bar on standard error: frames assigned, their rate and the time left."""
    from tqdm import tqdm

    return tqdm(total=total, unit="frame", file=sys.stderr, dynamic_ncols=True)


def trajectory_files(trajectory) -> List[str]:
    """The file names of a reader, one per file for a chain of trajectories."""
    readers = getattr(trajectory, "readers", None)
    if readers is not None:
        return [str(r.filename) for r in readers]
    return [str(getattr(trajectory, "filename", ""))]


def frame_files(trajectory, frames: np.ndarray) -> List[str]:
    """The file each frame index of ``frames`` comes from."""
    readers = getattr(trajectory, "readers", None)
    if readers is None:
        return [str(getattr(trajectory, "filename", ""))] * len(frames)
    ends = np.cumsum([r.n_frames for r in readers])
    names = [str(r.filename) for r in readers]
    which = np.searchsorted(ends, np.asarray(frames), side="right")
    return [names[min(int(w), len(names) - 1)] for w in which]
