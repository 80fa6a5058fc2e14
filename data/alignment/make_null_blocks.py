#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes null_blocks.txt: the null set block E-values are calibrated on.

The background chains are those of the fitting set (aligned_blocks.tsv.gz, part "fit"): the
first chain of each pair, every second one by name, as its RMSDA block string. Real chains, so
that the null scores carry the local motifs (helix caps, hairpins) that any two proteins
share; a query related to one of them only widens its fit a little, for the fit takes every
score of some 250 chains.
"""

import gzip
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
EVERY = 2


def main() -> None:
    chains = {}
    with gzip.open(HERE / "aligned_blocks.tsv.gz", "rt") as table:
        header = table.readline().rstrip("\n").split("\t")
        for line in table:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row["part"] == "fit":
                chains[row["chain_1"]] = row["rmsda_1"].replace("-", "")
    names = sorted(chains)[::EVERY]
    with open(HERE / "null_blocks.txt", "w") as out:
        out.write("".join(chains[name] + "\n" for name in names))


if __name__ == "__main__":
    main()
