#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The block substitution matrix and gap costs of block-string alignments, fitted on pairs
of structures aligned in 3D by TM-align.

Stages (``fit_matrix.py all`` runs them in order; ``data/alignment/fetch`` provides the
inputs):

  pairs    the fitting set: chains of ProMod3's non-redundant backbone database, 50-500
           residues, one unbroken backbone, none related by sequence to THESEUS's example
           families (kept for the benchmark); in a seeded random pool of POOL chains, the
           pairs whose Smith-Waterman score (parasail, BLOSUM62, gaps 11/1) is significant
           over the whole pool, the least significant first and at most MAX_PAIRS_PER_CHAIN
           per chain; TM-align on these candidates and on UNRELATED_CONTROLS random pairs;
           candidates with a TM-score >= 0.5 (normalised by the shorter chain) are kept,
           unless one of their chains is at TM >= 0.5 to a representative of a benchmark
           family -> fitting_pairs.tsv
  blocks   blocks of every chain of the kept pairs (mirvox, both methods), written along
           TM-align's alignment -> aligned_blocks.tsv.gz, the intermediate everything below
           is computed from
  fit      counts of block pairs that TM-align superposes within 5 A, log-odds matrix, gap
           costs by grid search on the held-out pairs -> data/block_alignment.json

``fit --keep-gaps`` recomputes the matrix and statistics from the committed intermediate and
keeps the gap costs of the existing JSON (no alignment runs): what the tests check.
"""

from __future__ import annotations

import argparse
import ctypes
import gzip
import hashlib
import json
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np

TOP = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
DEFAULT_CACHE = TOP / "build" / "structures"
DATABASE = Path("usr/share/promod3/loop_data/structure_db.dat")
EXAMPLES = Path("usr/share/doc/theseus/examples")
DATABASE_SOURCE = "promod3-data 3.2.1+ds-6 structure_db.dat"

ALPHABET = "ABCDEFGHIJKLMNOP"
NO_BLOCK = "Z"
GAP = "-"
# Letter codes of the alignments: blocks 0-15, no block 16.
CODES = {letter: code for code, letter in enumerate(ALPHABET + NO_BLOCK)}

SEED = 20261217
MIN_LENGTH, MAX_LENGTH = 50, 500
POOL = 2500                  # chains whose sequences are compared all against all
# A candidate related pair: Smith-Waterman E-value times the number of pairs compared in the
# pool (the chance hits expected over the whole pool) at most this.
CANDIDATE_EVALUE = 1.0
FAMILY_EVALUE = 1e-2         # ... of a chain against the benchmark families' chains
# One structure of each benchmark family: a chain of a kept pair that TM-align puts at a
# TM-score >= MIN_TM (by the shorter chain) to one of them is left out with its pairs.
FAMILY_REPRESENTATIVES = ("ldh/1a5z_A.pdb.gz", "trypsins/1A0J_A.pdb.gz",
                          "cytochromes/d1cih__.pdb.gz")
MAX_CANDIDATES = 3000
MAX_PAIRS_PER_CHAIN = 4
UNRELATED_CONTROLS = 150     # random pool pairs aligned as a control (never fitted)
MIN_TM = 0.5
HELD_OUT_SHARE = 5           # one pair in five (by a hash of its names) is held out
UNITS = 2                    # scores in 1/UNITS bits
PSEUDOCOUNT = 1.0            # added to every ordered block pair
GAP_OPENS = (4, 8, 12, 16, 20, 24, 28, 32, 40)
GAP_EXTENDS = (1, 2, 3, 4, 6, 8)
# Karlin-Altschul parameters of BLOSUM62 with gaps 11/1 (gapped local alignment).
SW_LAMBDA, SW_K = 0.267, 0.041

THREE_TO_ONE = dict(zip(
    "ALA CYS ASP GLU PHE GLY HIS ILE LYS LEU MET ASN PRO GLN ARG SER THR VAL TRP TYR".split(),
    "ACDEFGHIKLMNPQRSTVWY"))
ONE_TO_THREE = {one: three for three, one in THREE_TO_ONE.items()}


# ---------------------------------------------------------------------------------------------
# The database

class Database:
    """ProMod3's structure database (promod3-data 3.2.1, structure_db.dat): a table of
    stretches (PDB id, chain, first residue, length, coordinate shift), the sequences of all
    stretches one after the other, and per residue N, CA, C, O as unsigned 16-bit hundredths
    of an Å above the stretch's shift. A chain with a break in its backbone is stored as
    several stretches."""

    MAGIC = 1234
    HEADER = 77   # magic and the writer's type sizes and flags, then the number of stretches

    def __init__(self, path: Path):
        self.path = Path(path)
        with open(self.path, "rb") as f:
            head = f.read(self.HEADER + 8)
            if struct.unpack_from("<i", head, 0)[0] != self.MAGIC:
                raise ValueError(f"{path}: not a ProMod3 structure database")
            count = struct.unpack_from("<Q", head, self.HEADER)[0]
            table = f.read(64 * count + 16)
        self.ids: List[str] = []
        self.chains: List[str] = []
        offsets, sizes, shifts = [], [], []
        p = 0
        for _ in range(count):
            n = struct.unpack_from("<I", table, p)[0]
            self.ids.append(table[p + 4:p + 4 + n].decode())
            p += 4 + n
            n = struct.unpack_from("<I", table, p)[0]
            self.chains.append(table[p + 4:p + 4 + n].decode())
            p += 4 + n
            offset, size, _start = struct.unpack_from("<IHH", table, p)
            offsets.append(offset)
            sizes.append(size)
            shifts.append(struct.unpack_from("<3f", table, p + 8))
            p += 20
        self.offsets = np.array(offsets, dtype=np.int64)
        self.sizes = np.array(sizes, dtype=np.int64)
        self.shifts = np.array(shifts, dtype=np.float64)
        base = self.HEADER + 8 + p
        with open(self.path, "rb") as f:
            f.seek(base)
            residues = struct.unpack("<Q", f.read(8))[0]
            self.sequence = f.read(residues).decode()
            if struct.unpack("<Q", f.read(8))[0] != residues:
                raise ValueError(f"{path}: unexpected layout after the sequences")
            coordinate_start = f.tell()
        self.coordinates = np.memmap(self.path, dtype="<u2", mode="r", offset=coordinate_start,
                                     shape=(residues, 4, 3))

    def __len__(self) -> int:
        return len(self.ids)

    def name(self, index: int) -> str:
        return f"{self.ids[index]}_{self.chains[index]}"

    def residues(self, index: int) -> str:
        o = self.offsets[index]
        return self.sequence[o:o + self.sizes[index]]

    def atoms(self, index: int) -> np.ndarray:
        """float64 (n, 4, 3): N, CA, C, O of each residue, in Å."""
        o = self.offsets[index]
        raw = np.asarray(self.coordinates[o:o + self.sizes[index]], dtype=np.float64)
        return np.round(raw * 0.01 + self.shifts[index], 3)


def write_pdb(path: Path, sequence: str, atoms: np.ndarray) -> None:
    """A backbone PDB file, chain A, residues numbered from 1 (what TM-align reads)."""
    lines = []
    serial = 1
    for r, letter in enumerate(sequence):
        for k, atom in enumerate(("N", "CA", "C", "O")):
            x, y, z = atoms[r, k]
            lines.append("ATOM  %5d  %-3s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00           %s"
                         % (serial, atom, ONE_TO_THREE[letter], r + 1, x, y, z, atom[0]))
            serial += 1
    path.write_text("\n".join(lines) + "\nTER\nEND\n")


# ---------------------------------------------------------------------------------------------
# Sequence comparison (parasail, through its C interface)

class Aligner:
    """Smith-Waterman scores with BLOSUM62 and gaps 11/1, from parasail's library."""

    def __init__(self):
        lib = ctypes.CDLL("libparasail.so.8")
        lib.parasail_matrix_lookup.restype = ctypes.c_void_p
        lib.parasail_matrix_lookup.argtypes = [ctypes.c_char_p]
        lib.parasail_profile_create_16.restype = ctypes.c_void_p
        lib.parasail_profile_create_16.argtypes = [ctypes.c_char_p, ctypes.c_int,
                                                   ctypes.c_void_p]
        lib.parasail_profile_free.argtypes = [ctypes.c_void_p]
        lib.parasail_sw_striped_profile_16.restype = ctypes.c_void_p
        lib.parasail_sw_striped_profile_16.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                                       ctypes.c_int, ctypes.c_int, ctypes.c_int]
        lib.parasail_result_get_score.argtypes = [ctypes.c_void_p]
        lib.parasail_result_free.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.matrix = lib.parasail_matrix_lookup(b"blosum62")

    def scores(self, query: str, targets: Sequence[bytes]) -> np.ndarray:
        lib = self.lib
        q = query.encode()
        profile = lib.parasail_profile_create_16(q, len(q), self.matrix)
        out = np.empty(len(targets), dtype=np.int32)
        for k, t in enumerate(targets):
            result = lib.parasail_sw_striped_profile_16(profile, t, len(t), 11, 1)
            out[k] = lib.parasail_result_get_score(result)
            lib.parasail_result_free(result)
        lib.parasail_profile_free(profile)
        return out


