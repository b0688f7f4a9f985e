#!/bin/bash
# Converts LaTeX documents written by others with a sanitizer build of
# paxdoc and prints a table of the runs that went wrong: crash, hang,
# sanitizer report, non-zero status, temporary files left behind, an
# incomplete output file. With a preview program, each output is also
# previewed under the sanitizers, and a preview that goes wrong (sanitizer
# report, crash, hang, non-zero status, incomplete page) counts as a failure
# of its own kind (preview-...). Not part of the test suite.
#   usage: scripts/realdocs.sh [PATH/TO/paxdoc [PATH/TO/paxdoc-preview]]
# The documents come from Debian packages that ship LaTeX sources (TeX Live
# documentation), fetched with "apt-get download" into a scratch folder and
# unpacked there with "dpkg -x"; nothing is installed. Without a binary, a
# sanitizer build of both is made in build-sanitize with clang++.
# Environment:
#   REALDOCS_DIR       scratch folder (default: a new one under /tmp); the
#                      downloaded packages stay there for the next run
#   REALDOCS_PACKAGES  packages to take (default: the list below)
#   REALDOCS_TIMEOUT   seconds per document (default 30)
#   REALDOCS_JOBS      documents converted at once (default 2)
#   REALDOCS_OPTIONS   options given to paxdoc, e.g. -x
# Exit status 0 when every document converted cleanly, 1 otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=${REALDOCS_PACKAGES:-"texlive-latex-base-doc texlive-latex-recommended-doc texlive-humanities-doc texlive-science-doc texlive-metapost-doc texlive-publishers-doc texlive-pictures-doc"}
limit=${REALDOCS_TIMEOUT:-30}
jobs=${REALDOCS_JOBS:-2}

