# SPDX-License-Identifier: MIT
"""The block FASTA: one record per frame or model, chain and method, its blocks 60 letters a
line and Z where a residue has none. ``mirvox-traj`` writes it here (``mirvox-batch`` in the
library), ``mirvox-compare`` and ``mirvox-dynamics`` read it here.

Headers are ``FILE|model=M|chain=C|method=X`` (mirvox-batch) or
``TRAJ|frame=F|time=T|chain=C|method=X`` (mirvox-traj).
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import List, NamedTuple, Optional, Sequence

import numpy as np

from mirvox import _core
from mirvox._command import Failure, table_field
from mirvox._text import time_text

METHODS = ("RMSD", "RMSDA")
LINE_WIDTH = 60  # letters a line

msg_unknown_format = "{path}: neither a FASTA of blocks nor a NumPy file of mirvox-traj"
msg_bad_header = "{path}: line {line}: not a block record header: {header}"
msg_bad_letters = "{path}: line {line}: '{letter}' is not a block letter (A-P, Z)"
msg_record_length = ("{path}: chain {chain} {method}: record {record} has {n} positions, the "
                     "first had {first}")
msg_empty_record = "{path}: line {line}: a record without letters"
msg_several_files = ("{path}: records of several structure files ({first}, {other}); give one "
                     "file per replica")
msg_no_records = "{path}: no block record"


@dataclass
class ChainBlocks:
    """One chain of one replica: index arrays per method, residue labels and sequence."""

    name: str
    index: dict  # method ("RMSD"/"RMSDA") -> uint8 (n_frames, n_residues)
    residues: Optional[List[str]] = None
    sequence: Optional[str] = None

    @property
    def length(self) -> int:
        """Positions of the chain (0 when none of the methods read is in the file)."""
        return next(iter(self.index.values())).shape[1] if self.index else 0


# A: 0 ... P: 15, Z: 255; everything else marks a damaged record.
_LETTER_INDEX = np.full(256, 254, dtype=np.uint8)
_LETTER_INDEX[np.frombuffer(b"ABCDEFGHIJKLMNOP", dtype=np.uint8)] = np.arange(16)
_LETTER_INDEX[ord("Z")] = 255

BLANKS = b" \t\r\n"

# Index 0-15 as A-P, anything else (255: no block) as Z.
_LETTERS = np.frombuffer(b"ABCDEFGHIJKLMNOP" + b"Z" * 240, dtype=np.uint8)


def frame_records(pb, frame_files: Sequence[str], first: int, stop: int) -> str:
    """Records of frames first..stop-1 of a ``ProteinBlocks`` run: one per frame, chain and
    method, written by the library's block-FASTA writer (the batch's)."""
    results = pb.results
    headers: List[str] = []
    lines: List[str] = []
    tables = {m: _LETTERS[results[f"{m}_index"][first:stop]] for m in pb.methods}
    for row in range(first, stop):
        stem = (f"{table_field(frame_files[row])}|frame={results.frames[row]}"
                f"|time={time_text(results.times[row])}|chain=")
        for chain in pb.chains:
            for m in pb.methods:
                headers.append(f"{stem}{table_field(chain.name)}|method={m.upper()}")
                lines.append(tables[m][row - first, chain.columns].tobytes().decode("ascii"))
    return _core.fasta_text(headers, lines)


class Header(NamedTuple):
    """The fields of a record header; frame and time only in mirvox-traj's."""

    source: str  # the structure or trajectory file
    kind: str  # "model" or "frame"
    chain: str
    method: str
    frame: Optional[str] = None
    time: Optional[str] = None


def parse_header(header: str) -> Optional[Header]:
    """The fields of a record header (without its '>'), or None when it is not one.

    The file name may itself hold '|', so the fields are taken from the end.
    """
    head, sep, method = header.rpartition("|method=")
    if not sep or method not in METHODS:
        return None
    head, sep, chain = head.rpartition("|chain=")
    if not sep:
        return None
    head, sep, field = head.rpartition("|")
    if not sep:
        return None
    if field.startswith("model=") and field[6:].lstrip("-").isdigit():
        return Header(head, "model", chain, method)
    if field.startswith("time="):
        head, sep, frame = head.rpartition("|frame=")
        if sep and frame.isdigit():
            return Header(head, "frame", chain, method, frame, field[5:])
    return None


