#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs workflow/search.smk with small shards over a folder of the shared PDB files (and one file
# that is no structure, beside a CA-only one that a search cannot use either) and checks its merged hits against one mirvox-search run; then that a
# rerun after one shard's table is deleted searches that shard alone and merges the same table.
# Usage: run_search_workflow_test.sh MIRVOX_SEARCH MIRVOX_BATCH SCRATCH [SHARED_DIR]
# Exits 77 (skipped) without snakemake or the shared PDB files.
set -euo pipefail
search_exe=$(realpath "$1")
batch_exe=$(realpath "$2")
scratch=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
pdb=${4:-$top/../shared}/pdb

command -v snakemake >/dev/null || { echo "snakemake not installed: skipped"; exit 77; }
[ -d "$pdb" ] || { echo "no shared PDB files at $pdb: skipped"; exit 77; }

rm -rf "$scratch"
mkdir -p "$scratch/queries/more"
cd "$scratch"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for name in 1ubi.pdb 1lzh.pdb 1a8o.pdb 2n0n_m1.pdb; do
    cp "$pdb/$name" queries/
done
for name in 1hpv.pdb 1orc.pdb pdb1gdr.ent; do
    cp "$pdb/$name" queries/more/
done
printf 'no structure\n' >queries/more/broken.pdb

# A stand-in for mirvox-search that logs each shard's search (not --make-db) to calls.txt.
cat >mirvox-search <<WRAPPER
#!/usr/bin/env bash
[ "\$1" = --make-db ] || echo "\$*" >>"$scratch/calls.txt"
exec "$search_exe" "\$@"
WRAPPER
chmod +x mirvox-search

run_workflow() {
    : >calls.txt
    snakemake -s "$top/workflow/search.smk" --configfile "$top/workflow/search.yaml" --cores 2 \
        --config queries=queries database=queries outdir=out queries_per_shard=2 threads=1 \
        options="--tm 3" mirvox_search="$scratch/mirvox-search" mirvox_batch="$batch_exe" \
        >snakemake.log 2>&1
}

"$search_exe" queries -d queries -o reference.tsv --tm 3 2>reference.log ||
    fail "mirvox-search over the folder failed: $(cat reference.log)"
[ "$(wc -l <reference.tsv)" -gt 10 ] || fail "the reference search found almost nothing"

run_workflow || { cat snakemake.log; fail "first run failed"; }
cmp reference.tsv out/hits.tsv || fail "the merged hits differ from one run"
shards=$(ls out/shards/*.list | wc -l)
[ "$shards" -eq 4 ] || fail "$shards shards, not 4"
grep -q "broken.pdb left out" out/logs/*.log || fail "the unusable query file was not left out"
# broken.pdb and the CA-only pdb1gdr.ent make the last shard: no usable file, an empty table
[ "$(find out/shards -name '*.tsv' -empty | wc -l)" -eq 1 ] || fail "not one shard without hits"

shard=$(ls out/shards/*.list | sed -n 3p)
rm "${shard%.list}.tsv"
run_workflow || { cat snakemake.log; fail "rerun failed"; }
[ "$(grep -c . calls.txt)" -eq 1 ] || fail "rerun searched $(grep -c . calls.txt) times, not once"
cmp reference.tsv out/hits.tsv || fail "the merged hits of the rerun differ from one run"
echo "search workflow: ok"
