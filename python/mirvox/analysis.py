# SPDX-License-Identifier: MIT
"""Protein Blocks of every frame of a trajectory, as an MDAnalysis analysis class.

Frames are read in chunks; while MDAnalysis reads chunk k+1, a worker thread assigns chunk k
through :func:`mirvox.assign_frames` with the interpreter lock released. Only the block index
arrays (one byte per frame and residue and method), the running block counts and, when asked
for, the distances stay for all frames.
"""

from __future__ import annotations

import concurrent.futures
import inspect
import os
import sys
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np
from MDAnalysis.analysis.base import AnalysisBase
from MDAnalysis.core.groups import AtomGroup, ResidueGroup
from MDAnalysis.lib.util import inverse_aa_codes

import mirvox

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
        shape = (self.n_frames, self.n_residues)
        self._index = {m: np.full(shape, 255, dtype=np.uint8) for m in self.methods}
        self._distance = {
            m: np.full(shape, np.nan, dtype=np.float32) if self.keep_distances else None
            for m in self.methods
        }
        self._counts = {m: np.zeros((self.n_residues, 17), dtype=np.int64) for m in self.methods}
        chunk = min(self.chunk_size, max(1, self.n_frames))
        # Two sets of buffers: one is filled while the worker reads the other.
        self._buffers = [
            [np.empty((chunk, len(c.atoms), 3, 3), dtype=np.float32) for c in self.chains]
            for _ in range(2)
        ]
        self._chunk = chunk
        self._current = 0
        self._filled = 0
        self._chunk_start = 0
        self._pending = None
        self._pending_count = 0
        self._executor = (
            concurrent.futures.ThreadPoolExecutor(max_workers=1) if self.threads > 1 else None
        )

    def _single_frame(self) -> None:
        positions = self._ts.positions
        k = self._filled
        for chain, buffer in zip(self.chains, self._buffers[self._current]):
            np.take(positions, chain.atoms, axis=0, out=buffer[k])
        self._filled += 1
        if self._filled == self._chunk:
            self._dispatch()

    def _assign_chunk(self, buffers: List[np.ndarray], count: int, start: int) -> None:
        rows = slice(start, start + count)
        for chain, buffer in zip(self.chains, buffers):
            infinite = np.isinf(buffer[:count]).any(axis=(1, 2, 3))
            if infinite.any():
                frame = self.frames[start + int(np.argmax(infinite))]
                raise ValueError(f"frame {frame} holds an infinite coordinate")
            frames = mirvox.assign_frames(
                buffer[:count], chain.sequence, threads=self.threads, **self._method_option
            )
            for m in self.methods:
                index = getattr(frames, f"{m}_index")
                self._index[m][rows, chain.columns] = index
                if self.keep_distances:
                    self._distance[m][rows, chain.columns] = getattr(frames, m)
                self._counts[m][chain.columns] += mirvox.block_counts(index)

    def _dispatch(self) -> None:
        """Hands the filled chunk to the worker (or assigns it here without one)."""
        if self._filled == 0:
            return
        buffers = self._buffers[self._current]
        if self._executor is None:
            self._assign_chunk(buffers, self._filled, self._chunk_start)
            self._done(self._filled)
        else:
            future = self._executor.submit(
                self._assign_chunk, buffers, self._filled, self._chunk_start
            )
            # The previous chunk must be done before its buffers are filled again.
            if self._pending is not None:
                self._pending.result()
                self._done(self._pending_count)
            self._pending = future
            self._pending_count = self._filled
        self._chunk_start += self._filled
        self._filled = 0
        self._current = 1 - self._current

    def _done(self, count: int) -> None:
        if self._bar is not None:
            self._bar.update(count)

    def _finish(self, failed: bool) -> None:
        """Assigns what is left (unless the run failed) and stops the worker; re-raises the
        worker's failure."""
        try:
            if not failed:
                self._dispatch()
                if self._pending is not None:
                    self._pending.result()
                    self._done(self._pending_count)
        finally:
            self._pending = None
            if self._executor is not None:
                self._executor.shutdown(wait=True, cancel_futures=True)
                self._executor = None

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
        self._prepare()
        expected = self.n_frames
        bar = None
        if verbose:
            from tqdm import tqdm

            # frames assigned, their rate and the time left
            bar = tqdm(total=expected, unit="frame", file=sys.stderr, dynamic_ncols=True)
        self._bar = bar
        read = 0
        failure = None
        failed = True
        try:
            frames_iter = iter(self._sliced_trajectory)
            while read < expected:
                try:
                    ts = next(frames_iter)
                except StopIteration:
                    break
                except (OSError, EOFError, ValueError, RuntimeError, IndexError) as error:
                    failure = str(error).splitlines()[0] if str(error) else type(error).__name__
                    break
                self._frame_index = read
                self._ts = ts
                self.frames[read] = ts.frame
                self.times[read] = ts.time
                self._single_frame()
                read += 1
            failed = False
        finally:
            try:
                self._finish(failed)
            finally:
                if bar is not None:
                    bar.close()
                self._bar = None
        damage = None
        if read < expected:
            reader = getattr(self._trajectory, "active_reader", self._trajectory)
            damage = (str(getattr(reader, "filename", "")),
                      failure or f"reading stopped after {read} of {expected} frames")
        elif read > 0:
            damage = _damaged_file(self._trajectory, int(self.frames[read - 1]))
        if read < expected:
            self.n_frames = read
            self.frames = self.frames[:read]
            self.times = self.times[:read]
            for m in self.methods:
                self._index[m] = self._index[m][:read]
                if self.keep_distances:
                    self._distance[m] = self._distance[m][:read]
        self._conclude()
        if damage is not None:
            raise TrajectoryDamaged(damage[0], read, damage[1])
        return self

    def _repr_html_(self) -> str:
        """Per chain, the blocks of the first frame as coloured tracks, for notebooks."""
        from mirvox.report import LETTERS, tracks_html

        if getattr(self.results, "frames", None) is None or len(self.results.frames) == 0:
            return f"<p>{type(self).__name__}: {self.n_residues} residues, not run</p>"
        parts = []
        for chain in self.chains:
            strings = []
            for m in ("rmsd", "rmsda"):
                index = self.results[f"{m}_index"]
                row = [] if index is None else index[0, chain.columns].tolist()
                strings.append("".join(LETTERS[b] if b < 16 else "Z" for b in row) or
                               "Z" * len(chain.labels))
            title = (f"chain {chain.name}, frame {int(self.results.frames[0])} "
                     f"(of {len(self.results.frames)} frames)")
            parts.append(tracks_html(strings[0], strings[1], chain.sequence, title))
        return "".join(parts)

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
        from mirvox import _core
        from mirvox.report import HtmlView, number_text, residue_entries, standalone_page

        results = self.results
        if getattr(results, "frames", None) is None or len(results.frames) == 0:
            raise ValueError("run() first: there are no frames to show")
        chosen = self.chains[0] if chain is None else next(
            (c for c in self.chains if c.name == chain), None)
        if chosen is None:
            raise ValueError(f"no chain {chain!r}; chains: "
                             f"{', '.join(c.name for c in self.chains)}")
        if not -len(results.frames) <= frame < len(results.frames):
            raise ValueError(f"frame {frame} out of range: {len(results.frames)} frames")
        columns = chosen.columns
        index = {m: None if results[f"{m}_index"] is None else results[f"{m}_index"][frame,
                                                                                     columns]
                 for m in ("rmsd", "rmsda")}
        distance = {m: None if results[m] is None else results[m][frame, columns]
                    for m in ("rmsd", "rmsda")}
        neq = {m: [number_text(v, 3) for v in results.neq[m][columns]] for m in self.methods}
        residues = residue_entries(chosen.labels, chosen.sequence, index, distance, neq)
        trajectory_frame = int(results.frames[frame])
        universe = self.atomgroup.universe
        universe.trajectory[trajectory_frame]
        backbone = universe.atoms.positions[chosen.atoms].astype(np.float64)
        structure = _core.backbone_json(backbone)
        label = ",".join(trajectory_files(universe.trajectory))
        page = _core.report_chain_page(label, chosen.name, trajectory_frame, len(results.frames),
                                       True, True, residues,
                                       [(f"frame {trajectory_frame}", structure)])
        return HtmlView(standalone_page(page), height)

    def _conclude(self) -> None:
        results = self.results
        for m in ("rmsd", "rmsda"):
            results[f"{m}_index"] = self._index.get(m)
            results[m] = self._distance.get(m) if self.keep_distances else None
        results.counts = dict(self._counts)
        results.neq = {m: mirvox.neq(c) for m, c in self._counts.items()}
        results.times = self.times
        results.frames = self.frames
        residues = [r for c in self.chains for r in c.residues]
        results.residues = ResidueGroup(residues) if residues else None
        results.chains = np.array([c.name for c in self.chains for _ in c.labels], dtype=object)
        results.labels = np.array([lab for c in self.chains for lab in c.labels], dtype=object)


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


