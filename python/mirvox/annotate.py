# SPDX-License-Identifier: MIT
"""Annotated frames of a trajectory: one frame of the selection as PDB with Neq as B-factor,
the same atoms as mmCIF with the loop ``_mirvox_block``, and colouring scripts.

The mmCIF file and the scripts come from the C++ writer of ``mirvox-batch --annotate``
(through :func:`mirvox._core.annotate_pdb`), which reads the PDB text MDAnalysis wrote. Each
loop row names its residue by the record of the residue's CA atom in that text: the written
atoms are the selection's, in its order, so neither chain identifiers nor residue numbers
(which MDAnalysis writes as ``X`` and cuts to four digits) need to tell residues apart.
"""

from __future__ import annotations

import os
from typing import Dict, List

import numpy as np

LETTERS = "ABCDEFGHIJKLMNOP"
EXTENSIONS = (".pdb", ".cif", ".cxc", ".pml")


def _neq_per_atom(pb, atoms, method: str) -> np.ndarray:
    """Neq of each atom's residue (0.0 for atoms of residues without a column or a block)."""
    neq = np.nan_to_num(np.asarray(pb.results.neq[method], dtype=np.float64), nan=0.0)
    position = {int(index): k for k, index in enumerate(atoms.indices)}
    values = np.zeros(len(atoms), dtype=np.float64)
    for chain in pb.chains:
        for k, residue in enumerate(chain.residues):
            for index in residue.atoms.indices:
                at = position.get(int(index))
                if at is not None:
                    values[at] = neq[chain.columns.start + k]
    return values


def write_frame(pb, universe, atoms, row: int, directory: str, stem: str) -> List[str]:
    """Writes ``DIRECTORY/STEM.pdb``, ``.cif``, ``.cxc`` and ``.pml`` for one assigned frame.

    Parameters
    ----------
    pb : mirvox.analysis.ProteinBlocks
        A finished run over ``atoms``, with distances kept.
    universe, atoms : MDAnalysis Universe and AtomGroup
        The trajectory and the selection that was assigned.
    row : int
        The frame's row in ``pb.results`` (its index is ``pb.results.frames[row]``).
    directory, stem : str
        Where the files go and their name without extension.

    Returns
    -------
    list of str
        The paths written, in the order above.

    Raises
    ------
    OSError
        A file cannot be written.
    ValueError
        The PDB text MDAnalysis wrote cannot be read back, or none of its residues is found.

    The PDB file holds the selection's atoms at that frame, with the Neq of each residue over
    the whole run in the B-factor column (RMSD blocks, or RMSDA ones when only they were
    computed; 0.00 for residues without one). The mmCIF file holds the same atoms and one row
    per assigned residue: that frame's blocks and distances and Neq for both methods.
    """
    import MDAnalysis as mda

    from mirvox import _core

    results = pb.results
    neq_method = "rmsd" if "rmsd" in pb.methods else "rmsda"
    universe.trajectory[int(results.frames[row])]
    path = os.path.join(directory, stem)
    # A copy of the selection at this frame carries the Neq, so the caller's Universe is left
    # as it was (no attribute added, no value changed).
    frame = mda.Merge(atoms)
    if not hasattr(frame.atoms, "tempfactors"):
        frame.add_TopologyAttr("tempfactors")
    frame.atoms.tempfactors = _neq_per_atom(pb, atoms, neq_method)
    frame.atoms.write(path + ".pdb")
    with open(path + ".pdb", encoding="ascii", errors="replace") as handle:
        text = handle.read()
    # The k-th coordinate record written is the selection's k-th atom.
    position = {int(index): k for k, index in enumerate(atoms.indices)}
    records: List[int] = [
        position[int(ca)] + 1 for chain in pb.chains for ca in chain.atoms[:, 1]
    ]
    n = len(records)
    blocks: Dict[str, str] = {}
    distances: Dict[str, np.ndarray] = {}
    neq: Dict[str, np.ndarray] = {}
    for m in ("rmsd", "rmsda"):
        if m in pb.methods:
            index = results[f"{m}_index"][row]
            blocks[m] = "".join(LETTERS[i] if i < 16 else "*" for i in index)
            distances[m] = np.asarray(results[m][row], dtype=np.float64)
            neq[m] = np.asarray(results.neq[m], dtype=np.float64)
        else:
            blocks[m] = "*" * n
            distances[m] = np.full(n, np.nan)
            neq[m] = np.full(n, np.nan)
    mmcif, chimerax, pymol = _core.annotate_pdb(
        text, stem, records, blocks["rmsd"], distances["rmsd"], blocks["rmsda"],
        distances["rmsda"], neq["rmsd"], neq["rmsda"])
    for extension, content in ((".cif", mmcif), (".cxc", chimerax), (".pml", pymol)):
        with open(path + extension, "w", encoding="utf-8", newline="") as handle:
            handle.write(content)
    return [path + extension for extension in EXTENSIONS]
