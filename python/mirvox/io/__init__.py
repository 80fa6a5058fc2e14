# SPDX-License-Identifier: MIT
"""Readers of data files that hold a protein's atoms and frames together.

``mirvox.io.mdcath``
    mdCATH dataset files (HDF5): :func:`mdcath_entries` lists a file's domains, temperatures
    and replicas; :func:`read_mdcath` gives one replica's PDB text and coordinates as a NumPy
    array; :func:`open_mdcath` gives it as an MDAnalysis Universe for
    :class:`mirvox.analysis.ProteinBlocks`.

h5py and MDAnalysis are imported only when a file is read.
"""

from mirvox.io.mdcath import (
    AmbiguousEntry,
    MdcathError,
    MdcathReplica,
    is_mdcath_name,
    mdcath_entries,
    open_mdcath,
    read_mdcath,
)

__all__ = [
    "AmbiguousEntry",
    "MdcathError",
    "MdcathReplica",
    "is_mdcath_name",
    "mdcath_entries",
    "open_mdcath",
    "read_mdcath",
]
