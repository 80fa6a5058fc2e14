# SPDX-License-Identifier: MIT
# Writes one shard's input paths, one per line, as mirvox-batch --list reads them (Snakemake script
# of rule shard_list).
with open(snakemake.output[0], "w", encoding="utf-8", errors="surrogateescape") as stream:
    stream.writelines(path + "\n" for path in snakemake.params.paths)
