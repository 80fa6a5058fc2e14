# SPDX-License-Identifier: MIT
"""mirvox-traj and ProteinBlocks: the batch's answers on trajectories written by MDAnalysis,
the same records from every format, chunking, outputs and bad inputs."""

import csv
import io
import os
import re
import subprocess
import sys
import warnings
from pathlib import Path

import numpy as np
import pytest

warnings.simplefilter("ignore")
mda = pytest.importorskip("MDAnalysis")
warnings.simplefilter("ignore")

from mirvox.analysis import ProteinBlocks  # noqa: E402

SHARED_DIR = Path(os.environ.get("MIRVOX_SHARED_DIR", Path(__file__).parents[3] / "shared"))
EXAMPLES_DIR = Path(os.environ.get("MIRVOX_EXAMPLES_DIR", Path(__file__).parents[2] / "examples"))
BATCH = os.environ.get("MIRVOX_BATCH", "")
LETTERS = "ABCDEFGHIJKLMNOP"
# Windows whose two nearest blocks are closer than this (Å for RMSD, degrees for RMSDA) may
# change block when the coordinates are stored as float32; the batch's table rounds the
# distances to 3 and 2 decimals, which adds half a unit of the last digit.
NEAR_TIE = {"rmsd": 1e-3 + 5e-4, "rmsda": 1e-3 + 5e-3}


def traj(*args):
    """Runs mirvox-traj; returns the finished process."""
    return subprocess.run(
        [sys.executable, "-m", "mirvox.traj", *map(str, args)], capture_output=True, text=True
    )


def letter(index):
    return LETTERS[index] if index < 16 else "Z"


def parse_fasta(text):
    """[(header, letters)] of FASTA text, in order."""
    records = []
    for line in text.splitlines():
        if line.startswith(">"):
            records.append([line[1:], ""])
        else:
            records[-1][1] += line
    return [tuple(r) for r in records]


def multi_model_files():
    folder = SHARED_DIR / "pdb"
    if not folder.is_dir():
        return []
    return sorted(
        p for p in folder.iterdir()
        if p.suffix in (".pdb", ".ent") and len(re.findall(rb"^MODEL", p.read_bytes(), re.M)) > 1
    )


def models_as_trajectory(source, folder):
    """The protein of every model of a multi-model file as DCD frames, the first model as PDB
    topology. Models are split first: MDAnalysis wants the same atoms in every model, which
    holds for the protein but not for the waters of some entries."""
    text = source.read_text()
    models = re.findall(r"^MODEL.*?^ENDMDL", text, re.M | re.S)
    proteins = [mda.Universe(io.StringIO(m), format="PDB").select_atoms("protein") for m in models]
    assert len({len(p) for p in proteins}) == 1, "models with different protein atoms"
    topology = folder / (source.stem + ".top.pdb")
    trajectory = folder / (source.stem + ".dcd")
    proteins[0].write(str(topology))
    with mda.Writer(str(trajectory), proteins[0].n_atoms) as writer:
        for protein in proteins:
            writer.write(protein)
    return topology, trajectory


def read_tsv(path):
    with open(path, newline="") as handle:
        return list(csv.DictReader(handle, delimiter="\t"))


