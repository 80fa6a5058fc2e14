# SPDX-License-Identifier: MIT
"""A small mdCATH file for the tests: chain A of the bundled example, two temperatures with
two replicas each (3 to 6 frames of seeded noise), written with h5py in the dataset's layout,
and the same atoms and frames as PDB and DCD to run mirvox-traj on."""

import numpy as np

from conftest import EXAMPLES_DIR

DOMAIN = "1hpvA00"
# Temperature: spread of the frames around the example's coordinates (Å), so that the
# temperatures and replicas give different blocks and frame counts.
SPREAD = {"320": 0.05, "450": 0.1}
ENTRIES = [(DOMAIN, t, r) for t in ("320", "450") for r in ("0", "1")]


def write_mdcath(path, pdb, frames):
    """An mdCATH file: the PDB text, and per (temperature, replica) the frames with the other
    arrays of a replica beside them (read by nobody here)."""
    import h5py

    with h5py.File(path, "w") as f:
        domain = f.create_group(DOMAIN)
        domain["pdbProteinAtoms"] = pdb
        domain.attrs["numProteinAtoms"] = frames[next(iter(frames))].shape[1]
        for (temperature, replica), coords in frames.items():
            group = domain.create_group(f"{temperature}/{replica}")
            group.attrs["numFrames"] = len(coords)
            group["coords"] = coords
            group["coords"].attrs["unit"] = "Angstrom"
            group["forces"] = np.zeros_like(coords)
            group["forces"].attrs["unit"] = "kcal/mol/Angstrom"
            group["box"] = np.full((len(coords), 3, 3), 80.0, dtype=np.float32)
            group["rmsd"] = np.zeros(len(coords), dtype=np.float32)
            group["gyrationRadius"] = np.zeros(len(coords), dtype=np.float64)
            group["rmsf"] = np.zeros(coords.shape[1] // 8, dtype=np.float32)
            group["dssp"] = np.full((len(coords), 99), b"C", dtype="S1")


def make_mdcath_dataset(folder):
    """Chain A of the bundled example as an mdCATH file of two temperatures with two
    replicas each (3 to 6 frames of seeded noise), and the same atoms as a PDB topology with
    each replica's frames as DCD, in folder; returns (folder, frames by (temperature,
    replica))."""
    import MDAnalysis as mda

    # The example's columns after 66 hold an old-style line number, which MDAnalysis would
    # read as element and charge: cut them.
    lines = (EXAMPLES_DIR / "1hpv.pdb").read_text().splitlines()
    atoms = [line[:66] for line in lines if line.startswith("ATOM") and line[21] == "A"]
    (folder / "chain.pdb").write_text("\n".join(atoms + ["END"]) + "\n")
    mda.Universe(str(folder / "chain.pdb")).atoms.write(str(folder / "top.pdb"))
    pdb = (folder / "top.pdb").read_text()
    universe = mda.Universe(str(folder / "top.pdb"))
    start = universe.atoms.positions.astype(np.float64)
    frames = {}
    for k, (_, temperature, replica) in enumerate(ENTRIES):
        rng = np.random.default_rng(100 + k)
        noise = rng.normal(0.0, SPREAD[temperature], (3 + k,) + start.shape)
        coords = (start + noise).astype(np.float32)
        frames[temperature, replica] = coords
        with mda.Writer(str(folder / f"{temperature}_{replica}.dcd"), len(start)) as writer:
            for positions in coords:
                universe.atoms.positions = positions
                writer.write(universe.atoms)
    write_mdcath(folder / f"mdcath_dataset_{DOMAIN}.h5", pdb, frames)
    single = {("320", "0"): frames["320", "0"]}
    write_mdcath(folder / "single.h5", pdb, single)
    return folder, frames
