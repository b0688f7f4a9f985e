#!/bin/bash
# Runaway and broken input: every case must end with its expected status,
# without a crash (status below 128), within a generous time limit, with
# nothing left in its private TMPDIR, and, when the status is 0, with a
# complete MML file (the header line first, a final line feed, no partial
# output beside it). Some cases also name a message that standard error must
# contain, or a text that the output must contain.
#   usage: pathological.sh [--preview PATH/TO/paxdoc-preview] PATH/TO/paxdoc [NAME ...]
# With --preview, the MML of every case that writes one is also previewed,
# and the preview's own cases (runaway and broken MML and MIF, names pv_*) run too:
# each preview must give status 0 and a complete page within the limit.
# Inputs are generated on the fly. The big sizes are divided by PAXDOC_SCALE
# (default 1; 10 for a binary built with AddressSanitizer, 100 when
# PAXDOC_WRAPPER is set). PAXDOC_WRAPPER is a command put before paxdoc,
# such as "valgrind -q --error-exitcode=99". PAXDOC_TIMEOUT is the limit of
# one case in seconds (default 60, times 5 with a wrapper).
# The last line reads "N passed, M failed".
set -u
preview=
if [[ ${1:-} == --preview ]]; then preview=$(readlink -f "${2:-}"); shift 2; fi
bin=$(readlink -f "${1:-}")
[[ -x $bin && ( -z $preview || -x $preview ) ]] \
  || { echo "usage: pathological.sh [--preview PATH/TO/paxdoc-preview] PATH/TO/paxdoc [NAME ...]" >&2; exit 2; }
shift
wrapper=${PAXDOC_WRAPPER:-}
if [[ -n ${PAXDOC_SCALE:-} ]]; then scale=$PAXDOC_SCALE
elif [[ -n $wrapper ]]; then scale=100
elif grep -qa __asan_init "$bin"; then scale=10
else scale=1
fi
limit=${PAXDOC_TIMEOUT:-$([[ -n $wrapper ]] && echo 300 || echo 60)}
command -v perl >/dev/null || { echo "pathological.sh needs perl" >&2; exit 2; }

# big N: N divided by the scale, at least 1.
big() { local n=$(($1 / scale)); echo $((n > 0 ? n : 1)); }
# rep TEXT COUNT [TAIL]: TEXT repeated COUNT times, then TAIL, into doc.tex.
rep() { perl -e 'print $ARGV[0] x $ARGV[1], $ARGV[2] // ""' -- "$1" "$2" "${3:-}" >doc.tex; }

# ---- the inputs: gen_NAME writes the case's files in the current folder ----

