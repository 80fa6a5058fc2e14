# SPDX-License-Identifier: MIT
"""Bad input of every kind raises a Python exception naming the problem; nothing ends the
process or writes a file."""

import gzip
import os

import numpy as np
import pytest

import mirvox

HELIX = mirvox.reference_fragments()[3]  # block D: one measured window of five residues


@pytest.mark.parametrize(
    "shape",
    [(5, 2, 3), (5, 3, 4), (0, 3, 3), (45,), (5, 9), (1, 5, 3, 3)],
    ids=["two-atoms", "four-values", "empty", "1-D", "flat-residues", "4-D"],
)
def test_wrong_backbone_shape(shape):
    with pytest.raises(ValueError, match="shape"):
        mirvox.assign(np.zeros(shape))


@pytest.mark.parametrize(
    "shape",
    [(2, 5, 2, 3), (2, 5, 3, 4), (2, 0, 3, 3), (2, 14, 3), (45,), (5, 9)],
    ids=["two-atoms", "four-values", "no-residue", "atoms-not-triples", "1-D", "2-D"],
)
def test_wrong_frames_shape(shape):
    with pytest.raises(ValueError, match="shape"):
        mirvox.assign_frames(np.zeros(shape))


@pytest.mark.parametrize(
    "values",
    [
        HELIX.astype(np.int64),
        HELIX.astype(np.float16),
        HELIX.astype(np.complex128),
        np.array([["a", "b", "c"]] * 5),
        HELIX.astype(object),
    ],
    ids=["int", "float16", "complex", "str", "object"],
)
def test_wrong_dtype(values):
    with pytest.raises(ValueError, match="float32 or float64"):
        mirvox.assign(values)
    with pytest.raises(ValueError, match="float32 or float64"):
        mirvox.assign_frames(values[np.newaxis])


def test_non_contiguous_view_is_assigned():
    wide = np.zeros((5, 3, 6))
    wide[:, :, ::2] = HELIX
    view = wide[:, :, ::2]
    assert not view.flags.c_contiguous
    assert mirvox.assign(view).rmsd_blocks == "ZZDZZ"
    assert mirvox.assign_frames(np.stack([view] * 2)).rmsd_index[:, 2].tolist() == [3, 3]


def test_nan_marks_an_absent_atom_and_inf_is_refused():
    holed = HELIX.copy()
    holed[0, 1, 0] = np.nan  # CA of the first residue: the only window is not measured
    assert mirvox.assign(holed).rmsd_blocks == "ZZZZZ"
    assert mirvox.assign_frames(holed[np.newaxis]).rmsd_index.tolist() == [[255] * 5]
    for value in (np.inf, -np.inf):
        bad = HELIX.copy()
        bad[2, 2, 1] = value
        with pytest.raises(ValueError, match="finite"):
            mirvox.assign(bad)
        with pytest.raises(ValueError, match="frame 1"):
            mirvox.assign_frames(np.stack([HELIX, bad]).astype(np.float32))


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({"sequence": "AAA"}, "sequence has 3 letters for 5 residues"),
        ({"sequence": "AA1AA"}, "one-letter"),
        ({"sequence": 5}, "sequence"),
        ({"threads": -1}, "threads"),
        ({"threads": 1.5}, "threads"),
    ],
)
def test_wrong_arguments(kwargs, message):
    with pytest.raises(ValueError, match=message):
        mirvox.assign_frames(HELIX[np.newaxis], **kwargs)


def test_short_and_empty_chains_have_no_blocks():
    for n in (1, 4):
        result = mirvox.assign(HELIX[:n])
        assert result.rmsd_blocks == result.rmsda_blocks == "Z" * n
        assert np.isnan(result.rmsd).all()


@pytest.mark.parametrize(
    "index",
    [np.array([[16]]), np.array([[-1]]), np.zeros(5, np.uint8), np.zeros((2, 2)) + 0.5],
    ids=["block-16", "negative", "1-D", "float"],
)
def test_wrong_block_index(index):
    with pytest.raises(ValueError, match="index"):
        mirvox.block_counts(index)


@pytest.mark.parametrize(
    "counts", [np.zeros((3, 16), int), np.full((1, 17), -1), np.zeros((1, 17)) + 0.5]
)
def test_wrong_counts(counts):
    with pytest.raises(ValueError, match="counts"):
        mirvox.neq(counts)