@pytest.mark.parametrize("source", multi_model_files(), ids=lambda p: p.name)
def test_same_letters_and_counts_as_batch_on_every_model(source, tmp_path):
    if not BATCH or not Path(BATCH).exists():
        pytest.skip("mirvox-batch not given (MIRVOX_BATCH)")
    topology, trajectory = models_as_trajectory(source, tmp_path)
    run = traj("-s", topology, "-f", trajectory, "-o", tmp_path / "t", "--npz", "-q")
    assert run.returncode == 0, run.stderr
    batch = subprocess.run(
        [BATCH, "-o", tmp_path / "b", "--all-models", "--counts", tmp_path / "b", source],
        capture_output=True, text=True,
    )
    assert batch.returncode == 0, batch.stderr
    arrays = np.load(tmp_path / "t.npz")
    column = {key: i for i, key in enumerate(zip(arrays["chains"], arrays["residues"]))}
    # The batch's table, per model and residue, against the frame's letters and distances.
    compared = 0
    near_ties = {}
    for row in read_tsv(tmp_path / "b.tsv"):
        key = (row["chain"], row["residue"])
        if key not in column:
            continue
        frame = int(row["model"]) - 1
        for m in ("rmsd", "rmsda"):
            ours = letter(arrays[f"{m}_index"][frame, column[key]])
            compared += 1
            if ours != row[f"{m}_pb"]:
                # Only a window whose two nearest blocks are about as near may differ.
                assert ours != "Z" and row[f"{m}_pb"] != "Z", (key, frame, m)
                assert abs(arrays[m][frame, column[key]] - float(row[m])) < NEAR_TIE[m]
                near_ties.setdefault(key, set()).add(m.upper())
    assert compared > 0
    print(f"{source.name}: {compared} windows, near-ties at {sorted(near_ties)}")
    # Counts: the same rows at every position without a near-tie, the position number aside
    # (the batch counts SEQRES positions, the trajectory its residues).
    ours = {(r["chain"], r["method"], r["residue"]): r for r in read_tsv(tmp_path / "t.counts.tsv")}
    matched = 0
    for row in read_tsv(tmp_path / "b.counts.tsv"):
        key = (row["chain"], row["method"], row["residue"])
        if key not in ours or row["method"] in near_ties.get(key[::2], ()):
            continue
        expected = {k: v for k, v in row.items() if k not in ("file", "position")}
        got = {k: v for k, v in ours[key].items() if k not in ("file", "position")}
        assert got == expected, key
        matched += 1
    assert matched > 0


@pytest.fixture(scope="module")
def noisy_frames(tmp_path_factory):
    """Twelve frames of the bundled example (both chains) with small noise, rounded to the
    PDB's 0.001 Å so that every format below can hold them; topology and DCD written."""
    folder = tmp_path_factory.mktemp("frames")
    # The example's columns after 66 hold an old-style line number, which MDAnalysis would
    # read as element and charge: cut them.
    lines = (EXAMPLES_DIR / "1hpv.pdb").read_text().splitlines()
    atoms = [line[:66] for line in lines if line.startswith(("ATOM", "HETATM"))]
    (folder / "example.pdb").write_text("\n".join(atoms + ["END"]) + "\n")
    universe = mda.Universe(str(folder / "example.pdb"))
    protein = universe.select_atoms("protein")
    topology = folder / "top.pdb"
    protein.write(str(topology))
    u = mda.Universe(str(topology))
    start = u.atoms.positions.astype(np.float64)
    rng = np.random.default_rng(7)
    frames = [np.round(start + rng.normal(0.0, 0.02, start.shape), 3) for _ in range(12)]
    for ext in ("dcd", "xtc", "trr", "pdb"):
        path = folder / f"frames.{ext}"
        options = {"multiframe": True} if ext == "pdb" else {}
        with mda.Writer(str(path), len(u.atoms), **options) as writer:
            for step, positions in enumerate(frames):
                u.atoms.positions = positions
                u.trajectory.ts.time = 2.5 * step
                writer.write(u.atoms)
    return folder


def blocks(topology, trajectory, **options):
    u = mda.Universe(str(topology), str(trajectory))
    return ProteinBlocks(u.select_atoms("protein"), **options).run()


# Largest change of the distance to the nearest block that storing coordinates to 0.01 Å
# (XTC) can cause at a near-tie: every atom moves by up to 0.005 Å per axis.
XTC_NEAR_TIE = {"rmsd": 0.01, "rmsda": 1.0}


