# SPDX-License-Identifier: MIT
"""mdCATH files (HDF5) as topology and frames at once: ProteinBlocks and mirvox-traj give on
a temperature and replica what they give on the same atoms and frames as PDB and DCD; a file
that departs from the layout is one clear error naming the file and the HDF5 path."""

import csv
import shutil
import subprocess
import sys
import warnings

import numpy as np
import pytest

warnings.simplefilter("ignore")
h5py = pytest.importorskip("h5py")
mda = pytest.importorskip("MDAnalysis")
warnings.simplefilter("ignore")

from conftest import parse_fasta  # noqa: E402
from mdcath_support import DOMAIN, ENTRIES, make_mdcath_dataset  # noqa: E402
from mirvox.analysis import ProteinBlocks  # noqa: E402
from mirvox.io import (AmbiguousEntry, MdcathError, mdcath_entries, open_mdcath,  # noqa: E402
                       read_mdcath)
from mirvox.traj import main as traj_main  # noqa: E402

def traj(*args):
    return subprocess.run([sys.executable, "-m", "mirvox.traj", *map(str, args)],
                          capture_output=True, text=True)


@pytest.fixture(scope="module")
def dataset(tmp_path_factory):
    return make_mdcath_dataset(tmp_path_factory.mktemp("mdcath"))


def h5_file(dataset):
    return dataset[0] / f"mdcath_dataset_{DOMAIN}.h5"


def test_entries_are_every_temperature_and_replica(dataset, tmp_path):
    assert mdcath_entries(h5_file(dataset)) == ENTRIES
    assert mdcath_entries(dataset[0] / "single.h5") == [(DOMAIN, "320", "0")]
    # Replica numbers in numeric order, not as text.
    def more_replicas(f):
        for name in ("10", "2"):
            f.copy(f"{DOMAIN}/320/1", f"{DOMAIN}/320/{name}")
    path = damaged_copy(dataset, tmp_path, more_replicas)
    replicas = [r for _, t, r in mdcath_entries(path) if t == "320"]
    assert replicas == ["0", "1", "2", "10"]


RESULT_ARRAYS = ("rmsd_index", "rmsda_index", "rmsd", "rmsda", "frames", "chains", "labels")


@pytest.mark.parametrize("temperature,replica", [e[1:] for e in ENTRIES])
def test_blocks_equal_those_of_pdb_and_dcd(dataset, temperature, replica):
    folder, frames = dataset
    entry = read_mdcath(h5_file(dataset), temperature, replica)
    assert entry.coords.dtype == np.float32
    np.testing.assert_array_equal(entry.coords, frames[temperature, replica])
    u = open_mdcath(h5_file(dataset), int(temperature), int(replica))
    assert u.trajectory.filename == f"{h5_file(dataset)}:/{DOMAIN}/{temperature}/{replica}"
    ours = ProteinBlocks(u.select_atoms("protein"), chunk_size=2).run().results
    reference = mda.Universe(str(folder / "top.pdb"),
                             str(folder / f"{temperature}_{replica}.dcd"))
    theirs = ProteinBlocks(reference.select_atoms("protein")).run().results
    assert ours.rmsd_index.shape == (len(frames[temperature, replica]), 99)
    for name in RESULT_ARRAYS:
        np.testing.assert_array_equal(ours[name], theirs[name], err_msg=name)
    for m in ("rmsd", "rmsda"):
        np.testing.assert_array_equal(ours.counts[m], theirs.counts[m])
        np.testing.assert_array_equal(ours.neq[m], theirs.neq[m])
    # Most windows get a block, and the noise moves some: the frames differ.
    assert np.count_nonzero(ours.rmsd_index < 16) > 0.8 * ours.rmsd_index.size
    assert len({row.tobytes() for row in ours.rmsd_index}) > 1


def read_tsv(path):
    with open(path, newline="") as handle:
        return list(csv.DictReader(handle, delimiter="\t"))


