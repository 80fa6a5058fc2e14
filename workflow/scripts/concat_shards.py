# SPDX-License-Identifier: MIT
# Joins the shards' files of one kind in shard order (Snakemake script of rule merged). Tables keep
# the header line once: every shard must start with the same header, else the shards come from
# different program versions and are not joined. With params.empty_shards, an empty file is a
# shard without rows (a search shard none of whose query files could be used), left out.
# Written under a partial name, then renamed.
import os
import shutil
import sys

header_lines = snakemake.params.header_lines
empty_shards = getattr(snakemake.params, "empty_shards", False)
target = snakemake.output[0]
partial = target + ".partial"

header = None
with open(partial, "wb") as out:
    for path in snakemake.input:
        if empty_shards and os.path.getsize(path) == 0:
            continue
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
if header_lines and header is None:
    os.remove(partial)
    sys.exit("every shard is empty: no input could be used")
os.replace(partial, target)
