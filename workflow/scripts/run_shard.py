# SPDX-License-Identifier: MIT
# Runs mirvox-batch on one shard's file list (Snakemake script of rule shard_tables).
# Status 1 means some inputs failed and are recorded in the summary: a normal outcome. Any other
# non-zero status or a signal fails the job, so Snakemake retries it. The outputs are written
# under partial names and renamed only when the run has ended well, so a shard is either whole or
# absent.
import os
import subprocess
import sys

SUFFIXES = (".fasta", ".tsv", ".summary.tsv")

partial = snakemake.params.partial
finals = (snakemake.output.fasta, snakemake.output.tsv, snakemake.output.summary)
log = snakemake.log[0]


def remove_partials():
    for suffix in SUFFIXES:
        try:
            os.remove(partial + suffix)
        except FileNotFoundError:
            pass


def fail(reason):
    remove_partials()
    with open(log, errors="replace") as stream:
        tail = "".join(stream.readlines()[-5:])
    sys.exit(f"mirvox-batch {reason} on {snakemake.input.list} (its messages: {log})\n{tail}")


remove_partials()
command = [snakemake.params.exe, "--list", snakemake.input.list, "-o", partial]
command += ["-j", str(snakemake.threads), "--quiet"]
with open(log, "w") as stream:
    status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=stream, stderr=stream).returncode
if status < 0:
    fail(f"was killed by signal {-status}")
if status not in (0, 1):
    fail(f"ended with status {status}")
unwritten = [partial + suffix for suffix in SUFFIXES if not os.path.isfile(partial + suffix)]
if unwritten:
    fail("wrote no " + ", ".join(unwritten))
for suffix, final in zip(SUFFIXES, finals):
    os.replace(partial + suffix, final)
