# SPDX-License-Identifier: MIT
"""Frames of a trajectory read until the first that cannot be read, and what the readers say
about a damaged file.

MDAnalysis counts a file's frames before reading them and may count too few or too many: a
reading error then ends the run early, or the frames counted are read and the damage after
them goes unsaid. Both end in one answer: the file and why, or nothing.
"""

from __future__ import annotations

import os
from typing import Iterator, Optional, Tuple

import numpy as np

# What MDAnalysis's readers raise for a frame that cannot be read.
_READ_ERRORS = (OSError, EOFError, ValueError, RuntimeError, IndexError)


class CheckedReading:
    """The time steps of ``sliced`` (a sliced trajectory of ``trajectory``), read until the
    ``expected``-th or the first that cannot be read.

    Attributes
    ----------
    read : int
        The frames read so far.
    failure : str or None
        Why reading stopped early, when a reader said.
    """

    def __init__(self, trajectory, sliced, expected: int) -> None:
        self.trajectory = trajectory
        self.sliced = sliced
        self.expected = expected
        self.read = 0
        self.failure: Optional[str] = None

    def __iter__(self) -> Iterator:
        steps = iter(self.sliced)
        while self.read < self.expected:
            try:
                ts = next(steps)
            except StopIteration:
                return
            except _READ_ERRORS as error:
                self.failure = str(error).splitlines()[0] if str(error) else type(error).__name__
                return
            yield ts
            self.read += 1

    def damage(self, frames: np.ndarray) -> Optional[Tuple[str, str]]:
        """The damaged file and why, or None; ``frames`` holds the index of each frame read."""
        if self.read < self.expected:
            reader = getattr(self.trajectory, "active_reader", self.trajectory)
            return (str(getattr(reader, "filename", "")),
                    self.failure or f"reading stopped after {self.read} of {self.expected} frames")
        if self.read > 0:
            return damaged_file(self.trajectory, int(frames[self.read - 1]))
        return None


def damaged_file(trajectory, last_frame: int) -> Optional[Tuple[str, str]]:
    """The first file read to its end (up to frame index last_frame) that holds more than
    MDAnalysis counted in it, with why; None when there is none."""
    readers = getattr(trajectory, "readers", None) or [trajectory]
    end = 0
    for reader in readers:
        end += reader.n_frames
        if last_frame < end - 1:
            break
        reason = damaged_tail(reader)
        if reason is not None:
            return str(reader.filename), reason
    return None


def damaged_tail(reader) -> Optional[str]:
    """Why a trajectory file is damaged after its last frame counted, or None.

    A DCD file is read frame by fixed-size frame, so a file cut inside a frame drops that
    frame silently; its size shows the cut. An XTC or TRR file is counted frame header by frame
    header, so a damaged header ends the count silently; reading on after the last frame shows
    it. Both answers come from the readers' private state: this is the one place that reads it.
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