gen_random_bytes()   { perl -e 'srand(20240601); print map { chr int rand 256 } 1..$ARGV[0]' "$(big 2000000)" >doc.tex; }
gen_nul_bytes()      { perl -e 'print "a\0b\n\0\0" x $ARGV[0]' "$(big 300000)" >doc.tex; }
gen_control_bytes()  { perl -e 'print "a\x01b\x1b\n" x $ARGV[0], "needle\n"' "$(big 300000)" >doc.tex; }
gen_utf16_bom()      { perl -e 'print "\xff\xfe", map { pack "v", 0x4e01 + $_ % 200 } 1..$ARGV[0]' "$(big 300000)" >doc.tex; }
gen_utf16_no_bom()   { perl -e 'print map { "$_\0" } split //, "\\section{Text}\n" x $ARGV[0]' "$(big 100000)" >doc.tex; }
gen_executable()     { cp "$bin" doc.tex; }
gen_input_binary()   { printf 'a\\input{zeros}b\n\\input zeros\nneedle\n' >doc.tex; head -c 1000000 /dev/zero >zeros.tex; }
gen_high_bytes()     { perl -e 'print join("", map { chr } 0x80..0xff, 0x80..0xff, 10) x $ARGV[0]' "$(big 5000)" >doc.tex; }
gen_only_backslash() { rep '\' "$(big 1000000)"; }
gen_only_backslash_odd() { rep '\' "$(($(big 1000000) | 1))"; }
gen_only_percent()   { rep '%' "$(big 1000000)"; }
gen_only_dollar()    { rep '$' "$(($(big 1000000) | 1))"; }
gen_only_open()      { rep '{' "$(big 1000000)"; }
gen_only_close()     { rep '}' "$(big 200000)"; }
gen_only_cr()        { rep $'\r' "$(big 1000000)"; }
gen_long_line()      { rep 'word ' "$(big 20000000)" 'needle'; }
gen_long_marker_line() { rep '\index{entry}{\bf b}\~n' "$(big 200000)" 'needle'; }
gen_long_word()      { rep 'w' "$(big 10000000)"; }
gen_long_command()   { rep 'c' "$(big 10000000)"; sed -i '1s/^/\\/' doc.tex; }
gen_long_env_name()  { perl -e 'print "\\begin{", "e" x $ARGV[0], "}x\\end{y}\n"' "$(big 1000000)" >doc.tex; }
gen_blank_lines()    { rep $'\n' "$(big 1000000)"; }
gen_stray_items()    { rep $'\\item x\n' "$(big 1000000)"; }
gen_open_titles()    { rep '\title{t ' "$(big 100000)"; }
gen_open_envs()      { rep '\begin{foo} ' "$(big 1000000)"; }
gen_nested_braces()  { rep '{' "$(big 1000000)" 'needle'; }
gen_nested_quotes()  { rep '\begin{quote}' "$(big 100000)" 'needle'; }
gen_nested_lists()   { rep '\begin{itemize}\item ' "$(big 100000)" 'needle'; }
gen_nested_math()    { rep '\(' "$(big 100000)" 'needle'; }
gen_open_verbatim()  { rep 'v \end{verbati ' "$(big 1000000)" '\begin{verbatim}'; sed -i '1s/^/\\begin{verbatim}/' doc.tex; }
gen_open_verb()      { rep 'x ' "$(big 1000000)"; sed -i '1s/^/\\verb|/' doc.tex; }
gen_open_def()       { rep 'x' "$(big 1000000)"; sed -i '1s/^/\\def\\macro/' doc.tex; }
gen_open_index()     { rep 'x ' "$(big 1000000)"; sed -i '1s/^/\\index{/' doc.tex; }
gen_open_skip()      { rep '{' "$(big 1000000)"; sed -i '1s/^/\\label/' doc.tex; }
gen_many_envs()      { perl -e 'print map { "\\begin{e$_}x\\end{e$_}\n" } 1..$ARGV[0]' "$(big 50000)" >doc.tex; }
gen_many_unknowns()  { perl -e '$n = "qaaaa"; print map { "\\" . $n++ . " " } 1..$ARGV[0]' "$(big 300000)" >doc.tex; }
gen_diversions()     { rep '\title{\author{\address{\begin{figure}x ' 40 'needle'; }
gen_self_inserting_title() { rep '\maketitle' 30 '}\maketitle'; sed -i '1s/^/\\title{Growing title/' doc.tex; }
gen_multiplying_buffers() { perl -e 'print "\\title{T}\\author{A}", "\\title{\\maketitle\\maketitle}\\author{\\maketitle\\maketitle}" x 30, "\\maketitle needle\n"' >doc.tex; }
gen_diversion_chain() { perl -e 'print "\\title{T", "\\author{a}" x $ARGV[0], "}", "\\maketitle" x $ARGV[0], " needle\n"' "$(big 200000)" >doc.tex; }
gen_diversion_lines() { perl -e 'print "\\title{", "x\n\\author{a}" x $ARGV[0], "}", "\\maketitle" x $ARGV[0], " needle\n"' "$(big 100000)" >doc.tex; }
gen_macro_runaways() { perl -e 'print map { "\\def\\q$_\{\\q$_\}\\q$_\n" } "aaa" .. "zzz"; print "needle\n"' >doc.tex; }
# Each macro puts a package command with an open bracket before two uses of
# itself: the text read for the bracket, given back, grows with each use.
gen_macro_bracket_runaways() { perl -e 'print map { "\\def\\q$_\{\\qfoo[t\\q$_\\q$_\}\\q$_\n" } "aa" .. "zz"; print "needle\n"' >doc.tex; }
gen_macro_many_uses() { rep '\m ' "$(big 1000000)"; sed -i '1s/^/\\def\\m{word}/' doc.tex; }
gen_macro_nested_args() { perl -e 'print "\\def\\x#1{{#1}}", "\\x{" x $ARGV[0], "x", "}" x $ARGV[0], " needle\n"' "$(big 100000)" >doc.tex; }
gen_macro_open_delimited() { rep $'\\u a\n' "$(big 100000)" 'needle'; sed -i '1s/^/\\def\\u#1.{}/' doc.tex; }
gen_macro_open_bodies() { rep '\gdef\a{' "$(big 100000)"; }
gen_macro_begin_peeks() { rep $'\\begin{e}\\begin{x}\\end{x}\\end{e} \\begin {e\n}\\end{e}\n' "$(big 100000)" 'needle'; sed -i '1s/^/\\newenvironment{e}{}{}/' doc.tex; }
gen_title_twice()    { printf '\\title{T}\\author{A}\\maketitle\\maketitle needle\n' >doc.tex; }
gen_input_missing()  { printf 'a\\input{nothere}b\n' >doc.tex; }
gen_input_dir()      { mkdir sub.tex; printf 'a\\input{sub}b\n' >doc.tex; }
gen_input_self()     { printf 'x\\input{doc}\n' >doc.tex; }
gen_input_self_twice() { printf 'x\\input{doc} \\input{doc}\n' >doc.tex; }
gen_input_mutual()   { printf 'a\\input{b}\n' >doc.tex; printf 'b\\input{doc}\n' >b.tex; }
# A chain of distinct files, each including the next.
gen_input_chain()    { for i in $(seq 0 80); do printf 'c%d\\input{c%d}\n' "$i" $((i + 1)) >"c$i.tex"; done; cp c0.tex doc.tex; }
gen_input_no_descriptors() { gen_input_chain; }
gen_input_unreadable() { printf 'a\\input{inc}b\n' >doc.tex; ln -s /proc/self/mem inc.tex; }
gen_input_long_name() { printf '\\input{%s} needle\n' "$(perl -e 'print "n" x 400')" >doc.tex; }
gen_input_many()     { rep '\input{nothere} ' "$(big 100000)" 'needle'; }
gen_input_empty()    { : >e.tex; rep '\input{e}' "$(big 100000)" 'needle'; }
gen_long_texinputs() { printf 'a\\input{inc}b\n' >doc.tex; mkdir inc; printf 'needle\n' >inc/inc.tex; }
# -x: local packages read for their definitions, each ending in a use.
gen_package_huge()   { perl -e 'print map { "\\def\\p$_\{x\}\n" } 1 .. $ARGV[0]; print "\\newcommand\\last{needle}\n"' "$(big 200000)" >huge.sty; printf '\\usepackage{huge}\\last\n' >doc.tex; }
gen_package_self()   { printf '\\usepackage{self}\\input{self.sty}\\def\\s{needle}\n' >self.sty; printf '\\usepackage{self}\\input{self.sty}\\s\n' >doc.tex; }
gen_package_chain()  { for i in $(seq 0 40); do printf '\\RequirePackage{c%d}\\def\\c{needle}\n' $((i + 1)) >"c$i.sty"; done; printf '\\usepackage{c0}\\c\n' >doc.tex; }
gen_package_binary() { head -c 200000 /dev/urandom >bin.sty; printf '\\usepackage{bin}needle\n' >doc.tex; }
gen_package_truncated() { printf '\\newcommand{\\t}{needle\n\\def\\u{' >cut.sty; printf '\\usepackage{cut}\\t needle\n' >doc.tex; }
# -x: the .aux beside the source, read for its labels.
gen_aux_huge()       { perl -e 'print map { "\\newlabel{s$_}{{$_}{1}}\n" } 1..1000; print "%" x 80, "\n" for 1..(17 << 20) / 81; print "\\newlabel{late}{{9}{9}}\n"' >doc.aux; printf '\\ref{s5} needle \\ref{late}\n' >doc.tex; }
gen_aux_self()       { printf '\\@input{doc.aux}\\newlabel{a}{{7}{1}}\n' >doc.aux; printf '\\ref{a} needle\n' >doc.tex; }
gen_aux_chain()      { for i in $(seq 0 80); do printf '\\@input{c%d.aux}\\newlabel{c%d}{{%d}{1}}\n' $((i + 1)) "$i" "$i" >"c$i.aux"; done; printf '\\@input{c0.aux}\n' >doc.aux; printf '\\ref{c3} needle\n' >doc.tex; }
gen_aux_binary()     { head -c 200000 /dev/urandom >doc.aux; printf '\\ref{a} needle\n' >doc.tex; }
gen_aux_truncated()  { printf '\\newlabel{a}{{1}{1}}\n\\newlabel{b}{{2}' >doc.aux; printf '\\ref{a} needle \\ref{b}\n' >doc.tex; }
gen_x_open_ref()     { rep 'x ' "$(big 1000000)" $'\n\nneedle\n'; sed -i '1s/^/\\ref{/' doc.tex; }
gen_x_open_cite()    { rep 'x ' "$(big 1000000)"; sed -i '1s/^/\\cite[/' doc.tex; }
# -x: UTF-8 sources and the vocabulary of today's LaTeX.
gen_x_random_bytes() { gen_random_bytes; }
gen_x_nul_bytes()    { gen_nul_bytes; }
gen_x_utf8_chars()   { perl -CO -e 'print map { chr(0x4e00 + $_ % 20000), chr(0x10000 + $_ % 60000), $_ % 100 ? "" : "\n" } 1..$ARGV[0]; print "needle\n"' "$(big 300000)" >doc.tex; }
gen_x_utf8_broken()  { perl -e 'print "\\usepackage[utf8]{inputenc}\n", map { chr(0xc0 + $_ % 64) . chr(0xe0 + $_ % 16) . chr(0x80 + $_ % 64) . ($_ % 100 ? "x" : "\n") } 1..$ARGV[0]; print "needle\n"' "$(big 300000)" >doc.tex; }
gen_x_nested_emph()  { rep '\emph{\textbf{' "$(big 100000)" 'needle'; }
gen_x_deep_unknown() { rep '{' 12000 '\p{a}{b} needle'; }
gen_x_open_url()     { rep 'x ' "$(big 1000000)"; sed -i '1s/^/\\url{/' doc.tex; }
gen_x_open_listing() { rep 'v \end{lstlistin ' "$(big 1000000)"; sed -i '1s/^/\\begin{lstlisting}[x]\n/' doc.tex; }
gen_source_missing() { :; }
gen_output_is_dir()  { printf 'text\n' >doc.tex; mkdir doc.mml; }
gen_stdout_full()    { printf 'text\n' >doc.tex; }
# -m: the notes and tables, gathered apart, go to the output after the catalogs.
gen_mif_parts_full() { rep $'a\\footnote{note}\n\\begin{tabular}{ll}a&b\\\\\n\\end{tabular}\n' 20000; }
gen_stdin_closed()   { :; }
gen_stdout_closed()  { printf 'text\n' >doc.tex; }
gen_many_lines()     { :; }
gen_deep_small_stack() { rep '\begin{quote}' 12000 'needle'; }
gen_deep_no_thread() { gen_deep_small_stack; }
# The lines go to standard input; a closing brace ends the last one.
feed_many_lines()    { { yes '' | head -n 2147483700; echo '}'; } | run paxdoc; }
gen_epoch_too_large() { printf '\\begin{letter}{X}\\opening{Dear X,}\n\\end{letter}\n' >doc.tex; }
gen_huge_length()    { printf 'a\\vspace{%sin}b\n' "$(perl -e 'print "9" x 45')" >doc.tex; }
gen_stdin_big()      { rep $'line of text\n' "$(big 1000000)"; }
gen_body_too_large() { rep $'line of text\n' 200000; }
gen_output_too_large() { rep $'line of text\n' 600000; }
gen_diversion_too_large() { rep $'line of text\n' 200000 '}\maketitle'; sed -i '1s/^/\title{/' doc.tex; }

# The preview's inputs, into doc.mml.
mrep() { perl -e 'print "<MML>\n", $ARGV[0] x $ARGV[1], $ARGV[2] // ""' -- "$1" "$2" "${3:-}" >doc.mml; }
gen_pv_random_bytes()  { perl -e 'srand(20240602); print "<MML>", map { chr int rand 256 } 1..$ARGV[0]' "$(big 2000000)" >doc.mml; }
gen_pv_nul_bytes()     { perl -e 'print "<MML>\n", "a\0b\n\0" x $ARGV[0]' "$(big 300000)" >doc.mml; }
gen_pv_only_open()     { mrep '<' "$(big 1000000)" 'needle'; }
gen_pv_only_close()    { mrep '>' "$(big 1000000)" 'needle'; }
gen_pv_only_backslash() { mrep '\' "$(($(big 1000000) | 1))"; }
gen_pv_bad_hex()       { mrep '\xq\x1<\x' "$(big 300000)"; }
gen_pv_long_name()     { mrep 'n' "$(big 10000000)"; sed -i '2s/^/</' doc.mml; }
gen_pv_long_line()     { mrep 'word \xd2 ' "$(big 2000000)"; }
gen_pv_nested_defs()   { mrep '<!DefineFont f <!DefinePar p <TabStops ' "$(big 300000)" 'needle'; }
gen_pv_unclosed_marker() { mrep 'x<Marker <MText `' "$(big 300000)"; }
gen_pv_unclosed_string() { mrep 'x' "$(big 3000000)"; sed -i '2s/^/<NumberFormat "/' doc.mml; }
gen_pv_self_macro()    { mrep '<!DefineMacro m "<m><m>x"><m>' 1 'needle'; }
gen_pv_self_char()     { mrep '<!DefineChar y "yy">y' 1 'needle'; }
gen_pv_many_macros()   { perl -e 'print "<MML>\n<!DefineMacro m0 \"x\">"; print map { "<!DefineMacro m$_ \"<m" . ($_ - 1) . "><m" . ($_ - 1) . ">\">" } 1..$ARGV[0]; print "<m$ARGV[0]> needle\n"' "$(big 20000)" >doc.mml; }
gen_pv_bad_units()     { mrep '<LeftIndent 1 furlong>' "$(big 200000)" 'needle'; }
gen_pv_unknowns()      { perl -e '$n = "qaaaa"; print "<MML>\n", map { "<" . $n++ . ">" } 1..$ARGV[0]' "$(big 300000)" >doc.mml; }
gen_pv_many_formats()  { perl -e 'print "<MML>\n", map { "<!DefinePar P$_ <pts $_><LeftIndent $_ pt>><P$_>x\n" } 1..$ARGV[0]' "$(big 100000)" >doc.mml; }
gen_pv_long_number()   { perl -e 'print "<MML>\n<!DefinePar S <Autonumber Yes><NumberFormat \"S:", "<n+>" x 10000, "\">>", "<S>x\n" x $ARGV[0]' "$(big 100000)" >doc.mml; }
gen_pv_blank_lines()   { mrep $'x\n\n' "$(big 1000000)"; }
gen_pv_long_tag()      { perl -e 'print "<MML>\n<!DefineTag ", "t" x 100000, ">\n<", "t" x 100000, ">", "x\n\n" x $ARGV[0]' "$(big 300000)" >doc.mml; }
# MIF for the preview, into doc.mif: FRONT, then REPEATED times COUNT, then END.
frep() { perl -e 'print "<MIFFile 8.00>\n", $ARGV[0], $ARGV[1] x $ARGV[2], $ARGV[3]' -- "$1" "$2" "$3" "${4:-}" >doc.mif; }
flow_needle="<TextFlow <Para <ParaLine <String \`needle'>>>>"
gen_pv_mif_random_bytes() { perl -e 'srand(20240602); print "<MIFFile 8.00>", map { chr int rand 256 } 1..$ARGV[0]' "$(big 2000000)" >doc.mif; }
gen_pv_mif_only_open()  { frep '<TextFlow <Para <ParaLine ' '<A ' "$(big 1000000)"; }
gen_pv_mif_only_close() { frep '' '>' "$(big 1000000)" "$flow_needle"; }
gen_pv_mif_long_string() { frep '<TextFlow <Para <ParaLine <String `' 'x' "$(big 3000000)"; }
gen_pv_mif_long_name()  { frep '<' 'n' "$(big 10000000)" "> $flow_needle"; }
gen_pv_mif_many_notes() { frep '<TextFlow <Notes ' "<FNote <ID 1> <Para <ParaLine <String \`n'>>>>" "$(big 100000)" "> <Para <ParaLine <FNote 1> <String \`needle'>>>>"; }
gen_pv_mif_long_table() { frep '<Tbls <Tbl <TblID 1> <TblNumColumns 2> <TblBody ' "<Row <Cell <CellRows 7>> <Cell>>" "$(big 300000)" ">>> <TextFlow <Para <ParaLine <ATbl 1> <String \`needle'>>>>"; }
gen_pv_mif_wide_table() { frep '<Tbls <Tbl <TblID 1> <TblNumColumns 999999999> <TblBody <Row ' "<Cell <CellColumns 999999999>>" "$(big 100000)" ">>>> <TextFlow <Para <ParaLine <ATbl 1> <String \`needle'>>>>"; }
gen_pv_mif_nested_tables() { perl -e 'print "<MIFFile 8.00>\n<Tbls\n", map { "<Tbl <TblID $_> <TblNumColumns 1> <TblBody <Row <Cell <CellContent <Para <ParaLine <ATbl " . ($_ + 1) . ">>>>>>>>\n" } 1..$ARGV[0]; print "> <TextFlow <Para <ParaLine <ATbl 1> <String `needle'"'"'>>>>\n"' "$(big 100000)" >doc.mif; }
gen_pv_mif_self_table() { frep '<Tbls <Tbl <TblID 1> <TblNumColumns 1> <TblBody <Row <Cell <CellContent <Para <ParaLine <ATbl 1>>>>>>>>> ' '' 1 "<TextFlow <Para <ParaLine <ATbl 1> <String \`needle'>>>>"; }
gen_pv_mif_many_xrefs() { frep "<TextFlow <Para <ParaLine " "<XRef <XRefName \`N'> <XRefSrcText \`t'>> <String \`x'> <XRefEnd> " "$(big 300000)" "<String \`needle'>>>>"; }

# ---- the table --------------------------------------------------------------
# name | status | how to run | standard error must contain | output must contain
# How to run: "file" converts doc (doc.tex into doc.mml), "stdin" converts
# standard input into standard output, "!COMMANDS" runs shell commands in
# which "run paxdoc ..." starts the program, anything else is the argument
# list and redirections themselves (the output is then not examined in the
# last two forms). A file size limit, with SIGXFSZ ignored, makes writes fail.
cases=(
  "random_bytes       |1|!refused|doc.tex: not a text file; nothing converted|-"
  "nul_bytes          |1|!refused|doc.tex: not a text file; nothing converted|-"
  "utf16_bom          |1|!refused|doc.tex: not a text file; nothing converted|-"
  "utf16_no_bom       |1|!refused|doc.tex: not a text file; nothing converted|-"
  "executable         |1|!refused|doc.tex: not a text file; nothing converted|-"
  "control_bytes      |0|file|1:	stray control bytes in this file: $((2 * $(big 300000))), the first on this line|needle"
  "input_binary       |1|!read_on|2:	zeros.tex not read: it is not a text file|-"
  "high_bytes         |0|file|-|-"
  "only_backslash     |0|file|-|-"
  "only_backslash_odd |0|file|-|-"
  "only_percent       |0|file|-|-"
  "only_dollar        |0|file|construct unclosed when end-of-file reached|-"
  "only_open          |0|file|construct unclosed when end-of-file reached|-"
  "only_close         |0|file|} mismatched with construct started on line|-"
  "only_cr            |0|file|-|-"
  "long_line          |0|file|-|word needle"
  "long_marker_line   |0|file|-|needle"
  "long_word          |0|file|-|www"
  "long_command       |0|file -U|unknown command: \\ccc|-"
  "long_env_name      |0|file|closing env. name|-"
  "blank_lines        |0|file|-|-"
  "stray_items        |0|file|-|x"
  "open_titles        |0|file|diversion stack overflow|-"
  "open_envs          |0|file|construct unclosed when end-of-file reached|-"
  "nested_braces      |0|file|construct unclosed when end-of-file reached|needle"
  "nested_quotes      |0|file|construct unclosed when end-of-file reached|needle"
  "nested_lists       |0|file|construct unclosed when end-of-file reached|needle"
  "nested_math        |0|file|construct unclosed when end-of-file reached|needle"
  "open_verbatim      |0|file|unclosed \\begin{verbatim} command|\\end{verbati"
  "open_verb          |0|file|unterminated \\verb construct|-"
  "open_def           |0|file|-|-"
  "open_index         |0|file|-|<Marker"
  "open_skip          |0|file|construct unclosed when end-of-file reached|-"
  "many_envs          |0|file|-|x"
  "many_unknowns      |0|file -U|unknown command: \\qaaab|-"
  "diversions         |0|file|diversion stack overflow|needle"
  "self_inserting_title|0|file|inserted text would pass|-"
  "multiplying_buffers|0|file|inserted text would pass|needle"
  "diversion_chain    |0|file|-|needle"
  "diversion_lines    |0|file|inserted text would pass|needle"
  "title_twice        |0|file|-|needle"
  "macro_runaways     |0|file -x|not expanded: expanded text would pass|needle"
  "macro_bracket_runaways|0|file -x|not expanded: expanded text would pass|needle"
  "macro_many_uses    |0|file -x|-|word"
  "macro_nested_args  |0|file -x|not expanded: expanded text would pass|needle"
  "macro_open_delimited|0|file -x|does not match its definition|needle"
  "macro_open_bodies  |0|file -x|-|-"
  "macro_begin_peeks  |0|file -x|-|needle"
  "package_huge       |0|file -x|-|needle"
  "package_self       |0|file -x|self.sty not read: it is already being read|needle"
  "package_chain      |0|file -x|c32.sty not read: files included more than 32 deep|needle"
  "package_binary     |0|file -x|-|needle"
  "package_truncated  |0|file -x|construct unclosed when end-of-file reached|needle"
  "aux_huge           |0|file -x|doc.aux: read up to 16777216 bytes; the rest is left out|5 needle"
  "aux_self           |0|file -x|doc.aux not read: .aux files that include one another, or nest too deep|7 needle"
  "aux_chain          |0|file -x|c64.aux not read: .aux files that include one another, or nest too deep|3 needle"
  "aux_binary         |0|file -x|doc.aux not read: it is not a text file; its labels are left out|?? needle"
  "aux_truncated      |0|file -x|doc.aux ends within an entry; the entries from there on are left out|1 needle"
  "x_open_ref         |0|file -x|reference to undefined label x x x|needle"
  "x_open_cite        |0|file -x|-|-"
  "input_missing      |0|file|Unable to find file: nothere.tex|-"
  "input_dir          |0|file|Unable to find file: sub.tex|-"
  "input_self         |0|file|doc.tex not read: it is already being read|x"
  "input_self_twice   |0|file|doc.tex not read: it is already being read|x"
  "input_mutual       |0|file|doc.tex not read: it is already being read|b"
  "input_chain        |0|file|c65.tex not read: files included more than 64 deep|c64"
  "input_no_descriptors|1|!ulimit -n 24; run paxdoc doc|Too many open files|-"
  "input_unreadable   |1|doc|inc.tex: Input/output error|-"
  "input_long_name    |0|file|Unable to find file: nnn|needle"
  "input_many         |0|file|Unable to find file: nothere.tex|needle"
  "input_empty        |0|file|-|needle"
  "long_texinputs     |0|file|-|needle"
  "x_random_bytes     |1|!refused -x|doc.tex: not a text file; nothing converted|-"
  "x_nul_bytes        |1|!refused -x|<stdin>: not a text file; nothing converted|-"
  "x_utf8_chars       |0|file -x|unknown character: U+|needle"
  "x_utf8_broken      |0|file -x|invalid UTF-8 sequence|needle"
  "x_nested_emph      |0|file -x|construct unclosed when end-of-file reached|needle"
  "x_deep_unknown     |0|file -x|deeper ones are converted in place|needle"
  "x_open_url         |0|file -x|construct unclosed when end-of-file reached|-"
  "x_open_listing     |0|file -x|unclosed \\begin{verbatim} command|\\end{lstlistin"
  "source_missing     |1|ghost/doc|ghost/doc.tex: No such file or directory|-"
  "output_is_dir      |1|doc|doc.mml: Is a directory|-"
  "stdout_full        |1|<doc.tex >/dev/full|<<stdout>>: No space left on device|-"
  "mif_parts_full     |1|-x -m <doc.tex >/dev/full|<<stdout>>: No space left on device|-"
  "stdin_closed       |1|<&-|<stdin>: Bad file descriptor|-"
  "stdout_closed      |1|<doc.tex >&-|<<stdout>>: Bad file descriptor|-"
  "epoch_too_large    |0|!run env SOURCE_DATE_EPOCH=99999999999999999 paxdoc doc|SOURCE_DATE_EPOCH=99999999999999999 is not a usable time|-"
  "huge_length        |0|file|-|<SpaceBefore 340282346638528859811704183484516925440.000000pt>"
  "stdin_big          |0|stdin|-|line of text"
  "body_too_large     |1|!ulimit -f 1000; trap '' XFSZ; run paxdoc doc|cannot write temp file: File too large|-"
  "diversion_too_large|1|!ulimit -f 1000; trap '' XFSZ; run paxdoc doc|cannot write temp file: File too large|-"
  "output_too_large   |1|!ulimit -f 6000; trap '' XFSZ; run paxdoc doc|doc.mml: File too large|-"
)

# The preview's cases: name | text its problem listing must contain | text the
# page must contain.
preview_cases=(
  "pv_random_bytes    |-|-"
  "pv_nul_bytes       |character 0x00 in text is dropped|-"
  "pv_only_open       |end of file inside|-"
  "pv_only_close      |'>' outside a statement|needle"
  "pv_only_backslash  |backslash at the end of the file|-"
  "pv_bad_hex         |\\x followed by a non-hex character|-"
  "pv_long_name       |end of file inside|-"
  "pv_long_line       |-|word “"
  "pv_nested_defs     |end of file inside a tab stop definition|-"
  "pv_unclosed_marker |end of file inside <Marker>|-"
  "pv_unclosed_string |string not closed before the end of the file|-"
  "pv_self_macro      |expand without end|needle"
  "pv_self_char       |expand without end|needle"
  "pv_many_macros     |expand without end|needle"
  "pv_bad_units       |'furlong' is not a unit|needle"
  "pv_unknowns        |is no statement and no format|-"
  "pv_many_formats    |-|title=\"P99\""
  "pv_long_number     |<NumberFormat> longer than 255 characters|<span class=\"an\">111"
  "pv_blank_lines     |-|x</p>"
  "pv_long_tag        |-|x</p>"
  "pv_mif_random_bytes |-|-"
  "pv_mif_only_open   |end of file inside <A>|-"
  "pv_mif_only_close  |'>' that closes no statement|needle"
  "pv_mif_long_string |string not closed on its line|xxx"
  "pv_mif_long_name   |-|needle"
  "pv_mif_many_notes  |a second <FNote> with <ID 1>|needle"
  "pv_mif_long_table  |a <CellRows> straddle runs past the last row|needle"
  "pv_mif_wide_table  |the first 1024 are shown|needle"
  "pv_mif_nested_tables |nested too deep in tables to be shown|needle"
  "pv_mif_self_table  |table 1 anchored twice|needle"
  "pv_mif_many_xrefs  |<XRef> to \`t' matches no Cross-Ref marker|needle"
)

# Checks a complete page: the doctype first, the closing tag last.
complete_page() {
  [[ $(head -c 15 "$1") == '<!DOCTYPE html>' && $(tail -n 1 "$1") == '</html>' ]]
}

# The preview of MML in the case's folder: the reasons for a failure, if any,
# are added to "why".
preview_of() {  # preview_of FILE.mml PROBLEM-NEEDLE PAGE-NEEDLE
  local start=$SECONDS got
  (cd "$w/run" && TMPDIR="$w/tmp" timeout -k 5 "$limit" $wrapper "$preview" -l "$1" >"$w/page" 2>"$w/pv-stderr")
  got=$?
  if ((got == 124 || got == 137)); then why+=("preview: no end within ${limit}s")
  elif ((got >= 128)); then why+=("preview: killed by signal $((got - 128))")
  elif ((got != 0)); then why+=("preview: status $got")
  elif ! complete_page "$w/page"; then why+=("preview: page incomplete")
  elif [[ $2 != - ]] && ! grep -qF -- "$2" "$w/pv-stderr"; then why+=("preview: problems lack \"$2\"")
  elif [[ $3 != - ]] && ! grep -qF -- "$3" "$w/page"; then why+=("preview: page lacks \"$3\"")
  fi
  [[ -n $(ls -A "$w/tmp") ]] && why+=("preview: temporary files left behind")
  pv_took=$((SECONDS - start))
}

# More than 2^31 lines take a while even at full speed, and a sanitizer
# needs more address space than a limit leaves: neither with a sanitizer
# nor with a wrapper.  With a small stack and address space, the conversion
# gets a smaller thread, or none, and nests no deeper than its stack holds.
if ((scale == 1)) && [[ -z $wrapper ]]; then
  cases+=("deep_small_stack   |0|!ulimit -s 1024 -v 250000; run paxdoc doc|construct unclosed|-")
  cases+=("deep_no_thread     |0|!ulimit -s 1024 -v 15000; run paxdoc doc|constructs nested more than 448 deep|-")
  cases+=("many_lines         |0|!feed_many_lines|2147483701:	} mismatched|-")
fi

# Converts doc, refused as no text, from its file and from standard input:
# the status, or 9 when anything was written.
refused() {  # refused OPTION...
  local status
  run paxdoc "$@" doc >out
  status=$?
  run paxdoc "$@" <doc.tex >>out || ((status |= $?))
  [[ -e doc.mml || -s out ]] && return 9
  return "$status"
}

# Converts doc, which includes a file that is no text: the status, or 9 when
# the text after the inclusion is not converted.
read_on() {
  run paxdoc doc
  local status=$?
  grep -q needle doc.mml || return 9
  return "$status"
}

# Environment of the runs: a search path of "." and, for long_texinputs, a
# directory element too long to be searched ahead of the one that holds the file.
texinputs_for() {
  if [[ $1 == long_texinputs ]]; then
    echo "$(perl -e 'print "/x" x 200'):./inc"
  else
    echo "."
  fi
}

# Checks a complete MML file: the header line first and a final line feed.
complete_mml() {
  [[ -s $1 ]] && [[ $(head -n 1 "$1") == "<MML -- created by paxdoc>" ]] && [[ $(tail -c 1 "$1" | od -An -c | tr -d ' ') == '\n' ]]
}

# run COMMAND...: runs in the case's folder with the case's environment.
run() {
  cd "$w/run" && env TEXINPUTS="$(texinputs_for "$name")" PATH="$w:$PATH" TMPDIR="$w/tmp" \
    TZ=UTC SOURCE_DATE_EPOCH=1000000000 timeout -k 5 "$limit" $wrapper "$@"
}

declare -A wanted=()
for name in "$@"; do wanted[$name]=1; done
pass=0; fail=0
for row in "${cases[@]}"; do
  IFS='|' read -r name status how err_needle out_needle <<<"$row"
  name=${name%% *}
  ((${#wanted[@]} == 0)) || [[ -n ${wanted[$name]:-} ]] || continue
  w=$(mktemp -d)
  mkdir "$w/run" "$w/tmp"
  ln -s "$bin" "$w/paxdoc"
  why=()
  (cd "$w/run" && "gen_$name") || why+=("input could not be generated")
  opts=
  mode=$how
  if [[ $how == file* || $how == stdin* ]]; then mode=${how%% *}; opts=${how#"$mode"}; fi
  start=$SECONDS
  case $mode in
    file)  (run paxdoc $opts doc </dev/null >"$w/stdout" 2>"$w/stderr"); got=$?; produced=$w/run/doc.mml ;;
    stdin) (run paxdoc $opts <"$w/run/doc.tex" >"$w/stdout" 2>"$w/stderr"); got=$?; produced=$w/stdout ;;
    !*)    (cd "$w/run" && eval "${how#!}" </dev/null 2>"$w/stderr" >"$w/stdout"); got=$?; produced= ;;
    *)     (cd "$w/run" && eval "run paxdoc $how" 2>"$w/stderr" >"$w/stdout"); got=$?; produced= ;;
  esac
  took=$((SECONDS - start))
  if ((got == 124 || got == 137)); then why+=("no end within ${limit}s")
  elif ((got >= 128)); then why+=("killed by signal $((got - 128))")
  elif [[ $got != "$status" ]]; then why+=("status $got, expected $status")
  fi
  [[ -n $(ls -A "$w/tmp") ]] && why+=("temporary files left behind")
  ls "$w/run" | grep -q '\.paxdoc' && why+=("partial output left behind")
  if [[ $err_needle != - ]] && ! grep -qF -- "$err_needle" "$w/stderr"; then
    why+=("standard error lacks \"$err_needle\"")
  fi
  if [[ -n $produced && $got == 0 ]]; then
    if ! complete_mml "$produced"; then why+=("output incomplete")
    elif [[ $out_needle != - ]] && ! grep -qF -- "$out_needle" "$produced"; then
      why+=("output lacks \"$out_needle\"")
    fi
    if [[ -n $preview ]]; then
      preview_of "$produced" - -
      took="$took+${pv_took}"
    fi
  fi
  if ((${#why[@]} == 0)); then
    pass=$((pass+1))
    echo "ok   $name (${took}s)"
  else
    fail=$((fail+1))
    echo "FAIL $name (${took}s): $(IFS=';'; echo "${why[*]}")"
    head -c 600 "$w/stderr" | head -8 | sed 's/^/     | /'
  fi
  rm -rf "$w"
done
for row in "${preview_cases[@]}"; do
  [[ -n $preview ]] || break
  IFS='|' read -r name err_needle out_needle <<<"$row"
  name=${name%% *}
  ((${#wanted[@]} == 0)) || [[ -n ${wanted[$name]:-} ]] || continue
  w=$(mktemp -d)
  mkdir "$w/run" "$w/tmp"
  why=()
  (cd "$w/run" && "gen_$name") || why+=("input could not be generated")
  input=doc.mml
  [[ -f $w/run/doc.mif ]] && input=doc.mif
  preview_of "$input" "$err_needle" "$out_needle"
  if ((${#why[@]} == 0)); then
    pass=$((pass+1))
    echo "ok   $name (${pv_took}s)"
  else
    fail=$((fail+1))
    echo "FAIL $name (${pv_took}s): $(IFS=';'; echo "${why[*]}")"
    head -c 600 "$w/pv-stderr" | head -8 | sed 's/^/     | /'
  fi
  rm -rf "$w"
done
echo "$pass passed, $fail failed"
((fail == 0))