def evalue(score, m, n):
    return SW_K * m * n * np.exp(-SW_LAMBDA * np.asarray(score, dtype=np.float64))


def family_sequences(examples: Path) -> Dict[str, str]:
    """The chains of every PDB file of THESEUS's examples (first model, CA records)."""
    found: Dict[str, str] = {}
    for path in sorted(examples.rglob("*.pdb*")):
        opener = gzip.open if path.suffix == ".gz" else open
        chains: Dict[str, List[str]] = {}
        seen = set()
        with opener(path, "rt", errors="replace") as f:
            for line in f:
                if line.startswith("ENDMDL"):
                    break
                if line.startswith(("ATOM", "HETATM")) and line[12:16].strip() == "CA":
                    key = (line[21], line[22:27])
                    if key in seen or line[17:20] not in THREE_TO_ONE:
                        continue
                    seen.add(key)
                    chains.setdefault(line[21], []).append(THREE_TO_ONE[line[17:20]])
        for chain, letters in chains.items():
            if len(letters) >= 30:
                found[f"{path.relative_to(examples)}:{chain}"] = "".join(letters)
    return found


# ---------------------------------------------------------------------------------------------
# TM-align

def run_tmalign(first: Path, second: Path) -> str:
    return subprocess.run(["TMalign", str(first), str(second)], check=True,
                          capture_output=True, text=True).stdout


