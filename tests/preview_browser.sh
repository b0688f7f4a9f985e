#!/bin/bash
# Opens the preview of each MML file in headless Chromium and checks that the
# page is self-contained, loads without a console error, and that the text
# the browser holds is the document's text as the MML checker reads it
# (tests/preview_text.py).
#   usage: preview_browser.sh PATH/TO/paxdoc-preview PATH/TO/mmlcheck.py FILE.mml ...
# The browser is $PAXDOC_CHROMIUM, or chromium (Debian's package chromium),
# chromium-browser or google-chrome on PATH. Without a browser, python3 or
# the checker the test is skipped (status 77).
# The last line reads "N passed, M failed".
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=$(readlink -f "${1:-}")
checker=${2:-}
[[ -x $bin && $# -ge 3 ]] || { echo "usage: preview_browser.sh PATH/TO/paxdoc-preview PATH/TO/mmlcheck.py FILE.mml ..." >&2; exit 2; }
shift 2
browser=${PAXDOC_CHROMIUM:-}
if [[ -z $browser ]]; then
  for b in chromium chromium-browser google-chrome; do
    browser=$(command -v "$b") && break
  done
fi
[[ -n $browser && -x $browser ]] || { echo "SKIP: no Chromium found (Debian: apt-get install chromium)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
[[ -f $checker ]] || { echo "SKIP: no MML checker at $checker"; exit 77; }

w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
# Chromium refuses to start as root inside its sandbox.
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --enable-logging=stderr --v=0)
((EUID == 0)) && flags+=(--no-sandbox)

pass=0; fail=0
for mml in "$@"; do
  why=()
  name=$(basename "$mml" .mml)
  page=$w/$name.html
  "$bin" "$mml" >"$page" 2>/dev/null || why+=("the preview failed")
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
  if ((${#why[@]} == 0)) && ! python3 "$here/preview_text.py" "$checker" "$mml" "$w/dom.html" >"$w/text.log"; then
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
