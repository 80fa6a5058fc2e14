# SPDX-License-Identifier: MIT
"""Fixtures shared by the package's tests: the real files, their gzip and mmCIF copies, and
mirvox-batch's outputs on them. Paths come from the environment CTest sets."""

import gzip
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SHARED_DIR = Path(os.environ.get("MIRVOX_SHARED_DIR", Path(__file__).parents[3] / "shared"))
EXAMPLES_DIR = Path(os.environ.get("MIRVOX_EXAMPLES_DIR", Path(__file__).parents[2] / "examples"))
BATCH = os.environ.get("MIRVOX_BATCH", "")
MIRVOX_EXE = os.environ.get("MIRVOX_EXE", "")


def real_files():
    """The real PDB files of the shared folder (none when it is absent)."""
    folder = SHARED_DIR / "pdb"
    if not folder.is_dir():
        return []
    return sorted(p for p in folder.iterdir() if p.suffix in (".pdb", ".ent"))


def need(path_or_program, what):
    if not path_or_program or not (
        Path(path_or_program).exists() or shutil.which(path_or_program)
    ):
        pytest.skip(f"{what} not available")


@pytest.fixture(scope="session")
def structure_files(tmp_path_factory):
    """Every real file as given, as a gzip copy and as an mmCIF copy made by gemmi."""
    files = real_files()
    if not files:
        pytest.skip("no real PDB files in ../shared/pdb")
    folder = tmp_path_factory.mktemp("structures")
    result = []
    for source in files:
        result.append(source)
        compressed = folder / (source.name + ".gz")
        compressed.write_bytes(gzip.compress(source.read_bytes()))
        result.append(compressed)
        if shutil.which("gemmi"):
            converted = folder / (source.stem + ".cif")
            run = subprocess.run(
                ["gemmi", "convert", str(source), str(converted)], capture_output=True
            )
            if run.returncode == 0:
                result.append(converted)
    return [str(p) for p in result]


def parse_fasta(text):
    """{header: letters} of FASTA text."""
    records = {}
    header = None
    for line in text.splitlines():
        if line.startswith(">"):
            header = line[1:]
            records[header] = ""
        else:
            records[header] += line
    return records


def run_batch(paths, folder, *options):
    """mirvox-batch on paths; its FASTA records, table rows and counts rows (when asked)."""
    need(BATCH, "mirvox-batch")
    prefix = Path(folder) / "out"
    subprocess.run(
        [BATCH, "-q", "-j", "2", "-o", str(prefix), *options, *paths],
        check=False,
        capture_output=True,
    )
    fasta = parse_fasta((prefix.parent / "out.fasta").read_text())
    rows = [line.split("\t") for line in (prefix.parent / "out.tsv").read_text().splitlines()[1:]]
    counts_file = prefix.parent / "counts.counts.tsv"
    counts = counts_file.read_text() if counts_file.exists() else None
    return fasta, rows, counts


@pytest.fixture(scope="session")
def batch_outputs(structure_files, tmp_path_factory):
    """mirvox-batch's FASTA records and residue rows on every structure file, every model."""
    return run_batch(structure_files, tmp_path_factory.mktemp("batch"), "--all-models")
