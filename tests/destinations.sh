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

# ---- where the output may go -------------------------------------------------
# A small document converted by name in folder $w/places; files left beside
# the output, other than those named, are a failure.
d=$w/places
mkdir "$d"
cp "$examples/article.tex" "$d/doc.tex"
# convert NAME: converts $d/NAME.tex, output and status in $out and $got.
convert() { out=$(cd "$d" && "$bin" "$1" 2>&1); got=$?; }
expect() {  # expect WHAT STATUS MESSAGE: checks the last convert
  [[ $got == "$2" ]] || { echo "FAIL $1: status $got, expected $2"; fail=1; }
  [[ $out == *"$3"* ]] || { echo "FAIL $1: no \"$3\" in: $out"; fail=1; }
  ls -a "$d" | grep -q '\.paxdoc' && { echo "FAIL $1: partial output left behind"; fail=1; rm -f "$d"/*.paxdoc*; }
}

# The source, or an included file, as the output: refused, nothing changed.
cp "$d/doc.tex" "$d/keep"
ln -s doc.tex "$d/doc.mml"
convert doc
expect "output linked to the source" 1 "doc.mml: would overwrite the source file doc.tex"
cmp -s "$d/doc.tex" "$d/keep" || { echo "FAIL output linked to the source: the source changed"; fail=1; }
rm "$d/doc.mml"
mv "$d/keep" "$d/doc.tex"
printf 'a\\input{part}b\n' >"$d/whole.tex"
printf 'part\n' >"$d/part.tex"
ln "$d/part.tex" "$d/whole.mml"
convert whole
expect "output linked to an included file" 1 "whole.mml: would overwrite the source file part.tex"
[[ $(cat "$d/part.tex") == part ]] || { echo "FAIL output linked to an included file: it changed"; fail=1; }
rm "$d/whole.mml"

# A link that may be followed keeps pointing where it did; the file it
# points to is replaced, without its set-user-ID and set-group-ID bits.
ln -s sub/target.mml "$d/doc.mml"
mkdir "$d/sub"
convert doc
expect "link to a new file" 0 ""
[[ -L $d/doc.mml && -f $d/sub/target.mml ]] && cmp -s "$d/sub/target.mml" "$w/small.file" ||
  { echo "FAIL link to a new file: link or target wrong"; fail=1; }
chmod 6755 "$d/sub/target.mml"
convert doc
[[ $(stat -c %a "$d/sub/target.mml") == 755 ]] || { echo "FAIL mode: $(stat -c %a "$d/sub/target.mml"), expected 755"; fail=1; }
rm -r "$d/doc.mml" "$d/sub"

# A FIFO or a device is written into as it is.
mkfifo "$d/doc.mml"
timeout 10 cat "$d/doc.mml" >"$w/from-fifo" &
reader=$!
convert doc
wait "$reader"
expect "FIFO" 0 ""
[[ -p $d/doc.mml ]] && cmp -s "$w/from-fifo" "$w/small.file" || { echo "FAIL FIFO: replaced, or wrong bytes"; fail=1; }
rm "$d/doc.mml"
if mknod "$d/doc.mml" c 1 3 2>/dev/null; then
  convert doc
  expect "device" 0 ""
  [[ -c $d/doc.mml ]] || { echo "FAIL device: replaced by a file"; fail=1; }
  rm "$d/doc.mml"
fi

# A signal that ends a run leaves no file behind and gives 128 + its number.
# The source is a FIFO, so that the run waits for it mid-way; the signal's
# default action is restored for it, as a background job starts with
# SIGINT ignored.
mkfifo "$d/slow.tex"
for sig in INT TERM HUP PIPE XFSZ; do
  (cd "$d" && exec perl -e '$SIG{$_} = "DEFAULT" for qw(INT TERM HUP PIPE XFSZ); exec @ARGV' "$bin" slow 2>/dev/null) &
  run=$!
  exec 7>"$d/slow.tex"
  perl -e 'print "line of text\n" x 500000' >&7
  sleep 1
  kill -s "$sig" "$run"
  wait "$run"
  got=$?
  exec 7>&-
  want=$((128 + $(kill -l "$sig")))
  [[ $got == "$want" ]] || { echo "FAIL SIG$sig: status $got, expected $want"; fail=1; }
  left=$(ls -a "$d" | grep -e '\.paxdoc' -e '^slow\.mml$')
  [[ -z $left ]] || { echo "FAIL SIG$sig: left behind: $left"; fail=1; rm -f "$d"/*.paxdoc* "$d/slow.mml"; }
done
rm "$d/slow.tex"

# Another user's link in a sticky folder that everyone may write: followed
# only where the kernel would follow it for a program that opens the name.
# Needs root, to make that user.
protected=/proc/sys/fs/protected_symlinks
if (($(id -u) == 0)) && command -v useradd >/dev/null && [[ -w $protected ]]; then
  user=paxdoc-t$$
  was=$(cat "$protected")
  useradd -M -N -s /bin/false "$user" 2>/dev/null
  trap 'userdel "$user" 2>/dev/null; echo "$was" >"$protected"; rm -rf "$w"' EXIT
  echo 1 >"$protected"
  chmod 755 "$w"
  mkdir -m 1777 "$w/shared"
  cp "$d/doc.tex" "$w/shared/rep.tex"
  printf 'precious\n' >"$w/victim"
  for target in "$w/victim" "$w/nothere"; do
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups ln -s "$target" "$w/shared/rep.mml"
    out=$(cd "$w/shared" && "$bin" rep 2>&1); got=$?
    [[ $got == 1 && $out == *"rep.mml: Permission denied"* ]] ||
      { echo "FAIL link of another user to $target: status $got: $out"; fail=1; }
    [[ $(cat "$w/victim") == precious && ! -e $w/nothere ]] ||
      { echo "FAIL link of another user to $target: its target was written"; fail=1; }
    rm "$w/shared/rep.mml"
  done
  # Where links may be followed, the same link is.
  echo 0 >"$protected"
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups ln -s "$w/victim" "$w/shared/rep.mml"
  (cd "$w/shared" && "$bin" rep 2>/dev/null) && [[ -L $w/shared/rep.mml ]] && cmp -s "$w/victim" "$w/small.file" ||
    { echo "FAIL link of another user where links are followed: not followed"; fail=1; }
  echo "$was" >"$protected"
else
  echo "skipped: a link of another user (needs root and useradd)"
fi

((fail == 0)) && echo "all destinations agree"
exit "$fail"