def parse_tmalign(text: str) -> dict:
    """TM-scores (by chain 1, by chain 2), aligned length, RMSD, identity and the three
    alignment lines of TM-align's report."""
    lines = text.splitlines()
    tm = [float(l.split()[1]) for l in lines if l.startswith("TM-score=")]
    head = next(l for l in lines if l.startswith("Aligned length="))
    fields = dict(part.split("=", 1) for part in
                  (p.replace(" ", "") for p in head.split(",")))
    start = next(k for k, l in enumerate(lines) if l.startswith('(":" denotes')) + 1
    first, markers, second = lines[start:start + 3]
    width = max(len(first), len(second))
    return {"tm_1": tm[0], "tm_2": tm[1], "aligned": int(fields["Alignedlength"]),
            "rmsd": float(fields["RMSD"]),
            "identity": float(fields["Seq_ID"].split("=")[-1]),
            "first": first, "markers": markers.ljust(width), "second": second}


# ---------------------------------------------------------------------------------------------
# Stage: pairs

def eligible_chains(db: Database) -> List[int]:
    """Stretches that are whole chains of MIN_LENGTH-MAX_LENGTH standard residues whose
    every C-N link is shorter than 1.8 Å."""
    per_chain: Dict[Tuple[str, str], List[int]] = {}
    for k in range(len(db)):
        per_chain.setdefault((db.ids[k], db.chains[k]), []).append(k)
    chosen = []
    for key in sorted(per_chain):
        stretches = per_chain[key]
        if len(stretches) != 1:
            continue
        k = stretches[0]
        if not MIN_LENGTH <= db.sizes[k] <= MAX_LENGTH:
            continue
        if any(c not in ONE_TO_THREE for c in db.residues(k)):
            continue
        atoms = db.atoms(k)
        links = np.linalg.norm(atoms[1:, 0] - atoms[:-1, 2], axis=1)
        if np.all(links < 1.8):
            chosen.append(k)
    return chosen