preview=
if [[ $# -ge 1 ]]; then
  bin=$(readlink -f "$1")
  [[ $# -ge 2 ]] && preview=$(readlink -f "$2")
else
  cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_CXX_COMPILER=clang++ -DPAXDOC_SANITIZE=ON >/dev/null
  cmake --build "$root/build-sanitize" -j2 --target paxdoc paxdoc-preview >/dev/null
  bin=$root/build-sanitize/paxdoc
  preview=$root/build-sanitize/paxdoc-preview
fi
[[ -x $bin && ( -z $preview || -x $preview ) ]] \
  || { echo "usage: scripts/realdocs.sh [PATH/TO/paxdoc [PATH/TO/paxdoc-preview]]" >&2; exit 2; }

work=${REALDOCS_DIR:-$(mktemp -d /tmp/realdocs.XXXXXX)}
mkdir -p "$work/debs"
rm -rf "$work/tree" "$work/runs"
mkdir -p "$work/tree" "$work/runs"

# ---- fetch and unpack ---------------------------------------------------------
for p in $packages; do
  if ! compgen -G "$work/debs/${p}_*.deb" >/dev/null; then
    (cd "$work/debs" && apt-get download "$p" >/dev/null 2>&1) \
      || (apt-get update >/dev/null 2>&1 && cd "$work/debs" && apt-get download "$p" >/dev/null 2>&1) \
      || { echo "cannot download $p" >&2; continue; }
  fi
  for deb in "$work/debs/${p}"_*.deb; do
    mkdir -p "$work/tree/$p"
    dpkg -x "$deb" "$work/tree/$p"
  done
done
# Compressed sources are unpacked in place, so that siblings they include
# are there too.
find "$work/tree" -name '*.tex.gz' -exec gunzip -f {} + 2>/dev/null || true
find "$work/tree" -name '*.tex' -type f | sort >"$work/list"
total=$(wc -l <"$work/list")
echo "$total documents from: $packages"
((total > 0)) || exit 1

# ---- convert -------------------------------------------------------------------
# One document: run in its own folder with a private TMPDIR; writes one result
# line "CATEGORY<TAB>DOCUMENT<TAB>DETAIL" (CATEGORY "ok" when clean).
convert_one() {
  local doc=$1 n=$2
  local dir base out run tmp status cat detail
  dir=$(dirname "$doc"); base=$(basename "$doc" .tex)
  # The output name drops the last dot-suffix of the name: a.b gives a.mml,
  # but a hidden .b gives .b.mml.
  out=$base; [[ $out == ?*.* ]] && out=${out%.*}; out=$out.mml
  run=$work/runs/$n; tmp=$run/tmp
  mkdir -p "$tmp"
  local start=$SECONDS
  status=0
  (cd "$dir" && env TEXINPUTS=".:$dir" TMPDIR="$tmp" TZ=UTC SOURCE_DATE_EPOCH=1000000000 \
     ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=87 \
     timeout -k 5 "$limit" "$bin" ${REALDOCS_OPTIONS:-} "$base" </dev/null >"$run/stdout" 2>"$run/stderr") || status=$?
  local took=$((SECONDS - start))
  cat=ok; detail=
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$run/stderr"; then
    cat=sanitizer
    detail=$(grep -m1 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$run/stderr" | cut -c1-160)
  elif ((status == 124 || status == 137)); then
    cat=hang; detail="no end within ${limit}s"
  elif ((status >= 128)); then
    cat=crash; detail="signal $((status - 128))"
  elif ((status != 0)); then
    cat=status; detail="status $status: $(grep -v '^File ' "$run/stderr" | head -1 | cut -c1-120)"
  elif [[ -n $(ls -A "$tmp") ]]; then
    cat=tempfile; detail="temporary files left behind"
  elif [[ ! -f $dir/$out || $(head -n 1 "$dir/$out") != "<MML -- created by paxdoc>" ]]; then
    cat=output; detail="no complete $out"
  elif [[ -n $preview ]]; then
    status=0
    (cd "$dir" && env TMPDIR="$tmp" ASAN_OPTIONS=detect_leaks=1:exitcode=86 \
       UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=87 \
       timeout -k 5 "$limit" "$preview" "$out" </dev/null >"$run/page" 2>"$run/stderr") || status=$?
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$run/stderr"; then
      cat=preview-sanitizer
      detail=$(grep -m1 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$run/stderr" | cut -c1-160)
    elif ((status == 124 || status == 137)); then
      cat=preview-hang; detail="no end within ${limit}s"
    elif ((status >= 128)); then
      cat=preview-crash; detail="signal $((status - 128))"
    elif ((status != 0)); then
      cat=preview-status; detail="status $status: $(head -1 "$run/stderr" | cut -c1-120)"
    elif [[ -n $(ls -A "$tmp") ]]; then
      cat=preview-tempfile; detail="temporary files left behind"
    elif [[ $(head -c 15 "$run/page") != '<!DOCTYPE html>' || $(tail -n 1 "$run/page") != '</html>' ]]; then
      cat=preview-page; detail="incomplete page"
    else
      # How many problems the page lists, for the summary.
      detail=$(sed -n 's|^<section class="problems"><h1>\([0-9]*\) problems\{0,1\} in the MML file</h1>$|\1|p' "$run/page")
      detail=problems=${detail:-0}
    fi
  fi
  if [[ $cat != ok ]]; then
    mkdir -p "$work/failed"
    cp "$run/stderr" "$work/failed/$n.stderr"
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$cat" "${doc#"$work/tree/"}" "$took" "$n" "$detail"
  rm -rf "$run"
}
export -f convert_one
export work bin limit preview

nl -ba -w1 -s' ' "$work/list" | xargs -d '\n' -P "$jobs" -n 1 bash -c 'convert_one "${1#* }" "${1%% *}"' _ >"$work/results"

# ---- report --------------------------------------------------------------------
bad=$(grep -vc '^ok	' "$work/results" || true)
echo
echo "Failures ($bad of $total documents; stderr of each kept in $work/failed/N.stderr):"
if ((bad > 0)); then
  { printf 'KIND\tDOCUMENT\tSECONDS\tN\tDETAIL\n'; grep -v '^ok	' "$work/results" | sort; } | column -t -s $'\t'
fi
echo
echo "By kind:"
cut -f1 "$work/results" | sort | uniq -c
if [[ -n $preview ]]; then
  echo "Previews: $(grep -c '^ok	' "$work/results" || true) pages complete; documents whose page lists problems:" \
    "$(grep '^ok	' "$work/results" | grep -vc 'problems=0$' || true)"
fi
echo "Slowest:"
sort -t $'\t' -k3,3nr "$work/results" | awk -F'\t' 'NR <= 3 {printf "  %ss %s\n", $3, $2}'
echo "Scratch folder: $work"
((bad == 0))
