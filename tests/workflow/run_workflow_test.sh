#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs workflow/Snakefile with small shards over the shared PDB files and checks it against one
# mirvox-batch run. Usage: run_workflow_test.sh CASE MIRVOX_BATCH SCRATCH [SHARED_DIR]
#   shards        merged files equal one run byte for byte; after one shard's outputs are deleted
#                 a rerun runs mirvox-batch for that shard alone, and a further rerun not at all
#   failed-shard  a shard crashing once is retried; a shard crashing every time leaves the other
#                 shards done, no merged files and no partial files
#   bad-inputs    a tree without files, or a list naming a missing file, stops the workflow with
#                 a clear message before anything is written
# Exits 77 (skipped) without snakemake or the shared PDB files.
set -euo pipefail
case_name=$1
real_exe=$(realpath "$2")
scratch=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
pdb=${4:-$top/../shared}/pdb

command -v snakemake >/dev/null || { echo "snakemake not installed: skipped"; exit 77; }
[ -d "$pdb" ] || { echo "no shared PDB files at $pdb: skipped"; exit 77; }
[ -x "$real_exe" ] || { echo "not an executable: $real_exe" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A stand-in for mirvox-batch that logs each shard run (its --list file) to calls.txt, then runs
# the real tool. Extra bash lines ($1) run before it, with the shard's list file in $2 and the
# real tool in $real.
make_wrapper() {
    cat >mirvox-batch <<WRAPPER
#!/usr/bin/env bash
real="$real_exe"
if [ "\$1" = --list ]; then
    echo "\$2" >>"$scratch/calls.txt"
    $1
fi
exec "\$real" "\$@"
WRAPPER
    chmod +x mirvox-batch
}

# Runs the workflow over $pdb, or over the root given as $1, with further settings from $2 on;
# its output goes to snakemake.log.
run_workflow() {
    : >calls.txt
    snakemake -s "$top/workflow/Snakefile" --configfile "$top/workflow/config.yaml" --cores 2 \
        --keep-going --config root="${1:-$pdb}" outdir=out shard_size=4 threads=1 retries=1 \
        mirvox_batch="$scratch/mirvox-batch" "${@:2}" >snakemake.log 2>&1
}

# The reference: one mirvox-batch run over the whole tree; status 1 (some file failed) is normal.
reference_run() {
    local status=0
    "$real_exe" "$pdb" -o reference --quiet 2>/dev/null || status=$?
    [ "$status" -le 1 ] || fail "mirvox-batch over $pdb ended with status $status"
}

check_merged() {
    for suffix in fasta tsv summary.tsv; do
        cmp "reference.$suffix" "out/mirvox.$suffix" || fail "$1: mirvox.$suffix differs from one run"
    done
}

# Modification times of every shard list, table and log.
shard_times() {
    find out/shards out/logs -type f -printf '%p %T@\n' | sort
}

case $case_name in
shards)
    # One shard ends with status 1, as when one of its files fails: still a finished shard.
    make_wrapper 'grep -q /1ubi.pdb "$2" && { status=0; "$real" "$@" || status=$?; exit $((status ? status : 1)); }'
    reference_run
    run_workflow || { cat snakemake.log; fail "first run failed"; }
    check_merged "first run"
    [ "$(wc -l <calls.txt)" -eq "$(ls out/shards/*.list | wc -l)" ] || fail "not one run per shard"
    [ "$(ls out/shards/*.list | wc -l)" -ge 2 ] || fail "fewer than two shards"

    shard=$(ls out/shards/*.list | sed -n 2p)
    shard=${shard%.list}
    shard_times | grep -v "^$shard\.\|^out/logs/${shard#out/shards/}\.log" >kept-before.txt
    rm "$shard.fasta" "$shard.tsv" "$shard.summary.tsv"
    run_workflow || { cat snakemake.log; fail "rerun failed"; }
    [ "$(cat calls.txt)" = "$shard.list" ] ||
        fail "rerun ran mirvox-batch on [$(cat calls.txt)], not on $shard.list alone"
    shard_times | grep -v "^$shard\.\|^out/logs/${shard#out/shards/}\.log" >kept-after.txt
    cmp kept-before.txt kept-after.txt || fail "rerun rewrote files of other shards"
    check_merged "rerun"

    run_workflow || { cat snakemake.log; fail "third run failed"; }
    [ ! -s calls.txt ] || fail "a run with nothing missing ran mirvox-batch: $(cat calls.txt)"
    ;;
failed-shard)
    # The shard holding 1tii.pdb crashes on its first attempt only.
    make_wrapper 'grep -q /1tii.pdb "$2" && [ ! -e "$2.crashed" ] && { touch "$2.crashed"; kill -SEGV $$; }'
    reference_run
    run_workflow || { cat snakemake.log; fail "run with one retried shard failed"; }
    check_merged "run with one retried shard"
    [ "$(grep -c . calls.txt)" -eq $(($(ls out/shards/*.list | wc -l) + 1)) ] ||
        fail "the crashed shard was not run exactly twice"

    # Now it crashes every time (with usage-error status 2 after a crash): never merged.
    rm -rf out
    make_wrapper 'grep -q /1tii.pdb "$2" && exit 2'
    if run_workflow; then
        fail "a shard that always fails gave a successful workflow"
    fi
    grep -q "ended with status 2" snakemake.log || { cat snakemake.log; fail "no status message"; }
    [ ! -e out/mirvox.fasta ] && [ ! -e out/mirvox.tsv ] && [ ! -e out/mirvox.summary.tsv ] ||
        fail "merged files written from an incomplete set of shards"
    failed=$(grep -l /1tii.pdb out/shards/*.list)
    failed=${failed%.list}
    [ "$(ls "$failed".* | grep -cv '\.list$')" -eq 0 ] || fail "the failed shard left files: $(ls "$failed".*)"
    done_shards=$(ls out/shards/*.summary.tsv | wc -l)
    [ "$done_shards" -eq $(($(ls out/shards/*.list | wc -l) - 1)) ] || fail "other shards not finished"
    ;;
bad-inputs)
    make_wrapper ""
    mkdir -p empty/sub
    if run_workflow empty; then
        fail "the workflow succeeded on an empty tree"
    fi
    grep -q "no input files: mirvox-batch finds no PDB/mmCIF files in empty" snakemake.log ||
        { cat snakemake.log; fail "no clear message for an empty tree"; }
    [ ! -e out ] || fail "outputs written for an empty tree"

    printf '%s\n' "$pdb/1ubi.pdb" "$scratch/no-such-entry.pdb" >inputs.txt
    if run_workflow "" list=inputs.txt; then
        fail "the workflow succeeded on a list naming a missing file"
    fi
    grep -q "no-such-entry.pdb" snakemake.log || { cat snakemake.log; fail "missing file not named"; }
    [ ! -e out ] || fail "outputs written for a list naming a missing file"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "workflow $case_name: ok"