def read_fasta(path: str, data: bytes, methods: Sequence[str] = METHODS) -> List[ChainBlocks]:
    """Chains of a FASTA of block records, frames in record order; records of other methods
    than `methods` are checked but not kept."""
    records = {}  # (chain, method) -> list of bytes
    order: List[str] = []
    batch_file = None
    line_number = 0
    header = None
    pieces: List[bytes] = []
    header_line = 0

    def finish():
        if header is None:
            return
        parsed = parse_header(header)
        if parsed is None:
            raise Failure(msg_bad_header.format(path=path, line=header_line, header=header[:80]))
        source, kind, chain, method = parsed[:4]
        nonlocal batch_file
        if kind == "model":
            if batch_file is None:
                batch_file = source
            elif source != batch_file:
                raise Failure(msg_several_files.format(path=path, first=batch_file,
                                                       other=source))
        letters = b"".join(pieces)
        if not letters:
            raise Failure(msg_empty_record.format(path=path, line=header_line))
        codes = _LETTER_INDEX[np.frombuffer(letters, dtype=np.uint8)]
        bad = np.flatnonzero(codes == 254)
        if bad.size:
            letter = chr(letters[bad[0]])
            raise Failure(msg_bad_letters.format(path=path, line=header_line + 1 + bad[0] // LINE_WIDTH,
                                                 letter=letter if letter.isprintable() else "?"))
        if method not in methods:
            if chain not in order:
                order.append(chain)
            return
        key = (chain, method)
        if key not in records:
            records[key] = []
            if chain not in order:
                order.append(chain)
        elif len(letters) != len(records[key][0]):
            raise Failure(msg_record_length.format(path=path, chain=chain, method=method,
                                                   record=len(records[key]) + 1,
                                                   n=len(letters), first=len(records[key][0])))
        records[key].append(codes)

    for raw in data.split(b"\n"):
        line_number += 1
        line = raw.strip(BLANKS)
        if line.startswith(b">"):
            finish()
            try:
                header = line[1:].decode("utf-8")
            except UnicodeDecodeError:
                raise Failure(msg_bad_header.format(path=path, line=line_number,
                                                    header=line[1:81].decode("latin-1")))
            header_line = line_number
            pieces = []
        elif line:
            if header is None:
                raise Failure(msg_unknown_format.format(path=path))
            pieces.append(line)
    finish()
    if not order:
        raise Failure(msg_no_records.format(path=path))
    chains = []
    for name in order:
        index = {m: np.stack(records.pop((name, m))) for m in METHODS if (name, m) in records}
        chains.append(ChainBlocks(name, index))
    _add_sibling_labels(path, chains)
    return chains


def _add_sibling_labels(path: str, chains: List[ChainBlocks]) -> None:
    """Residue labels and sequence from the table written beside a FASTA, when there is one.

    ``mirvox-traj`` writes PREFIX.counts.tsv beside PREFIX.fasta, ``mirvox-batch`` PREFIX.tsv.
    """
    import os

    stem = path[:-len(".fasta")] if path.endswith(".fasta") else None
    if stem is None:
        return
    by_chain = {c.name: c for c in chains}
    for table, key_column, chain_column, extra in (
            (stem + ".counts.tsv", "position", "chain", "method"),
            (stem + ".tsv", "seq_index", "chain", "model")):
        if not os.path.isfile(table):
            continue
        try:
            with open(table, encoding="utf-8") as handle:
                columns = handle.readline().rstrip("\n").split("\t")
                where = {name: k for k, name in enumerate(columns)}
                if not {key_column, chain_column, extra, "residue", "aa"} <= where.keys():
                    continue
                labels: dict = {}
                first_extra: dict = {}
                for line in handle:
                    fields = line.rstrip("\n").split("\t")
                    if len(fields) != len(columns):
                        continue
                    chain = fields[where[chain_column]]
                    if chain not in by_chain:
                        continue
                    tag = fields[where[extra]]
                    if first_extra.setdefault(chain, tag) != tag:
                        continue
                    labels.setdefault(chain, []).append(
                        (fields[where["residue"]], fields[where["aa"]]))
        except (OSError, UnicodeDecodeError):
            continue
        for name, rows in labels.items():
            chain = by_chain[name]
            if len(rows) == chain.length and chain.residues is None:
                chain.residues = [r for r, _ in rows]
                chain.sequence = "".join(a[:1] or "X" for _, a in rows)
        return


def frame_times(data: bytes, chain: str, method: str):
    """Frame numbers and times of the records of one chain and method, as arrays: those of
    mirvox-traj's headers; (None, None) for records of models or a time that is no number."""
    frames, times = [], []
    wanted = f"|chain={chain}|method={method}".encode("utf-8")
    for line in data.split(b"\n"):
        line = line.strip()
        if not line.startswith(b">") or not line.endswith(wanted):
            continue
        parsed = parse_header(line[1:].decode("utf-8", "replace"))
        if parsed is None or parsed.kind != "frame":
            return None, None
        try:
            frames.append(int(parsed.frame))
            times.append(float(parsed.time))
        except ValueError:
            return None, None
    return np.array(frames, dtype=np.int64), np.array(times, dtype=np.float64)
