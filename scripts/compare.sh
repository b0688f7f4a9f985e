#!/bin/bash
# compare.sh OLD_PAXDOC NEW_PAXDOC [LIST]
#
# Converts the same documents with two builds and reports every document on
# which their output bytes (MML, or MIF under -m), diagnostics or exit
# status differ.  Documents:
# the real ones named in LIST (default: $REALDOCS_LIST, else
# /work/realdocs/list, paths relative to the list's folder), and documents
# of bench/gen.py with several seeds and sizes, plain and --dense.  Each
# real document is converted in a copy of its own folder, by name, with
# TEXINPUTS=.:FOLDER, so that its includes are found and nothing is written
# beside the source.  Prints one line per difference and a closing count;
# exits 1 when anything differs.
#
#   PAXDOC_COMPARE_JOBS   parallel conversions (default 4)
#   PAXDOC_COMPARE_GEN    "SEED:MB ..." generated documents (default below;
#                         empty for none); "d" after the size means --dense,
#                         "c" CR LF line ends
#   PAXDOC_COMPARE_REAL   0 to skip the real documents
set -uo pipefail
old=$(readlink -f "$1") new=$(readlink -f "$2")
list=${3:-${REALDOCS_LIST:-/work/realdocs/list}}
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAXDOC_COMPARE_JOBS:-4}
gen=${PAXDOC_COMPARE_GEN-"1:1 2:3 3:1d 4:8 5:2d 6:20 7:5d 8:2c 9:1dc"}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/paxdoc-compare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# "one SOURCE DIR": converts SOURCE (a .tex file) with both builds, each in
# a copy of DIR; prints a line when they disagree.
one() {
  local src=$1 dir=$2 tag=$3 name base work side
  name=$(basename "$src" .tex)
  base=$scratch/$tag
  for side in old new; do
    work=$base/$side
    mkdir -p "$work/tmp"
    cp "$src" "$work/$name.tex"
    local bin=$old
    [[ $side == new ]] && bin=$new
    (cd "$work" && TZ=UTC SOURCE_DATE_EPOCH=1000000000 TMPDIR=$work/tmp TEXINPUTS=".:$dir" \
       timeout -k 5 120 "$bin" "$name" >"$base/$side.out" 2>"$base/$side.err"
     echo $? >"$base/$side.status")
    for ext in mml mif; do
      [[ -f $work/$name.$ext ]] && mv "$work/$name.$ext" "$base/$side.$ext"
    done
  done
  local what=()
  cmp -s "$base/old.status" "$base/new.status" || what+=("status $(cat "$base/old.status")/$(cat "$base/new.status")")
  cmp -s "$base/old.err" "$base/new.err" || what+=(stderr)
  cmp -s "$base/old.out" "$base/new.out" || what+=(stdout)
  for ext in mml mif; do
    if [[ -f $base/old.$ext || -f $base/new.$ext ]]; then
      cmp -s "$base/old.$ext" "$base/new.$ext" 2>/dev/null || what+=($ext)
    fi
  done
  if ((${#what[@]})); then
    echo "DIFF $src: ${what[*]}"
  fi
  rm -rf "$base"
}
export -f one
export old new scratch

listing=$scratch/listing
: >"$listing"
if [[ ${PAXDOC_COMPARE_REAL:-1} != 0 && -f $list ]]; then
  root=$(dirname "$(readlink -f "$list")")
  n=0
  while IFS= read -r rel; do
    [[ -n $rel ]] || continue
    n=$((n + 1))
    printf '%s\t%s\t%s\n' "$root/$rel" "$(dirname "$root/$rel")" "r$n" >>"$listing"
  done <"$list"
fi
mkdir -p "$scratch/gen"
for wanted in $gen; do
  seed=${wanted%%:*} size=${wanted#*:} dense= crlf=
  [[ $size == *c ]] && crlf=1 size=${size%c}
  [[ $size == *d ]] && dense=--dense size=${size%d}
  doc=$scratch/gen/gen-$seed-$size${dense:+-dense}${crlf:+-crlf}.tex
  python3 "$here/bench/gen.py" "$size" -o "$doc" --seed "$seed" $dense
  [[ -n $crlf ]] && sed -i 's/$/\r/' "$doc"
  printf '%s\t%s\t%s\n' "$doc" "$scratch/gen" "g$seed" >>"$listing"
done

total=$(wc -l <"$listing")
results=$scratch/results
tr '\t' '\n' <"$listing" | xargs -d '\n' -n 3 -P "$jobs" bash -c 'one "$1" "$2" "$3"' _ | tee "$results"
differ=$(grep -c '^DIFF ' "$results")
echo "compared $total documents: $differ differ"
((differ == 0))
