# SPDX-License-Identifier: MIT
# Joins the shards' files of one kind in shard order (Snakemake script of rule merged). Tables keep
# the header line once: every shard must start with the same header, else the shards come from
# different mirvox-batch versions and are not joined. Written under a partial name, then renamed.
import os
import shutil
import sys

header_lines = snakemake.params.header_lines
target = snakemake.output[0]
partial = target + ".partial"

header = None
with open(partial, "wb") as out:
    for path in snakemake.input:
        with open(path, "rb") as shard:
            if header_lines:
                first = shard.readline()
                if not first.endswith(b"\n"):
                    os.remove(partial)
                    sys.exit(f"{path} has no header line")
                if header is None:
                    header = first
                    out.write(first)
                elif first != header:
                    os.remove(partial)
                    sys.exit(f"the header line of {path} differs from that of {snakemake.input[0]}")
            shutil.copyfileobj(shard, out, 1 << 20)
os.replace(partial, target)
