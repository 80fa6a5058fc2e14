# SPDX-License-Identifier: MIT
# A structure search on a cluster or on one machine: the database is made once
# (mirvox-search --make-db), the query files are cut into shards of queries_per_shard files, one
# mirvox-search job per shard searches the whole database, and the shards' hits are joined into
# one table equal byte for byte to a single `mirvox-search QUERIES -d DATABASE -o HITS` run (a
# query's hits depend on it and the database alone; the table's header is kept once). The query
# files are listed as one run would read them: `mirvox-batch --print-inputs`, the walk of folders
# the search shares with the batch. Settings: workflow/search.yaml.
import os
import shlex
import shutil
import subprocess
import sys
from functools import lru_cache

from snakemake.exceptions import WorkflowError

sys.path.insert(0, os.path.join(workflow.basedir, "scripts"))
from sharding import named_shards  # noqa: E402


configfile: os.path.join(workflow.basedir, "search.yaml")


def whole_number(key, least=1):
    value = config[key]
    if isinstance(value, bool) or not isinstance(value, int) or value < least:
        raise WorkflowError(
            f"config: {key} must be a whole number of at least {least}, not {value!r}"
        )
    return value


def paths_setting(key):
    """A setting naming one path or a list of them; every one must exist."""
    value = config[key]
    paths = [str(p) for p in (value if isinstance(value, (list, tuple)) else [value]) if str(p)]
    if not paths:
        raise WorkflowError(f"config: give {key}, e.g. --config queries=DIR database=DIR")
    for path in paths:
        if not os.path.exists(path):
            raise WorkflowError(f"{key} not found: {path}")
    return paths


def executable(key, target):
    """Absolute path of a program named in the config (a path, or a name looked up on PATH)."""
    name = str(config[key])
    path = shutil.which(name) if os.sep not in name else name
    if not path or not os.path.isfile(path) or not os.access(path, os.X_OK):
        raise WorkflowError(
            f"{target} executable not found: {name} (build it with `cmake --preset release && "
            f"cmake --build --preset release --target {target}`, or set {key} in the config)"
        )
    return os.path.abspath(path)


OUT = str(config["outdir"])
HITS = f"{OUT}/{config['hits']}"
DATABASE = f"{OUT}/database.mvdb"
PER_SHARD = whole_number("queries_per_shard")
THREADS = whole_number("threads")
RETRIES = whole_number("retries", least=0)
QUERIES = paths_setting("queries")
DATABASE_INPUTS = paths_setting("database")
SEARCH = executable("mirvox_search", "mirvox-search")
BATCH = executable("mirvox_batch", "mirvox-batch")
OPTIONS = shlex.split(str(config["options"] or ""))


@lru_cache(maxsize=None)
def shards():
    """Shard name -> its query files, in the order one run reads them; listed once, where
    snakemake runs."""
    command = [BATCH, "--print-inputs", *QUERIES]
    run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
    if run.returncode != 0:
        raise WorkflowError(
            f"`{shlex.join(command)}` ended with status {run.returncode}:\n"
            + run.stderr.decode(errors="replace")
        )
    paths = run.stdout.decode(errors="surrogateescape").split("\n")
    if paths[-1] == "":
        paths.pop()
    if not paths:
        raise WorkflowError(
            "no query files: no PDB/mmCIF files in " + ", ".join(QUERIES)
        )
    return named_shards(paths, PER_SHARD)


wildcard_constraints:
    shard=r"shard-\d+-[0-9a-f]+",


localrules:
    all,
    shard_list,
    merged,


# Every shard's hits are kept as results too, so a rerun redoes a shard whose table is gone.
rule all:
    input:
        HITS,
        lambda w: [f"{OUT}/shards/{shard}.tsv" for shard in shards()],


rule database:
    output:
        DATABASE,
    log:
        f"{OUT}/logs/database.log",
    params:
        command=shlex.join([SEARCH, "--make-db", DATABASE, *DATABASE_INPUTS]),
    retries: RETRIES
    shell:
        "{params.command} 2>{log}"


rule shard_list:
    output:
        f"{OUT}/shards/{{shard}}.list",
    params:
        paths=lambda w: shards()[w.shard],
    script:
        "scripts/write_list.py"


rule shard_hits:
    input:
        list=f"{OUT}/shards/{{shard}}.list",
        database=DATABASE,
    output:
        f"{OUT}/shards/{{shard}}.tsv",
    log:
        f"{OUT}/logs/{{shard}}.log",
    params:
        exe=SEARCH,
        options=OPTIONS,
    threads: THREADS
    retries: RETRIES
    script:
        "scripts/search_shard.py"


rule merged:
    input:
        lambda w: [f"{OUT}/shards/{shard}.tsv" for shard in shards()],
    output:
        HITS,
    params:
        header_lines=1,
        empty_shards=True,
    script:
        "scripts/concat_shards.py"
