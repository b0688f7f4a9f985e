#!/bin/bash
# Reads every expected MIF file of the folders given with the MIF checker
# (a Python script beside the repository) and fails on any file it finds
# an error in; exits 77 (skipped) where the checker or Python is absent.
#   usage: mif_reading.sh CHECKER DIR ...
set -u
checker=$1
shift
if [[ ! -f $checker ]] || ! command -v python3 >/dev/null; then
  echo "mif_reading: no checker at $checker: skipped"
  exit 77
fi
pass=0; fail=0
while IFS= read -r -d '' f; do
  if python3 "$checker" "$f" >"${TMPDIR:-/tmp}/mif_reading.$$" 2>&1; then
    pass=$((pass+1))
  else
    fail=$((fail+1))
    echo "FAIL $f"
    head -20 "${TMPDIR:-/tmp}/mif_reading.$$"
  fi
done < <(find "$@" -name '*.mif' -type f -print0 | sort -z)
rm -f "${TMPDIR:-/tmp}/mif_reading.$$"
echo "$pass passed, $fail failed"
((fail == 0 && pass > 0))
