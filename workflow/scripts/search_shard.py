# SPDX-License-Identifier: MIT
# Runs mirvox-search on one shard's query files against the whole database (Snakemake script of
# rule shard_hits). The hits are written under a partial name and renamed only when the run has
# ended well, so a shard's table is either whole or absent.
#
# One run over a folder skips a file of it that cannot be used (with a warning); given the same
# file by name, mirvox-search stops with status 1 and a line naming it. The shard then drops
# that file and runs again, so that its hits are those of the one run. Any other failure fails
# the job, and Snakemake retries it. A shard none of whose files can be used has no hits: an
# empty file, which the merge leaves out.
import os
import subprocess
import sys

PREFIX = "mirvox-search: "

partial = snakemake.output[0] + ".partial"
log = snakemake.log[0]
with open(snakemake.input.list, encoding="utf-8", errors="surrogateescape") as stream:
    paths = [line.rstrip("\n") for line in stream if line != "\n"]


def fail(reason):
    if os.path.exists(partial):
        os.remove(partial)
    with open(log, errors="replace") as stream:
        tail = "".join(stream.readlines()[-5:])
    sys.exit(f"mirvox-search {reason} on {snakemake.input.list} (its messages: {log})\n{tail}")


def unusable(message):
    """The shard's file a failed run's message names, or None."""
    named = [p for p in paths if message.startswith(PREFIX + p + ":")]
    return max(named, key=len) if named else None


with open(log, "w", errors="replace") as stream:
    while paths:
        command = [snakemake.params.exe, *paths, "-d", snakemake.input.database, "-o", partial]
        command += ["-j", str(snakemake.threads), *snakemake.params.options]
        run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
        message = run.stderr.decode(errors="replace")
        stream.write(message)
        stream.flush()
        if run.returncode < 0:
            fail(f"was killed by signal {-run.returncode}")
        if run.returncode == 1:
            dropped = unusable(message.strip())
            if dropped is not None:
                stream.write(f"search_shard: {dropped} left out, as one run over its folder "
                             "skips it; searching again\n")
                paths.remove(dropped)
                continue
        if run.returncode != 0:
            fail(f"ended with status {run.returncode}")
        break
if not paths:
    open(partial, "wb").close()
elif not os.path.isfile(partial):
    fail(f"wrote no {partial}")
os.replace(partial, snakemake.output[0])
