# SPDX-License-Identifier: MIT
"""Protein chains read from PDB and mmCIF files by the batch tool's readers."""

from __future__ import annotations

import os
import warnings
from dataclasses import dataclass, field
from typing import Iterable, List, Optional, Union

import numpy as np

from mirvox import _core


class ReadError(OSError):
    """A file that could not be read as a structure: ``filename`` and ``reason`` say which and why."""

    def __init__(self, filename: str, reason: str) -> None:
        super().__init__(f"{filename}: {reason}")
        self.filename = filename
        self.reason = reason

    def __str__(self) -> str:
        return f"{self.filename}: {self.reason}"


@dataclass(frozen=True, eq=False)
class Chain:
    """One protein chain of one model, as ``mirvox-batch`` assembles it.

    Attributes
    ----------
    file : str
        The path as given to :func:`read`.
    model : int
        Model number as the file gives it (1 without models).
    id : str
        Author chain identifier; ``"_"`` for a blank PDB chain column.
    sequence : str
        One-letter codes, one per residue (``X`` for an unknown residue): the SEQRES or
        ``_entity_poly_seq`` sequence, or the observed residues where the file gives none.
    residues : list of str
        Residue numbers with insertion code; ``""`` for a residue without coordinates.
    backbone : numpy.ndarray
        Read-only float64 (n_residues, 3, 3): residue, atom (N, CA, C), x/y/z in Å; NaN where
        a residue has no complete backbone.
    """

    file: str
    model: int
    id: str
    sequence: str
    residues: List[str]
    backbone: np.ndarray = field(repr=False)
    _image: bytes = field(repr=False, default=b"")
    # Each residue's CA (n_residues, 3), NaN where it has none: also the CA of a residue
    # whose backbone is incomplete (placed by its number), which alignments count as
    # mirvox-align does.
    _ca: Optional[np.ndarray] = field(repr=False, default=None)

    def __len__(self) -> int:
        return len(self.sequence)


def _chain_list(chains: Union[None, str, Iterable[str]]) -> List[str]:
    if chains is None:
        return []
    if isinstance(chains, str):
        chains = [chains]
    names = list(chains)
    for name in names:
        if not isinstance(name, str) or not name:
            raise ValueError(f"chains must be non-empty chain identifiers; got {name!r}")
    return names


def read(
    path: Union[str, "os.PathLike[str]"],
    chains: Union[None, str, Iterable[str]] = None,
    all_models: bool = False,
) -> List[Chain]:
    """Read every protein chain of a PDB or mmCIF file, plain or gzip-compressed.

    The format and compression are recognised by content, and chains are assembled by the
    rules of ``mirvox-batch`` (SEQRES placement, alternate location A, the sequence of the
    observed residues where the file gives none, chain breaks).

    Parameters
    ----------
    path : str or os.PathLike
        The structure file.
    chains : str or iterable of str, optional
        Author chain identifiers to read; all protein chains when None.
    all_models : bool
        Every model instead of the first one only.

    Returns
    -------
    list of Chain
        In file order, model by model. Chains the batch would skip (no backbone records,
        residues contradicting the sequence) are left out with a ``UserWarning`` naming
        them, as are requested chains the file does not hold.

    Raises
    ------
    OSError
        The file is missing, is a directory or cannot be opened.
    ReadError
        The file cannot be read as a structure (the reason is in the message).
    ValueError
        ``chains`` holds something that is not a chain identifier.

    Examples
    --------
    >>> import mirvox
    >>> chain = mirvox.read("examples/1hpv.pdb", chains=["A"])[0]
    >>> chain.id, len(chain), chain.sequence[:10], chain.residues[:3]
    ('A', 99, 'PQITLWQRPL', ['1', '2', '3'])
    >>> chain.backbone.shape
    (99, 3, 3)
    """
    file = os.fspath(path)
    if isinstance(file, bytes):
        file = os.fsdecode(file)
    selection = _chain_list(chains)
    # The operating system's own error (missing, directory, permission) as Python gives it.
    with open(file, "rb"):
        pass
    _format, error, notes, entries = _core.read_file(
        os.fsencode(file), selection, bool(all_models)
    )
    if error:
        raise ReadError(file, error)
    result = []
    skipped = []
    for model, chain_id, skip_reason, _observed, sequence, residues, backbone, image, ca in entries:
        if skip_reason:
            skipped.append(f"model {model} chain {chain_id}: {skip_reason}")
            continue
        result.append(Chain(file, model, chain_id, sequence, residues, backbone, image, ca))
    for message in skipped + list(notes):
        warnings.warn(f"{file}: {message}", UserWarning, stacklevel=2)
    return result
