# SPDX-License-Identifier: MIT
# An MD dataset (a manifest or a folder of mdCATH files) on a cluster or on one machine: the
# systems are cut into shards; per shard one job runs the trajectories and one the systems'
# comparisons and report pages, then one job writes the summary and the report's index. Every
# job is a step of mirvox-dataset itself (--step, --shard), so the outputs are byte for byte
# those of `mirvox-dataset DATASET -o OUTDIR` (the index's date aside: set SOURCE_DATE_EPOCH to
# fix it). Each shard job leaves a marker in OUTDIR/.workflow; a marker whose shard misses any
# of the files showing that a trajectory or system ran (its status.tsv, comparisons.tsv) is
# removed when the run starts: delete a trajectory's files and a rerun runs its shard again.
# Settings: workflow/dataset.yaml.
import os
import shlex
import subprocess
from functools import lru_cache

from snakemake.exceptions import WorkflowError


configfile: os.path.join(workflow.basedir, "dataset.yaml")


def whole_number(key, least=1):
    value = config[key]
    if isinstance(value, bool) or not isinstance(value, int) or value < least:
        raise WorkflowError(
            f"config: {key} must be a whole number of at least {least}, not {value!r}"
        )
    return value


DATASET = str(config["dataset"])
OUT = str(config["outdir"])
REFERENCE = str(config["reference"] or "")
PER_SHARD = whole_number("systems_per_shard")
THREADS = whole_number("threads")
RETRIES = whole_number("retries", least=0)
COMMAND = shlex.split(str(config["mirvox_dataset"]))
if not DATASET:
    raise WorkflowError("config: give the dataset, e.g. --config dataset=PATH outdir=DIR")
if not os.path.exists(DATASET):
    raise WorkflowError(f"dataset not found: {DATASET}")
# The words every step shares: the dataset, the folder and the reference as the user gave them
# (the index shows the run as this one command).
BASE = COMMAND + [DATASET, "-o", OUT] + (["--reference", REFERENCE] if REFERENCE else [])
SHARDING = ["--systems-per-shard", str(PER_SHARD)]
LOGS = f"{OUT}/.workflow"


@lru_cache(maxsize=None)
def shards():
    """Shard number -> {"trajectories": status files, "systems": comparisons files}, as
    mirvox-dataset cuts and names them; the dataset is read once, where snakemake runs."""
    command = BASE + SHARDING + ["--list-shards"]
    run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if run.returncode != 0:
        raise WorkflowError(run.stderr.strip() or f"`{shlex.join(command)}` failed")
    listed = {}
    for line in run.stdout.splitlines():
        shard, step, path = line.split("\t", 2)
        listed.setdefault(int(shard), {"trajectories": [], "systems": []})[step].append(path)
    return listed


def marker(kind, shard):
    return f"{LOGS}/{kind}-{shard}.done"


def markers():
    """Every shard's two markers. A marker whose shard lacks any of its files (a trajectory's
    or a system's files deleted) is removed first, so that snakemake runs that shard again and
    everything after it; evaluated once, by the run's target."""
    wanted = []
    for shard, files in shards().items():
        for kind in ("trajectories", "systems"):
            path = marker(kind, shard)
            if os.path.exists(path) and not all(os.path.exists(f) for f in files[kind]):
                os.remove(path)
            wanted.append(path)
    return wanted


def step(name, shard=None):
    words = BASE + ["--step", name, "-q", "-j", str(THREADS)]
    if shard is not None:
        words += SHARDING + ["--shard", str(shard)]
    return shlex.join(words)


wildcard_constraints:
    shard=r"\d+",


localrules:
    all,
    check,


rule all:
    input:
        lambda w: markers(),
        f"{LOGS}/check.done",


rule trajectories:
    output:
        touch(marker("trajectories", "{shard}")),
    log:
        f"{LOGS}/trajectories-{{shard}}.log",
    params:
        command=lambda w: step("trajectories", w.shard),
    threads: THREADS
    retries: RETRIES
    shell:
        "{params.command} 2>{log}"


rule systems:
    input:
        marker("trajectories", "{shard}"),
    output:
        touch(marker("systems", "{shard}")),
    log:
        f"{LOGS}/systems-{{shard}}.log",
    params:
        command=lambda w: step("systems", w.shard),
    retries: RETRIES
    shell:
        "{params.command} 2>{log}"


rule summary:
    input:
        lambda w: [marker("systems", shard) for shard in shards()],
    output:
        f"{OUT}/summary.tsv",
        f"{OUT}/report/index.html",
    log:
        f"{LOGS}/summary.log",
    params:
        command=step("summary"),
    shell:
        "{params.command} 2>{log}"


# Fails (the workflow's status is not 0) when any trajectory failed; the summary and index,
# written before, say which and why.
rule check:
    input:
        f"{OUT}/summary.tsv",
    output:
        f"{LOGS}/check.done",
    params:
        command=step("check"),
    shell:
        "{params.command} && touch {output}"
