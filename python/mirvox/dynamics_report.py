# SPDX-License-Identifier: MIT
"""The report of ``mirvox-dynamics --report DIR``: the report writer's chain pages (blocks of
the first frame, Neq over the run) with the blocks over time drawn as a heatmap linked to the
tracks, and the heatmap and transition pictures beside them."""

from __future__ import annotations

from typing import Dict, List, Sequence

import numpy as np

from mirvox._command import Failure, msg_cannot_write

msg_report_title = "mirvox-dynamics report"
msg_cannot_create_report = "cannot create {path}"


def chain_pictures(items) -> List[tuple]:
    """The pictures of one chain's page: per method the heatmap and the transitions."""
    from mirvox.dynamics_svg import heatmap_svg, transitions_svg

    pictures = []
    for item in items:
        pictures += [(f".{item.method}.dynamics.svg", heatmap_svg(item)),
                     (f".{item.method}.transitions.svg", transitions_svg(item))]
    return pictures


def by_chain(items) -> Dict[str, Dict[str, object]]:
    """The items grouped by chain, then method, in their order."""
    grouped: Dict[str, Dict[str, object]] = {}
    for item in items:
        grouped.setdefault(item.chain, {})[item.method] = item
    return grouped


def write_report(directory: str, source: str, items: Sequence, command: str,
                 index: Dict[str, Dict[str, np.ndarray]]) -> None:
    """Writes the report folder: one page per chain of ``items`` (ChainDynamics).

    ``index`` gives per chain name the uint8 index arrays by method ("RMSD"/"RMSDA"): the
    tracks show the first frame's blocks and the Neq of every frame.
    """
    from mirvox import _core
    from mirvox.dynamics_outputs import page_json
    from mirvox.ensemble import block_counts, neq
    from mirvox.report import neq_texts, residue_entries

    writer = _core.ReportWriter(directory, msg_report_title, command)
    if not writer.open():
        raise Failure(msg_cannot_create_report.format(path=writer.failed))
    grouped = by_chain(items)
    for name, methods in grouped.items():
        first_item = next(iter(methods.values()))
        arrays = index[name]
        blocks = {m.lower(): arrays[m][0] if m in arrays else None for m in ("RMSD", "RMSDA")}
        distances = {"rmsd": None, "rmsda": None}
        neq_text = {m.lower(): neq_texts(neq(block_counts(arrays[m]))) for m in methods}
        residues = residue_entries(first_item.residues, first_item.sequence, blocks, distances,
                                   neq_text)
        result = first_item.result
        writer.add_chain(source, name, int(result.frames[0]), int(result.frames.size), True,
                         True, residues, [], chain_pictures(methods.values()), "",
                         page_json(methods))
    if not writer.finish(1, 1, 0, 0, len(grouped), 0):
        raise Failure(msg_cannot_write.format(path=writer.failed, reason="write failed"))
