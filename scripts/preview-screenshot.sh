#!/bin/bash
# Makes the README's picture: the preview of the sample article
# (examples/article.tex), converted with -x and previewed by the programs of
# BUILD_DIR (default build) and shot in headless Chromium.
#   usage: scripts/preview-screenshot.sh [BUILD_DIR] [OUTPUT.png]
# The output defaults to doc/preview-article.png. The browser is
# $PAXDOC_CHROMIUM, or chromium, chromium-browser or google-chrome on PATH.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build}")
out=$(readlink -f "${2:-$root/doc/preview-article.png}")
browser=${PAXDOC_CHROMIUM:-}
if [[ -z $browser ]]; then
  for b in chromium chromium-browser google-chrome; do
    browser=$(command -v "$b") && break
  done
fi
[[ -n $browser ]] || { echo "no Chromium found (Debian: apt-get install chromium)" >&2; exit 1; }
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
"$build/paxdoc" -x <"$root/examples/article.tex" >"$w/article.mml"
(cd "$w" && "$build/paxdoc-preview" article.mml >article.html)
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars)
((EUID == 0)) && flags+=(--no-sandbox)
# One page and a half: the problem list, the title block, the first sections.
"$browser" "${flags[@]}" --user-data-dir="$w/profile" --window-size=900,1250 \
  --screenshot="$out" "file://$w/article.html" 2>/dev/null
echo "wrote $out"