def stage_pairs(args) -> None:
    db = Database(args.cache / DATABASE)
    work = args.work
    (work / "pdb").mkdir(parents=True, exist_ok=True)
    (work / "tmalign").mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(SEED)
    chains = eligible_chains(db)
    print(f"database: {len(db)} stretches; eligible chains: {len(chains)}", flush=True)
    pool = sorted(int(k) for k in rng.choice(chains, size=min(POOL, len(chains)),
                                               replace=False))
    aligner = Aligner()
    families = family_sequences(args.cache / EXAMPLES)
    family_bytes = sorted({s.encode() for s in families.values()})
    family_lengths = np.array([len(s) for s in family_bytes])
    kept = []
    excluded = 0
    for k in pool:
        seq = db.residues(k)
        # The E-value against the whole set of distinct family chains.
        e = evalue(aligner.scores(seq, family_bytes), len(seq), family_lengths)
        if e.min() * len(family_bytes) <= FAMILY_EVALUE:
            excluded += 1
        else:
            kept.append(k)
    pool = kept
    print(f"pool: {len(pool)} chains ({excluded} related to the benchmark families "
          f"excluded; {len(family_bytes)} distinct family chains)", flush=True)
    seqs = [db.residues(k).encode() for k in pool]
    lengths = np.array([len(s) for s in seqs])
    candidates = []
    compared = len(pool) * (len(pool) - 1) // 2
    for i in range(len(pool) - 1):
        s = aligner.scores(seqs[i].decode(), seqs[i + 1:])
        e = evalue(s, lengths[i], lengths[i + 1:]) * compared
        for j in np.nonzero(e <= CANDIDATE_EVALUE)[0]:
            candidates.append((float(e[j]), i, i + 1 + int(j)))
    # The least significant first: low identity is what the matrix is for.
    candidates.sort(key=lambda c: (-c[0], c[1], c[2]))
    per_chain = np.zeros(len(pool), dtype=int)
    chosen = []
    for e, i, j in candidates:
        if per_chain[i] < MAX_PAIRS_PER_CHAIN and per_chain[j] < MAX_PAIRS_PER_CHAIN:
            chosen.append((e, i, j, "candidate"))
            per_chain[i] += 1
            per_chain[j] += 1
        if len(chosen) == MAX_CANDIDATES:
            break
    print(f"candidate pairs: {len(candidates)} with E <= {CANDIDATE_EVALUE} over the pool's "
          f"{compared} pairs, "
          f"{len(chosen)} aligned", flush=True)
    related = {(i, j) for _, i, j, _ in chosen}
    wanted = len(chosen) + UNRELATED_CONTROLS
    while len(chosen) < wanted:
        i, j = sorted(int(x) for x in rng.choice(len(pool), size=2, replace=False))
        if (i, j) not in related:
            related.add((i, j))
            chosen.append((float("nan"), i, j, "control"))

    def align(item):
        e, i, j, kind = item
        names = [db.name(pool[i]), db.name(pool[j])]
        files = []
        for name, k in zip(names, (pool[i], pool[j])):
            path = work / "pdb" / f"{name}.pdb"
            if not path.exists():
                write_pdb(path, db.residues(k), db.atoms(k))
            files.append(path)
        cached = work / "tmalign" / f"{names[0]}__{names[1]}.txt"
        if cached.exists():
            text = cached.read_text()
        else:
            text = run_tmalign(*files)
            cached.write_text(text)
        result = parse_tmalign(text)
        result.update(chain_1=names[0], chain_2=names[1], evalue=e, kind=kind,
                      length_1=int(lengths[i]), length_2=int(lengths[j]))
        return result

    with ThreadPoolExecutor(max_workers=args.jobs) as pool_of_workers:
        results = list(pool_of_workers.map(align, chosen))
        # The chains of the kept pairs against the benchmark families' representatives.
        representatives = []
        for name in FAMILY_REPRESENTATIVES:
            path = work / "families" / (Path(name).name[:-3])
            path.parent.mkdir(parents=True, exist_ok=True)
            with gzip.open(args.cache / EXAMPLES / name, "rb") as f:
                path.write_bytes(f.read())
            representatives.append(path)
        kept = sorted({r[key] for r in results if r["kind"] == "candidate" and
                       tm_shorter(r) >= MIN_TM for key in ("chain_1", "chain_2")})

        def near_family(name):
            best = 0.0
            for path in representatives:
                cached = work / "tmalign" / f"{name}__{path.stem}.txt"
                if cached.exists():
                    text = cached.read_text()
                else:
                    text = run_tmalign(work / "pdb" / f"{name}.pdb", path)
                    cached.write_text(text)
                t = parse_tmalign(text)
                best = max(best, t["tm_1"], t["tm_2"])
            return best

        family_tm = dict(zip(kept, pool_of_workers.map(near_family, kept)))
    near = {name for name, tm in family_tm.items() if tm >= MIN_TM}
    for r in results:
        r["family_tm"] = max(family_tm.get(r["chain_1"], 0.0), family_tm.get(r["chain_2"], 0.0))
    print(f"benchmark families: {len(near)} of the {len(kept)} chains of the kept pairs at "
          f"TM >= {MIN_TM} to a representative, left out", flush=True)
    write_pairs(work / "aligned_pairs.json", results)
    report_pairs(results)


def write_pairs(path: Path, results: List[dict]) -> None:
    path.write_text(json.dumps(results))


def tm_shorter(r: dict) -> float:
    return r["tm_1"] if r["length_1"] <= r["length_2"] else r["tm_2"]


def held_out(chain_1: str, chain_2: str) -> bool:
    digest = hashlib.sha256(f"{chain_1} {chain_2}".encode()).digest()
    return digest[0] % HELD_OUT_SHARE == 0


