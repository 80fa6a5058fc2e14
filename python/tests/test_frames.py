# SPDX-License-Identifier: MIT
"""Many conformations at once: the same blocks as one at a time, whatever the threads."""

import warnings

import numpy as np
import pytest

import mirvox
from mirvox import _core


def chains_of(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return mirvox.read(path, all_models=True)


def frames_of(chain, seed):
    """The chain, a rotated and shifted copy, a noisy copy and one with absent atoms."""
    rng = np.random.default_rng(seed)
    angle = rng.uniform(0, np.pi)
    c, s = np.cos(angle), np.sin(angle)
    rotation = np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])
    moved = chain.backbone @ rotation.T + rng.uniform(-50, 50, 3)
    noisy = chain.backbone + rng.normal(0.0, 0.05, chain.backbone.shape)
    holed = chain.backbone.copy()
    holed[rng.integers(0, len(chain), 3), rng.integers(0, 3, 3)] = np.nan
    return np.stack([chain.backbone, moved, noisy, holed])


def test_frames_equal_single_assignments(structure_files):
    plain = [p for p in structure_files if p.endswith((".pdb", ".ent"))]
    for k, path in enumerate(plain):
        for chain in chains_of(path):
            coords = frames_of(chain, k)
            singles = [mirvox.assign(frame, chain.sequence) for frame in coords]
            for threads in (1, 2, 5):
                frames = mirvox.assign_frames(coords, chain.sequence, threads=threads)
                backwards = mirvox.assign_frames(coords[::-1], chain.sequence, threads=threads)
                np.testing.assert_array_equal(backwards.rmsda_index[::-1], frames.rmsda_index)
                for f, single in enumerate(singles):
                    for name in ("rmsd_index", "rmsda_index"):
                        np.testing.assert_array_equal(
                            getattr(frames, name)[f], getattr(single, name)
                        )
                    for name in ("rmsd", "rmsda"):
                        np.testing.assert_array_equal(
                            getattr(frames, name)[f], getattr(single, name).astype(np.float32)
                        )


def test_flat_atom_layout_and_strided_views():
    chain = mirvox.read(str(_examples() / "1hpv.pdb"), chains=["A"])[0]
    coords = np.stack([chain.backbone] * 3)
    expected = mirvox.assign_frames(coords)
    flat = mirvox.assign_frames(coords.reshape(3, -1, 3))
    every_other = mirvox.assign_frames(np.stack([chain.backbone] * 6)[::2])
    fortran = mirvox.assign_frames(np.asfortranarray(coords))
    for result in (flat, every_other, fortran):
        np.testing.assert_array_equal(result.rmsd_index, expected.rmsd_index)
        np.testing.assert_array_equal(result.rmsda, expected.rmsda)
    assert expected.rmsd_index.shape == (3, len(chain))
    assert expected.rmsd.dtype == np.float32 and expected.rmsd_index.dtype == np.uint8


def _examples():
    from conftest import EXAMPLES_DIR

    return EXAMPLES_DIR


def near_tie_residues(backbone):
    """Residues whose window has its two nearest blocks within 1e-3 (Å or degrees) in either
    precision, or is measured in one precision and not the other."""
    result = {"rmsd": set(), "rmsda": set()}
    rounded = backbone.astype(np.float32).astype(np.float64)
    tables = [_core._window_tables(backbone), _core._window_tables(rounded)]
    for method, t in (("rmsd", 0), ("rmsda", 1)):
        for w in range(tables[0][t].shape[0]):
            rows = [tables[0][t][w], tables[1][t][w]]
            measured = [not np.isnan(row).any() for row in rows]
            if measured[0] != measured[1]:
                result[method].add(w + 2)
                continue
            if measured[0] and any(np.diff(np.sort(row)[:2])[0] < 1e-3 for row in rows):
                result[method].add(w + 2)
    return result


def test_single_precision_differs_only_at_near_ties(structure_files):
    plain = [p for p in structure_files if p.endswith((".pdb", ".ent"))]
    differences = 0
    ties = 0
    for path in plain:
        for chain in chains_of(path):
            double = mirvox.assign_frames(chain.backbone[np.newaxis])
            single = mirvox.assign_frames(chain.backbone[np.newaxis].astype(np.float32))
            near = near_tie_residues(chain.backbone)
            ties += len(near["rmsd"]) + len(near["rmsda"])
            for method in ("rmsd", "rmsda"):
                a = getattr(double, method + "_index")[0]
                b = getattr(single, method + "_index")[0]
                changed = set(np.flatnonzero(a != b).tolist())
                differences += len(changed)
                assert changed <= near[method], (path, chain.id, method, changed - near[method])
    print(f"float32: {differences} residues changed, all among {ties} near-ties")


def test_one_method_alone(structure_files):
    path = [p for p in structure_files if p.endswith("1tii.pdb")] or structure_files[:1]
    for chain in chains_of(path[0]):
        coords = frames_of(chain, 3)
        both = mirvox.assign_frames(coords, threads=2)
        rmsd = mirvox.assign_frames(coords, threads=2, method="rmsd")
        rmsda = mirvox.assign_frames(coords, threads=2, method="rmsda")
        # The RMSD table comes first: alone it is the very same.
        np.testing.assert_array_equal(rmsd.rmsd_index, both.rmsd_index)
        np.testing.assert_array_equal(rmsd.rmsd, both.rmsd)
        assert (rmsd.rmsda_index == 255).all() and np.isnan(rmsd.rmsda).all()
        assert (rmsda.rmsd_index == 255).all()
        # The references reach the torsions unmoved: the same blocks, distances to rounding.
        np.testing.assert_array_equal(rmsda.rmsda_index, both.rmsda_index)
        np.testing.assert_allclose(rmsda.rmsda, both.rmsda, rtol=1e-6, atol=1e-4)
    with pytest.raises(ValueError, match="method"):
        mirvox.assign_frames(coords, method="RMSD")