@pytest.mark.parametrize("ext", ["trr", "pdb", "xtc"])
def test_every_format_gives_the_same_records_but_near_ties(noisy_frames, ext):
    reference = blocks(noisy_frames / "top.pdb", noisy_frames / "frames.dcd").results
    other = blocks(noisy_frames / "top.pdb", noisy_frames / f"frames.{ext}").results
    assert other.rmsd_index.shape == reference.rmsd_index.shape
    tolerance = XTC_NEAR_TIE if ext == "xtc" else {"rmsd": 1e-4, "rmsda": 1e-2}
    differ = 0
    for m in ("rmsd", "rmsda"):
        ours, theirs = other[f"{m}_index"], reference[f"{m}_index"]
        for frame, residue in zip(*np.nonzero(ours != theirs)):
            differ += 1
            if ours[frame, residue] < 16 and theirs[frame, residue] < 16:
                gap = abs(other[m][frame, residue] - reference[m][frame, residue])
                assert gap < tolerance[m], (m, frame, residue, gap)
        assigned = np.count_nonzero(theirs < 16)
        assert assigned > 0.5 * theirs.size
    print(f"{ext}: {differ} near-ties among {2 * reference.rmsd_index.size} windows")
    assert differ <= (0.02 if ext == "xtc" else 0.001) * 2 * reference.rmsd_index.size


def test_chunks_and_threads_give_identical_results(noisy_frames):
    runs = [
        blocks(noisy_frames / "top.pdb", noisy_frames / "frames.dcd", chunk_size=chunk,
               threads=threads).results
        for chunk, threads in [(12, 1), (1, 1), (7, 1), (1, 2), (7, 2), (12, 2)]
    ]
    for results in runs[1:]:
        for name in ("rmsd_index", "rmsda_index", "rmsd", "rmsda", "times", "frames"):
            np.testing.assert_array_equal(results[name], runs[0][name], err_msg=name)
        for m in ("rmsd", "rmsda"):
            np.testing.assert_array_equal(results.counts[m], runs[0].counts[m])
            np.testing.assert_array_equal(results.neq[m], runs[0].neq[m])


@pytest.mark.parametrize("threads", [1, 2])
def test_a_failed_chunk_stops_the_run_and_its_worker(noisy_frames, threads):
    import threading

    u = mda.Universe(str(noisy_frames / "top.pdb"), str(noisy_frames / "frames.dcd"),
                     in_memory=True)
    atom = u.select_atoms("name CA")[3].index
    u.trajectory.coordinate_array[5, atom, 1] = np.inf
    before = threading.active_count()
    with pytest.raises(ValueError, match="^frame 5 holds an infinite coordinate$"):
        ProteinBlocks(u.select_atoms("protein"), threads=threads, chunk_size=2).run()
    assert threading.active_count() == before


class _Reader:
    filename = "part.xtc"


@pytest.mark.parametrize("error,failure", [
    (OSError("frame 2 is short\nmore detail"), "frame 2 is short"),
    (EOFError(), "EOFError"),
    (None, "reading stopped after 2 of 5 frames"),  # the reader ended early, saying nothing
])
def test_reading_stops_at_the_first_frame_that_cannot_be_read(error, failure):
    from mirvox._damage import CheckedReading

    def steps():
        yield from ("first", "second")
        if error is not None:
            raise error
    reading = CheckedReading(_Reader(), steps(), 5)
    assert list(reading) == ["first", "second"] and reading.read == 2
    assert reading.damage(np.arange(5)) == ("part.xtc", failure)


def test_reading_lets_other_errors_through():
    from mirvox._damage import CheckedReading

    def steps():
        yield "first"
        raise KeyError("a fault of the program, not of the file")
    with pytest.raises(KeyError):
        list(CheckedReading(_Reader(), steps(), 5))