def test_command_writes_what_it_writes_for_pdb_and_dcd(dataset, tmp_path):
    folder, _ = dataset
    h5 = h5_file(dataset)
    run = traj("-s", h5, "--temperature", "450", "--replica", "1", "-o", tmp_path / "h5",
               "--npz", "-q")
    assert run.returncode == 0 and run.stderr == "", run.stderr
    reference = traj("-s", folder / "top.pdb", "-f", folder / "450_1.dcd", "-o",
                     tmp_path / "dcd", "--npz", "-q")
    assert reference.returncode == 0, reference.stderr
    assert run.stdout == reference.stdout == "6 frames, 1 chain(s), 99 residues assigned\n"
    ours, theirs = np.load(tmp_path / "h5.npz"), np.load(tmp_path / "dcd.npz")
    assert sorted(ours.files) == sorted(theirs.files)
    for name in ours.files:
        if name == "times":  # DCD keeps the time step in its own units
            np.testing.assert_allclose(ours[name], theirs[name], rtol=1e-6)
        else:
            np.testing.assert_array_equal(ours[name], theirs[name], err_msg=name)
    # The records name the file and the replica's group; beyond the name they are the same.
    label = f"{h5}:/{DOMAIN}/450/1"
    records = parse_fasta((tmp_path / "h5.fasta").read_text())
    expected = parse_fasta((tmp_path / "dcd.fasta").read_text())
    assert list(records)[1] == f"{label}|frame=0|time=0.000|chain=A|method=RMSDA"
    dcd = str(folder / "450_1.dcd")
    assert {h.replace(label, dcd): s for h, s in records.items()} == expected
    counts = read_tsv(tmp_path / "h5.counts.tsv")
    assert {r["file"] for r in counts} == {label}
    assert [dict(r, file="") for r in counts] == [dict(r, file="") for r in
                                                  read_tsv(tmp_path / "dcd.counts.tsv")]


def test_a_file_of_one_temperature_and_replica_needs_no_options(dataset, tmp_path, capsys):
    folder, frames = dataset
    run = traj("-s", folder / "single.h5", "-o", tmp_path / "one", "-q", "--method", "rmsd")
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("3 frames, ")
    assert len(open_mdcath(folder / "single.h5").trajectory) == 3
    # The name's ending in any case; one option given, the other left to the file.
    shutil.copyfile(folder / "single.h5", tmp_path / "Single.HDF5")
    args = ["-s", tmp_path / "Single.HDF5", "-o", tmp_path / "two", "-q", "--replica", "0"]
    assert traj_main([str(a) for a in args]) == 0, capsys.readouterr().err
    assert (tmp_path / "two.fasta").read_text().count(">") == 3 * 2


def test_without_h5py_the_message_says_so(dataset, tmp_path, capsys, monkeypatch):
    monkeypatch.setitem(sys.modules, "h5py", None)
    with pytest.raises(ModuleNotFoundError, match="^reading mdCATH files needs h5py"):
        mdcath_entries(h5_file(dataset))
    args = ["-s", h5_file(dataset), "-o", tmp_path / "o", "--temperature", "320"]
    assert traj_main([str(a) for a in args]) == 1
    assert capsys.readouterr().err == ("mirvox-traj: reading mdCATH files needs h5py (Debian: "
                                       "python3-h5py)\n")


def damaged_copy(dataset, tmp_path, damage):
    """A copy of the file, changed in place by h5py through ``damage(file)``."""
    path = tmp_path / "damaged.h5"
    shutil.copyfile(h5_file(dataset), path)
    with h5py.File(path, "r+") as f:
        damage(f)
    return path


def replace(path, value):
    """Damage: the dataset at path replaced by value, keeping its attributes."""
    def damage(f):
        attributes = dict(f[path].attrs)
        del f[path]
        f[path] = value
        f[path].attrs.update(attributes)
    return damage


def set_attribute(path, name, value):
    def damage(f):
        if value is None:
            del f[path].attrs[name]
        else:
            f[path].attrs[name] = value
    return damage


def delete(path):
    def damage(f):
        del f[path]
    return damage


COORDS = f"{DOMAIN}/320/0/coords"
# The frames of 320/0 (3 frames of 758 atoms) as the damages below need them.
START = np.zeros((3, 758, 3), dtype=np.float32)

