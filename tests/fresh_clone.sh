#!/bin/bash
# Runs the tests that read MML (mml-reading, preview/browser) as a fresh
# clone would: from a copy of the tree with nothing beside it, configured
# anew, with the programs already built put where that build would make
# them. Each must run and pass, not be skipped; preview/browser may be
# skipped only where there is no browser at all.
#   usage: fresh_clone.sh SOURCE-DIR PATH/TO/paxdoc PATH/TO/paxdoc-preview
set -u
src=$(readlink -f "${1:-}")
paxdoc=$(readlink -f "${2:-}")
preview=$(readlink -f "${3:-}")
[[ -d $src && -x $paxdoc && -x $preview ]] || { echo "usage: fresh_clone.sh SOURCE-DIR PATH/TO/paxdoc PATH/TO/paxdoc-preview" >&2; exit 2; }
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
mkdir "$w/clone"
(cd "$src" && tar cf - --exclude='./build*' --exclude=./.git .) | (cd "$w/clone" && tar xf -)
[[ ! -e $w/shared ]] || { echo "FAIL: $w/shared exists"; exit 1; }
cmake -S "$w/clone" -B "$w/clone/build" >"$w/configure.log" 2>&1 || { echo "FAIL: the copy does not configure:"; tail -20 "$w/configure.log"; exit 1; }
cp "$paxdoc" "$w/clone/build/paxdoc"
cp "$preview" "$w/clone/build/paxdoc-preview"
ctest --test-dir "$w/clone/build" -R '^(mml-reading|preview/browser)$' --output-on-failure >"$w/ctest.log" 2>&1
failures=0
for t in mml-reading preview/browser; do
  line=$(grep -E "Test +#[0-9]+: $t " "$w/ctest.log")
  if [[ $line == *Passed* ]]; then
    echo "ok   $t runs in a fresh clone"
  elif [[ $t == preview/browser && $line == *Skipped* ]] && grep -q 'no Chromium found' "$w/ctest.log"; then
    echo "ok   $t skipped: no browser on this machine"
  else
    echo "FAIL $t in a fresh clone: ${line:-not registered}"
    failures=$((failures + 1))
  fi
done
((failures == 0)) || { cat "$w/ctest.log"; exit 1; }
