# SPDX-License-Identifier: MIT
"""Protein Blocks (letters A-P) of protein backbones, from files and from coordinate arrays.

The exact assignment of the command-line tools, as a package: files are read by the readers
and rules of ``mirvox-batch``, chains are assigned by the same C++ steps, so the block
strings equal its FASTA records byte for byte and the distances its table's digits.

Files
    ``read(path, chains=None, all_models=False) -> list[Chain]``; ``assign(chain)``.
mdCATH files
    ``mirvox.io.open_mdcath(path, temperature, replica)``: one replica of an mdCATH HDF5 file
    as an MDAnalysis Universe for ``mirvox.analysis.ProteinBlocks`` (``read_mdcath`` gives
    its PDB text and frames as an array, ``mdcath_entries`` lists a file's replicas).
Arrays
    ``assign(backbone, sequence=None)`` for one (n_residues, 3, 3) backbone (atoms N, CA, C;
    x, y, z in Å; NaN for an absent atom); ``assign_frames(coords, sequence=None, threads=0)``
    for many conformations of one chain, without the interpreter lock.
Ensembles
    ``block_counts(index)``, ``neq(counts)``, ``BLOCKS``, ``reference_fragments()``,
    ``block_dissimilarity()``.
Alignment
    ``align(a, b, local=False, refine=True) -> Alignment``: two chains (or backbones) aligned
    by their blocks and superposed, as ``mirvox-align`` does; ``search(queries, db,
    evalue=10.0, max_hits=100, tm=10, threads=1)``: the hits of ``mirvox-search`` as a
    structured array (``mirvox.alignment``; both need the alignment library, parasail, in
    the build).
Conditions
    ``compare(a, b, q=0.05, seed=None)``: which positions change their blocks between two
    lists of replicas (``mirvox.compare`` is also the module of the command
    ``mirvox-compare``; calling it calls the function; loaded on first use, with SciPy).
Time
    ``dynamics(index, lag=1, window=None, step=None, q=0.05, dt=1.0)``: per residue the
    transitions between blocks, dwell times, Neq over windows and the frames where the block
    distribution changes (``mirvox.dynamics`` is also the module of ``mirvox-dynamics``;
    calling it calls the function; loaded on first use, with SciPy).
Datasets
    ``dataset(manifest_or_folder, outdir, reference=None, threads=0)``: every trajectory of
    an MD dataset (a manifest TSV, or a folder of mdCATH files), each system's conditions
    compared with the reference, one summary table and one report index (``mirvox.dataset``
    is also the subpackage of the command ``mirvox-dataset``; calling it calls the function).

Notes for code building on the package (trajectories, clustering)
-----------------------------------------------------------------
- ``assign_frames`` takes float32 or float64 ``(n_frames, n_residues, 3, 3)`` or
  ``(n_frames, 3*n_residues, 3)``, any strides (a strided view is copied once), and returns
  ``Frames`` with ``rmsd_index``/``rmsda_index`` (uint8, 255 = no block) and
  ``rmsd``/``rmsda`` (float32, NaN = no block), all (n_frames, n_residues). Every frame
  starts from fresh reference fragments, so results depend neither on ``threads`` nor on how
  the frames are cut into chunks. Windows across a chain break (C-N of neighbours not below
  1.8 Å) get no block; NaN atoms make a residue absent. The interpreter lock is released
  during the work, so a reader thread can run meanwhile. ``method="rmsd"`` or ``"rmsda"``
  computes one method only (the other's arrays hold 255 and NaN); RMSDA alone gives the
  same blocks, its distances equal to rounding (the references are not moved first by the
  RMSD superpositions).
- An infinite coordinate raises ``ValueError`` naming the first such frame.
- Tests: CTest runs this package's own test files as ``python.package`` and every other
  ``python/tests/test_*.py`` as ``python.trajectories``; ``conftest.py`` offers the real
  files (``structure_files``), ``run_batch`` and the environment's paths.
- ``block_counts(index)`` gives int64 (n_residues, 17); counts of chunks add up.
  ``neq(counts)`` gives float64 (n_residues,), NaN where no frame has a block.
- ``block_dissimilarity()`` is float64 (16, 16): RMSD in Å between the reference fragments of
  two blocks after superposition, computed at run time by the library (0 on the diagonal,
  symmetric).
- ``mirvox._core.counts_table_header() -> str`` is the header line of ``--counts`` tables
  (with its line end). ``mirvox._core.ensemble_text(file, chain, method, keys, labels,
  sequence, index, pictures=True, frames=False) -> (rows, map_svg, logo_svg)`` gives the rows of that table for one chain
  and method (``method`` "RMSD" or "RMSDA") and the batch's two pictures, one model per frame
  of the uint8 ``index`` (n_frames, n_residues), 255 = no block. ``keys`` say which position
  a residue is (one str per residue), ``labels`` what the table and pictures show for it
  (residue number with insertion code), ``sequence`` its one-letter codes.
- HTML reports: ``mirvox._core.ReportWriter`` is ``mirvox-batch --report``'s writer (a folder
  with index.html, one page per chain and the assets built into the extension);
  ``report_chain_page`` gives one page's HTML, ``report_assets()`` the asset files and
  ``backbone_json(backbone)`` the 3D view's compact backbone. ``mirvox.report`` turns result
  arrays into page entries and makes pages stand alone for notebooks; ``Assignment`` and
  ``ProteinBlocks`` have ``_repr_html_``, ``ProteinBlocks.view()`` gives the chain page.
- ``Chain._ca`` (n_residues, 3) holds each residue's CA, NaN where it has none, also for a
  residue whose backbone is incomplete (placed on its row by the observed sequence or by its
  number): the residues ``align`` counts, as ``mirvox-align`` does. ``mirvox._core``'s
  ``image_chain_blocks``, ``backbone_chain_blocks`` and ``align_chain_blocks`` are its steps;
  ``search_paths`` is ``search``'s.
- No call ends the process or writes a file (but ``ReportWriter`` and ``HtmlView.save``);
  bad input raises ``ValueError`` (arrays) or ``OSError``/``ReadError`` (files).
"""

from mirvox._core import __version__
from mirvox.alignment import Alignment, SearchError, align, search
from mirvox.assignment import Assignment, Frames, assign, assign_frames
from mirvox.ensemble import BLOCKS, block_counts, block_dissimilarity, neq, reference_fragments
from mirvox.structure import Chain, ReadError, read



def __getattr__(name: str):
    # The comparison and dynamics modules are loaded on first use: importing them here would
    # load them before ``python3 -m mirvox.compare`` (or ``mirvox.dynamics``) runs them as the
    # main module.
    if name in ("compare", "dataset", "dynamics"):
        import importlib

        return importlib.import_module(f"mirvox.{name}")
    raise AttributeError(f"module 'mirvox' has no attribute '{name}'")


__all__ = [
    "BLOCKS",
    "Alignment",
    "Assignment",
    "Chain",
    "Frames",
    "ReadError",
    "SearchError",
    "align",
    "assign",
    "assign_frames",
    "block_counts",
    "block_dissimilarity",
    "compare",
    "dataset",
    "dynamics",
    "neq",
    "read",
    "reference_fragments",
    "search",
    "__version__",
]
