#!/bin/bash
# Converts a list of LaTeX documents into a scratch folder and counts the
# outputs in which the MML importer would read text other than the
# converter wrote (scripts/mmlreading.py). Not part of the test suite.
#   usage: scripts/realdocs-reading.sh PATH/TO/paxdoc LIST [OUTDIR]
# LIST holds one .tex file a line (the "list" of scripts/realdocs.sh, say);
# relative names are taken from the list's folder. Each document is
# converted from standard input with TEXINPUTS=.:ITS-FOLDER, so nothing is
# written beside it; the outputs go to OUTDIR (default: a new folder under
# $TMPDIR), named after the documents' paths.
# Environment: READING_JOBS documents at once (default 4), READING_TIMEOUT
# seconds per document (default 30), MMLCHECK the checker (default
# ../shared/mml/mmlcheck.py beside the repository).
# Exit status: that of mmlreading.py (0 when no output has a finding).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 2 && -x $1 && -f $2 ]] || { echo "usage: scripts/realdocs-reading.sh PATH/TO/paxdoc LIST [OUTDIR]" >&2; exit 2; }
bin=$(readlink -f "$1")
list=$(readlink -f "$2")
out=${3:-$(mktemp -d "${TMPDIR:-/tmp}/reading.XXXXXX")}
mkdir -p "$out/mml" "$out/tmp"
out=$(readlink -f "$out")
base=$(dirname "$list")

convert_one() {
  local doc=$1
  [[ $doc == /* ]] || doc=$base/$doc
  local dir name
  dir=$(dirname "$doc")
  name=${doc#"$base"/}; name=${name//\//__}; name=${name%.tex}
  (cd "$out/tmp" && env TEXINPUTS=".:$dir" TMPDIR="$out/tmp" TZ=UTC SOURCE_DATE_EPOCH=1000000000 \
     timeout -k 5 "${READING_TIMEOUT:-30}" "$bin" <"$doc" >"$out/mml/$name.mml" 2>/dev/null) || true
}
export -f convert_one
export bin base out

grep -v '^[[:space:]]*$' "$list" | xargs -d '\n' -P "${READING_JOBS:-4}" -n 1 bash -c 'convert_one "$1"' _
echo "$(grep -c . "$list") documents converted into $out/mml"
checker=()
[[ -n ${MMLCHECK:-} ]] && checker=(--checker "$MMLCHECK")
status=0
python3 "$root/scripts/mmlreading.py" "${checker[@]}" "$out/mml" >"$out/findings" || status=$?
grep -v '^/' "$out/findings" || true
echo "per file: $out/findings"
exit $status