def pdb_text():
    from conftest import EXAMPLES_DIR

    return (EXAMPLES_DIR / "1hpv.pdb").read_bytes()


@pytest.mark.parametrize(
    "name, content, error",
    [
        ("truncated.pdb.gz", gzip.compress(b"x" * 100000)[:200], mirvox.ReadError),
        ("binary.pdb", bytes(range(256)) * 64, mirvox.ReadError),
        ("empty.pdb", b"", mirvox.ReadError),
        ("directory", None, IsADirectoryError),
        ("missing.pdb", "missing", FileNotFoundError),
    ],
    ids=["truncated-gzip", "binary", "empty", "directory", "missing"],
)
def test_bad_files(tmp_path, name, content, error):
    path = tmp_path / name
    if content is None:
        path.mkdir()
    elif isinstance(content, bytes):
        path.write_bytes(content)
    with pytest.raises(error) as raised:
        mirvox.read(path)
    assert isinstance(raised.value, OSError)
    assert name in str(raised.value)
    if isinstance(raised.value, mirvox.ReadError):
        assert raised.value.reason and raised.value.filename == str(path)


def test_truncated_real_gzip(tmp_path):
    path = tmp_path / "cut.pdb.gz"
    path.write_bytes(gzip.compress(pdb_text())[:5000])
    with pytest.raises(mirvox.ReadError, match="cut.pdb.gz"):
        mirvox.read(path)


def test_nothing_is_written_to_the_working_directory(tmp_path, monkeypatch):
    # The library's tools write a log, binary chain files and reports in the working
    # directory; the package must not.
    monkeypatch.chdir(tmp_path)
    (tmp_path / "1hpv.pdb").write_bytes(pdb_text())
    for chain in mirvox.read("1hpv.pdb", all_models=True):
        mirvox.assign(chain)
        mirvox.assign(chain.backbone, chain.sequence)
    mirvox.assign_frames(np.stack([HELIX] * 3), threads=2)
    mirvox.block_dissimilarity()
    assert sorted(os.listdir(tmp_path)) == ["1hpv.pdb"]


@pytest.mark.skipif(
    not hasattr(mirvox._core, "align_chain_blocks"), reason="built without the alignment library"
)
def test_alignment_and_search_refuse_bad_input(tmp_path):
    rng = np.random.default_rng(5)
    # Images that hold no chain give no residue to align.
    for image in (b"", bytes(rng.integers(0, 256, 200, dtype=np.uint8)), b"ABCDE\xff\xff\xff\x7f"):
        blocks, rows, ca, reason = mirvox._core.image_chain_blocks(image, np.zeros((0, 3)))
        assert blocks == "" and len(rows) == 0 and ca.shape == (0, 3) and reason
    with pytest.raises(ValueError, match="ca must have shape"):
        mirvox._core.image_chain_blocks(b"", np.zeros((2, 3)))
    # Block strings and CA rows that do not fit are refused before any alignment.
    helix_ca = HELIX[:, 1]
    for blocks, ca in (("ZZDZQ", helix_ca), ("ZZDZ", helix_ca), ("", helix_ca[:0]),
                       ("ZZDZZ", np.full((5, 3), np.nan)), ("ZZDZZ", helix_ca[:, :2])):
        with pytest.raises(ValueError):
            mirvox._core.align_chain_blocks(blocks, ca, "ZZDZZ", helix_ca, False, True)
    with pytest.raises(ValueError, match="shape"):
        mirvox.align(np.zeros((5, 9)), HELIX)
    with pytest.raises(ValueError, match="fewer than 5"):
        mirvox.align(HELIX[:4], HELIX)
    # Damaged databases: random bytes after the magic, and a chain count no file can hold.
    if hasattr(mirvox._core, "search_paths"):
        damaged = tmp_path / "damaged.db"
        huge = (1).to_bytes(4, "little") + (2**60).to_bytes(8, "little") + bytes(20)
        for content in (bytes(rng.integers(0, 256, 300, dtype=np.uint8)), huge):
            damaged.write_bytes(b"MIRVOXBD" + content)
            with pytest.raises(mirvox.SearchError, match="damaged.db"):
                mirvox.search(str(damaged), str(damaged))