def test_slice_and_single_method(noisy_frames):
    full = blocks(noisy_frames / "top.pdb", noisy_frames / "frames.dcd").results
    u = mda.Universe(str(noisy_frames / "top.pdb"), str(noisy_frames / "frames.dcd"))
    part = ProteinBlocks(u.select_atoms("protein"), method="rmsda", chunk_size=2).run(1, 11, 3)
    np.testing.assert_array_equal(part.results.frames, [1, 4, 7, 10])
    np.testing.assert_array_equal(part.results.rmsda_index, full.rmsda_index[1:11:3])
    assert part.results.rmsd_index is None and list(part.results.counts) == ["rmsda"]
    # Counts are those of the frames read, and Neq follows them.
    counts = part.results.counts["rmsda"]
    assert (counts.sum(axis=1) == 4).all()
    np.testing.assert_array_equal(
        counts[:, :16], [[np.count_nonzero(c == b) for b in range(16)]
                         for c in full.rmsda_index[1:11:3].T]
    )


def test_command_writes_every_output(noisy_frames, tmp_path):
    prefix = tmp_path / "run"
    run = traj("-s", noisy_frames / "top.pdb", "-f", noisy_frames / "frames.xtc", "-o", prefix,
               "--svg", "--npz", "--cluster", "2", "-b", "2", "-e", "9", "--step", "3")
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    records = parse_fasta((tmp_path / "run.fasta").read_text())
    # Frames 2, 5 and 8; chains A and B; RMSD then RMSDA.
    xtc = noisy_frames / "frames.xtc"
    assert [h for h, _ in records[:4]] == [
        f"{xtc}|frame=2|time=5.000|chain=A|method=RMSD",
        f"{xtc}|frame=2|time=5.000|chain=A|method=RMSDA",
        f"{xtc}|frame=2|time=5.000|chain=B|method=RMSD",
        f"{xtc}|frame=2|time=5.000|chain=B|method=RMSDA",
    ]
    assert len(records) == 12 and records[-1][0].startswith(f"{xtc}|frame=8|time=20.000|")
    assert all(set(s) <= set(LETTERS + "Z") and len(s) == 99 for _, s in records)
    lines = (tmp_path / "run.fasta").read_text().splitlines()
    assert max(len(line) for line in lines if not line.startswith(">")) == 60
    counts = read_tsv(tmp_path / "run.counts.tsv")
    assert len(counts) == 2 * 2 * 99 and all(r["models"] == "3" for r in counts)
    assert counts[0]["file"] == str(xtc)
    for chain in "AB":
        for method in ("RMSD", "RMSDA"):
            for kind in ("map", "logo"):
                picture = (tmp_path / f"run.{chain}.{method}.{kind}.svg").read_text()
                assert picture.startswith("<svg") or picture.startswith("<?xml")
                # a trajectory's pictures count frames, not models
                assert f"chain {chain}, {method}, 3 frame(s)</title>" in picture
                assert "model" not in picture.lower()
            assert ">Frame</text>" in (tmp_path / f"run.{chain}.{method}.map.svg").read_text()
    arrays = np.load(prefix.with_suffix(".npz"))
    assert arrays["rmsd_index"].shape == (3, 198) and arrays["rmsda"].dtype == np.float32
    np.testing.assert_array_equal(arrays["frames"], [2, 5, 8])
    assert list(arrays["residues"][:2]) == ["1", "2"] and set(arrays["chains"]) == {"A", "B"}
    clusters = read_tsv(tmp_path / "run.clusters.tsv")
    assert [r["frame"] for r in clusters] == ["2", "5", "8"]
    assert {r["cluster"] for r in clusters} == {"1", "2"}
    assert (tmp_path / "run.cluster-1.pdb").exists() and (tmp_path / "run.cluster-2.pdb").exists()
    assert run.stdout.splitlines()[0] == "3 frames, 2 chain(s), 198 residues assigned"
    # Without pictures the counts come from the running counts: the same bytes.
    plain = traj("-s", noisy_frames / "top.pdb", "-f", xtc, "-o", tmp_path / "plain", "-b", "2",
                 "-e", "9", "--step", "3")
    assert plain.returncode == 0, plain.stderr
    for suffix in (".counts.tsv", ".fasta"):
        plain_bytes = (tmp_path / f"plain{suffix}").read_bytes()
        assert plain_bytes == (tmp_path / f"run{suffix}").read_bytes(), suffix
    assert [line.split(":")[0] for line in run.stdout.splitlines()[1:]] == ["cluster 1",
                                                                            "cluster 2"]