# (case, damage, options (temperature, replica, domain), HDF5 path in the message, text)
BAD_FILES = [
    ("no domain group", delete(DOMAIN), {}, "/", "holds no domain group"),
    ("domain not in the file", None, {"domain": "2abcA00"}, "/2abcA00",
     "no such group (domains: 1hpvA00)"),
    ("temperature not in the file", None, {"temperature": 400, "replica": 0},
     f"/{DOMAIN}/400", "no such group (temperatures: 320, 450)"),
    ("replica not in the file", None, {"temperature": 320, "replica": 7},
     f"/{DOMAIN}/320/7", "no such group (replicas: 0, 1)"),
    ("temperature without replicas", lambda f: f[DOMAIN].create_group("500"),
     {"temperature": 500, "replica": None}, f"/{DOMAIN}/500", "holds no replica group"),
    ("no PDB text", delete(f"{DOMAIN}/pdbProteinAtoms"), {}, f"/{DOMAIN}/pdbProteinAtoms",
     "no such dataset"),
    ("PDB text without atoms", replace(f"{DOMAIN}/pdbProteinAtoms", "REMARK none\nEND\n"), {},
     f"/{DOMAIN}/pdbProteinAtoms", "holds no ATOM or HETATM record"),
    ("numbers for PDB text", replace(f"{DOMAIN}/pdbProteinAtoms", np.zeros((4, 4))), {},
     f"/{DOMAIN}/pdbProteinAtoms", "not PDB text but a float64 array"),
    ("no coords", delete(COORDS), {}, f"/{COORDS}", "no such dataset"),
    ("an atom fewer", replace(COORDS, START[:, 1:]), {}, f"/{COORDS}",
     f"757 atoms a frame but /{DOMAIN}/pdbProteinAtoms has 758"),
    ("an atom more", replace(COORDS, np.zeros((3, 759, 3), np.float32)), {}, f"/{COORDS}",
     "759 atoms a frame"),
    ("coords in nanometres", set_attribute(COORDS, "unit", "nm"), {}, f"/{COORDS}",
     "unit 'nm' is not Angstrom"),
    ("coords without unit", set_attribute(COORDS, "unit", None), {}, f"/{COORDS}",
     "no unit attribute"),
    ("coords of two axes", replace(COORDS, START.reshape(-1, 3)), {}, f"/{COORDS}",
     "shape (2274, 3) is not (frames, atoms, 3)"),
    ("four values an atom", replace(COORDS, np.zeros((3, 758, 4), np.float32)), {},
     f"/{COORDS}", "shape (3, 758, 4) is not (frames, atoms, 3)"),
    ("one frame without its axis", replace(COORDS, START[0]), {}, f"/{COORDS}",
     "shape (758, 3) is not"),
    ("integer coords", replace(COORDS, START.astype(np.int32)), {}, f"/{COORDS}",
     "int32 values, not floating-point coordinates"),
    ("no frame", replace(COORDS, START[:0]), {}, f"/{COORDS}", "holds no frame"),
    ("frame count said otherwise", set_attribute(f"{DOMAIN}/320/0", "numFrames", 4), {},
     f"/{DOMAIN}/320/0", "numFrames is 4 but coords holds 3 frames"),
]


@pytest.mark.parametrize("case,damage,options,group,text", BAD_FILES,
                         ids=[c[0] for c in BAD_FILES])
def test_a_bad_file_is_one_error_naming_file_and_path(dataset, tmp_path, capsys, case, damage,
                                                      options, group, text):
    path = damaged_copy(dataset, tmp_path, damage) if damage else h5_file(dataset)
    # Where the damage is not what is asked for, the entry asked for is 320/0.
    options = {"temperature": 320, "replica": 0, **options}
    with pytest.raises(MdcathError) as raised:
        open_mdcath(path, **options)
    error = raised.value
    assert not isinstance(error, AmbiguousEntry)
    assert error.filename == str(path) and error.group == group
    assert str(error).startswith(f"{path}: {group}: ") and text in str(error), str(error)
    # The command says the same on one line, with status 1 (it names no domain).
    if "domain" in options:
        return
    args = ["-s", path, "-o", tmp_path / "out", "--temperature", options["temperature"]]
    if options["replica"] is not None:
        args += ["--replica", options["replica"]]
    assert traj_main([str(a) for a in args]) == 1
    assert capsys.readouterr().err == f"mirvox-traj: {error}\n"
    assert not (tmp_path / "out.fasta").exists()