def report_pairs(results: List[dict]) -> None:
    related = [r for r in results if r["kind"] == "candidate"]
    controls = [r for r in results if r["kind"] == "control"]
    print(f"TM-align: {len(related)} candidate pairs, "
          f"{sum(tm_shorter(r) >= MIN_TM for r in related)} with TM >= {MIN_TM}; "
          f"{len(controls)} random pairs, {sum(tm_shorter(r) >= MIN_TM for r in controls)} "
          f"with TM >= {MIN_TM}", flush=True)


# ---------------------------------------------------------------------------------------------
# Stage: blocks

def stage_blocks(args) -> None:
    import mirvox
    db = Database(args.cache / DATABASE)
    index = {db.name(k): k for k in range(len(db))}
    results = json.loads((args.work / "aligned_pairs.json").read_text())
    kept = [r for r in results if r["kind"] == "candidate" and tm_shorter(r) >= MIN_TM and
            r["family_tm"] < MIN_TM]
    kept.sort(key=lambda r: (r["chain_1"], r["chain_2"]))
    blocks: Dict[str, Dict[str, str]] = {}
    for name in sorted({r["chain_1"] for r in kept} | {r["chain_2"] for r in kept}):
        atoms = db.atoms(index[name])
        assignment = mirvox.assign(np.ascontiguousarray(atoms[:, :3]))
        blocks[name] = {"rmsd": assignment.rmsd_blocks, "rmsda": assignment.rmsda_blocks}
    with open(HERE / "fitting_pairs.tsv", "w") as f:
        f.write("chain_1\tchain_2\tlength_1\tlength_2\ttm_score\ttm_1\ttm_2\tidentity\t"
                "aligned\trmsd\tpool_evalue\tfamily_tm\tpart\n")
        for r in kept:
            part = "held_out" if held_out(r["chain_1"], r["chain_2"]) else "fit"
            f.write(f"{r['chain_1']}\t{r['chain_2']}\t{r['length_1']}\t{r['length_2']}\t"
                    f"{tm_shorter(r):.4f}\t{r['tm_1']:.4f}\t{r['tm_2']:.4f}\t"
                    f"{r['identity']:.3f}\t{r['aligned']}\t{r['rmsd']:.2f}\t"
                    f"{r['evalue']:.2e}\t{r['family_tm']:.4f}\t{part}\n")
    with gzip.GzipFile(HERE / "aligned_blocks.tsv.gz", "wb", mtime=0) as raw:
        raw.write(b"chain_1\tchain_2\tpart\tmarkers\trmsda_1\trmsda_2\trmsd_1\trmsd_2\n")
        for r in kept:
            part = "held_out" if held_out(r["chain_1"], r["chain_2"]) else "fit"
            markers = "".join(m if m in ":." else GAP for m in r["markers"])
            row = [r["chain_1"], r["chain_2"], part, markers]
            for kind in ("rmsda", "rmsd"):
                for name, column in ((r["chain_1"], r["first"]), (r["chain_2"], r["second"])):
                    row.append(spread(blocks[name][kind], column))
            raw.write(("\t".join(row) + "\n").encode())
    print(f"blocks: {len(blocks)} chains, {len(kept)} pairs", flush=True)


def spread(blocks: str, column: str) -> str:
    """The blocks of a chain laid along its row of the alignment (gaps kept)."""
    out = []
    k = 0
    for c in column:
        if c == GAP:
            out.append(GAP)
        else:
            out.append(blocks[k])
            k += 1
    if k != len(blocks):
        raise ValueError("alignment row and chain differ in length")
    return "".join(out)


# ---------------------------------------------------------------------------------------------
# Stage: fit

class Pair:
    """One aligned pair of the intermediate."""

    def __init__(self, row: Dict[str, str], kind: str):
        self.chain_1, self.chain_2 = row["chain_1"], row["chain_2"]
        self.held_out = row["part"] == "held_out"
        self.markers = row["markers"]
        self.row_1, self.row_2 = row[f"{kind}_1"], row[f"{kind}_2"]
        self.blocks_1 = self.row_1.replace(GAP, "")
        self.blocks_2 = self.row_2.replace(GAP, "")

    def close_pairs(self) -> List[Tuple[int, int]]:
        """(i, j) residue pairs TM-align superposes within 5 Å."""
        out = []
        i = j = 0
        for a, m, b in zip(self.row_1, self.markers, self.row_2):
            if a != GAP and b != GAP and m == ":":
                out.append((i, j))
            i += a != GAP
            j += b != GAP
        return out


def read_intermediate(path: Path, kind: str) -> List[Pair]:
    with gzip.open(path, "rt") as f:
        header = f.readline().rstrip("\n").split("\t")
        return [Pair(dict(zip(header, line.rstrip("\n").split("\t"))), kind) for line in f]