def test_force_field_residue_names_keep_their_amino_acids(noisy_frames, tmp_path):
    """GROMOS-style names (LYSH, CYSH, ASPH, GLUH, ARGN, HISA) in a GRO topology give the
    one-letter codes of their standard residues in the aa column, not X."""
    standard = mda.Universe(str(noisy_frames / "top.pdb")).select_atoms("chainID A")
    renamed = {"LYS": "LYSH", "CYS": "CYSH", "ASP": "ASPH", "GLU": "GLUH", "ARG": "ARGN",
               "HIS": "HISA"}
    standard.write(str(tmp_path / "standard.pdb"))
    standard.residues.resnames = [renamed.get(n, n) for n in standard.residues.resnames]
    standard.write(str(tmp_path / "gromos.gro"))
    columns = {}
    for name in ("standard.pdb", "gromos.gro"):
        run = traj("-s", tmp_path / name, "-o", tmp_path / name, "-q", "--method", "rmsd")
        assert run.returncode == 0, run.stderr
        columns[name] = "".join(r["aa"] for r in read_tsv(tmp_path / f"{name}.counts.tsv"))
    assert columns["gromos.gro"] == columns["standard.pdb"]
    assert {"K", "C", "D", "E", "R"} <= set(columns["gromos.gro"])
    assert "X" not in columns["gromos.gro"]


def test_topology_alone_gives_its_models(noisy_frames, tmp_path):
    run = traj("-s", noisy_frames / "frames.pdb", "-o", tmp_path / "m", "-q", "--method", "rmsd")
    assert run.returncode == 0, run.stderr
    headers = [h for h, _ in parse_fasta((tmp_path / "m.fasta").read_text())]
    assert len(headers) == 12 * 2 and all(h.endswith("|method=RMSD") for h in headers)
    assert headers[-1].startswith(f"{noisy_frames / 'frames.pdb'}|frame=11|")


