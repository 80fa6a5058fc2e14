#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes null_blocks.txt: the null set block E-values are calibrated on.

The background chains are those of the fitting set (aligned_blocks.tsv.gz, part "fit"): their
RMSDA block strings, every fourth chain by name. Each gives two decoys that share its
composition and its runs of one block (helices, strands) but none of its order: the string
reversed, and its runs of one letter shuffled (a fixed seed). Unrelated to any query by
construction, yet as rich in long helices and strands as real chains.
"""

import gzip
import pathlib
import random

HERE = pathlib.Path(__file__).resolve().parent
SEED = 20261218
EVERY = 4


def runs(blocks: str) -> list:
    """The runs of one letter of blocks, in order."""
    out = []
    for letter in blocks:
        if out and out[-1][0] == letter:
            out[-1] += letter
        else:
            out.append(letter)
    return out


def main() -> None:
    chains = {}
    with gzip.open(HERE / "aligned_blocks.tsv.gz", "rt") as table:
        header = table.readline().rstrip("\n").split("\t")
        for line in table:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row["part"] != "fit":
                continue
            for side in ("1", "2"):
                chains[row["chain_" + side]] = row["rmsda_" + side].replace("-", "")
    names = sorted(chains)[::EVERY]
    shuffle = random.Random(SEED)
    lines = []
    for name in names:
        blocks = chains[name]
        lines.append(blocks[::-1])
        pieces = runs(blocks)
        shuffle.shuffle(pieces)
        lines.append("".join(pieces))
    with open(HERE / "null_blocks.txt", "w") as out:
        out.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
