#!/usr/bin/env python3
"""Writes the CHARMM-layout fixture and its standard-column twin from one PDB file.

    tests/data/charmm/make_files.py SOURCE.pdb tests/data/charmm

SOURCE is a protein with CHARMM-named hydrogens in the PDB's usual columns (the
interleukin-2 model used here: 126 residues in one blank chain, numbered 4-78 and 83-133).
Three files come out; the first two hold the same atoms with the same coordinate text:

- ``il2_charmm.pdb``: as CHARMM writes a PDB file. Atom names are written from column 13
  (``N   ``, ``HN  ``, ``CA  ``, ``HD11``), the chain column is blank, the segment ``IL2`` is
  in columns 73-76, elements are left out. The N-terminus carries HT1-HT3 instead of HN, the
  C-terminus OT1/OT2 instead of O, CHARMM's names of residues and atoms are used (HSD with
  HD1 and HSE, HB1/HB2, HA1/HA2 on glycine, CD of isoleucine, HD11 rather than 1HD1).
- ``il2_standard.pdb``: the same records in the format's columns (a name of up to three
  characters from column 14), chain A, elements in 77-78, after a HEADER record.
- ``il2_seqres.pdb``: the SEQRES records of the whole mature protein, chain A (133 residues:
  1-3 and 79-82 have no coordinates), for the tests to add to either file.

The added atoms (HT2, HT3, OT2, HD1 of the first histidine) are placed by ideal geometry.
"""

import math
import sys
from pathlib import Path


def vec(a, b):
    return [b[k] - a[k] for k in range(3)]


def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def rotate(point, origin, axis, angle):
    """point rotated by angle (radians) about the axis through origin (Rodrigues)."""
    k = unit(axis)
    v = vec(origin, point)
    c, s = math.cos(angle), math.sin(angle)
    cross = [k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]]
    dot = sum(k[i] * v[i] for i in range(3))
    return [origin[i] + v[i] * c + cross[i] * s + k[i] * dot * (1 - c) for i in range(3)]


def charmm_name(name: str, residue: str) -> str:
    if name[0].isdigit():  # 1HD1 -> HD11
        name = name[1:] + name[0]
    if residue == "ILE" and name == "CD1":
        return "CD"
    if residue == "ILE" and name.startswith("HD1") and len(name) == 4:
        return "HD" + name[3]
    return name


# The residues of the mature protein that the model leaves out.
UNOBSERVED = {1: "ALA", 2: "PRO", 3: "THR", 79: "HIS", 80: "LEU", 81: "ARG", 82: "PRO"}


def main(source: Path, out: Path) -> None:
    atoms = []  # [name, residue name, number, xyz]
    for line in source.read_text().splitlines():
        if line.startswith("ATOM  "):
            residue = line[17:20]
            name = charmm_name(line[12:16].strip(), residue)
            xyz = [float(line[30:38]), float(line[38:46]), float(line[46:54])]
            atoms.append([name, residue, int(line[22:26]), xyz])
    numbers = sorted({a[2] for a in atoms})
    first, last = numbers[0], numbers[-1]

    def find(number, name):
        return next(a for a in atoms if a[2] == number and a[0] == name)

    # N-terminus: HT1 where HN was, HT2 and HT3 turned by 120 degrees about the CA-N bond.
    n, ca = find(first, "N")[3], find(first, "CA")[3]
    hn = find(first, "HN")
    hn[0] = "HT1"
    at = atoms.index(hn)
    atoms[at + 1:at + 1] = [["HT2", hn[1], first, rotate(hn[3], n, vec(ca, n), 2 * math.pi / 3)],
                            ["HT3", hn[1], first, rotate(hn[3], n, vec(ca, n), -2 * math.pi / 3)]]
    # C-terminus: OT1 where O was, OT2 opposite the bisector of C->O and C->CA.
    c, ca = find(last, "C")[3], find(last, "CA")[3]
    o = find(last, "O")
    o[0] = "OT1"
    away = unit([-(x + y) for x, y in zip(unit(vec(c, o[3])), unit(vec(c, ca)))])
    atoms.insert(atoms.index(o) + 1, ["OT2", o[1], last, [c[k] + 1.25 * away[k] for k in range(3)]])
    # The first histidine protonated on ND1 (HSD): HD1 outside the ring, no HE2; the others
    # keep their proton on NE2 (HSE).
    histidines = sorted({a[2] for a in atoms if a[1] == "HIS"})
    for a in [a for a in atoms if a[2] == histidines[0] and a[0] == "HE2"]:
        atoms.remove(a)
    nd1 = find(histidines[0], "ND1")
    ring = [find(histidines[0], "CG")[3], find(histidines[0], "CE1")[3]]
    out_of_ring = unit([-(x + y) for x, y in zip(unit(vec(nd1[3], ring[0])),
                                                   unit(vec(nd1[3], ring[1])))])
    atoms.insert(atoms.index(nd1) + 1, ["HD1", "HIS", histidines[0],
                                        [nd1[3][k] + 1.01 * out_of_ring[k] for k in range(3)]])
    for a in atoms:
        if a[1] == "HIS":
            a[1] = "HSD" if a[2] == histidines[0] else "HSE"

    charmm = ["REMARK FILENAME=\"il2_charmm.pdb\"",
              "REMARK  INTERLEUKIN-2 WITH CHARMM HYDROGENS, ONE SEGMENT",
              "REMARK   DATE:    12/17/26     21:00:00      CREATED BY USER: mirvox"]
    standard = ["HEADER    CYTOKINE                                17-DEC-26   IL2C".ljust(80)]
    seqres = []
    residues = [UNOBSERVED.get(k) or next(a[1] for a in atoms if a[2] == k)
                for k in range(1, last + 1)]
    for row in range(0, len(residues), 13):
        names = " ".join(residues[row:row + 13])
        seqres.append(f"SEQRES {row // 13 + 1:3d} A {len(residues):4d}  {names}".ljust(80))
    for serial, (name, residue, number, xyz) in enumerate(atoms, 1):
        coordinates = "".join(f"{x:8.3f}" for x in xyz)
        charmm.append(f"ATOM  {serial:5d} {name:<4s} {residue} {number:5d}    {coordinates}"
                      f"  1.00  0.00      IL2")
        justified = name if len(name) == 4 else f" {name:<3s}"
        standard.append(f"ATOM  {serial:5d} {justified} {residue} A{number:4d}    {coordinates}"
                        f"  1.00  0.00           {name[0]:>1s}".ljust(80))
    charmm += [f"TER   {len(atoms) + 1:5d}      {atoms[-1][1]}  {last:4d}", "END"]
    standard += [f"TER   {len(atoms) + 1:5d}      {atoms[-1][1]} A{last:4d}".ljust(80), "END".ljust(80)]
    (out / "il2_charmm.pdb").write_text("\n".join(charmm) + "\n")
    (out / "il2_standard.pdb").write_text("\n".join(standard) + "\n")
    (out / "il2_seqres.pdb").write_text("\n".join(seqres) + "\n")


if __name__ == "__main__":
    main(Path(sys.argv[1]), Path(sys.argv[2]))
