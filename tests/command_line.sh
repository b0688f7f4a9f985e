#!/bin/bash
# Checks what the command line decides about the output: where a source's
# output goes by default, -o naming it, and the answers to -h, --help,
# --version.
#   usage: command_line.sh PATH/TO/paxdoc
set -u
bin=$(readlink -f "${1:-}")
[[ -x $bin ]] || { echo "usage: command_line.sh PATH/TO/paxdoc" >&2; exit 2; }
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { (cd "$w/run" && exec -a paxdoc "$bin" "$@"); }

# A fresh folder for each case: the work folder holds a folder v1.2 and the
# case's source, and nothing else.
fresh() {
  rm -rf "$w/run" "$w/v1.2"
  mkdir -p "$w/run" "$w/v1.2"
  printf 'Some text.\n' >"$w/v1.2/manual.tex"
}
# Lists what the work folder and v1.2 hold, hidden files included.
holdings() { (cd "$w" && find run v1.2 -type f | sort | tr '\n' ' '); }

# The output is the source's own name with its suffix replaced, in its own
# folder; nothing else is written.
while read -r arg source writes; do
  fresh
  mkdir -p "$w/run/$(dirname "$source")"
  printf 'Some text.\n' >"$w/run/$source"
  run "$arg" >/dev/null 2>&1 || fail "$arg: status $?"
  want=$(cd "$w" && printf '%s\n' "run/$source" "run/$writes" v1.2/manual.tex | sort | tr '\n' ' ')
  [[ $(holdings) == "$want" ]] || fail "$arg: files after the run: $(holdings), expected $want"
done <<'CASES'
doc             doc.tex          doc.mml
./doc           doc.tex          doc.mml
paper.ltx       paper.ltx        paper.mml
sub.d/doc       sub.d/doc.tex    sub.d/doc.mml
sub/.hidden     sub/.hidden      sub/.hidden.mml
CASES

fresh
run ../v1.2/manual >/dev/null 2>&1 || fail "../v1.2/manual: status $?"
[[ $(holdings) == "v1.2/manual.mml v1.2/manual.tex " ]] || fail "../v1.2/manual: files after the run: $(holdings)"

# -o names the output, in either spelling; "-" is standard output.
fresh
expected=$(run <"$w/v1.2/manual.tex")
for form in "-o out.mml" "-oout.mml"; do
  fresh
  run $form ../v1.2/manual 2>/dev/null || fail "$form: status $?"
  [[ $(holdings) == "run/out.mml v1.2/manual.tex " ]] || fail "$form: files after the run: $(holdings)"
  [[ -f $w/run/out.mml && $(cat "$w/run/out.mml") == "$expected" ]] || fail "$form: the output differs from the one on standard output"
done
fresh
run -o out.mml <"$w/v1.2/manual.tex" || fail "-o from standard input: status $?"
[[ -f $w/run/out.mml && $(cat "$w/run/out.mml") == "$expected" ]] || fail "-o from standard input: out.mml is not the conversion"
fresh
got=$(run -o - ../v1.2/manual) || fail "-o -: status $?"
[[ $got == "$expected" ]] || fail "-o - does not write the conversion on standard output"
[[ $(holdings) == "v1.2/manual.tex " ]] || fail "-o -: files after the run: $(holdings)"

# -o never replaces the source, named or on standard input.
fresh
err=$(run -o ../v1.2/manual.tex ../v1.2/manual 2>&1); status=$?
((status == 1)) || fail "-o naming the source: status $status, expected 1"
[[ $err == *"would overwrite the source file"* ]] || fail "-o naming the source: $err"
err=$(run -o ../v1.2/manual.tex <"$w/v1.2/manual.tex" 2>&1); status=$?
((status == 1)) || fail "-o naming standard input's file: status $status, expected 1"
[[ $(cat "$w/v1.2/manual.tex") == "Some text." ]] || fail "-o replaced the source read on standard input"

# -o without a name is a usage error.
fresh
err=$(run -o 2>&1 >/dev/null); status=$?
((status == 1)) && [[ $err == usage:* ]] || fail "-o without a name: status $status, $err"

# -h and --help print on standard output the usage that a mistake prints on
# standard error, and end with status 0; --version is -v.
usage=$(run - 2>&1 >/dev/null)
for opt in -h --help; do
  out=$(run "$opt" 2>"$w/err"); status=$?
  ((status == 0)) || fail "$opt: status $status, expected 0"
  [[ $out == "$usage" ]] || fail "$opt: standard output is not the usage text"
  [[ ! -s $w/err ]] || fail "$opt: writes on standard error: $(cat "$w/err")"
done
for opt in -A -U -x -o -h --help --version; do
  [[ $usage == *" $opt"* ]] || fail "the usage text does not list $opt"
done
v=$(run -v 2>&1 >/dev/null)
long=$(run --version 2>&1 >/dev/null); status=$?
((status == 0)) && [[ -n $v && $long == "$v" ]] || fail "--version: status $status, \"$long\", expected \"$v\""

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "output names and the options of the command line behave"
