# SPDX-License-Identifier: MIT
"""HTML views of Protein Blocks: the report pages of trajectories and notebook displays.

The pages themselves are written by the library's report writer (the one of
``mirvox-batch --report``, through :mod:`mirvox._core`): this module only turns arrays into
its residue entries, gathers what a chain's page of a trajectory shows (for ``mirvox-traj
--report`` and the notebook view alike), and for notebooks has the writer put the page's
script, style and viewer inline so that the HTML stands alone. Nothing here needs IPython;
objects with ``_repr_html_`` are shown by any notebook that shows HTML.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np

from mirvox import _core
from mirvox._text import html_text, number_text

LETTERS = "ABCDEFGHIJKLMNOP"
# The colours of the pictures and the report pages (data/block_palette.json, through the
# library): blocks A..P, no block, and the blocks whose letter is written dark on them.
_PALETTE = _core.block_palette()
COLOURS = _PALETTE["blocks"]
NO_BLOCK_COLOUR = _PALETTE["no_block"]
DARK_LETTERS = _PALETTE["dark_letters"]
RMSD_DECIMALS = 3   # as the batch's table
RMSDA_DECIMALS = 2  # as the batch's table
NEQ_DECIMALS = 3    # as the counts table

Residue = Tuple[str, str, str, Optional[str], str, Optional[str], Optional[str], Optional[str]]


def neq_texts(neq: np.ndarray) -> List[Optional[str]]:
    """Neq per residue as the counts table writes it, None where no frame has a block."""
    return [number_text(v, NEQ_DECIMALS) for v in np.asarray(neq, dtype=np.float64).tolist()]


def residue_entries(labels: Sequence[str], sequence: str,
                    index: Dict[str, Optional[np.ndarray]],
                    distance: Dict[str, Optional[np.ndarray]],
                    neq: Optional[Dict[str, Sequence[Optional[str]]]] = None) -> List[Residue]:
    """The page entries of one chain: per residue its label, amino acid, and per method its
    block (``Z`` where none), distance text and Neq text (None where none).

    ``index`` and ``distance`` map "rmsd" and "rmsda" to one row of uint8 block indices (255:
    no block) and of distances, or None for a method not computed.
    """
    n = len(labels)
    columns = {}
    for method, decimals in (("rmsd", RMSD_DECIMALS), ("rmsda", RMSDA_DECIMALS)):
        blocks = index.get(method)
        values = distance.get(method)
        letters = ["Z"] * n if blocks is None else [
            LETTERS[b] if b < 16 else "Z" for b in np.asarray(blocks).tolist()]
        texts = [None] * n
        if values is not None:
            texts = [number_text(v, decimals) if letters[k] != "Z" else None
                     for k, v in enumerate(np.asarray(values, dtype=np.float64).tolist())]
        columns[method] = (letters, texts)
    neq = neq or {}
    empty = [None] * n
    return [
        (labels[k], sequence[k], columns["rmsd"][0][k], columns["rmsd"][1][k],
         columns["rmsda"][0][k], columns["rmsda"][1][k], neq.get("rmsd", empty)[k],
         neq.get("rmsda", empty)[k])
        for k in range(n)
    ]


def standalone_page(page: str) -> str:
    """A report page with its style, viewer and script inline, to show without its folder
    (the report writer's own; a build without the viewer keeps the page's note that it has no
    3D view)."""
    return _core.report_standalone_page(page)


class HtmlView:
    """An HTML document shown by a notebook in a frame of its own (``_repr_html_``)."""

    def __init__(self, document: str, height: int = 900) -> None:
        self.document = document
        self.height = height

    def _repr_html_(self) -> str:
        return (f'<iframe srcdoc="{html_text(self.document)}" '
                f'style="width: 100%; height: {self.height}px; border: 0;" '
                'sandbox="allow-scripts"></iframe>')

    def save(self, path: str) -> None:
        """Writes the document to an HTML file that opens on its own."""
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(self.document)


def tracks_html(rmsd_blocks: str, rmsda_blocks: str, sequence: Optional[str] = None,
                title: Optional[str] = None) -> str:
    """Coloured block tracks as static HTML (inline styles only): the sequence when given,
    then the RMSD and RMSDA blocks, one coloured cell per residue, 60 residues a line."""
    rows = [("RMSD", rmsd_blocks), ("RMSDA", rmsda_blocks)]
    if sequence is not None:
        rows.insert(0, ("sequence", sequence))
    cell = ("display:inline-block;width:12px;height:14px;font:10px/14px monospace;"
            "text-align:center;")
    parts = ['<div class="mirvox-tracks" style="font-family:sans-serif">']
    if title:
        parts.append(f"<div><b>{html_text(title)}</b></div>")
    n = max(len(text) for _, text in rows)
    for start in range(0, n, 60):
        parts.append('<div style="margin:4px 0">')
        for name, text in rows:
            parts.append('<div style="white-space:nowrap">'
                         '<span style="display:inline-block;width:70px;font-size:11px">'
                         f"{html_text(name)}</span>")
            for letter in text[start:start + 60]:
                if name == "sequence":
                    parts.append(f'<span style="{cell}">{html_text(letter)}</span>')
                    continue
                colour = COLOURS[ord(letter) - 65] if "A" <= letter <= "P" else NO_BLOCK_COLOUR
                ink = "#000" if letter in DARK_LETTERS or letter == "Z" else "#fff"
                shown = "" if letter == "Z" else letter
                parts.append(f'<span title="{html_text(letter)}" style="{cell}'
                             f'background:{colour};color:{ink}">{shown}</span>')
            parts.append("</div>")
        parts.append(f'<div style="font-size:10px;color:#666">{start + 1}&ndash;'
                     f"{min(n, start + 60)}</div></div>")
    parts.append("</div>")
    return "".join(parts)


@dataclass
class ChainPage:
    """What a report page shows of one chain of a trajectory run.

    ``residues`` are the page entries (blocks and distances of frame ``model``, Neq over every
    frame), ``structures`` the (name, backbone JSON) pairs of the 3D view and ``pictures`` the
    (name suffix, SVG text) pairs written beside the page.
    """

    chain: str
    model: int
    model_count: int
    residues: List[Residue]
    structures: List[Tuple[str, str]]
    pictures: List[Tuple[str, str]]


def chain_pages(pb, shown: Sequence[Tuple[str, int]], chains: Optional[Sequence] = None,
                pictures: Optional[Dict[Tuple[str, str], Tuple[str, str]]] = None
                ) -> List[ChainPage]:
    """The pages of ``chains`` (default: every chain) of a run of
    :class:`mirvox.analysis.ProteinBlocks`.

    ``shown`` names the structures of the 3D view with their rows in the results; the blocks
    and distances are those of the first. ``pictures`` gives per (chain name, method) the map
    and logo pictures of the page, when it has them. The universe is left at the last frame
    shown.
    """
    results = pb.results
    chains = pb.chains if chains is None else chains
    first = shown[0][1]
    universe = pb.atomgroup.universe
    backbones: List[List[str]] = [[] for _ in chains]
    for _, row in shown:
        universe.trajectory[int(results.frames[row])]
        positions = universe.atoms.positions
        for k, chain in enumerate(chains):
            backbones[k].append(_core.backbone_json(positions[chain.atoms].astype(np.float64)))
    pages = []
    for chain, structures in zip(chains, backbones):
        index = {m: None if results[f"{m}_index"] is None
                 else results[f"{m}_index"][first, chain.columns] for m in ("rmsd", "rmsda")}
        distance = {m: None if results[m] is None else results[m][first, chain.columns]
                    for m in ("rmsd", "rmsda")}
        neq = {m: neq_texts(results.neq[m][chain.columns]) for m in pb.methods}
        chain_pictures = []
        for m in pb.methods if pictures is not None else ():
            map_svg, logo_svg = pictures[(chain.name, m)]
            chain_pictures += [(f".{m.upper()}.map.svg", map_svg),
                               (f".{m.upper()}.logo.svg", logo_svg)]
        pages.append(ChainPage(
            chain.name, int(results.frames[first]), len(results.frames),
            residue_entries(chain.labels, chain.sequence, index, distance, neq),
            [(name, text) for (name, _), text in zip(shown, structures)], chain_pictures))
    return pages


def _has_frames(pb) -> bool:
    return getattr(pb.results, "frames", None) is not None and len(pb.results.frames) > 0


def summary_html(pb) -> str:
    """Per chain of a :class:`mirvox.analysis.ProteinBlocks` run, the blocks of the first frame
    as coloured tracks; a line saying so when it has not run."""
    if not _has_frames(pb):
        return f"<p>{type(pb).__name__}: {pb.n_residues} residues, not run</p>"
    parts = []
    for chain in pb.chains:
        strings = []
        for m in ("rmsd", "rmsda"):
            index = pb.results[f"{m}_index"]
            row = [] if index is None else index[0, chain.columns].tolist()
            strings.append("".join(LETTERS[b] if b < 16 else "Z" for b in row) or
                           "Z" * len(chain.labels))
        title = (f"chain {chain.name}, frame {int(pb.results.frames[0])} "
                 f"(of {len(pb.results.frames)} frames)")
        parts.append(tracks_html(strings[0], strings[1], chain.sequence, title))
    return "".join(parts)


def chain_view(pb, chain: Optional[str] = None, frame: int = 0, height: int = 900) -> HtmlView:
    """The report page of one chain of a :class:`mirvox.analysis.ProteinBlocks` run (default:
    the first) with the blocks, distances and 3D view of row ``frame`` of the results.

    Raises
    ------
    ValueError
        Not run yet, an unknown chain or a frame out of range.
    """
    from mirvox.analysis import trajectory_files

    if not _has_frames(pb):
        raise ValueError("run() first: there are no frames to show")
    chosen = pb.chains[0] if chain is None else next(
        (c for c in pb.chains if c.name == chain), None)
    if chosen is None:
        raise ValueError(f"no chain {chain!r}; chains: {', '.join(c.name for c in pb.chains)}")
    n_frames = len(pb.results.frames)
    if not -n_frames <= frame < n_frames:
        raise ValueError(f"frame {frame} out of range: {n_frames} frames")
    shown = [(f"frame {int(pb.results.frames[frame])}", frame)]
    page, = chain_pages(pb, shown, [chosen])
    label = ",".join(trajectory_files(pb.atomgroup.universe.trajectory))
    html = _core.report_chain_page(label, page.chain, page.model, page.model_count, True, True,
                                   page.residues, page.structures)
    return HtmlView(standalone_page(html), height)
