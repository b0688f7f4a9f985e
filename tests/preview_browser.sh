#!/bin/bash
# Opens the preview of each MML or MIF file in headless Chromium and checks
# that the page is self-contained, loads without a console error, and that
# the text the browser holds is the text of the page as the preview wrote it
# and, given the checker of the file's format and where it is present, the
# document's text as the checker reads it (tests/preview_text.py); a MIF
# file the MIF checker finds an error in has no such second reading.
#   usage: preview_browser.sh [--checker PATH/TO/mmlcheck.py] [--mif-checker PATH/TO/mifcheck.py]
#                             PATH/TO/paxdoc-preview FILE.mml|FILE.mif ...
# The browser is $PAXDOC_CHROMIUM, or chromium (Debian's package chromium),
# chromium-browser or google-chrome on PATH. Without a browser or python3
# the test is skipped (status 77).
# The last line reads "N passed, M failed".
set -u
here=$(cd "$(dirname "$0")" && pwd)
checker=
mif_checker=
while [[ ${1:-} == --checker || ${1:-} == --mif-checker ]]; do
  [[ $1 == --checker ]] && checker=${2:-} || mif_checker=${2:-}
  shift 2
done
bin=$(readlink -f "${1:-}")
[[ -x $bin && $# -ge 2 ]] || { echo "usage: preview_browser.sh [--checker PATH/TO/mmlcheck.py] [--mif-checker PATH/TO/mifcheck.py] PATH/TO/paxdoc-preview FILE.mml|FILE.mif ..." >&2; exit 2; }
shift
browser=${PAXDOC_CHROMIUM:-}
if [[ -z $browser ]]; then
  for b in chromium chromium-browser google-chrome; do
    browser=$(command -v "$b") && break
  done
fi
[[ -n $browser && -x $browser ]] || { echo "SKIP: no Chromium found (Debian: apt-get install chromium)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
second=()
if [[ -n $checker && -f $checker ]]; then
  second=("$checker")
elif [[ -n $checker ]]; then
  echo "no MML checker at $checker: the page as written alone"
fi
if [[ -n $mif_checker && ! -f $mif_checker ]]; then
  echo "no MIF checker at $mif_checker: the page as written alone"
  mif_checker=
fi

w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
# Chromium refuses to start as root inside its sandbox.
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --enable-logging=stderr --v=0)
((EUID == 0)) && flags+=(--no-sandbox)

pass=0; fail=0
for mml in "$@"; do
  why=()
  name=$(basename "$mml")
  page=$w/${name%.*}.html
  "$bin" "$mml" >"$page" 2>/dev/null || why+=("the preview failed")
  reading=()
  if [[ $mml == *.mif ]]; then
    [[ -n $mif_checker ]] && python3 "$mif_checker" "$mml" >/dev/null 2>&1 && reading=(--mif "$mif_checker" "$mml")
  elif ((${#second[@]})); then
    reading=("${second[@]}" "$mml")
  fi
  # Nothing may be fetched from elsewhere.
  grep -qiE '<(script|link|img|iframe)|src=|url\(|@import|href="[^#]' "$page" && why+=("the page refers to other resources")
  rm -rf "$w/profile"
  timeout -k 5 120 "$browser" "${flags[@]}" --user-data-dir="$w/profile" --dump-dom "file://$page" \
    >"$w/dom.html" 2>"$w/browser.log"
  got=$?
  ((got == 0)) || why+=("the browser gave status $got")
  if grep -q ':CONSOLE' "$w/browser.log"; then
    why+=("console messages: $(grep ':CONSOLE' "$w/browser.log" | head -3)")
  fi
  grep -q '</main>' "$w/dom.html" || why+=("the page did not load whole")
  if ((${#why[@]} == 0)) && ! python3 "$here/preview_text.py" "$page" "$w/dom.html" ${reading[@]+"${reading[@]}"} >"$w/text.log"; then
    why+=("the text differs: $(cat "$w/text.log")")
  fi
  if ((${#why[@]} == 0)); then
    pass=$((pass+1))
    echo "ok   $name: $(tail -1 "$w/text.log" | sed 's/^[^:]*: //')"
  else
    fail=$((fail+1))
    echo "FAIL $name: $(IFS=';'; echo "${why[*]}")"
  fi
done
echo "$pass passed, $fail failed"
((fail == 0))
