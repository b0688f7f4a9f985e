// Whole conversions with -x: each row is a source and the body that -x makes
// of it; the same sources without -x keep the body the default defines.

#include "driver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Converts `source` as a file of a scratch folder; returns the MML body,
// the lines after the format definitions.
std::string convert_body(const std::string &source, bool extended)
{
    // mkdtemp replaces the X's in place, so the template has to be a writable array. From then on
    // folder holds the real path, which rmdir needs at the end.
    char folder[] = "/tmp/paxdoc-extended-XXXXXX";
    if (!mkdtemp(folder))
        return "mkdtemp failed";
    const std::string dir = folder;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before paxdoc_main opens it. Binary mode keeps the test's bytes as they are.
    std::ofstream(dir + "/case.tex", std::ios::binary) << source;
    std::vector<std::string> args = {"paxdoc", dir + "/case"};
    // The option goes in at index 1, after the program name and ahead of the file name.
    if (extended)
        args.insert(args.begin() + 1, "-x");
    // The pointers refer to the strings' own buffers, so argv is built after the last insert into
    // args; a later insert could move the strings and leave them dangling.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(&a[0]);
    // A C argument list ends in a null pointer, but the count passed on is args.size(), which
    // leaves that pointer out.
    argv.push_back(nullptr);
    const int status = paxdoc_main(static_cast<int>(args.size()), argv.data());
    std::stringstream mml;
    // A missing or empty case.mml inserts nothing, and mml.str() is then an empty string.
    mml << std::ifstream(dir + "/case.mml", std::ios::binary).rdbuf();
    // rmdir removes only an empty folder, so both files go first. If no .mml was written, its
    // unlink fails without effect.
    unlink((dir + "/case.tex").c_str());
    unlink((dir + "/case.mml").c_str());
    rmdir(folder);
    // The status is looked at only after the cleanup, so a failed conversion leaves no folder
    // behind. The returned text, such as "status 1", then shows up in the failed comparison.
    if (status != 0)
        return "status " + std::to_string(status);
    const std::string text = mml.str();
    // The last line that holds only ">" closes the definitions, and adding 3 steps over "\n>\n".
    // An output ending in "\n>\n\n<B2Text>\na\n" gives "\n<B2Text>\na\n". With no such line the
    // whole text comes back, so the failure message shows it. A row whose body had a lone ">" line
    // would be cut too late.
    const size_t defs_end = text.rfind("\n>\n");
    return defs_end == std::string::npos ? text : text.substr(defs_end + 3);
}

// Both members end at their first zero byte, so a source with an embedded zero cannot be written
// as a row.
struct body_case {
    const char *source;
    const char *body;
};

// EXPECT_EQ lets the remaining rows run after a mismatch. The callers work out n with sizeof,
// which is right only while cases is an array in their scope and not a pointer.
void check(const body_case *cases, size_t n, bool extended = true)
{
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(convert_body(cases[i].source, extended), cases[i].body) << "source: " << cases[i].source;
}

