#!/bin/bash
# The body reaches the output by the kernel's copy where it can and by plain
# reads and writes where it cannot, and a named output gets the tail of a
# long body written in place as it is converted: every kind of destination
# must get the same bytes.  A small document is checked against its expected
# result; large ones, whose bodies pass many blocks, across the destinations:
# one whose formats are all in use early, and one that first uses formats
# near its end, so that the tail written in place has to move.
#   usage: destinations.sh PATH/TO/paxdoc EXAMPLES_DIR
set -u
bin=$(readlink -f "${1:-}")
examples=$(readlink -f "${2:-}")
[[ -x $bin && -d $examples ]] || { echo "usage: destinations.sh PATH/TO/paxdoc EXAMPLES_DIR" >&2; exit 2; }
export TZ=UTC SOURCE_DATE_EPOCH=1000000000
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
export TMPDIR=$w
fail=0

# check NAME DOC [OPTION...]: converts DOC.tex (in $w) to each destination.
check() {
  local name=$1 doc=$2
  shift 2
  (cd "$w" && "$bin" "$@" <"$doc.tex" >"$name.file" 2>/dev/null)
  (cd "$w" && "$bin" "$@" <"$doc.tex" 2>/dev/null | cat >"$name.pipe")
  printf 'kept\n' >"$w/$name.append"
  (cd "$w" && "$bin" "$@" <"$doc.tex" >>"$name.append" 2>/dev/null)
  (cd "$w" && "$bin" "$@" "$doc" 2>/dev/null && mv "$doc.mml" "$name.named")
  local kind
  for kind in pipe named; do
    cmp -s "$w/$name.file" "$w/$name.$kind" || { echo "FAIL $name: $kind differs from a file on standard output"; fail=1; }
  done
  { printf 'kept\n'; cat "$w/$name.file"; } | cmp -s - "$w/$name.append" ||
    { echo "FAIL $name: appending to a file lost or changed bytes"; fail=1; }
}

cp "$examples/article.tex" "$w/small.tex"
check small small
cmp -s "$w/small.file" "$examples/article.mml" || { echo "FAIL small: output differs from article.mml"; fail=1; }

# Some megabytes of the sample's body, again and again.
sed -n '/^\\begin{document}/p' "$examples/article.tex" >"$w/large.tex"
sed -e '1,/^\\begin{document}/d' -e '/^\\maketitle/d' -e '/^\\end{document}/d' "$examples/article.tex" >"$w/part.tex"
perl -e 'local $/; my $t = <STDIN>; print $t x 8000' <"$w/part.tex" >>"$w/large.tex"
cp "$w/large.tex" "$w/late.tex"
echo '\end{document}' >>"$w/large.tex"
check large large
[[ $(wc -c <"$w/large.file") -gt 8000000 ]] || { echo "FAIL large: output shorter than expected"; fail=1; }
# -x, on a source read as UTF-8 whose characters fall across block ends.
check small-x small -x
printf 'Gr\xc3\xbc\xc3\x9fe \xe2\x80\x94 \xce\xb1 \xf0\x9f\x98\x80 \\emph{x}\n' >"$w/utf8.tex"
perl -e 'local $/; my $t = <STDIN>; print "\\begin{document}\n", $t x 400000' <"$w/utf8.tex" >"$w/large-x.tex"
check large-x large-x -x
grep -q 'Gr\\x9f \\xa7 e \\xd1  <sy>' "$w/large-x.file" || { echo "FAIL large-x: not read as UTF-8"; fail=1; }

printf '\\part{Late}\n\\begin{letter}{Someone}\n\\opening{Dear Someone,}\nText.\n\\end{letter}\n\\end{document}\n' >>"$w/late.tex"
check late late
for tag in Part FlushL FlushR; do
  grep -q "^<!DefinePar $tag\$" "$w/late.file" || { echo "FAIL late: $tag not defined"; fail=1; }
done

((fail == 0)) && echo "all destinations agree"
exit "$fail"