def _damaged_file(trajectory, last_frame: int) -> Optional[Tuple[str, str]]:
    """The first file read to its end (up to frame index last_frame) that holds more than
    MDAnalysis counted in it, with why; None when there is none."""
    readers = getattr(trajectory, "readers", None) or [trajectory]
    end = 0
    for reader in readers:
        end += reader.n_frames
        if last_frame < end - 1:
            break
        reason = _damaged_tail(reader)
        if reason is not None:
            return str(reader.filename), reason
    return None


def _damaged_tail(reader) -> Optional[str]:
    """Why a trajectory file is damaged after its last frame counted, or None.

    A DCD file is read frame by fixed-size frame, so a file cut inside a frame drops that
    frame silently; its size shows the cut. An XTC or TRR file is counted frame header by frame
    header, so a damaged header ends the count silently; reading on after the last frame shows
    it.
    """
    try:
        size = os.path.getsize(reader.filename)
    except (OSError, TypeError):
        return None
    handle = getattr(reader, "_file", None)
    sizes = [getattr(handle, a, None) for a in ("_header_size", "_firstframesize", "_framesize")]
    if handle is not None and None not in sizes and sizes[2]:
        header, first, frame = sizes
        if size > header + first and (size - header - first) % frame != 0:
            return f"the file ends inside a frame after {reader.n_frames} whole frames"
        return None
    xdr = getattr(reader, "_xdr", None)
    if xdr is not None and reader.n_frames > 0:
        # After the last frame counted the file must end; anything else fails to read.
        try:
            xdr.seek(reader.n_frames - 1)
            xdr.read()
            xdr.read()
        except StopIteration:
            return None
        except Exception:
            return f"the data after frame {reader.n_frames - 1} cannot be read"
        return f"the data after frame {reader.n_frames - 1} cannot be read"
    return None
