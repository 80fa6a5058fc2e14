# SPDX-License-Identifier: MIT
"""The inputs of ``mirvox-compare``: each replica a FASTA of blocks (``mirvox-traj``,
``mirvox-batch --all-models``) or a NumPy file of ``mirvox-traj --npz``, recognised by its
first bytes; and the structure file whose chains the comparison page shows in 3D."""

from __future__ import annotations

from typing import Dict, List, Sequence

import numpy as np

from mirvox._command import Failure
from mirvox._command import one_line as _one_line
from mirvox.blockfile import BLANKS, METHODS, ChainBlocks, msg_unknown_format, read_fasta

msg_no_file = "cannot read {path}: {reason}"
msg_bad_npz = "{path}: not a NumPy file of mirvox-traj ({reason})"
msg_bad_structure = "cannot read structure {path}: {reason}"
msg_no_protein = "no protein chain"


def read_npz(path: str, methods: Sequence[str] = METHODS) -> List[ChainBlocks]:
    """Chains of a NumPy file written by ``mirvox-traj --npz``; index arrays of `methods`."""
    import zipfile

    wanted = {"chains", "residues", "sequence"} | {f"{m.lower()}_index" for m in methods}
    try:
        with np.load(path, allow_pickle=False) as data:
            arrays = {name: data[name] for name in data.files if name in wanted}
    except (OSError, ValueError, zipfile.BadZipFile, EOFError) as error:
        raise Failure(msg_bad_npz.format(path=path, reason=_one_line(error)))
    methods = [m for m in METHODS if f"{m.lower()}_index" in arrays]
    if "chains" not in arrays:
        raise Failure(msg_bad_npz.format(path=path, reason="no chains array"))
    chain_of_column = arrays["chains"].astype(str)
    n_columns = chain_of_column.shape[0] if chain_of_column.ndim == 1 else -1
    for m in methods:
        index = arrays[f"{m.lower()}_index"]
        if index.dtype != np.uint8 or index.ndim != 2 or index.shape[1] != n_columns:
            raise Failure(msg_bad_npz.format(path=path, reason=f"{m.lower()}_index is not "
                                             "uint8 (frames, residues) matching chains"))
        if index.shape[0] == 0:
            raise Failure(msg_bad_npz.format(path=path, reason="no frame"))
        if np.any((index > 15) & (index != 255)):
            raise Failure(msg_bad_npz.format(path=path, reason=f"{m.lower()}_index holds a "
                                             "value other than 0-15 and 255"))
    residues = arrays.get("residues")
    sequence = arrays.get("sequence")
    labelled = (residues is not None and sequence is not None and residues.shape ==
                (n_columns,) and sequence.shape == (n_columns,))
    chains = []
    names = [str(c) for c in chain_of_column]
    for name in dict.fromkeys(names):
        columns = np.flatnonzero(chain_of_column == name)
        whole = columns.size == n_columns  # one chain: the array itself, no copy
        index = {m: arrays[f"{m.lower()}_index"] if whole else
                 np.ascontiguousarray(arrays[f"{m.lower()}_index"][:, columns]) for m in methods}
        chain = ChainBlocks(name, index)
        if labelled:
            chain.residues = [str(r) for r in residues[columns]]
            chain.sequence = "".join(str(s)[:1] or "X" for s in sequence[columns])
        chains.append(chain)
    return chains


def read_replica(path: str, methods: Sequence[str] = METHODS) -> List[ChainBlocks]:
    """The chains of one input, FASTA or NumPy file, recognised by its first bytes, with the
    index arrays of `methods` (those the file has)."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError as error:
        raise Failure(msg_no_file.format(path=path, reason=error.strerror or _one_line(error)))
    if data.startswith(b"PK"):
        return read_npz(path, methods)
    if data.lstrip(BLANKS).startswith(b">"):
        return read_fasta(path, data, methods)
    raise Failure(msg_unknown_format.format(path=path))


def chains_by_name(path: str, methods: Sequence[str] = METHODS) -> Dict[str, ChainBlocks]:
    """The chains of one input (:func:`read_replica`) by name."""
    return {chain.name: chain for chain in read_replica(path, methods)}


def read_structure(path: str) -> Dict[str, object]:
    """The chains of the first model of a PDB or mmCIF file by chain identifier; chains the
    reader skips are simply absent (the page says so).

    Raises
    ------
    Failure
        The file cannot be read as a structure or holds no protein chain.
    """
    import warnings

    from mirvox.structure import ReadError, read

    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            chains = read(path)
    except ReadError as error:
        reason = " ".join(error.reason.split()) or "not a structure"
        raise Failure(msg_bad_structure.format(path=path, reason=reason))
    except OSError as error:
        raise Failure(msg_bad_structure.format(path=path,
                                               reason=error.strerror or _one_line(error)))
    if not chains:
        raise Failure(msg_bad_structure.format(path=path, reason=msg_no_protein))
    return {chain.id: chain for chain in chains}
