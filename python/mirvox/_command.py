# SPDX-License-Identifier: MIT
"""What the package's commands share: their failure, one-line messages, the writing of their
output files and entry point."""

from __future__ import annotations

import argparse
import sys
import warnings
from typing import Callable, Dict, Optional, Sequence

msg_interrupted = "interrupted"
msg_failed = "failed: {reason}"
msg_cannot_write = "cannot write {path}: {reason}"


class Failure(Exception):
    """A failure of the run: its one-line message and exit status."""

    def __init__(self, message: str, status: int = 1) -> None:
        super().__init__(message)
        self.status = status


class Parser(argparse.ArgumentParser):
    """argparse with usage errors as a Failure of status 2 (one line on standard error)."""

    def error(self, message: str) -> None:  # type: ignore[override]
        raise Failure(message, 2)


def one_line(error: BaseException) -> str:
    """The first non-blank line of an error's message, or its type's name."""
    lines = [line.strip() for line in str(error).splitlines() if line.strip()]
    return lines[0] if lines else type(error).__name__


def write_text(path: str, text: str) -> None:
    """Writes text to path as UTF-8 with its line ends as they are; Failure when it cannot."""
    try:
        with open(path, "w", encoding="utf-8", newline="") as handle:
            handle.write(text)
    except OSError as error:
        raise Failure(msg_cannot_write.format(path=path, reason=error.strerror or str(error)))


def npz_bytes(arrays: Dict[str, object]) -> bytes:
    """A compressed NumPy file (as ``numpy.savez_compressed`` writes) whose bytes depend on the
    arrays only: every member is dated 1980-01-01, so a run repeated gives the same file."""
    import io
    import zipfile

    import numpy as np

    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED, allowZip64=True) as zf:
        for name, value in arrays.items():
            info = zipfile.ZipInfo(name + ".npy", date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with zf.open(info, "w", force_zip64=True) as member:
                np.lib.format.write_array(member, np.asanyarray(value), allow_pickle=False)
    return buffer.getvalue()


def table_field(text: str) -> str:
    """A name as the batch's tables write it: tabs and line ends become blanks."""
    return text.replace("\t", " ").replace("\n", " ").replace("\r", " ")


def run_command(program: str, run: Callable[[Optional[Sequence[str]]], int],
                argv: Optional[Sequence[str]]) -> int:
    """Runs a command; any failure ends in one line on standard error and its status."""
    try:
        return run(argv)
    except Failure as failure:
        print(f"{program}: {failure}", file=sys.stderr, flush=True)
        return failure.status
    except KeyboardInterrupt:
        print(f"{program}: {msg_interrupted}", file=sys.stderr, flush=True)
        return 130
    except MemoryError:
        print(f"{program}: {msg_failed.format(reason='out of memory')}", file=sys.stderr,
              flush=True)
        return 1
    except Exception as error:  # a failure nobody foresaw still ends in one line
        print(f"{program}: {msg_failed.format(reason=one_line(error))}", file=sys.stderr,
              flush=True)
        return 1


def run_trajectory_command(program: str, run: Callable[[Optional[Sequence[str]]], int],
                           argv: Optional[Sequence[str]]) -> int:
    """Runs a command that reads trajectories with MDAnalysis, as :func:`run_command` does.

    MDAnalysis warns about what a topology lacks and about its own future changes (and sets its
    own filters on import); the command's standard error is kept for its own messages.
    """
    warnings.simplefilter("ignore")
    warnings.showwarning = lambda *args, **kwargs: None
    sys.unraisablehook = lambda unraisable: None
    return run_command(program, run, argv)