def pair_counts(pairs: Sequence[Pair]) -> np.ndarray:
    """Symmetric (16, 16) counts of the block pairs within 5 Å (pairs with Z left out)."""
    counts = np.zeros((16, 16), dtype=np.int64)
    for p in pairs:
        for a, m, b in zip(p.row_1, p.markers, p.row_2):
            if m == ":" and a in ALPHABET and b in ALPHABET:
                counts[CODES[a], CODES[b]] += 1
    return counts + counts.T


def background(pairs: Sequence[Pair]) -> np.ndarray:
    """Block frequencies over the distinct chains of the pairs, each chain once (Z left out)."""
    chains: Dict[str, str] = {}
    for p in pairs:
        chains[p.chain_1] = p.blocks_1
        chains[p.chain_2] = p.blocks_2
    counts = np.zeros(16, dtype=np.int64)
    for name in sorted(chains):
        for c in chains[name]:
            if c in ALPHABET:
                counts[CODES[c]] += 1
    return counts / counts.sum()


def log_odds(counts: np.ndarray, freqs: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """Rounded scores in 1/UNITS bits and the unrounded ones."""
    target = (counts + PSEUDOCOUNT) / (counts.sum() + PSEUDOCOUNT * counts.size)
    exact = UNITS * np.log2(target / np.outer(freqs, freqs))
    exact = (exact + exact.T) / 2
    return np.rint(exact).astype(int), exact


def ungapped_lambda(matrix: np.ndarray, freqs: np.ndarray) -> float:
    """λ of Σ p_a p_b exp(λ s_ab) = 1 (ungapped Karlin-Altschul), per score unit."""
    weights = np.outer(freqs, freqs)
    f = lambda x: float((weights * np.exp(x * matrix)).sum() - 1.0)
    low, high = 1e-6, 1.0
    while f(high) < 0:
        high *= 2
    for _ in range(200):
        middle = (low + high) / 2
        if f(middle) < 0:
            low = middle
        else:
            high = middle
    return (low + high) / 2


def scoring_table(matrix: np.ndarray) -> np.ndarray:
    """(17, 17): the matrix, and 0 for a residue without a block against anything."""
    table = np.zeros((17, 17), dtype=np.int64)
    table[:16, :16] = matrix
    return table


def encode(blocks: str) -> np.ndarray:
    return np.array([CODES[c] for c in blocks], dtype=np.int64)


NEG = -(1 << 40)


def align_batch(firsts: Sequence[np.ndarray], seconds: Sequence[np.ndarray], table: np.ndarray,
                gap_open: int, gap_extend: int, traceback: bool = True):
    """Semi-global alignments (end gaps free) with affine gaps, a gap of length L costing
    gap_open + (L - 1) * gap_extend, many pairs at once. Returns the scores and, with
    traceback, the aligned (i, j) residue pairs of each alignment."""
    b = len(firsts)
    n = max(len(x) for x in firsts)
    m = max(len(y) for y in seconds)
    lengths_1 = np.array([len(x) for x in firsts])
    lengths_2 = np.array([len(y) for y in seconds])
    x = np.full((b, n), 16, dtype=np.int64)
    y = np.full((b, m), 16, dtype=np.int64)
    for k in range(b):
        x[k, :len(firsts[k])] = firsts[k]
        y[k, :len(seconds[k])] = seconds[k]
    columns = np.arange(m + 1)
    h_prev = np.zeros((b, m + 1), dtype=np.int64)      # free leading gaps
    f_prev = np.full((b, m + 1), NEG, dtype=np.int64)
    best = np.full(b, NEG, dtype=np.int64)
    best_at = np.zeros((b, 2), dtype=np.int64)
    if traceback:
        h_from = np.zeros((b, n + 1, m + 1), dtype=np.uint8)   # 0 diagonal, 1 F, 2 E, 3 start
        f_open = np.zeros((b, n + 1, m + 1), dtype=bool)
        e_from = np.zeros((b, n + 1, m + 1), dtype=np.int16)
        h_from[:, 0, :] = 3
        h_from[:, :, 0] = 3
    # The last column is where each first chain ends: free trailing gaps of the second.
    ends_2 = lengths_2
    for i in range(1, n + 1):
        sub = table[x[:, i - 1][:, None], y]                  # (b, m)
        diag = h_prev[:, :-1] + sub
        f_new = np.maximum(f_prev - gap_extend, h_prev - gap_open)
        f_opened = h_prev - gap_open >= f_prev - gap_extend
        h_partial = np.empty((b, m + 1), dtype=np.int64)
        h_partial[:, 0] = 0
        h_partial[:, 1:] = np.maximum(diag, f_new[:, 1:])
        f_new[:, 0] = NEG
        # E[j] = max over k < j of h_partial[k] - open - (j - 1 - k) * extend.
        value = h_partial + columns * gap_extend
        running = np.maximum.accumulate(value, axis=1)
        where = np.where(value == running, columns, 0)
        source = np.maximum.accumulate(where, axis=1)
        e_new = np.full((b, m + 1), NEG, dtype=np.int64)
        e_new[:, 1:] = running[:, :-1] - gap_open - (columns[1:] - 1) * gap_extend
        h = np.maximum(h_partial, e_new)
        h[:, 0] = 0
        if traceback:
            # Preferring the diagonal, then F: a cell an E gap starts from is never read
            # as an E cell itself.
            state = np.where(h[:, 1:] == diag, 0, np.where(h[:, 1:] == f_new[:, 1:], 1, 2))
            h_from[:, i, 1:] = state
            f_open[:, i] = f_opened
            e_from[:, i, 1:] = source[:, :-1]
        # Trailing gaps of the first chain: every row's end column counts.
        active = i <= lengths_1
        end_values = h[np.arange(b), ends_2]
        better = active & (end_values > best)
        best = np.where(better, end_values, best)
        best_at[better] = np.stack([np.full(better.sum(), i), ends_2[better]], axis=1)
        # ... and the last row of each first chain, every column.
        last = i == lengths_1
        if last.any():
            masked = np.where(columns[None, :] <= lengths_2[:, None], h, NEG)
            col = masked.argmax(axis=1)
            values = masked[np.arange(b), col]
            better = last & (values > best)
            best = np.where(better, values, best)
            best_at[better] = np.stack([np.full(better.sum(), i), col[better]], axis=1)
        h_prev, f_prev = h, f_new
    if not traceback:
        return best, None
    paths = []
    for k in range(b):
        i, j = best_at[k]
        state = 0
        aligned = []
        while i > 0 and j > 0:
            if state == 0:
                came = h_from[k, i, j]
                if came == 0:
                    aligned.append((i - 1, j - 1))
                    i -= 1
                    j -= 1
                elif came == 1:
                    state = 1
                elif came == 2:
                    state = 2
                else:
                    break
            elif state == 1:
                opened = f_open[k, i, j]
                i -= 1
                if opened:
                    state = 0
            else:
                j = int(e_from[k, i, j])
                state = 0
        paths.append(aligned[::-1])
    return best, paths


def recovery(pairs: Sequence[Pair], table: np.ndarray, gap_open: int, gap_extend: int,
             batch: int = 48) -> Tuple[int, int]:
    """TM-align's pairs within 5 Å that the block alignment also aligns, and their number."""
    found = total = 0
    order = sorted(range(len(pairs)),
                   key=lambda k: (len(pairs[k].blocks_1), len(pairs[k].blocks_2)))
    for start in range(0, len(order), batch):
        chunk = [pairs[k] for k in order[start:start + batch]]
        _, paths = align_batch([encode(p.blocks_1) for p in chunk],
                               [encode(p.blocks_2) for p in chunk], table, gap_open, gap_extend)
        for p, path in zip(chunk, paths):
            reference = set(p.close_pairs())
            found += len(reference & set(path))
            total += len(reference)
    return found, total


def fit_gaps(pairs: Sequence[Pair], table: np.ndarray) -> Tuple[int, int, dict]:
    grid = {}
    for gap_open in GAP_OPENS:
        for gap_extend in GAP_EXTENDS:
            if gap_extend > gap_open:
                continue
            found, total = recovery(pairs, table, gap_open, gap_extend)
            grid[f"{gap_open}/{gap_extend}"] = round(found / total, 4)
            print(f"  gaps {gap_open}/{gap_extend}: {found / total:.4f}", flush=True)
    best = max(grid, key=lambda key: (grid[key], [-int(v) for v in key.split("/")]))
    gap_open, gap_extend = (int(v) for v in best.split("/"))
    return gap_open, gap_extend, grid


def matrix_statistics(pairs: Sequence[Pair]) -> dict:
    """Stage c: what the JSON holds besides the gap costs, from the fitting part."""
    fitting = [p for p in pairs if not p.held_out]
    counts = pair_counts(fitting)
    freqs = background(fitting)
    matrix, _ = log_odds(counts, freqs)
    expected = float((np.outer(freqs, freqs) * matrix).sum())
    return {"matrix": matrix, "counts": counts, "background": freqs, "expected": expected,
            "lambda": ungapped_lambda(matrix, freqs),
            "chains": len({p.chain_1 for p in pairs} | {p.chain_2 for p in pairs}),
            "pairs": len(pairs), "fit_pairs": len(fitting),
            "held_out_pairs": len(pairs) - len(fitting),
            "aligned_pairs": int(counts.sum() // 2)}


def document(stats: dict, kind: str, gap_open: int, gap_extend: int,
             held: Optional[dict]) -> dict:
    doc = {
        "alphabet": ALPHABET,
        "blocks": kind,
        "units": f"1/{UNITS} bit" if UNITS > 1 else "bit",
        "matrix": [[int(v) for v in row] for row in stats["matrix"]],
        "no_block": {"letter": NO_BLOCK, "score": 0,
                     "rule": "a residue without a block (Z) scores 0 against every block "
                             "and against Z; it is aligned or gapped like any residue"},
        "gap_open": gap_open,
        "gap_extend": gap_extend,
        "gap_rule": "a gap of length L costs gap_open + (L - 1) * gap_extend",
        "fitted_on": {"source": DATABASE_SOURCE, "chains": stats["chains"],
                      "pairs": stats["pairs"], "fit_pairs": stats["fit_pairs"],
                      "held_out_pairs": stats["held_out_pairs"],
                      "aligned_block_pairs": stats["aligned_pairs"],
                      "list": "data/alignment/fitting_pairs.tsv",
                      "intermediate": "data/alignment/aligned_blocks.tsv.gz",
                      "reference": "TM-align pairs within 5 A, TM-score >= 0.5 by the "
                                   "shorter chain"},
        "background": {c: round(float(f), 6) for c, f in zip(ALPHABET, stats["background"])},
        "expected_score": round(stats["expected"], 6),
        "lambda": round(stats["lambda"], 6),
    }
    if held is not None:
        doc["gap_fit"] = held
    return doc


def stage_fit(args) -> None:
    out = Path(args.output)
    pairs = read_intermediate(Path(args.intermediate), args.blocks)
    stats = matrix_statistics(pairs)
    table = scoring_table(stats["matrix"])
    if args.keep_gaps:
        previous = json.loads(out.read_text())
        gap_open, gap_extend = previous["gap_open"], previous["gap_extend"]
        held = previous.get("gap_fit")
    else:
        held_out_pairs = [p for p in pairs if p.held_out]
        gap_open, gap_extend, grid = fit_gaps(held_out_pairs, table)
        held = {"method": "semi-global alignment (free end gaps) of the held-out pairs' "
                          "block strings; share of TM-align's pairs within 5 A that it "
                          "aligns too", "grid": grid,
                "recovered": grid[f"{gap_open}/{gap_extend}"]}
    doc = document(stats, args.blocks, gap_open, gap_extend, held)
    out.write_text(dumps(doc))
    print(f"matrix: diagonal {np.diag(stats['matrix']).tolist()}, expected score "
          f"{stats['expected']:.3f}, gaps {gap_open}/{gap_extend}", flush=True)


def dumps(doc: dict) -> str:
    """JSON with one matrix row per line."""
    text = json.dumps(doc, indent=1)
    rows = ",\n".join("  " + json.dumps(row) for row in doc["matrix"])
    start = text.index('"matrix": [') + len('"matrix": [')
    end = text.index("]\n ]", start) + len("]\n ]")
    return text[:start] + "\n" + rows + "\n ]" + text[end:] + "\n"


def main(argv: Optional[List[str]] = None) -> None:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("stage", choices=("all", "pairs", "blocks", "fit"))
    parser.add_argument("--cache", type=Path, default=DEFAULT_CACHE,
                        help="folder data/alignment/fetch unpacked into")
    parser.add_argument("--work", type=Path, default=TOP / "build" / "alignment",
                        help="folder of the chains' PDB files and TM-align's reports")
    parser.add_argument("--jobs", type=int, default=1, help="TM-align runs at once")
    parser.add_argument("--blocks", choices=("rmsda", "rmsd"), default="rmsda")
    parser.add_argument("--intermediate", default=str(HERE / "aligned_blocks.tsv.gz"))
    parser.add_argument("--output", default=str(TOP / "data" / "block_alignment.json"))
    parser.add_argument("--keep-gaps", action="store_true",
                        help="recompute the matrix only, keeping the gap costs of --output")
    args = parser.parse_args(argv)
    if args.stage in ("all", "pairs"):
        stage_pairs(args)
    if args.stage in ("all", "blocks"):
        stage_blocks(args)
    if args.stage in ("all", "fit"):
        stage_fit(args)


if __name__ == "__main__":
    sys.exit(main())
