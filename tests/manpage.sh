#!/bin/bash
# Checks the manual page against the program it documents:
#   - groff (and man-db's man, where installed) render it without a warning;
#   - every option of the program's usage text has an entry of its own in the
#     page's option list and appears in its SYNOPSIS;
#   - the version line the page quotes is the one the program prints;
#   - the rendered text has none of the slips a source line can hide: an
#     escape run into the next word, a quotation run into one, a colon or
#     semicolon left outside the quotation it belongs to.
#   usage: manpage.sh PATH/TO/paxdoc.1 PATH/TO/paxdoc
# Needs groff (Debian and Ubuntu package groff-base); man-db is optional.
set -u
if (($# != 2)); then
  echo "usage: manpage.sh PATH/TO/paxdoc.1 PATH/TO/paxdoc" >&2
  exit 2
fi
page=$1
bin=$2
[[ -f $page ]] || { echo "FAIL: no manual page $page"; exit 1; }
[[ -x $bin ]] || { echo "FAIL: no program $bin"; exit 1; }
if ! command -v groff >/dev/null 2>&1; then
  echo "FAIL: groff is not installed; install the package groff-base to check the manual page"
  exit 1
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Warnings, with all of groff's warning categories enabled. groff reports
# macro misuse on standard error without failing, so any output counts.
warnings=$(groff -ww -z -mandoc "$page" 2>&1)
[[ -z $warnings ]] || fail "groff -ww -z -mandoc warns:"$'\n'"$warnings"

# The formatted page as a reader sees it, wide enough that nothing wraps.
text=$(groff -ww -mandoc -Tascii -P-cbou -rLL=1000n "$page" 2>&1 >/dev/null)
[[ -z $text ]] || fail "groff -Tascii warns:"$'\n'"$text"
text=$(groff -mandoc -Tascii -P-cbou -rLL=1000n "$page" 2>/dev/null)
[[ -n $text ]] || fail "the page renders as nothing"

# The slips, as a reader sees them. A hex escape such as \xd2 ends with
# its blank (an escape has a digit, so that \xdef stays a command); the text
# a quotation stands for ends with its own colon, and a closing quotation
# mark (one after a word, not a quoted '"') is followed by no word.
while IFS= read -r slip; do
  [[ -n $slip ]] && fail "slip in the rendered text: $slip"
done < <(grep -oE ".{0,30}(\\\\x([0-9][0-9a-fA-F]|[a-fA-F][0-9])[^[:space:]]|[^[:space:]\"'(]\"([:;]|[[:alnum:]])).{0,10}" <<<"$text")

if man --version 2>/dev/null | grep -q '^man '; then
  warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man --warnings -l warns:"$'\n'"$warnings"
fi

# The usage text, from a lone "-", which is always a usage error. The
# program is run under a neutral name so that its path adds no words.
usage=$(exec -a paxdoc "$bin" - 2>&1 >/dev/null)
status=$?
((status == 1)) || fail "a usage error exits with status $status, expected 1"
[[ $usage == usage:* ]] || fail "no usage text for a bad option, got: $usage"
options=$(tr '[]|' '   ' <<<"$usage" | tr -s '[:space:]' '\n' | grep -E '^-[[:alpha:]]$' | sort -u)
[[ -n $options ]] || fail "no options found in the usage text: $usage"

synopsis=$(awk '/^SYNOPSIS/ { on = 1; next } /^[^[:space:]]/ { on = 0 } on' <<<"$text")
[[ -n $synopsis ]] || fail "the page has no SYNOPSIS section"
for opt in $options; do
  # An entry of the option list renders as the option alone at the start of
  # an indented line, followed by its description or by nothing.
  grep -qE -- "^[[:space:]]+$opt([[:space:]]|\$)" <<<"$text" \
    || fail "option $opt of the usage text has no entry in the page"
  grep -qE -- "(^|[^[:alnum:]-])$opt([^[:alnum:]]|\$)" <<<"$synopsis" \
    || fail "option $opt of the usage text is missing from the SYNOPSIS"
done

# The version line, quoted by the page, must be what -v prints.
version=$(exec -a paxdoc "$bin" -v 2>&1 >/dev/null)
status=$?
((status == 0)) || fail "-v exits with status $status, expected 0"
flat=$(tr -s '[:space:]' ' ' <<<"$text")
[[ -n $version && $flat == *"$version"* ]] || fail "the page does not quote the version line \"$version\""

if ((failures)); then
  echo "$failures problem(s) in $page"
  exit 1
fi
echo "$page: renders cleanly; documents $(echo $options)"
