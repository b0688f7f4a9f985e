// Checks of the output naming helpers, the font matcher and the format
// definitions writer on font states and tab-stop strings that no document
// can produce with the built-in tables.

#include "body_sink.h"
#include "driver.h"
#include "formats.h"
#include "lexer.h"
#include "linebuf.h"
#include "mml-defs.h"
#include "paths.h"
#include "recursion.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>
#include <string>

namespace {

// ---- output naming ----------------------------------------------------------

struct suffix_case {
    const char *name;
    const char *expected;
};

TEST(OutputName, ReplacesTheSuffixOfTheFileItself)
{
    const suffix_case cases[] = {
        {"doc", "doc.mml"},
        {"doc.tex", "doc.mml"},
        {"doc.ver", "doc.mml"},
        {"paper.ltx", "paper.mml"},
        {"a.b.tex", "a.b.mml"},
        {"doc.tex.tex", "doc.tex.mml"},
        {"doc.", "doc.mml"},
        {"", ".mml"},
        // A dot in a directory part stays where it is.
        {"dir.d/doc", "dir.d/doc.mml"},
        {"./doc", "./doc.mml"},
        {"../v1.2/manual", "../v1.2/manual.mml"},
        {"../v1.2/manual.tex", "../v1.2/manual.mml"},
        {"dir/doc.tex", "dir/doc.mml"},
        {"/doc.tex", "/doc.mml"},
        // A hidden file's leading dot begins its name.
        {".tex", ".tex.mml"},
        {"dir/.profile", "dir/.profile.mml"},
        {"dir/.a.tex", "dir/.a.mml"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(setsuffix(c.name, ".mml"), c.expected) << "name \"" << c.name << "\"";
}

struct graphic_path_case {
    const char *output;
    const char *path;
    const char *expected;
};

TEST(OutputName, GraphicsAreNamedFromTheOutputsFolder)
{
    const graphic_path_case cases[] = {
        {"doc.mif", "plot.png", "plot.png"},
        {"-", "figs/a.png", "figs/a.png"},
        {"out/doc.mif", "figs/a.png", "../figs/a.png"},
        {"out/doc.mif", "out/a.png", "a.png"},
        {"a/b/doc.mif", "a/c/x.pdf", "../c/x.pdf"},
        {"./doc.mif", "./sub/../a.png", "a.png"},
        {"/tmp/x/doc.mif", "/usr/share/a.png", "../../usr/share/a.png"},
        // A folder and a file of the same name are no common part.
        {"a/doc.mif", "a", "../a"},
    };
    for (const auto &c : cases) {
        note_places("", c.output);
        EXPECT_EQ(path_from_output(c.path), c.expected) << "output \"" << c.output << "\", path \"" << c.path << "\"";
    }
    reset_run_state();
}

struct strend_case {
    const char *text;
    const char *tail;
    bool expected;
};

TEST(OutputName, StrendComparesTheTailExactly)
{
    const strend_case cases[] = {
        {"doc.tex", ".tex", true},   {"doc.tex.tex", ".tex", true}, {".tex", ".tex", true},
        {"doc", ".tex", false},      {"tex", ".tex", false},        {"doc.TEX", ".tex", false},
        {"doc.texx", ".tex", false}, {"doc.te", ".tex", false},     {"", ".tex", false},
        {"", "", true},              {"doc", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strend(c.text, c.tail), c.expected) << "\"" << c.text << "\" ends in \"" << c.tail << "\"";
}

// ---- a fresh conversion state writing into a scratch file ------------------

// Rows of the format tables by tag.
const para_format *para_row(const char *tag)
{
    for (const para_format *p = paratable; p->tag; ++p)
        if (strcmp(p->tag, tag) == 0)
            return p;
    return nullptr;
}

const char_format *char_row(const char *tag)
{
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (strcmp(c->tag, tag) == 0)
            return c;
    return nullptr;
}

class EngineState : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override
    {
        close_output();
        reset_run_state();  // clears the used marks again
    }
    // A new run's state, writing into an empty scratch file.
    void fresh()
    {
        close_output();
        reset_run_state();
        out = tmpfile();
        ASSERT_NE(out, nullptr);
        set_output_file(out);
    }
    void close_output()
    {
        set_output_file(nullptr);
        if (out)
            fclose(out);
        out = nullptr;
    }
    // Everything written to the scratch file so far.
    std::string written()
    {
        flush_lines();
        fflush(out);
        rewind(out);
        std::string s;
        for (int c; (c = fgetc(out)) != EOF;)
            s += static_cast<char>(c);
        return s;
    }
    // The last line written, without its line feed.
    std::string last_line()
    {
        std::string s = written();
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        size_t nl = s.rfind('\n');
        return nl == std::string::npos ? s : s.substr(nl + 1);
    }
    FILE *out = nullptr;
};

// ---- font matcher -----------------------------------------------------------

struct font_case {
    const char *family;
    int16_t font;
    int16_t size;
    const char *markup;  // what precedes the character
};

struct FontMatcher : EngineState {
    // Asks for the case's font and adds one character in it.
    void add_in_font(const font_case &c, char ch)
    {
        set_next_family(c.family);
        set_next_font(c.font);
        set_next_size(c.size);
        appendchar(ch);
    }
};

// Starting from a "<B1Text>" paragraph (Times, plain, 10 points).
TEST_F(FontMatcher, EmitsTheNearestFormatThenCorrections)
{
    const font_case cases[] = {
        {TIMESFAMILY, 0x00, 10, ""},
        {TIMESFAMILY, 0x20, 10, "<bf>"},
        {TIMESFAMILY, 0x00, 12, "<large>"},
        {TIMESFAMILY, 0x40, 12, "<em><pts 12>"},
        // A family change after the best row, which only matched style and size.
        {COURIERFAMILY, 0x20, 10, "<bf><Family Courier>"},
        {SYMBOLFAMILY, 0x40, 7, "<em><Family Symbol><pts 7>"},
        // One style bit wanted, two to change: switch all off first.
        {HELVETICAFAMILY, 0x10, 11, "<H4><Family Helvetica><Plain><Underline>"},
        // As many wanted as to change: no <Plain>.
        {TIMESFAMILY, 0x60, 10, "<rm><Italic><Bold>"},
        {COURIERFAMILY, 0x05, 10, "<tt><Oblique><Superscript>"},
        {TIMESFAMILY, 0x02, 10, "<rm><Subscript>"},
        {TIMESFAMILY, 0x03, 10, "<rm><Subscript>"},
        // No row scores at all: corrections only.
        {HELVETICAFAMILY, 0x08, 99, "<Family Helvetica><Strike><pts 99>"},
    };
    for (const auto &c : cases) {
        fresh();
        register_tag("<B1Text>");
        add_in_font(c, 'x');
        newline();
        EXPECT_EQ(last_line(), std::string(c.markup) + "x")
            << c.family << " style 0x" << std::hex << c.font << std::dec << " size " << c.size;
    }
}

// Without a best row the current font stays as it was, and style bits that
// are no longer wanted are switched off one by one.
TEST_F(FontMatcher, SwitchesStylesOffWhenNoRowFits)
{
    const font_case cases[] = {
        {HELVETICAFAMILY, 0x48, 99, "<Family Helvetica><NoBold><Strike><pts 99>"},
        {HELVETICAFAMILY, 0x28, 99, "<Family Helvetica><NoItalic><Strike><pts 99>"},
        {HELVETICAFAMILY, 0x0c, 99, "<Family Helvetica><Plain><Strike><Oblique><pts 99>"},
    };
    for (const auto &c : cases) {
        fresh();
        register_tag("<B1Text>");
        set_next_font(0x60);
        appendchar('a');  // "<rm><Italic><Bold>a": Times, italic and bold, 10 points
        add_in_font(c, 'b');
        newline();
        EXPECT_EQ(last_line(), "<rm><Italic><Bold>a" + std::string(c.markup) + "b")
            << "style 0x" << std::hex << c.font;
    }
}

TEST_F(FontMatcher, MarksOnlyTheChosenRow)
{
    register_tag("<B1Text>");
    set_next_family(COURIERFAMILY);
    set_next_font(0x20);
    set_next_size(10);
    appendchar('x');
    EXPECT_EQ(used_mark(char_row("<bf>")), 1);
    EXPECT_EQ(used_mark(char_row("<tt>")), 0);
    EXPECT_EQ(used_mark(char_row("<rm>")), 1);  // through the paragraph format
}

TEST_F(FontMatcher, ReturningToTheParagraphFontEmitsItsRowAlone)
{
    register_tag("<B1Text>");
    GProc("a%sLb%sNc");
    newline();
    EXPECT_EQ(last_line(), "a<rm><Subscript>b<rm>c");
}

TEST_F(FontMatcher, NothingIsEmittedForAChangeUndoneBeforeText)
{
    register_tag("<B1Text>");
    GProc("a%fB%fC%sU%f0b");
    newline();
    EXPECT_EQ(last_line(), "ab");
}

TEST_F(FontMatcher, RegisteringATagEmitsNoMarkup)
{
    register_tag("<M2Heading>");
    GProc("x");
    newline();
    EXPECT_EQ(written(), "\n<M2Heading>\nx\n");
    EXPECT_EQ(used_mark(char_row("<H2>")), 1);
}

// ---- definitions writer -----------------------------------------------------

using DefinitionsWriter = EngineState;

struct tabs_case {
    const char *stops;
    const char *statement;  // the TabStops statement as written
    const char *report;     // standard error
};

TEST_F(DefinitionsWriter, BreaksTabStopsAfterEveryFourthItem)
{
    const tabs_case cases[] = {
        {"", "\t<TabStops >\n", ""},
        {"1.6", "\t<TabStops <TabStop 1.6\">>\n", ""},
        {"1 2 3 4", "\t<TabStops <TabStop 1\"><TabStop 2\"><TabStop 3\"><TabStop 4\">>\n", ""},
        {"1 2 3 4 5",
         "\t<TabStops <TabStop 1\"><TabStop 2\"><TabStop 3\"><TabStop 4\">\n"
         "\t<TabStop 5\">>\n",
         ""},
        {"1 2 3 4 5 6 7 8",
         "\t<TabStops <TabStop 1\"><TabStop 2\"><TabStop 3\"><TabStop 4\">\n"
         "\t<TabStop 5\"><TabStop 6\"><TabStop 7\"><TabStop 8\">>\n",
         ""},
        {"1 2 3 4 5 6 7 8 9",
         "\t<TabStops <TabStop 1\"><TabStop 2\"><TabStop 3\"><TabStop 4\">\n"
         "\t<TabStop 5\"><TabStop 6\"><TabStop 7\"><TabStop 8\">\n"
         "\t<TabStop 9\">>\n",
         ""},
        // Runs of digits and points, any white space between items.
        {" 12.5.3\t\n0.25  ", "\t<TabStops <TabStop 12.5.3\"><TabStop 0.25\">>\n", ""},
        {"0.51.0", "\t<TabStops <TabStop 0.51.0\">>\n", ""},
        // A type letter is an item of its own; the type is reset at the end.
        {"C 1.0 2.0", "\t<TabStops <TabStopType C><TabStop 1.0\"><TabStop 2.0\"><TabStopType L>>\n", ""},
        {"1.0 R2.0 3.0 4.0",
         "\t<TabStops <TabStop 1.0\"><TabStopType R><TabStop 2.0\"><TabStop 3.0\">\n"
         "\t<TabStop 4.0\"><TabStopType L>>\n",
         ""},
        // Anything else ends the walk; the statement is still closed.
        {"1.0 -2.0", "\t<TabStops <TabStop 1.0\">>\n", "bad character in tab settings string: 1.0 -2.0\n"},
        {".5", "\t<TabStops >\n", "bad character in tab settings string: .5\n"},
        {"C 1 2 3 ,4",
         "\t<TabStops <TabStopType C><TabStop 1\"><TabStop 2\"><TabStop 3\">\n"
         "\t<TabStopType L>>\n",
         "bad character in tab settings string: C 1 2 3 ,4\n"},
    };
    ASSERT_NE(para_row("<B1Text>"), nullptr);
    for (const auto &c : cases) {
        fresh();
        para_format row = *para_row("<B1Text>");
        row.tab_stops = c.stops;
        testing::internal::CaptureStderr();
        write_para_def(out, row, true);
        std::string report = testing::internal::GetCapturedStderr();
        std::string defs = written();
        size_t at = defs.find("\t<TabStops ");
        ASSERT_NE(at, std::string::npos) << "stops \"" << c.stops << "\"";
        EXPECT_EQ(defs.substr(at), std::string(c.statement) + ">\n") << "stops \"" << c.stops << "\"";
        EXPECT_EQ(report, c.report) << "stops \"" << c.stops << "\"";
    }
}

struct style_case {
    int16_t font;
    const char *line;
};

TEST_F(DefinitionsWriter, StyleStatementsFollowTheBitOrder)
{
    const style_case cases[] = {
        {0x00, "    <Plain><Normal>"},
        {0x60, "    <Plain><Normal><Italic><Bold>"},
        {0x03, "    <Plain><Normal><Subscript><Superscript>"},
        {0x7f, "    <Plain><Normal><Italic><Bold><Underline><Strike><Oblique><Subscript><Superscript>"},
    };
    ASSERT_NE(char_row("<bi>"), nullptr);
    for (const auto &c : cases) {
        fresh();
        char_format row = *char_row("<bi>");
        row.font = c.font;
        write_font_def(out, row);
        EXPECT_EQ(written(), std::string("<!DefineFont bi\n\t<Family Times>\n\t<pts 10>\n") + c.line + "\n>\n")
            << "style 0x" << std::hex << c.font;
    }
}

// ---- templates cut short -------------------------------------------------------

// A template copied to the very end of a page whose next page may not be
// read: a read past its terminator faults, in any build.
class PageEnd {
public:
    explicit PageEnd(const char *text)
    {
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = p == MAP_FAILED ? nullptr : static_cast<char *>(p);
        if (!base)
            return;
        mprotect(base + page, page, PROT_NONE);
        const size_t n = strlen(text) + 1;
        memcpy(base + page - n, text, n);
        at = base + page - n;
    }
    ~PageEnd()
    {
        if (base)
            munmap(base, 2 * page);
    }
    const char *at = nullptr;

private:
    char *base = nullptr;
    size_t page = 0;
};

struct short_template_case {
    const char *tmpl;
    const char *report;  // standard error
};

// GProc takes any template: one that ends within a code is reported and
// ends there, its terminator the last byte read.
TEST_F(EngineState, TemplatesCutShortEndAtTheirTerminator)
{
    const short_template_case cases[] = {
        {"%", "Control code % unknown\n"},
        {"%D", "Control code D unknown\n"},
        {"%f", "Control code f unknown\n"},
        {"%(", "Control code ( unknown\n"},
        {"%(D", ""},
        {"%<", "Control code < unknown\n"},
        {"%P", "Control code P unknown\n"},
        {"x%", "Control code % unknown\n"},
        {"%b", ""},
        {"%n", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        fresh();
        PageEnd tmpl(c.tmpl);
        ASSERT_NE(tmpl.at, nullptr);
        testing::internal::CaptureStderr();
        const unsigned result = GProc(tmpl.at);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << "template \"" << c.tmpl << "\"";
        EXPECT_EQ(result, static_cast<unsigned>(MATCH_NOTHING)) << "template \"" << c.tmpl << "\"";
    }
}

// ---- the tables of open addressing ---------------------------------------------

// More names than the command table has slots: those that find it full are
// reported and left out, and every lookup still ends.
TEST_F(EngineState, CommandTableKeepsASlotEmpty)
{
    std::deque<std::string> names;
    std::deque<cmd_entry> rows;
    const int fillers = static_cast<int>(CMD_SLOTS) + 500;
    testing::internal::CaptureStderr();
    for (int i = 0; i < fillers; ++i) {
        names.push_back("\\filler" + std::to_string(i));
        rows.push_back({names.back().c_str(), ""});
        replace_cmd(&rows.back());
    }
    const std::string report = testing::internal::GetCapturedStderr();
    const std::string last = "command table full: \\filler" + std::to_string(fillers - 1) + " left out\n";
    EXPECT_NE(report.find(last), std::string::npos);
    EXPECT_EQ(lookup_cmd("\\absent", 7), nullptr);
    EXPECT_NE(lookup_cmd("\\section", 8), nullptr);
    EXPECT_EQ(lookup_cmd("\\filler0", 8), &rows[0]);
}

// The same for the paragraph formats by tag.
TEST(ParagraphIndex, KeepsASlotEmpty)
{
    std::deque<std::string> tags;
    std::vector<para_format> rows;
    for (int i = 0; i < 300; ++i) {
        tags.push_back("<P" + std::to_string(i) + ">");
        para_format row = paratable[0];
        row.tag = tags.back().c_str();
        rows.push_back(row);
    }
    rows.push_back(para_format{});
    testing::internal::CaptureStderr();
    const para_index index(rows.data());
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("paragraph format table full: <P"), std::string::npos);
    EXPECT_EQ(index.find("<absent>"), nullptr);
    EXPECT_EQ(index.find("<P0>"), &rows[0]);
}

}  // namespace
