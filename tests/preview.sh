#!/bin/bash
# Checks paxdoc-preview.
#   usage: preview.sh [--bless] PATH/TO/paxdoc-preview CASE-DIR
#          preview.sh --all PATH/TO/paxdoc-preview DIR ...
# The first form previews each NAME.mml and NAME.mif of CASE-DIR and compares the page
# byte for byte with NAME.html beside it (--bless records the page instead;
# read it before keeping it). The second previews every .mml and .mif file under the
# DIRs (expected results of the other suites), each of which must give
# status 0, nothing on standard error and a complete page, and a .mif file
# no problem. Pages are made
# with the problem listing on (-l), whose lines must be those the page
# lists. PAXDOC_WRAPPER, when set, is a command put before the program.
# The last line reads "N passed, M failed".
set -u
mode=golden
case ${1:-} in
  --bless) mode=bless; shift ;;
  --all) mode=all; shift ;;
esac
bin=$(readlink -f "${1:-}")
[[ -x $bin && $# -ge 2 ]] || { echo "usage: preview.sh [--bless|--all] PATH/TO/paxdoc-preview DIR ..." >&2; exit 2; }
shift
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
mkdir "$w/tmp"

# The problems a page lists, as "line: text", with the HTML escapes read.
listed() {
  sed -n 's|^<li><a href="#p[0-9]*">line \([0-9]*\)</a>: \(.*\)</li>$|\1: \2|p' "$1" \
    | sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g'
}
# The problems written to standard error, in the same form.
reported() {
  sed -n 's/^ *\([0-9]*\):\t\(.*\)$/\1: \2/p' "$1"
}

pass=0; fail=0
check() {  # check FILE.mml or FILE.mif: previews into $w/page, leaves reasons in why
  why=()
  (cd "$(dirname "$1")" && TMPDIR=$w/tmp ${PAXDOC_WRAPPER:-} "$bin" -l "$(basename "$1")" >"$w/page" 2>"$w/stderr")
  local got=$?
  ((got == 0)) || why+=("status $got")
  [[ $(head -c 15 "$w/page") == '<!DOCTYPE html>' && $(tail -n 1 "$w/page") == '</html>' ]] || why+=("page incomplete")
  [[ -n $(ls -A "$w/tmp") ]] && why+=("temporary files left behind") && rm -rf "$w/tmp"/*
  # Beyond a thousand problems the page only counts them.
  if ! grep -q '^<p>and [0-9]* more, not marked</p>$' "$w/page" \
     && ! cmp -s <(listed "$w/page") <(reported "$w/stderr"); then
    why+=("the page and standard error list different problems")
  fi
}
report() {  # report NAME
  if ((${#why[@]} == 0)); then pass=$((pass+1))
  else fail=$((fail+1)); echo "FAIL $1: $(IFS=';'; echo "${why[*]}")"; fi
}

if [[ $mode == all ]]; then
  while IFS= read -r -d '' f; do
    check "$f"
    [[ $(grep -cv '^ *[0-9]*:	\|^File ' "$w/stderr") == 0 ]] || why+=("standard error: $(head -c 300 "$w/stderr")")
    # What the MIF writer wrote reads with no problem at all.
    [[ $f == *.mif && -n $(reported "$w/stderr") ]] && why+=("problems listed: $(reported "$w/stderr" | head -3)")
    report "$f"
  done < <(find "$@" \( -name '*.mml' -o -name '*.mif' \) -type f -print0 | sort -z)
else
  dir=$(readlink -f "$1")
  for f in "$dir"/*.mml "$dir"/*.mif; do
    [[ -f $f ]] || continue
    name=$(basename "${f%.*}")
    check "$f"
    if [[ $mode == bless ]]; then
      cp "$w/page" "$dir/$name.html"; echo "blessed $name"; continue
    fi
    if [[ ! -f $dir/$name.html ]]; then why+=("no $name.html")
    elif ! cmp -s "$w/page" "$dir/$name.html"; then
      why+=("$name.html differs")
      diff -u --label expected --label actual "$dir/$name.html" "$w/page" | head -40
    fi
    report "$name"
  done
  [[ $mode == bless ]] && exit 0
fi
echo "$pass passed, $fail failed"
((fail == 0))
