"""What the benchmark scripts of this folder share: reading their tables and the amino-acid
aligner they compare with."""

from __future__ import annotations

from pathlib import Path

from Bio import Align
from Bio.Align import substitution_matrices


def read_tsv(path: Path) -> list[dict[str, str]]:
    """Rows of a tab-separated table with a header, as dictionaries."""
    lines = path.read_text().splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:] if line]


def amino_acid_aligner(mode: str) -> Align.PairwiseAligner:
    """A "global" or "local" aligner: BLOSUM62, a gap of k residues costing 11 + (k - 1), end
    gaps counted in global mode."""
    aligner = Align.PairwiseAligner()
    aligner.mode = mode
    aligner.substitution_matrix = substitution_matrices.load("BLOSUM62")
    aligner.open_gap_score = -11
    aligner.extend_gap_score = -1
    return aligner
