#!/bin/bash
# Runs every seed once through the fuzz target, without fuzzing; any crash,
# sanitizer report, leak, breach of the target's checks or hang fails.
#   usage: replay.sh [--mml] PATH/TO/fuzz_convert [CORPUS-DIR]
# Without CORPUS-DIR the seeds are collected afresh with make-corpus.sh (with
# --mml its MML seeds, for fuzz_preview).
set -euo pipefail
kind=
[[ ${1:-} == --mml ]] && { kind=--mml; shift; }
[[ $# == 1 || $# == 2 ]] || { echo "usage: replay.sh [--mml] PATH/TO/fuzz_convert [CORPUS-DIR]" >&2; exit 2; }
fuzzer=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
corpus=${2:-}
if [[ -z $corpus ]]; then
  corpus=$scratch/corpus
  bash "$here/make-corpus.sh" $kind "$corpus"
fi
shopt -s nullglob
seeds=("$corpus"/*)
((${#seeds[@]})) || { echo "no seeds in $corpus" >&2; exit 1; }
# Files named on the command line are each run once; -timeout catches hangs.
TMPDIR=$scratch "$fuzzer" -timeout=60 -rss_limit_mb=4096 "${seeds[@]}" >"$scratch/log" 2>&1 || {
  tail -60 "$scratch/log"
  echo "0 passed, 1 failed"
  exit 1
}
echo "${#seeds[@]} passed, 0 failed"
