#!/bin/bash
# Collects the fuzz seed corpus: every golden case, sample document and
# reference case (with the reference cases' included files), each under a
# name that keeps its origin.
# With --mml it collects the MML and MIF files instead, the preview's seeds:
# every expected result and the preview's own cases.
#   usage: make-corpus.sh [--mml] CORPUS-DIR
set -euo pipefail
kind=tex
[[ ${1:-} == --mml ]] && { kind=mml; shift; }
[[ $# == 1 ]] || { echo "usage: make-corpus.sh [--mml] CORPUS-DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
mkdir -p "$out"
n=0
add() {  # add FILE NAME
  cp "$1" "$out/$2"
  n=$((n+1))
}
shopt -s nullglob
ref=$root/../shared/conformance/cases
if [[ $kind == mml ]]; then
  for f in "$root"/tests/cases/*/*.mml "$root"/tests/cases/*/*.mif; do
    [[ -f $f ]] || continue
    add "$f" "golden-$(basename "$(dirname "$f")")-$(basename "$f")"
  done
  for f in "$root"/examples/*.mml; do add "$f" "example-$(basename "$f")"; done
  for f in "$root"/tests/preview/*.mml "$root"/tests/preview/*.mif; do add "$f" "preview-$(basename "$f")"; done
  for f in "$ref"/*.mml; do add "$f" "ref-$(basename "$f")"; done
  echo "$n seed files in $out"
  exit 0
fi
for f in "$root"/tests/cases/*/*.tex; do
  area=$(basename "$(dirname "$f")")
  add "$f" "golden-$area-$(basename "$f")"
done
for f in "$root"/examples/*.tex; do add "$f" "example-$(basename "$f")"; done
for f in "$ref"/*.tex "$ref"/inc/*.tex; do add "$f" "ref-$(basename "$f")"; done
echo "$n seed files in $out"
