# SPDX-License-Identifier: MIT
"""Protein chains searched against a database of chains by their blocks, as ``mirvox-search``."""

from __future__ import annotations

import os
import warnings
from typing import Iterable, List, Optional, Union

import numpy as np

from mirvox import _core

PathArgument = Union[str, "os.PathLike[str]"]

_NO_SEARCH = (
    "block search is not available: mirvox was built without parasail "
    "(pkg-config parasail-1), as mirvox-search is"
)

# The columns of the hits, as mirvox-search's table names them; the text columns' widths are
# those of their longest entry.
_TEXT_COLUMNS = ("query", "query_chain", "target", "target_chain")
_INTEGER_COLUMNS = ("score", "qstart", "qend", "tstart", "tend", "aligned")
COLUMNS = (
    "query", "query_chain", "target", "target_chain", "score", "evalue",
    "qstart", "qend", "tstart", "tend", "aligned", "tm_query", "tm_target",
)


class SearchError(OSError):
    """An input of a search that cannot be used: a file that cannot be read, has no protein
    chain with 5 residues with a CA atom and a block, or a damaged or foreign database. The
    message is the one line ``mirvox-search`` prints, naming the file."""


def _paths(value: Union[PathArgument, Iterable[PathArgument]], name: str) -> List[bytes]:
    if isinstance(value, (str, bytes, os.PathLike)):
        value = [value]
    try:
        paths = [os.fsencode(path) for path in value]
    except TypeError:
        raise TypeError(
            f"{name} must be a path or a list of paths; got {type(value).__name__}"
        ) from None
    if not paths:
        raise ValueError(f"{name}: no input given")
    return paths


def _count(value: int, name: str, least: int) -> int:
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or value < least:
        raise ValueError(f"{name} must be an integer of at least {least}; got {value!r}")
    return int(value)


def search(
    queries: Union[PathArgument, Iterable[PathArgument]],
    db: Union[PathArgument, Iterable[PathArgument]],
    *,
    evalue: float = 10.0,
    max_hits: int = 100,
    tm: int = 10,
    threads: int = 1,
    db_size: Optional[int] = None,
) -> np.ndarray:
    """Search protein chains against a database of chains by their blocks, as ``mirvox-search``.

    Every protein chain of the first model of each query with at least 5 residues with a CA
    atom is scored against every chain of the database by local block alignment; the scores
    get E-values, each query keeps its best hits, and the best ``tm`` of them are aligned and
    superposed in 3D for their TM-scores. The hits equal the rows of
    ``mirvox-search QUERY... -d DB -o HITS.tsv`` with the same options.

    Parameters
    ----------
    queries, db : str, os.PathLike or list of them
        Structure files (PDB or mmCIF, plain or gzip-compressed), folders of them (searched
        recursively) or block databases made by ``mirvox-search --make-db``.
    evalue : float
        Keep the hits with an E-value at most this (``--evalue``).
    max_hits : int
        At most this many hits per query (``--max-hits``).
    tm : int
        Superpose the best ``tm`` hits of each query in 3D for their TM-scores (``--tm``;
        0: none).
    threads : int
        Threads of the search (``-j``); the hits do not depend on it. The interpreter lock
        is released during the search.
    db_size : int, optional
        The database size the E-values are for (``--db-size``; default: the chains of db),
        for a search of one part of a database.

    Returns
    -------
    numpy.ndarray
        A structured array, one entry per hit, grouped by query in query order, each
        query's hits best first (E-value ascending, then score descending, then database
        order). Fields, as the table's columns: ``query``, ``query_chain``, ``target``,
        ``target_chain`` (str: the chain's file and author chain identifier), ``score``
        (int64, the local block alignment score), ``evalue`` (float64), ``qstart``,
        ``qend``, ``tstart``, ``tend`` (int64: the aligned segments, residues with a CA atom
        counted from 1, inclusive), ``aligned`` (int64: aligned pairs), ``tm_query``,
        ``tm_target`` (float64; NaN for a hit not superposed, the table's ``NA``).

    Raises
    ------
    SearchError
        An input given directly that cannot be used (the message names it); entries of a
        folder that cannot be used are skipped with a ``UserWarning`` each.
    ValueError
        An option out of its range.
    RuntimeError
        The package was built without the alignment library (parasail missing).

    Examples
    --------
    The bundled example's two chains against themselves: each chain finds both, itself
    first (ties go in database order).

    >>> import mirvox
    >>> hits = mirvox.search("examples/1hpv.pdb", "examples/1hpv.pdb")
    >>> [(h["query_chain"], h["target_chain"]) for h in hits]
    [('A', 'A'), ('A', 'B'), ('B', 'B'), ('B', 'A')]
    >>> hits.dtype.names[:6]
    ('query', 'query_chain', 'target', 'target_chain', 'score', 'evalue')
    >>> hits["score"].tolist(), bool((hits["evalue"] < 1e-5).all())
    ([595, 526, 602, 526], True)
    >>> hits["tm_query"].round(4).tolist()
    [1.0, 0.996, 1.0, 0.996]
    """
    if not hasattr(_core, "search_paths"):
        raise RuntimeError(_NO_SEARCH)
    query_paths = _paths(queries, "queries")
    database_paths = _paths(db, "db")
    try:
        max_evalue = float(evalue)
    except (TypeError, ValueError):
        raise ValueError(f"evalue must be a number of at least 0; got {evalue!r}") from None
    if not max_evalue >= 0:
        raise ValueError(f"evalue must be a number of at least 0; got {evalue!r}")
    max_hits = _count(max_hits, "max_hits", 0)
    tm = _count(tm, "tm", 0)
    threads = _count(threads, "threads", 1)
    database_size = 0 if db_size is None else _count(db_size, "db_size", 1)
    try:
        columns, skipped = _core.search_paths(
            query_paths, database_paths, max_evalue, max_hits, tm, threads, database_size
        )
    except _core.SearchInputError as error:
        raise SearchError(str(error)) from None
    for line in skipped:
        warnings.warn(f"skipped {line}", UserWarning, stacklevel=2)
    return _hits(columns)


def _hits(columns: tuple) -> np.ndarray:
    query, query_chain, target, target_chain, integers, evalues, tm_query, tm_target = columns
    texts = dict(zip(_TEXT_COLUMNS, (query, query_chain, target, target_chain)))
    fields = []
    for name in COLUMNS:
        if name in texts:
            width = max((len(value) for value in texts[name]), default=1)
            fields.append((name, f"U{max(width, 1)}"))
        elif name in _INTEGER_COLUMNS:
            fields.append((name, np.int64))
        else:
            fields.append((name, np.float64))
    hits = np.zeros(len(evalues), dtype=fields)
    for name, values in texts.items():
        hits[name] = values
    for k, name in enumerate(_INTEGER_COLUMNS):
        hits[name] = integers[:, k]
    hits["evalue"] = evalues
    hits["tm_query"] = tm_query
    hits["tm_target"] = tm_target
    return hits