def test_files_that_are_not_hdf5_or_are_cut(dataset, tmp_path, capsys):
    text = tmp_path / "text.h5"
    text.write_text((dataset[0] / "top.pdb").read_text())
    cut = tmp_path / "cut.h5"
    data = h5_file(dataset).read_bytes()
    cut.write_bytes(data[:len(data) // 2])
    empty = tmp_path / "empty.h5"
    empty.write_bytes(b"")
    for path in (text, cut, empty):
        with pytest.raises(MdcathError) as raised:
            read_mdcath(path, 320, 0)
        assert str(raised.value).startswith(f"{path}: ")
        assert traj_main(["-s", str(path), "-o", str(tmp_path / "o")]) == 1
        err = capsys.readouterr().err
        assert err == f"mirvox-traj: {raised.value}\n"
    assert str(raised.value) == f"{empty}: not an HDF5 file"
    with pytest.raises(FileNotFoundError):
        mdcath_entries(tmp_path / "none.h5")


def test_several_domains_need_one_named(dataset, tmp_path, capsys):
    path = damaged_copy(dataset, tmp_path, lambda f: f.copy(DOMAIN, "2abcA00"))
    assert mdcath_entries(path) == ENTRIES + [("2abcA00",) + e[1:] for e in ENTRIES]
    with pytest.raises(AmbiguousEntry) as raised:
        read_mdcath(path, 320, 0)
    assert raised.value.level == "domain" and raised.value.choices == [DOMAIN, "2abcA00"]
    assert str(raised.value) == f"{path}: /: holds several domains ({DOMAIN}, 2abcA00)"
    np.testing.assert_array_equal(read_mdcath(path, 450, 1, domain="2abcA00").coords,
                                  dataset[1]["450", "1"])
    # The command names no domain: such a file is one it cannot read.
    assert traj_main(["-s", str(path), "-o", str(tmp_path / "o"), "--temperature", "320",
                      "--replica", "0"]) == 1
    assert capsys.readouterr().err == f"mirvox-traj: {raised.value}\n"


@pytest.mark.parametrize("unit", ["Angstrom", "angstrom", "Å", "\u212b", "A", " Angstroms ",
                                  np.bytes_(b"Angstrom"), np.array(["Angstrom"], dtype="S")],
                         ids=repr)
def test_spellings_of_angstrom_are_taken(dataset, tmp_path, unit):
    path = damaged_copy(dataset, tmp_path, set_attribute(COORDS, "unit", unit))
    np.testing.assert_array_equal(read_mdcath(path, 320, 0).coords, dataset[1]["320", "0"])


@pytest.mark.parametrize("unit", ["nm", "nanometer", "", "pm", 1.0], ids=repr)
def test_other_units_are_refused(dataset, tmp_path, unit):
    path = damaged_copy(dataset, tmp_path, set_attribute(COORDS, "unit", unit))
    with pytest.raises(MdcathError, match="is not Angstrom$"):
        read_mdcath(path, 320, 0)


def test_pdb_text_as_lines_and_frame_count_on_coords(dataset, tmp_path):
    """The PDB text stored as an array of lines, numFrames said by coords itself."""
    pdb = (dataset[0] / "top.pdb").read_text()

    def damage(f):
        replace(f"{DOMAIN}/pdbProteinAtoms", np.array(pdb.splitlines(), dtype="S"))(f)
        f[COORDS].attrs["numFrames"] = np.int64(3)
    path = damaged_copy(dataset, tmp_path, damage)
    entry = read_mdcath(path, "320", "0")
    assert entry.pdb.splitlines() == pdb.splitlines()
    u = open_mdcath(path, 320, 0)
    assert u.atoms.n_atoms == 758 and len(u.trajectory) == 3
    damage = set_attribute(COORDS, "numFrames", 5)
    with pytest.raises(MdcathError, match=f"/{COORDS}: numFrames is 5 but coords holds 3"):
        read_mdcath(damaged_copy(dataset, tmp_path, damage), 320, 0)


def usage_cases(folder, h5):
    top, dcd = folder / "top.pdb", folder / "320_0.dcd"
    return [
        # (arguments, status, the message after "mirvox-traj: ")
        (["-s", top, "-f", dcd, "--temperature", "320"], 2,
         "--temperature and --replica are taken with an mdCATH file (.h5, .hdf5) as "
         "topology -s only"),
        (["-s", top, "--replica", "0"], 2, "--temperature and --replica are taken"),
        (["-s", h5], 2, f"{h5}: /{DOMAIN}: holds several temperatures (320, 450); give "
         "--temperature"),
        (["-s", h5, "--replica", "0"], 2, "holds several temperatures"),
        (["-s", h5, "--temperature", "450"], 2,
         f"{h5}: /{DOMAIN}/450: holds several replicas (0, 1); give --replica"),
        (["-s", h5, "--temperature", "320", "--replica", "0", "-f", dcd], 2,
         f"-f is not taken with an mdCATH file: {h5} holds its frames"),
        (["-s", folder / "none.h5", "--temperature", "320"], 1,
         f"cannot read {folder / 'none.h5'}: No such file or directory"),
        (["-s", folder / "folder.h5"], 1, f"cannot read {folder / 'folder.h5'}: Is a directory"),
    ]


def test_usage_errors_of_the_command(dataset, tmp_path, capsys):
    folder, _ = dataset
    (folder / "folder.h5").mkdir(exist_ok=True)
    for args, status, text in usage_cases(folder, h5_file(dataset)):
        args = [str(a) for a in args + ["-o", tmp_path / "o"]]
        assert traj_main(args) == status, args
        err = capsys.readouterr().err
        assert len(err.splitlines()) == 1 and err.startswith("mirvox-traj: "), (args, err)
        assert text in err, (args, err)
    assert list(tmp_path.iterdir()) == []