TEST(Extended, TextFontsCombineAndEmphasisToggles)
{
    // Emphasis is relative to the font around it: \emph inside \textit returns to upright, so its
    // "a" has no tag, and \em after \itshape writes <rm>.
    const body_case cases[] = {
        {"\\emph{a}", "\n<B2Text>\n<em>a\n"},
        {"\\textit{\\emph{a}}", "\n<B2Text>\na\n"},
        {"\\textbf{\\textit{a}}", "\n<B2Text>\n<rm><Italic><Bold>a\n"},
        {"{\\itshape a \\em b}", "\n<B2Text>\n<em>a <rm>b\n"},
        {"\\texttt{\\textbf{a}}", "\n<B2Text>\n<bf><Family Courier>a\n"},
        {"\\textsl{\\textup{a}}", "\n<B2Text>\na\n"},
        {"{\\bfseries a \\mdseries b}", "\n<B2Text>\n<bf>a <rm>b\n"},
        {"\\textsf{a} \\textrm{\\textnormal{b}}", "\n<B2Text>\n<rm><Family Helvetica>a<rm> b\n"},
        {"{\\ttfamily\\itshape a\\normalfont b}", "\n<B2Text>\n<tt><Italic>a<rm>b\n"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Extended, MathCommandsAndDisplays)
{
    // Each row of align or split becomes an <Equation> paragraph of its own, and the & before "="
    // becomes a tab.
    const body_case cases[] = {
        {"$\\frac{a}{2}$", "\n<B2Text>\n(<em>a<rm>)/(2)\n"},
        {"$\\sqrt[3]{x}$", "\n<B2Text>\n<sy>\\xd6 <em>x\n"},
        {"$\\mathbf{v}\\mathrm{d}\\text{if}$", "\n<B2Text>\n<bf>v<rm>dif\n"},
        {"$\\vec{v}\\langle x\\rangle$ \\ensuremath{y}", "\n<B2Text>\n<em>v<sy>\\xe1 <rm> <em>x<sy>\\xf1 <rm> <em>y\n"},
        {"$\\operatorname{tr} x$", "\n<B2Text>\ntr <em>x\n"},
        {"\\begin{align}a&=b\\\\c\\end{align}", "\n<Equation>\n<em>a<rm>\\t=<em>b\n\n<Equation>\n<em>c\n"},
        {"\\begin{equation}\\begin{split}a\\\\b\\end{split}\\end{equation}", "\n<Equation>\n<em>a\n\n<Equation>\n<em>b\n"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Extended, LayoutCommandsAreDropped)
{
    // Not all of these vanish: \vspace*{1in} ends the paragraph and comes back as a space of 72
    // points, one inch, before the next. The last row holds only definitions, so just the final
    // "t" may remain.
    const body_case cases[] = {
        {"a\\vspace*{1in}b\\hspace*{1cm}c \\centerline{d} \\scalebox{0.5}{e} \\rule{1pt}{2pt}f", "\n<B2Text>\na\n\n<B1Text>\n<SpaceBefore 72.000000pt> \\x09 \nb c d e f\n"},
        {"a\\setlength{\\parindent}{0pt}b", "\n<B2Text>\nab\n"},
        {"a\\tableofcontents b\\centering c", "\n<B2Text>\nabc\n"},
        {"a\\toprule\\midrule b\\textcolor{red}{c}\\color{blue}d", "\n<B2Text>\na bcd\n"},
        {"\\begin{tikzpicture}[scale=2]\\draw (0,0) -- (1,1);\\node at (1,1) {Node};\\end{tikzpicture}", "\n<B2Text>\n(0,0) \\xd0  (1,1);at (1,1) Node;\n"},
        // Definitions: no command in a body takes the body's closing brace
        {"\\def\\it{\\textit}\\let\\a=\\b \\let\\c\\d \\renewcommand*{\\section}{x}"
         "\\newcommand{\\f}[2][d]{b}t", "\n<B2Text>\nt\n"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Extended, UnknownCommandsWriteTheirArgumentsOnly)
{
    // The command name disappears while its braced text stays. The star after \bar is ordinary
    // text and is written.
    const body_case cases[] = {
        {"a \\foo{b} c", "\n<B2Text>\na b c\n"},
        {"$\\foo x$ \\bar*", "\n<B2Text>\n<em>x<rm> *\n"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Extended, VerbatimPackagesReadToTheirOwnEnd)
{
    // An \end{document} inside these environments is plain content and must not stop the
    // conversion. Options and the language argument of minted are read but not written. The
    // comment row drops its content and resumes at "c".
    const body_case cases[] = {
        {"\\begin{lstlisting}[language=C]\na \\end{document} <b>\n\\end{lstlisting}", "<B2Text>\n<Code>a\\x11  \\\\end{document}\\x11  \\<b\\>\n<Code>\n"},
        {"\\begin{Verbatim}\n%x\n\\end{Verbatim}", "<B2Text>\n<Code>%x\n<Code>\n"},
        {"\\begin{minted}{python}\n{x}\n\\end{minted}", "<B2Text>\n<Code>{x}\n<Code>\n"},
        {"a\\begin{comment}\nb \\end{document}\n\\end{comment}c", "<B2Text>a\n\n<B2Text>\nc\n"},
        {"\\verb}a{b} c", "\n<B2Text>\n<tt>a{b<rm> c\n"},
        {"\\lstinline[language={C}]{f} \\Verb*[commandchars=-\\[\\]]+a b+ \\url|u%v|", "\n<B2Text>\n<tt>f<rm> <tt>a_b<rm> <tt>u%v\n"},
        {"\\lstinline!a b! \\lstinline{f{x}%}", "\n<B2Text>\n<tt>a\\x11  b<rm> <tt>f{x}%\n"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Extended, CaptionsLinksAndGraphics)
{
    const body_case cases[] = {
        {"\\begin{figure}\\caption{a \\emph{b} $x$}\\end{figure}", "\n<B2Text>\n<SpaceBefore 36pt>\\x11 \n\n<CMFigure>\na <rm><Italic><Bold>b<bf> <rm><Italic><Bold>x\n"},
        {"\\url{http://a.b/c_d%20#e}", "\n<B2Text>\n<tt>http://a.b/c_d%20#e\n"},
        {"\\href{http://a.b/%7e}{the \\emph{site}}", "\n<B2Text>\nthe <em>site\n"},
        {"\\includegraphics*[width=\\linewidth]{a} \\cmd\\foo", "\n<B2Text>\n[Graphics: <tt>a<rm>] \n"},
        {"\\includegraphics[width=\\linewidth]{fig_1}", "\n<B2Text>\n[Graphics: <tt>fig_1<rm>]\n"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Extended, Utf8Sources)
{
    // The source encoding is settled for the whole file: one stray \xe9 makes the valid pair
    // \xc3\xa9 after it read as two Latin-1 letters. One literal is split before "d" because C++
    // would take that letter as a further hex digit of the escape.
    const body_case cases[] = {
        // Latin-1 letters as their byte, FrameMaker's characters, Symbol, ASCII
        {"caf\xc3\xa9 \xe2\x80\x94 \xe2\x80\x9cq\xe2\x80\x9d \xe2\x82\xac", "\n<B2Text>\ncaf\\x8e  \\xd1  \\xd2 q\\xd3  \\xf5 \n"},
        {"\xce\xb1 \xe2\x89\xa4 \xc5\x82\xc3\xb3" "d\xc5\xba", "\n<B2Text>\n<sy>\\x61 <rm> <sy>\\xa3 <rm> l\\x97 dz\n"},
        // A declared Latin-1 source keeps its bytes, valid UTF-8 or not
        {"\\usepackage[latin1]{inputenc}\n\xc3\xa9", "\n<B2Text>\n\\xcc \\xa9 \n"},
        // A declaration in a comment declares nothing
        {"%\\usepackage[latin1]{inputenc}\n\xc3\xa9", "\n<B2Text>\n\\x8e \n"},
        // Undeclared and not UTF-8: Latin-1
        {"\xe9 \xc3\xa9", "\n<B2Text>\n\\x8e  \\xcc \\xa9 \n"},
        // Declared UTF-8: broken sequences are read as Latin-1
        {"\\usepackage[utf8]{inputenc}\n\xe9 \xe2\x80x", "\n<B2Text>\n\\x8e  \\x89  x\n"},
        {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80", "\n<B2Text>\n[U+1F600][U+1F600]\n"},
        {"\\begin{verbatim}\n\xc3\xa9\xe2\x80\x94\n\\end{verbatim}", "<B2Text>\n<Code>\\x8e \\xd1 \n<Code>\n"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

// The words of `body` that `keep` accepts, in order, markup dropped.
std::vector<std::string> words_of(const std::string &body, bool (*keep)(const std::string &))
{
    std::vector<std::string> words;
    std::istringstream in(body);
    for (std::string w; in >> w;)
        if (keep(w))
            words.push_back(w);
    return words;
}

// Enough labels that their table grows several times, and that the look
// ahead for the references before them reads the source in many blocks;
// one is met twice, one has a name longer than the blocks that short
// names share.
TEST(Extended, ManyLabelsKeepTheirValues)
{
    const int n = 20000;
    const std::string long_name(20000, 'q');
    std::string source = "\\documentclass{article}\\begin{document}\n";
    std::string refs;
    for (int i = 1; i <= n; ++i)
        refs += " r\\ref{s:" + std::to_string(i) + "}";
    source += refs + "\n\n";
    for (int i = 1; i <= n; ++i) {
        source += "\\section{T" + std::to_string(i) + "}\\label{s:" + std::to_string(i) + "}";
        if (i == 5 || i == 7)
            source += "\\label{twice}";
        if (i == 9)
            source += "\\label{" + long_name + "}";
        source += "\n";
    }
    source += "\n" + refs + " x\\ref{twice} x\\ref{" + long_name + "} t\\nameref{s:19999}\n\\end{document}\n";
    const std::vector<std::string> got =
        words_of(convert_body(source, true), [](const std::string &w) { return w[0] == 'r' || w[0] == 'x' || w[0] == 't'; });
    std::vector<std::string> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i <= n; ++i)
            expected.push_back("r" + std::to_string(i));
    // A label met twice names what it was met at last.
    expected.push_back("x7");
    expected.push_back("x9");
    expected.push_back("tT19999");
    EXPECT_EQ(got, expected);
}

// The look ahead reads its source a block at a time: shifted a byte at a
// time, the end of the first block falls at each place of a line that uses
// a macro that numbers a heading, labels it and has a comment that would
// number another.
TEST(Extended, LookAheadReadsAcrossItsBlocks)
{
    const int n = 1500;
    std::string refs;
    for (int i = 1; i <= n; ++i)
        refs += " r\\ref{s:" + std::to_string(i) + "}";
    std::vector<std::string> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i <= n; ++i)
            expected.push_back("r" + std::to_string(i));
    for (size_t shift = 0; shift < 64; ++shift) {
        std::string source =
            "\\documentclass{article}\\newcommand{\\headingwithalongname}[1]{\\section{#1}}\\begin{document}\n" +
            refs + "\n" + std::string(shift, ' ') + "\n";
        for (int i = 1; i <= n; ++i)
            source += "\\headingwithalongname{T}\\label{s:" + std::to_string(i) + "}%\\section{x}\n";
        source += "\n" + refs + "\n\\end{document}\n";
        const std::vector<std::string> got =
            words_of(convert_body(source, true), [](const std::string &w) { return w[0] == 'r'; });
        EXPECT_EQ(got, expected) << "shifted by " << shift;
    }
}

// Notes wait in a buffer for the end of their paragraph: more of them than
// the diversion file's lines held in memory, so that their text is read
// back partly from the file and partly from memory; and as many in a
// figure, whose text waits in a buffer of its own, so that the notes are
// copied within the diversion file.
TEST(Extended, NotesComeWholeAfterTheirParagraph)
{
    std::string notes;
    int word = 0;
    for (int note = 0; note < 30; ++note) {
        notes += "p\\footnote{";
        for (int i = 0; i < 2000; ++i)
            notes += " n" + std::to_string(word++);
        notes += "}";
    }
    const std::string source = "\\documentclass{article}\\begin{document}\n" + notes + "\n\n\\begin{figure}" +
                               notes + "\n\ng\\caption{c}\\end{figure}\n\nz\n\\end{document}\n";
    const std::vector<std::string> got = words_of(convert_body(source, true), [](const std::string &w) {
        return w[0] == 'n' && w.size() > 1 && isdigit(static_cast<unsigned char>(w[1]));
    });
    std::vector<std::string> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < word; ++i)
            expected.push_back("n" + std::to_string(i));
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(Extended, WithoutTheOptionNothingChanges)
{
    // Here \emph is an unknown command whose name is written out, and the two bytes of a UTF-8
    // letter are converted one by one. The content of a comment environment is converted as normal
    // text.
    const body_case cases[] = {
        {"\\emph{a} \\textbf{b}", "\n<B2Text>\n\\\\emph a \\\\textbf b\n"},
        {"caf\xc3\xa9", "\n<B2Text>\ncaf\\xcc \\xa9 \n"},
        // \verb keeps its own delimiter, a closing brace too
        {"\\verb}a{b} c", "\n<B2Text>\n<tt>a{b<rm> c\n"},
        {"\\begin{comment}\nb\n\\end{comment}", "\n<B2Text>\nb\n"},
    };
    check(cases, sizeof cases / sizeof cases[0], false);
}

}  // namespace
