# SPDX-License-Identifier: MIT
"""Frames clustered by their blocks: the distance, the split of two conformations, medoids."""

import csv
import subprocess
import sys
import warnings

import numpy as np
import pytest

warnings.simplefilter("ignore")
mda = pytest.importorskip("MDAnalysis")
warnings.simplefilter("ignore")

import mirvox  # noqa: E402
from mirvox.cluster import cluster_frames, frame_distances  # noqa: E402

HELIX, STRAND = "M", "D"


def test_distance_is_the_mean_dissimilarity_over_residues_both_assign():
    dissimilarity = mirvox.block_dissimilarity()
    rng = np.random.default_rng(3)
    index = rng.integers(0, 16, size=(9, 12)).astype(np.uint8)
    index[rng.random(index.shape) < 0.3] = 255
    index[4] = 255  # a frame without any block
    distances = frame_distances(index, index, dissimilarity)
    for i in range(len(index)):
        for j in range(len(index)):
            both = (index[i] < 16) & (index[j] < 16)
            if both.any():
                expected = dissimilarity[index[i][both], index[j][both]].mean()
            else:  # nothing in common: as far as the two most different blocks
                expected = dissimilarity.max()
            assert distances[i, j] == pytest.approx(expected, abs=1e-5), (i, j)


@pytest.fixture(scope="module")
def two_conformations(tmp_path_factory):
    """A five-residue peptide alternating between the helix and the strand reference
    fragments with 0.01 Å noise: topology PDB and 20-frame DCD."""
    folder = tmp_path_factory.mktemp("two")
    fragments = mirvox.reference_fragments()
    shapes = [fragments[mirvox.BLOCKS.index(b)].reshape(15, 3) for b in (HELIX, STRAND)]
    u = mda.Universe.empty(15, n_residues=5, atom_resindex=np.repeat(np.arange(5), 3),
                           trajectory=True)
    u.add_TopologyAttr("names", ["N", "CA", "C"] * 5)
    u.add_TopologyAttr("resnames", ["ALA"] * 5)
    u.add_TopologyAttr("resids", np.arange(1, 6))
    u.add_TopologyAttr("chainIDs", ["A"] * 15)
    u.atoms.positions = shapes[0]
    u.atoms.write(str(folder / "top.pdb"))
    rng = np.random.default_rng(11)
    kinds = [0, 0, 1, 0, 1, 1, 1, 0] + [k % 2 for k in range(12)]
    with mda.Writer(str(folder / "frames.dcd"), 15) as writer:
        for kind in kinds:
            u.atoms.positions = shapes[kind] + rng.normal(0.0, 0.01, (15, 3))
            writer.write(u.atoms)
    return folder, np.array(kinds)


def test_two_conformations_split_into_two_clusters_with_their_medoids(two_conformations,
                                                                     tmp_path):
    folder, kinds = two_conformations
    run = subprocess.run(
        [sys.executable, "-m", "mirvox.traj", "-s", folder / "top.pdb", "-f",
         folder / "frames.dcd", "-o", tmp_path / "c", "--cluster", "2", "-q"],
        capture_output=True, text=True,
    )
    assert run.returncode == 0, run.stderr
    with open(tmp_path / "c.clusters.tsv", newline="") as handle:
        rows = list(csv.DictReader(handle, delimiter="\t"))
    labels = np.array([int(r["cluster"]) for r in rows])
    assert [int(r["frame"]) for r in rows] == list(range(len(kinds)))
    # Exactly the two conformations, whichever number each gets.
    assert {(k, c) for k, c in zip(kinds, labels)} in ({(0, 1), (1, 2)}, {(0, 2), (1, 1)})
    u = mda.Universe(str(folder / "top.pdb"), str(folder / "frames.dcd"))
    for n, line in enumerate(run.stdout.splitlines()[1:], start=1):
        frame = int(line.split("medoid frame ")[1].split()[0])
        assert labels[frame] == n
        medoid = mda.Universe(str(tmp_path / f"c.cluster-{n}.pdb"))
        u.trajectory[frame]
        np.testing.assert_allclose(medoid.atoms.positions, u.atoms.positions, atol=6e-4)


def test_a_sample_gives_the_same_split(two_conformations):
    folder, kinds = two_conformations
    u = mda.Universe(str(folder / "top.pdb"), str(folder / "frames.dcd"))
    from mirvox.analysis import ProteinBlocks

    index = ProteinBlocks(u.atoms, method="rmsd").run().results.rmsd_index
    assert set(index[:, 2]) == {mirvox.BLOCKS.index(HELIX), mirvox.BLOCKS.index(STRAND)}
    full = cluster_frames(index, 2, mirvox.block_dissimilarity())
    sampled = cluster_frames(index, 2, mirvox.block_dissimilarity(), max_frames=5)
    assert full.sample is None and len(sampled.sample) == 5
    np.testing.assert_array_equal(sampled.labels, full.labels)
    for clustering in (full, sampled):
        assert {(k, c) for k, c in zip(kinds, clustering.labels)} in (
            {(0, 1), (1, 2)}, {(0, 2), (1, 1)})
        assert all(clustering.labels[m] == n for n, m in enumerate(clustering.medoids, 1))