def damaged(source, folder, how):
    """A copy cut at 55 % of its length, or with 200 bytes overwritten at its middle."""
    data = bytearray(source.read_bytes())
    if how == "cut":
        data = data[: int(len(data) * 0.55)]
    else:
        data[len(data) // 2:len(data) // 2 + 200] = b"\xff" * 200
    path = folder / ("damaged" + source.suffix)
    path.write_bytes(bytes(data))
    return path


# Overwritten XTC data is left out: MDAnalysis's XTC decoder can abort the process on it.
@pytest.mark.parametrize("ext,how", [("xtc", "cut"), ("dcd", "cut"), ("trr", "cut"),
                                     ("dcd", "overwritten"), ("trr", "overwritten")])
def test_damaged_trajectory_keeps_the_frames_read(noisy_frames, tmp_path, ext, how):
    path = damaged(noisy_frames / f"frames.{ext}", tmp_path, how)
    run = traj("-s", noisy_frames / "top.pdb", "-f", path, "-o", tmp_path / "t", "-j", "2")
    assert run.returncode == 1
    assert len(run.stderr.splitlines()) == 1 and "Traceback" not in run.stderr
    kept = int(re.search(r"; (\d+) frames read and written$", run.stderr).group(1))
    assert 0 < kept < 12
    headers = [h for h, _ in parse_fasta((tmp_path / "t.fasta").read_text())]
    assert len(headers) == kept * 4
    assert read_tsv(tmp_path / "t.counts.tsv")[0]["models"] == str(kept)
    if how == "overwritten" and ext == "trr":
        # Followed by an intact file: its frames are read too, and the damage still said.
        run = traj("-s", noisy_frames / "top.pdb", "-f", path, noisy_frames / "frames.trr",
                   "-o", tmp_path / "c")
        assert run.returncode == 1 and run.stderr.startswith(f"mirvox-traj: {path}: ")
        assert run.stderr.endswith(f"; {kept + 12} frames read and written\n")


def bad_input_cases(frames, tmp_path):
    garbage = tmp_path / "garbage.xtc"
    garbage.write_bytes(os.urandom(3000))
    other = tmp_path / "other.pdb"
    mda.Universe(str(frames / "top.pdb")).select_atoms("resid 1-20").write(str(other))
    top, dcd = frames / "top.pdb", frames / "frames.dcd"
    blown = tmp_path / "blown.dcd"
    u = mda.Universe(str(top), str(dcd))
    with mda.Writer(str(blown), len(u.atoms)) as writer:
        for ts in u.trajectory:
            if ts.frame == 5:
                u.atoms.positions = np.where(u.atoms.indices[:, None] == 40, np.inf,
                                             u.atoms.positions)
            writer.write(u.atoms)
    out = tmp_path / "o"
    return [
        # (arguments, status, text in the message)
        (["-s", tmp_path / "none.pdb", "-o", out], 1, "cannot read"),
        (["-s", top, "-f", tmp_path / "none.xtc", "-o", out], 1, "No such file"),
        (["-s", top, "-f", tmp_path, "-o", out], 1, "cannot read"),
        (["-s", top, "-f", garbage, "-o", out], 1, "cannot read"),
        (["-s", other, "-f", dcd, "-o", out], 1, "atoms but the topology"),
        (["-s", top, "-f", dcd, "-o", out, "--select", "resname XYZ"], 1, "matches no atoms"),
        (["-s", top, "-f", dcd, "-o", out, "--select", "name CB"], 1, "no residue with N, CA"),
        (["-s", top, "-f", dcd, "-o", out, "--select", "resid ("], 1, "invalid selection"),
        (["-s", top, "-f", dcd, "-o", out, "--step", "0"], 2, "--step must be at least 1"),
        (["-s", top, "-f", dcd, "-o", out, "-b", "5", "-e", "2"], 2, "-b 5 is after -e 2"),
        (["-s", top, "-f", dcd, "-o", out, "-b", "40"], 1, "past the last frame"),
        (["-s", top, "-f", dcd, "-o", out, "--cluster", "0"], 2, "--cluster must be"),
        (["-s", top, "-f", dcd, "-o", tmp_path / "no" / "o"], 1, "cannot write"),
        # the annotation folder is a file
        (["-s", top, "-f", dcd, "-o", out, "--annotate", dcd], 1, "cannot create"),
        (["-s", top, "-f", dcd], 2, "required"),
        (["-s", top, "-f", blown, "-o", out, "-j", "2"], 1, "frame 5 holds an infinite"),
    ]


def test_bad_inputs_give_one_line_and_a_status(noisy_frames, tmp_path, capsys):
    from mirvox.traj import main

    for args, status, text in bad_input_cases(noisy_frames, tmp_path):
        assert main([str(a) for a in args]) == status, args
        err = capsys.readouterr().err
        assert len(err.splitlines()) == 1, (args, err)
        assert err.startswith("mirvox-traj: ") and text in err, (args, err)


def test_unreadable_trajectory_in_a_fresh_interpreter(noisy_frames, tmp_path):
    # A reader that fails while opening is also closed at exit: nothing more is printed.
    (tmp_path / "garbage.nc").write_bytes(b"CDF\x01" + os.urandom(2000))
    run = traj("-s", noisy_frames / "top.pdb", "-f", tmp_path / "garbage.nc", "-o", tmp_path / "o")
    assert run.returncode == 1 and run.stdout == ""
    assert run.stderr.startswith("mirvox-traj: cannot read ") and len(run.stderr.splitlines()) == 1


def annotated_rows(path):
    """The rows of the loop _mirvox_block of an mmCIF file, read by Biopython, as dicts."""
    mmcif = pytest.importorskip("Bio.PDB.MMCIF2Dict")
    data = mmcif.MMCIF2Dict(str(path))
    items = [tag for tag in data if tag.startswith("_mirvox_block.")]
    columns = [data[tag] for tag in items]
    return [dict(zip((t.split(".", 1)[1] for t in items), values)) for values in zip(*columns)]


def test_annotate_writes_each_medoid_with_its_blocks_and_neq(noisy_frames, tmp_path):
    """Per medoid: the PDB holds the medoid's atoms with Neq (RMSD) as B-factor, the mmCIF the
    same atoms and one row per residue equal to the NumPy file's frame and the counts' Neq,
    the scripts colour every residue once."""
    bio = pytest.importorskip("Bio.PDB")
    prefix = tmp_path / "run"
    run = traj("-s", noisy_frames / "top.pdb", "-f", noisy_frames / "frames.dcd", "-o", prefix,
               "--cluster", "2", "--npz", "-q", "--annotate", tmp_path / "ann")
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    arrays = np.load(prefix.with_suffix(".npz"))
    neq = {(r["chain"], r["method"], r["residue"]): r["Neq"]
           for r in read_tsv(tmp_path / "run.counts.tsv")}
    medoids = [int(m) for m in re.findall(r"medoid frame (\d+)", run.stdout)]
    assert len(medoids) == 2
    for n, frame in enumerate(medoids, start=1):
        stem = tmp_path / "ann" / f"cluster-{n}"
        row = list(arrays["frames"]).index(frame)
        written = mda.Universe(str(stem) + ".pdb")
        medoid = mda.Universe(str(tmp_path / f"run.cluster-{n}.pdb"))
        np.testing.assert_array_equal(written.atoms.positions, medoid.atoms.positions)
        for residue in written.residues:
            value = neq[(residue.atoms.chainIDs[0], "RMSD", str(residue.resid))]
            expected = 0.0 if value == "NA" else round(float(value), 2)  # 0: no block anywhere
            np.testing.assert_allclose(residue.atoms.tempfactors, expected)
        rows = annotated_rows(str(stem) + ".cif")
        assert len(rows) == arrays["rmsd_index"].shape[1]
        for k, r in enumerate(rows):
            chain, label = str(arrays["chains"][k]), str(arrays["residues"][k])
            assert (r["model"], r["auth_asym_id"], r["auth_seq_id"]) == ("1", chain, label)
            for m, digits in (("rmsd", 3), ("rmsda", 2)):
                index = arrays[f"{m}_index"][row, k]
                assert r[f"{m}_block"] == (LETTERS[index] if index < 16 else "?")
                assert r[m] == (f"{arrays[m][row, k]:.{digits}f}" if index < 16 else "?")
                assert r[f"{m}_neq"] == neq[(chain, m.upper(), label)].replace("NA", "?")
        structure = bio.MMCIFParser(QUIET=True).get_structure("s", str(stem) + ".cif")
        coords = np.array([a.coord for a in structure.get_atoms()])
        np.testing.assert_allclose(coords, written.atoms.positions, atol=1e-3)
        patterns = {".cxc": r"^color /(\w):(\d+) ", ".pml": r"and chain \"(\w)\" and resi (\d+)$"}
        for script, pattern in patterns.items():
            named = re.findall(pattern, Path(str(stem) + script).read_text(), re.M)
            assert sorted(named) == sorted(set(named))
            assert len(named) == len(rows)
    # Without clusters: the first frame read.
    single = traj("-s", noisy_frames / "top.pdb", "-f", noisy_frames / "frames.dcd", "-o",
                  tmp_path / "one", "-b", "3", "-q", "--method", "rmsda", "--annotate",
                  tmp_path / "first")
    assert single.returncode == 0, single.stderr
    assert sorted(p.name for p in (tmp_path / "first").iterdir()) == [
        "frame-3.cif", "frame-3.cxc", "frame-3.pdb", "frame-3.pml"]
    rows = annotated_rows(tmp_path / "first" / "frame-3.cif")
    assert {r["rmsd_block"] for r in rows} == {"?"} and {r["rmsd_neq"] for r in rows} == {"?"}
    assert len({r["rmsda_block"] for r in rows}) > 3
