#!/bin/bash
# Runs paxdoc on golden cases and compares exit status, standard error and
# the MML output byte for byte with the expected files beside each case
# (the MIF output, NAME.mif, for a case converted with -m).
#   usage: golden.sh [--bless] PATH/TO/paxdoc CASE-DIR [NAME ...]
# With --bless the results become the expected files instead; review every
# such change with git diff before committing it.
# A case NAME.tex gives its options on its first line ("% args: -U") and may
# set variables on its second ("% env: TEXINPUTS=inc"). With the argument
# @stdin the case is fed on standard input and NAME.mml is compared with
# standard output. With "@output FILE" the case names its source among its
# options itself, and FILE, the output that name gives, is compared as
# NAME.mml. It runs in a scratch copy of CASE-DIR, invoked as
# "paxdoc", with TZ=UTC and SOURCE_DATE_EPOCH=1000000000. NAME.status holds
# the exit status, NAME.err standard error; NAME.mml is absent where no
# output file may be written. The last line reads "N passed, M failed".
# PAXDOC_WRAPPER, when set, is a command put before paxdoc, for example
# "valgrind -q --error-exitcode=99": its reports then show as differences.
set -u
bless=0
[[ ${1:-} == --bless ]] && { bless=1; shift; }
bin=$(readlink -f "$1")
dir=$(readlink -f "$2")
shift 2
[[ -x $bin && -d $dir ]] || { echo "usage: golden.sh [--bless] PATH/TO/paxdoc CASE-DIR [NAME ...]" >&2; exit 2; }
names=("$@")
if ((${#names[@]} == 0)); then
  for f in "$dir"/*.tex; do
    [[ -f ${f%.tex}.status || $bless == 1 ]] && names+=("$(basename "$f" .tex)")
  done
fi
pass=0; fail=0
for name in "${names[@]}"; do
  w=$(mktemp -d)
  cp -r "$dir"/. "$w/case"; mkdir "$w/tmp"; ln -s "$bin" "$w/paxdoc"
  args=$(sed -n '1s/^% args://p' "$dir/$name.tex" | tr -d '\r')
  envs=$(sed -n '2s/^% env://p' "$dir/$name.tex" | tr -d '\r')
  ext=mml
  [[ " $args " == *" -m "* ]] && ext=mif
  input=/dev/null; target=$name; output=$name.$ext
  if [[ " $args " == *" @stdin "* ]]; then
    args=${args/@stdin/}; input=$name.tex; target=
  fi
  if [[ " $args " =~ " @output "([^ ]+)" " ]]; then
    output=${BASH_REMATCH[1]}; args=${args/@output $output/}; target=
  fi
  (cd "$w/case" && env -u TEXINPUTS PATH="$w:$PATH" TMPDIR="$w/tmp" TZ=UTC SOURCE_DATE_EPOCH=1000000000 \
      $envs ${PAXDOC_WRAPPER:-} paxdoc $args $target <"$input" >"$w/stdout" 2>"$w/stderr"; echo $? >"$w/status")
  produced=$w/case/$output
  [[ -z $target && $input != /dev/null ]] && produced=$w/stdout
  if ((bless)); then
    cp "$w/status" "$dir/$name.status"; cp "$w/stderr" "$dir/$name.err"
    if [[ -f $produced ]]; then cp "$produced" "$dir/$name.$ext"; else rm -f "$dir/$name.$ext"; fi
    rm -rf "$w"; echo "blessed $name"; continue
  fi
  why=()
  cmp -s "$w/status" "$dir/$name.status" || why+=("status $(cat "$w/status"), expected $(cat "$dir/$name.status")")
  cmp -s "$w/stderr" "$dir/$name.err" || why+=("standard error differs")
  expected=$dir/$name.$ext
  if [[ -f $expected ]]; then
    if [[ ! -f $produced ]]; then why+=("no $name.$ext written")
    elif ! cmp -s "$produced" "$expected"; then why+=("$name.$ext differs"); fi
  elif [[ -n $target && -f $produced ]]; then why+=("$name.$ext written where none is expected")
  fi
  [[ -n $(ls -A "$w/tmp") ]] && why+=("temporary files left behind")
  if ((${#why[@]} == 0)); then
    pass=$((pass+1))
  else
    fail=$((fail+1))
    echo "FAIL $(basename "$dir")/$name: $(IFS=';'; echo "${why[*]}")"
    cmp -s "$w/stderr" "$dir/$name.err" || diff -u --label expected --label actual "$dir/$name.err" "$w/stderr" | head -30
    [[ -f $produced && -f $expected ]] && ! cmp -s "$produced" "$expected" \
      && diff -u --label expected --label actual "$expected" "$produced" | head -60
  fi
  rm -rf "$w"
done
((bless)) && exit 0
echo "$pass passed, $fail failed"
((fail == 0))
