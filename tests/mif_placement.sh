#!/bin/bash
# A MIF file converted by name gets the tail of a long body written in
# place, after room for the catalogs, tables and notes that precede the text
# flow and grow as the conversion goes.  Three documents of some megabytes:
#   even   tables and notes all along: the room is estimated well and what
#          the preamble leaves of it is blank lines after a comment;
#   late   tables only near the end: the room falls short, the tail moves on;
#   early  tables only at the start: the room estimated is far too large and
#          the tail moves back.
# Each must read as the conversion to standard output does: the same bytes
# where the tail moved, the same bytes but the room's lines where it was
# filled, and the MIF checker finds no error and the same text.  Exits 77
# (skipped) where the checker or Python is absent.
#   usage: mif_placement.sh PATH/TO/paxdoc GEN_PY CHECKER
set -u
bin=$(readlink -f "${1:-}")
gen=${2:-}
checker=${3:-}
[[ -x $bin && -f $gen ]] || { echo "usage: mif_placement.sh PATH/TO/paxdoc GEN_PY CHECKER" >&2; exit 2; }
if [[ ! -f $checker ]] || ! command -v python3 >/dev/null; then
  echo "mif_placement: no checker at $checker: skipped"
  exit 77
fi
export TZ=UTC SOURCE_DATE_EPOCH=1000000000
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
export TMPDIR=$w
fail=0

python3 "$gen" 3 --macros --seed 2 -o "$w/even.tex"
printf '%s\n\n' 'Some words of running text, again and again, with \emph{a few} in italics.' >"$w/text.part"
printf '%s\n' '\begin{tabular}{lr}' 'left & right\\' '\hline' 'more & cells\\' '\end{tabular}' '' \
  'A line between.' '' >"$w/table.part"
# repeat FILE N: FILE's text N times.
repeat() { perl -0777 -ne "print \$_ x $2" "$w/$1.part"; }
{ echo '\begin{document}'; repeat text 40000; repeat table 2000; echo '\end{document}'; } >"$w/late.tex"
{ echo '\begin{document}'; repeat table 2000; repeat text 40000; echo '\end{document}'; } >"$w/early.tex"

# check DOC FILLED: converts DOC.tex by name and to standard output; FILLED
# says whether the room is to be filled.
check() {
  local doc=$1 filled=$2
  (cd "$w" && "$bin" -x -m <"$doc.tex" >"$doc.out" 2>/dev/null && "$bin" -x -m "$doc.tex" 2>/dev/null) ||
    { echo "FAIL $doc: conversion failed"; fail=1; return; }
  [[ $(wc -c <"$w/$doc.mif") -gt 6000000 ]] || { echo "FAIL $doc: output shorter than expected"; fail=1; }
  grep -q '<Tbl <TblID' "$w/$doc.mif" || { echo "FAIL $doc: no table"; fail=1; }
  local room
  room=$(grep -c '^# Room left' "$w/$doc.mif")
  if [[ $filled == yes ]]; then
    [[ $room == 1 ]] || { echo "FAIL $doc: the room was not filled"; fail=1; }
    grep -v -e '^# Room left' -e '^ *$' "$w/$doc.mif" | cmp -s - "$w/$doc.out" ||
      { echo "FAIL $doc: differs from standard output's by more than the room"; fail=1; }
  else
    cmp -s "$w/$doc.mif" "$w/$doc.out" || { echo "FAIL $doc: differs from standard output's"; fail=1; }
  fi
  # The text follows a line that names the file.
  python3 "$checker" --text "$w/$doc.mif" >"$w/$doc.text" 2>/dev/null ||
    { echo "FAIL $doc: the checker finds errors"; grep -m5 ': error:' "$w/$doc.text"; fail=1; }
  python3 "$checker" --text "$w/$doc.out" 2>/dev/null | tail -n +2 | cmp -s - <(tail -n +2 "$w/$doc.text") ||
    { echo "FAIL $doc: the checker reads other text than standard output's"; fail=1; }
}

check even yes
check late no
check early no
leftover=$(find "$w" -name 'paxdoc*' | head -1)
[[ -z $leftover ]] || { echo "FAIL: left behind: $leftover"; fail=1; }
((fail == 0)) && echo "mif_placement: passed"
exit $fail
