#!/bin/bash
# Collects the fuzz seed corpus: every golden case, sample document and
# reference case (with the reference cases' included files), each under a
# name that keeps its origin.
#   usage: make-corpus.sh CORPUS-DIR
set -euo pipefail
[[ $# == 1 ]] || { echo "usage: make-corpus.sh CORPUS-DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
mkdir -p "$out"
n=0
add() {  # add FILE NAME
  cp "$1" "$out/$2"
  n=$((n+1))
}
shopt -s nullglob
for f in "$root"/tests/cases/*/*.tex; do
  area=$(basename "$(dirname "$f")")
  add "$f" "golden-$area-$(basename "$f")"
done
for f in "$root"/examples/*.tex; do add "$f" "example-$(basename "$f")"; done
ref=$root/../shared/conformance/cases
for f in "$ref"/*.tex "$ref"/inc/*.tex; do add "$f" "ref-$(basename "$f")"; done
echo "$n seed files in $out"
