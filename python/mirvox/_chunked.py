# SPDX-License-Identifier: MIT
"""Frames assigned a chunk at a time, reading and assignment overlapped.

Each frame's backbone atoms are copied into the chunk buffer being filled; a full chunk goes to
a worker thread, which assigns it through :func:`mirvox.assign_frames` (the interpreter lock
released) while the next chunk is filled. Only the block indices, the running block counts and,
when kept, the distances stay for all frames.
"""

from __future__ import annotations

import concurrent.futures
from typing import Callable, Dict, List, Optional, Sequence

import numpy as np

import mirvox


class ChunkedAssignment:
    """The assignment of a run of frames, fed one frame at a time.

    Parameters
    ----------
    chains : sequence of Backbone_chain
        The chains, in column order of the results.
    methods : sequence of str
        The methods kept ("rmsd", "rmsda").
    frames : numpy.ndarray
        The trajectory index of each frame of the run, filled by the reader before the frame
        is added (it names a frame with an infinite coordinate).
    chunk_size : int
        Frames per chunk.
    threads : int
        Threads of the assignment; with more than one, a worker thread assigns a chunk while
        the next one is filled, with one each chunk is assigned when it is full.
    distances : bool
        Whether the distance arrays are kept.
    options : dict
        More keyword arguments of :func:`mirvox.assign_frames`.
    done : callable, optional
        Called with the number of frames of each chunk assigned (a progress bar).

    Attributes
    ----------
    index, distance, counts : dict of numpy.ndarray
        Per method: uint8 (n_frames, n_residues) blocks (255: none); float32 (n_frames,
        n_residues) distances (NaN: none), None when not kept; int64 (n_residues, 17) frames
        per block and without one.
    """

    def __init__(self, chains: Sequence, methods: Sequence[str], frames: np.ndarray,
                 chunk_size: int, threads: int, distances: bool, options: Dict[str, object],
                 done: Optional[Callable[[int], object]] = None) -> None:
        self.chains = chains
        self.methods = methods
        self.frames = frames
        self.threads = threads
        self.options = options
        self.done = done
        n_residues = chains[-1].columns.stop
        shape = (len(frames), n_residues)
        self.index = {m: np.full(shape, 255, dtype=np.uint8) for m in methods}
        self.distance = {m: np.full(shape, np.nan, dtype=np.float32) if distances else None
                         for m in methods}
        self.counts = {m: np.zeros((n_residues, 17), dtype=np.int64) for m in methods}
        chunk = min(chunk_size, max(1, len(frames)))
        # Two sets of buffers: one is filled while the worker reads the other.
        self._buffers = [
            [np.empty((chunk, len(c.atoms), 3, 3), dtype=np.float32) for c in chains]
            for _ in range(2)
        ]
        self._chunk = chunk
        self._current = 0
        self._filled = 0
        self._chunk_start = 0
        self._pending: Optional[concurrent.futures.Future] = None
        self._pending_count = 0
        self._executor = (
            concurrent.futures.ThreadPoolExecutor(max_workers=1) if threads > 1 else None
        )

    def add(self, positions: np.ndarray) -> None:
        """Adds the next frame (the positions of every atom of the universe)."""
        k = self._filled
        for chain, buffer in zip(self.chains, self._buffers[self._current]):
            np.take(positions, chain.atoms, axis=0, out=buffer[k])
        self._filled += 1
        if self._filled == self._chunk:
            self._dispatch()

    def finish(self) -> None:
        """Assigns the frames added and not yet assigned; raises the worker's failure."""
        self._dispatch()
        if self._pending is not None:
            pending, self._pending = self._pending, None
            pending.result()
            self._report(self._pending_count)

    def close(self) -> None:
        """Stops the worker; a chunk not yet assigned is dropped. Call it in any case."""
        self._pending = None
        if self._executor is not None:
            self._executor.shutdown(wait=True, cancel_futures=True)
            self._executor = None

    def keep(self, n: int) -> None:
        """Keeps the first ``n`` frames of the arrays (the frames read)."""
        for m in self.methods:
            self.index[m] = self.index[m][:n]
            if self.distance[m] is not None:
                self.distance[m] = self.distance[m][:n]

    def _assign(self, buffers: List[np.ndarray], count: int, start: int) -> None:
        rows = slice(start, start + count)
        for chain, buffer in zip(self.chains, buffers):
            infinite = np.isinf(buffer[:count]).any(axis=(1, 2, 3))
            if infinite.any():
                frame = self.frames[start + int(np.argmax(infinite))]
                raise ValueError(f"frame {frame} holds an infinite coordinate")
            frames = mirvox.assign_frames(
                buffer[:count], chain.sequence, threads=self.threads, **self.options
            )
            for m in self.methods:
                index = getattr(frames, f"{m}_index")
                self.index[m][rows, chain.columns] = index
                if self.distance[m] is not None:
                    self.distance[m][rows, chain.columns] = getattr(frames, m)
                self.counts[m][chain.columns] += mirvox.block_counts(index)

    def _dispatch(self) -> None:
        """Hands the filled chunk to the worker (or assigns it here without one)."""
        if self._filled == 0:
            return
        buffers = self._buffers[self._current]
        if self._executor is None:
            self._assign(buffers, self._filled, self._chunk_start)
            self._report(self._filled)
        else:
            future = self._executor.submit(self._assign, buffers, self._filled,
                                           self._chunk_start)
            # The previous chunk must be done before its buffers are filled again.
            if self._pending is not None:
                self._pending.result()
                self._report(self._pending_count)
            self._pending = future
            self._pending_count = self._filled
        self._chunk_start += self._filled
        self._filled = 0
        self._current = 1 - self._current

    def _report(self, count: int) -> None:
        if self.done is not None:
            self.done(count)
