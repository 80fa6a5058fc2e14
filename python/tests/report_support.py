# SPDX-License-Identifier: MIT
"""Reading the HTML reports back: the JSON embedded in a page, with numbers kept as the text
the page holds, so they compare with the tables digit for digit."""

import json
import re
from pathlib import Path

from conftest import parse_fasta

SCRIPT = re.compile(
    r'<script type="application/json" id="(?P<id>[a-z-]+)">(?P<text>.*?)</script>', re.S
)


def embedded(page):
    """{script id: parsed JSON} of a report page; numbers as their text."""
    text = Path(page).read_text(encoding="utf-8")
    return {
        m.group("id"): json.loads(m.group("text"), parse_float=str, parse_int=str)
        for m in SCRIPT.finditer(text)
    }


def chain_pages(folder):
    """{(file, chain): (page path, its data)} of every chain page of a report folder."""
    pages = {}
    for page in sorted(Path(folder).glob("*.html")):
        if page.name == "index.html":
            continue
        data = embedded(page)["mirvox-data"]
        pages[(data["file"], data["chain"])] = (page, data)
    return pages


def table_rows(path):
    """The rows of a tab-separated table as dicts of its header."""
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def fasta_records(path):
    """{header: letters} of a FASTA file."""
    return parse_fasta(Path(path).read_text(encoding="utf-8"))


def trajectory_report(folder, topology, *options):
    """mirvox-traj with --report on a topology's own models, as a finished process."""
    import subprocess
    import sys

    folder = Path(folder)
    return subprocess.run(
        [sys.executable, "-m", "mirvox.traj", "-q", "-s", str(topology), "-o",
         str(folder / "t"), "--report", str(folder / "report"), *options],
        capture_output=True, text=True,
    )


def model_walk_trajectory(folder, models, frames_each=40, noise=0.08, seed=7):
    """A trajectory that stays near each model of a multi-model PDB file in turn, frames_each
    frames apiece with Gaussian noise (Å per coordinate), 10 ps apart: top.pdb and traj.xtc in
    folder, returned as paths. Residues whose blocks differ between the models change where
    the trajectory moves on."""
    import warnings

    import numpy as np

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        import MDAnalysis as mda

        universe = mda.Universe(str(models))
        protein = universe.select_atoms("protein")
        folder = Path(folder)
        protein.write(str(folder / "top.pdb"))
        positions = [protein.positions.copy() for _ in universe.trajectory]
        rng = np.random.default_rng(seed)
        with mda.Writer(str(folder / "traj.xtc"), protein.n_atoms) as writer:
            for frame in range(frames_each * len(positions)):
                start = positions[frame // frames_each]
                protein.positions = start + rng.normal(0.0, noise, start.shape)
                universe.trajectory.ts.time = 10.0 * frame
                writer.write(protein)
    return folder / "top.pdb", folder / "traj.xtc"
