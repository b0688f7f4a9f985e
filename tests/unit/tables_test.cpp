// Checks of the built-in tables: sizes, uniqueness, byte hygiene of the
// templates, cross-references between tables and a few rows of each family.

#include "run_state.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Walks the built-in tables and checks them three ways: rules that hold for whole tables (sizes,
// unique keys, allowed bytes, complete escapes), links from one table to another, and sample rows
// compared field by field. The tables are arrays ended by a row whose name or tag is null, and the
// loops here stop at that row, so a table without it would be read past its end. Small linear
// searches fetch rows by key, and all_templates gathers the template texts in one list for the
// checks that do not care which table a text came from. Some links are checked by pointer and not
// by text, because paragraph rows share the tag strings of the character format rows.
size_t row_count(const cmd_entry *t) {
    size_t n = 0;
    while (t[n].name) ++n;
    return n;
}
size_t row_count(const env_entry *t) {
    size_t n = 0;
    while (t[n].name) ++n;
    return n;
}
size_t row_count(const char_format *t) {
    size_t n = 0;
    while (t[n].tag) ++n;
    return n;
}
// Paragraph formats, like character formats, are keyed by tag and not by name, so the null that
// ends the table is looked for in that field.
size_t row_count(const para_format *t) {
    size_t n = 0;
    while (t[n].tag) ++n;
    return n;
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char above 0x7F can be.
std::string lower(std::string s) {
    for (char &ch : s) ch = (char)std::tolower((unsigned char)ch);
    return s;
}

// Compares text, not pointers, and returns the first match, so a second row with the same key
// would never be reached; KeysAreUnique rules that out for the tables searched here. The result is
// null when no row matches, and callers check for it before they read the row where a missing row
// is possible.
const cmd_entry *find_row(const cmd_entry *t, const std::string &name) {
    for (; t->name; ++t)
        if (name == t->name) return t;
    return nullptr;
}
// Unlike find_row this searches one fixed table, environments. Names are compared in full and with
// regard to case, so "tabular" does not find "tabular*".
const env_entry *find_env(const std::string &name) {
    for (const env_entry *e = environments; e->name; ++e)
        if (name == e->name) return e;
    return nullptr;
}
const char_format *find_chfmt(const std::string &tag) {
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (tag == c->tag) return c;
    return nullptr;
}
// The tag is matched with its angle brackets, as in "<Part>". Code that cuts a tag out of a
// template must therefore keep both of them.
const para_format *find_para(const std::string &tag) {
    for (const para_format *p = paratable; p->tag; ++p)
        if (tag == p->tag) return p;
    return nullptr;
}

// Single rows that stand outside the null-ended tables. No loop over a table meets them, so a new
// one must be added here for its template to be checked.
const cmd_entry *const descriptors[] = {
    &dollardollar, &endoffile, &dashdash, &dashdashdash,
    &leftdquote, &rightdquote, &other, &untranslated,
};

// Every template of every table, with a label for failure messages.
struct labelled {
    // Names the table and the row, as in "command \part", so that a failure in a mixed list can be
    // traced to its source.
    std::string where;
    // Points at the table's own text and copies nothing. It may be null here; the byte check tests
    // for that before it reads.
    const char *text;
};
std::vector<labelled> all_templates() {
    std::vector<labelled> v;
    for (const cmd_entry *c = commands; c->name; ++c)
        v.push_back({std::string("command ") + c->name, c->tmpl});
    // Labelled by the number of the byte, since keys such as newline or 0xA1 would not show up
    // readably in a message: 0xA1 appears as 161.
    for (const cmd_entry *c = special_chars; c->name; ++c)
        v.push_back({"special char " + std::to_string((unsigned char)c->name[0]), c->tmpl});
    for (const cmd_entry *c = slash_chars; c->name; ++c)
        v.push_back({std::string("slash char ") + c->name, c->tmpl});
    for (const cmd_entry *c = accent_tab; c->name; ++c)
        v.push_back({std::string("accent ") + c->name, c->tmpl});
    for (const cmd_entry *d : descriptors)
        v.push_back({std::string("descriptor '") + d->name + "'", d->tmpl});
    // An environment has two templates, so each row gives two entries, told apart by "begin" and
    // "end" in the label.
    for (const env_entry *e = environments; e->name; ++e) {
        v.push_back({std::string("begin ") + e->name, e->begin_tmpl});
        v.push_back({std::string("end ") + e->name, e->end_tmpl});
    }
    // The row for unknown environments is an object of its own, so its two templates are added by
    // hand.
    v.push_back({"bad_env begin", bad_env_initial.begin_tmpl});
    v.push_back({"bad_env end", bad_env_initial.end_tmpl});
    return v;
}

// Printable ASCII only.
bool plain_text(const char *s) {
    // Both comparisons go through unsigned char; where char is signed, a high byte would otherwise
    // be negative and give the wrong number. The empty string passes.
    for (; *s; ++s)
        if ((unsigned char)*s < 0x20 || (unsigned char)*s > 0x7e) return false;
    return true;
}

// Every "\x" in MML text must be a complete hex escape: two lower-case hex
// digits and the blank that ends it.  A doubled backslash is one MML backslash.
bool escapes_complete(const char *s) {
    // Traced on "\x61 ": the backslash is found, x follows, 6 and 1 are lower-case hex digits and
    // the blank stands at s[4]. Then s moves on to that blank and the loop's own step passes it.
    // Text with no backslash passes untouched.
    for (; *s; ++s) {
        if (*s != '\\') continue;
        // Both backslashes are skipped together. If only the first were, the second could be taken
        // for the start of an escape when an x comes after the pair.
        if (s[1] == '\\') { ++s; continue; }
        if (s[1] != 'x') continue;
        // Text that ends early is caught here: the terminating null is no hex digit, so the
        // function returns before it can read past the end. The isupper test is separate because
        // isxdigit accepts A to F as well.
        for (int k = 2; k < 4; ++k)
            if (!std::isxdigit((unsigned char)s[k]) || std::isupper((unsigned char)s[k])) return false;
        // Reached only when s[2] and s[3] are digits, so s[4] is at worst the terminating null.
        if (s[4] != ' ') return false;
        s += 4;
    }
    return true;
}

}  // namespace

TEST(Tables, RowCounts) {
    // The counts are exact, so adding or removing a row on purpose means changing the number here
    // too.
    EXPECT_EQ(row_count(commands), 330u);
    EXPECT_EQ(row_count(special_chars), 109u);
    EXPECT_EQ(row_count(slash_chars), 22u);
    EXPECT_EQ(row_count(accent_tab), 52u);
    EXPECT_EQ(row_count(environments), 40u);
    EXPECT_EQ(row_count(chfmttable), 27u);
    EXPECT_EQ(row_count(paratable), 59u);
    // The built-in vocabulary's rows come first, then -x's.
    EXPECT_EQ(BUILT_IN_PARA_ROWS, 58u);
    // The index equals the number of built-in rows, 58, and so names the 59th row, the first one
    // after them. A built-in row added at the end of the table would break this split.
    EXPECT_STREQ(paratable[BUILT_IN_PARA_ROWS].tag, "<Footnote>");
    // The run keeps the used marks by row.
    EXPECT_EQ(row_count(chfmttable), CHAR_FORMAT_ROWS);
    // The constants that give the size of the per-row marks must follow the tables: with a row
    // more than PARA_FORMAT_ROWS, the marks would have no place for the last one.
    EXPECT_EQ(row_count(paratable), PARA_FORMAT_ROWS);
}

// The tables of open addressing built from the vocabulary keep most of
// their slots empty, so that probes stay short.
TEST(Tables, FitTheirLookupTables) {
    // Both command tables are added up against the one limit, CMD_SLOTS. The test is strict, so
    // the 59 paragraph rows, for example, need at least 120 slots, since 118 / 2 is 59 and not
    // more.
    EXPECT_LT(row_count(commands) + row_count(extended_commands), CMD_SLOTS / 2);
    EXPECT_LT(row_count(paratable), para_index::SLOTS / 2);
    EXPECT_LT(row_count(accent_tab), accent_index::SLOTS / 2);
}

TEST(Tables, KeysAreUnique) {
    // insert reports in second whether the key was new, so the message names the second of two
    // equal keys.
    std::set<std::string> seen;
    for (const cmd_entry *c = commands; c->name; ++c)
        EXPECT_TRUE(seen.insert(c->name).second) << "command " << c->name;
    // Keys need to be unique only within a table. Without clearing the set between loops, a name
    // used in two tables would count as a duplicate.
    seen.clear();
    for (const env_entry *e = environments; e->name; ++e)
        EXPECT_TRUE(seen.insert(e->name).second) << "environment " << e->name;
    seen.clear();
    for (const cmd_entry *c = accent_tab; c->name; ++c)
        EXPECT_TRUE(seen.insert(c->name).second) << "accent " << c->name;
    // The importer reads format names without regard to case.
    seen.clear();
    // Folding the case makes tags such as "<Small>" and "<small>" a clash, although find_chfmt
    // would tell them apart.
    for (const char_format *c = chfmttable; c->tag; ++c)
        EXPECT_TRUE(seen.insert(lower(c->tag)).second) << "character format " << c->tag;
    seen.clear();
    for (const para_format *p = paratable; p->tag; ++p)
        EXPECT_TRUE(seen.insert(lower(p->tag)).second) << "paragraph format " << p->tag;

    // One-character keys are compared as bytes. Slash characters all begin with a backslash, so
    // for them the byte that counts is the second.
    std::set<unsigned char> bytes;
    for (const cmd_entry *c = special_chars; c->name; ++c)
        EXPECT_TRUE(bytes.insert((unsigned char)c->name[0]).second) << (int)(unsigned char)c->name[0];
    bytes.clear();
    for (const cmd_entry *c = slash_chars; c->name; ++c)
        EXPECT_TRUE(bytes.insert((unsigned char)c->name[1]).second) << c->name;
}

TEST(Tables, KeyShapes) {
    for (const cmd_entry *c = commands; c->name; ++c) {
        std::string n = c->name;
        // A backslash and at least one more character. This one stops the test on failure, so the
        // reads of the first and last character below have something to read.
        ASSERT_GE(n.size(), 2u) << n;
        EXPECT_EQ(n[0], '\\') << n;
        // A star is allowed only at the end and is left out of the letter check: "\part*" has 6
        // characters, so positions 1 to 4 are tested.
        size_t letters = n.back() == '*' ? n.size() - 1 : n.size();
        for (size_t k = 1; k < letters; ++k)
            EXPECT_TRUE(std::isalpha((unsigned char)n[k])) << n;
    }
    // A length of exactly one also means that the null byte can have no row, as its key would be
    // the empty string.
    for (const cmd_entry *c = special_chars; c->name; ++c)
        EXPECT_EQ(std::strlen(c->name), 1u) << (int)(unsigned char)c->name[0];
    for (const cmd_entry *c = slash_chars; c->name; ++c) {
        EXPECT_EQ(std::strlen(c->name), 2u) << c->name;
        EXPECT_EQ(c->name[0], '\\') << c->name;
        // Being no letter is what keeps these keys apart from those in commands, where a letter
        // must follow the backslash.
        EXPECT_FALSE(std::isalpha((unsigned char)c->name[1])) << c->name;
    }
    for (const cmd_entry *c = accent_tab; c->name; ++c) {
        EXPECT_EQ(std::strlen(c->name), 2u) << c->name;
        EXPECT_TRUE(std::isalpha((unsigned char)c->name[0])) << c->name;
        // strchr also finds the terminating null of its list, so a one-letter key would get
        // through here; the length check above is what catches it.
        EXPECT_NE(std::strchr("\"'`^~.c", c->name[1]), nullptr) << c->name;
    }
    for (const env_entry *e = environments; e->name; ++e)
        EXPECT_TRUE(plain_text(e->name)) << e->name;
}

// Templates are 7-bit text: a high byte or a stray control character means a
// C++ escape ("\x61", "\t") swallowed what should have been MML text.
TEST(Tables, TemplatesHoldOnlyMmlText) {
    for (const labelled &t : all_templates()) {
        // Stops the whole test at the first null template, since the loop below would read through
        // it.
        ASSERT_NE(t.text, nullptr) << t.where;
        for (const char *p = t.text; *p; ++p) {
            unsigned char b = (unsigned char)*p;
            // Newline and backspace are the two control characters allowed, because templates use
            // both: "\part" begins with newlines, and the template of "\!" is a percent sign
            // followed by a backspace.
            EXPECT_FALSE(b >= 0x7f || (b < 0x20 && b != '\n' && b != '\b'))
                << t.where << ": byte " << (int)b;
        }
        EXPECT_TRUE(escapes_complete(t.text)) << t.where << ": " << t.text;
    }
    for (const para_format *p = paratable; p->tag; ++p) {
        EXPECT_TRUE(plain_text(p->tag)) << p->tag;
        // Numbering and tab stops are optional. A null in either means the format has none, so
        // each is tested before its text is read.
        if (p->number_format) {
            EXPECT_TRUE(plain_text(p->number_format)) << p->tag;
            EXPECT_TRUE(escapes_complete(p->number_format)) << p->tag;
        }
        if (p->tab_stops) {
            // Tab stops are a list of decimal numbers with blanks between them, such as "0.5 1.0
            // 1.5 2.0". No sign, comma or unit may appear.
            for (const char *s = p->tab_stops; *s; ++s)
                EXPECT_TRUE(std::isdigit((unsigned char)*s) || *s == '.' || *s == ' ') << p->tag;
        }
    }
}

TEST(Tables, CommandRows) {
    // A sample and not the full table. In these literals "\\x61" is four characters of MML text, a
    // backslash, x, 6 and 1, while a single backslash would make it one byte.
    struct { const char *name, *tmpl; } cases[] = {
        // Greek and Symbol-font signs
        {"\\alpha", "%fS\\x61 %f0"},
        {"\\Theta", "%fS\\x51 %f0"},
        {"\\vartheta", "%fS\\x4a %f0"},
        {"\\varpi", "%fS\\x70 %f0"},
        {"\\Omega", "%fS\\x57 %f0"},
        {"\\cdot", "%fS\\xd7 %f0"},
        {"\\Longleftrightarrow", "%fS\\xdb %f0"},
        {"\\Diamond", "%fS\\xe0 %f0"},
        {"\\sqrt", "%fS\\xd6 %f0"},
        {"\\prod", "%fS\\xd5  %f0"},
        {"\\sum", "%fS\\xe5 %f0"},
        // Times signs and letters
        {"\\O", "%fT\\xaf %f0"},
        {"\\copyright", "%fT\\xa9 %f0"},
        {"\\P", "%fT\\xa6 %f0"},
        {"\\ss", "%fT\\xa7 %f0"},
        {"\\setminus", "%fT\\\\%f0"},
        {"\\backslash", "%fT\\\\%f0"},
        {"\\jmath", "%fT%=pj%@%f0"},
        {"\\ldots", "..."},
        {"\\LaTeX", "%fTL%sHA%sNT%sLE%sNX%f0"},
        {"\\TeX", "%fTT%sLE%sNX%f0"},
        // math
        {"\\arccos", "%fT%=parccos%@%f0"},
        {"\\tanh", "%fT%=ptanh%@%f0"},
        {"\\pmod", " %fT(%=pmod%@ %p)%f0 "},
        {"\\left", ""},
        {"\\underline", "%sU%p%sP"},
        // German quotes and accents
        {"\\glqq", "%fT\\xe3 %f0% "},
        {"\\frq", "%fT\\xdd %f0"},
        {"\\a", "%(A)?"},
        {"\\b", "%(A)b"},
        // sectioning, fonts, sizes
        {"\\part", "\n\n%o%<Part>%p%<B1Text>"},
        {"\\part*", "\n\n%<UPart>%p%<B1Text>"},
        {"\\section", "%o%<M2Heading>%p%<B1Text>"},
        {"\\subparagraph*", "%<M6Heading>%p%<B1Text>"},
        {"\\appendix", "%(X)"},
        {"\\sl", "% %fA"},
        {"\\mit", ""},
        {"\\footnotesize", "%P<Footnote>"},
        {"\\Huge", "%P<Huge2>"},
        // references, index, boxes
        {"\\cite", "%o%fT%=p%[c%p%]c%f0%@"},
        {"\\thanks", "%- %fT%=p%[f%p%]f%f0%@ %+"},
        {"\\bibitem", "%<HangIndent>%o[%p]\\t% "},
        {"\\index", "%(B)  "},
        {"\\indexb", "%(B) b"},
        {"\\indexmi", "%(B)mi"},
        {"\\raisebox", "%x%o%o%=p%p%@"},
        // definitions, letters, structure, spacing
        {"\\def", "%(F)\\def"},
        {"\\renewcommand", "%?p%z%o%(N)1"},
        {"\\title", "%(E)<*title>"},
        {"\\opening", "%I1%n%n%<FlushR><SpaceBefore 12pt>%#%n%I3%n%<B1Text><SpaceBefore 24pt>%p%n%T"},
        {"\\documentclass", "%(Z)"},
        {"\\item", "%(I)%n"},
        {"\\pagebreak", "%o%n%<B1Text><ColumnTop Yes>\\x11 %n"},
        {"\\indent", "% \\t"},
        {"\\kill", "%X%!% "},
        {"\\addcontentsline", "%p%p%p"},
        {"\\protect", ""},
    };
    for (const auto &c : cases) {
        const cmd_entry *row = find_row(commands, c.name);
        // A missing row ends the test here, since the next line reads through the pointer. A
        // renamed command is thus reported by name and does not crash the run.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_STREQ(row->tmpl, c.tmpl) << c.name;
    }
}

// Other parts of the converter build these names and look them up.
TEST(Tables, CommandsNamedByOtherUnitsExist) {
    for (const char *name : {"\\imath", "\\i", "\\jmath", "\\j", "\\glqq", "\\grqq",
                             "\\flqq", "\\frqq", "\\ss"})
        EXPECT_NE(find_row(commands, name), nullptr) << name;
}

// Symbol-font rows all write one hex escape and restore the font; only \prod
// keeps an extra blank after it.
TEST(Tables, SymbolFontRowsHaveOneForm) {
    // Counts the rows that match the prefix, since a row that lost its "%fS" would otherwise just
    // be passed over below.
    size_t n = 0;
    for (const cmd_entry *c = commands; c->name; ++c) {
        if (std::strncmp(c->tmpl, "%fS", 3) != 0) continue;
        ++n;
        std::string t = c->tmpl;
        // "%fS\x" is 5 characters and the two digits make 7, so a normal row such as "%fS\x61 %f0"
        // is 11 long. The tail of \prod has one more blank, which makes it 12.
        std::string tail = std::string(c->name) == "\\prod" ? "  %f0" : " %f0";
        EXPECT_EQ(t.size(), 7 + tail.size()) << c->name;
        EXPECT_EQ(t.compare(0, 5, "%fS\\x"), 0) << c->name;
        EXPECT_EQ(t.compare(7, std::string::npos, tail), 0) << c->name;
    }
    EXPECT_EQ(n, 40u + 67u);
}

// \appendix rewrites every template with "Heading" two characters after an
// "M"; exactly the numbered headings may match.
TEST(Tables, AppendixRewritesTheNumberedHeadings) {
    // Sets of names are compared, so the test fails both when a heading stops matching and when
    // some other command begins to match.
    std::set<std::string> hit;
    for (const cmd_entry *c = commands; c->name; ++c) {
        const char *h = std::strstr(c->tmpl, "Heading");
        // In "%o%<M2Heading>%p" the character before "Heading" is the level and the one before
        // that is the M. The distance test comes first so that h[-2] never reaches back before the
        // start of the template. Unnumbered headings such as <UPart> do not match.
        if (h && h - c->tmpl >= 2 && h[-2] == 'M') hit.insert(c->name);
    }
    // \subparagraph* is the one starred command in the set, because its template names <M6Heading>
    // just as the unstarred form does.
    std::set<std::string> want = {"\\chapter", "\\section", "\\subsection", "\\subsubsection",
                                  "\\paragraph", "\\subparagraph", "\\subparagraph*"};
    EXPECT_EQ(hit, want);
}

// Tags that templates name must have format rows, apart from the few that are
// known to lack one.
TEST(Tables, TemplateTagsHaveFormats) {
    // Tags that may lack a row. They are skipped and not required to be missing, so giving one of
    // them a row later does not fail the test.
    const std::set<std::string> unregistered = {"<HangIndent>", "<1Heading*>", "<CBlockIndent>"};
    for (const labelled &t : all_templates()) {
        std::string s = t.text;
        for (size_t at = s.find("%<"); at != std::string::npos; at = s.find("%<", at + 2)) {
            // For "%<Part>" at 0 the > is at 6, so six characters from position 1 give "<Part>".
            // Only the first tag after the percent sign is taken: in "%<B1Text><ColumnTop Yes>"
            // the second is no format name and is left alone.
            std::string tag = s.substr(at + 1, s.find('>', at) - at);
            if (!unregistered.count(tag)) {
                EXPECT_NE(find_para(tag), nullptr) << t.where << ": " << tag;
            }
        }
        for (size_t at = s.find("%P<"); at != std::string::npos; at = s.find("%P<", at + 3)) {
            // The directive is one character longer here: "%P<Huge2>" has its > at 8, so seven
            // characters from position 2 give "<Huge2>". This loop has no list of exceptions.
            std::string tag = s.substr(at + 2, s.find('>', at) - at - 1);
            EXPECT_NE(find_chfmt(tag), nullptr) << t.where << ": " << tag;
        }
        for (size_t at = s.find("%(E)<"); at != std::string::npos; at = s.find("%(E)<", at + 5)) {
            // Environment names are stored without brackets, so both are cut off: "%(E)<*title>"
            // has its > at 11, and six characters from position 5 give "*title".
            std::string env = s.substr(at + 5, s.find('>', at) - at - 5);
            EXPECT_NE(find_env(env), nullptr) << t.where << ": " << env;
        }
    }
    // The paragraph tag is a field and not part of a template, so the loops above do not see it.
    // It is null for environments such as math, which are passed over.
    for (const env_entry *e = environments; e->name; ++e)
        if (e->paratag && !unregistered.count(e->paratag)) {
            EXPECT_NE(find_para(e->paratag), nullptr) << e->name;
        }
}

TEST(Tables, SizeCommandsReachTheirPointSizes) {
    // LaTeX size commands that differ only in case, such as \large, \Large and \LARGE, need
    // formats whose tags differ in more than case, as KeysAreUnique demands.
    struct { const char *name; int size; } cases[] = {
        {"\\tiny", 6},   {"\\scriptsize", 7}, {"\\footnotesize", 8}, {"\\small", 9},
        {"\\normalsize", 10}, {"\\large", 12}, {"\\Large", 14}, {"\\LARGE", 17},
        {"\\huge", 20},  {"\\Huge", 25},
    };
    for (const auto &c : cases) {
        const cmd_entry *row = find_row(commands, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        // All that follows "%P" must be one tag for the search to succeed. For \Huge, "%P<Huge2>"
        // leaves "<Huge2>", whose row has the size 25.
        ASSERT_EQ(std::strncmp(row->tmpl, "%P", 2), 0) << c.name;
        const char_format *f = find_chfmt(row->tmpl + 2);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->size, c.size) << c.name;
    }
}

TEST(Tables, SpecialCharacterRows) {
    struct { const char *name, *tmpl; } cases[] = {
        {"\n", "%n"},  {"\r", "%n"},  {"\f", "%n"},
        {"&", "%?a%]a"},
        {"~", "\\x11  "},
        {"_", "%?m%P<Script>%sL%p%f0"},
        {"^", "%?m%P<Script>%sH%p%f0"},
        {"{", "%(D){"}, {"}", "%(D)}"}, {"$", "%(D)$"},
        {"[", "["}, {"]", "%(D)]"},
        {"`", "\\xd4 "}, {"'", "\\xd5 "},
        {"\xa1", "\\xc1 "}, {"\xa6", "\\x7c "}, {"\xad", "\\xd0 "},
        {"\xb1", "\\xb1 "}, {"\xb5", "\\xb5 "}, {"\xbf", "\\xc0 "},
        // the fractions the importer lacks, spelt out
        {"\xbc", "1/4"}, {"\xbd", "1/2"}, {"\xbe", "3/4"},
        {"\xb7", "\\xa5 "}, {"\xd5", "\\xcd "}, {"\xd7", "\\x78 "},
        {"\xdf", "\\xa7 "}, {"\xf0", "\\xb6 "}, {"\xfe", "\\x70 "}, {"\xff", "\\xd8 "},
    };
    // The key is printed as a number on failure, because many of these are control characters or
    // bytes that are not valid text on their own.
    for (const auto &c : cases) {
        const cmd_entry *row = find_row(special_chars, c.name);
        ASSERT_NE(row, nullptr) << (int)(unsigned char)c.name[0];
        EXPECT_STREQ(row->tmpl, c.tmpl) << (int)(unsigned char)c.name[0];
    }
}

// After the 14 listed characters come the bytes 0xA1 to 0xFF, one each, in
// order, each a single hex escape but the three fractions; 0x80 to 0xA0
// have no row.
TEST(Tables, Latin1BlockIsComplete) {
    // Must hold before the loop indexes the table directly: with fewer rows, the later reads could
    // go past its end.
    ASSERT_EQ(row_count(special_chars), 14u + 95u);
    for (int b = 0xA1; b <= 0xFF; ++b) {
        // The row follows from the byte: 0xA1 is at index 14 and 0xFF at 14 + 94 = 108, the last
        // of the 109 rows. A row inserted or moved in this block shifts the ones after it and
        // fails here.
        const cmd_entry &row = special_chars[14 + (b - 0xA1)];
        EXPECT_EQ((unsigned char)row.name[0], b);
        if (b >= 0xBC && b <= 0xBE)
            continue;
        // A backslash, x, two digits and the closing blank make 5 characters, as in "\xc1 ".
        EXPECT_EQ(std::strlen(row.tmpl), 5u) << b;
        EXPECT_EQ(std::strncmp(row.tmpl, "\\x", 2), 0) << b;
    }
    // Goes over the whole table again, so that a byte from 0x80 to 0xA0 is found among the first
    // 14 rows too.
    for (const cmd_entry *c = special_chars; c->name; ++c) {
        unsigned char b = (unsigned char)c->name[0];
        EXPECT_FALSE(b >= 0x80 && b <= 0xA0) << (int)b;
    }
}

// An accented Latin-1 byte writes what the accent procedure writes for the
// same letter and accent.
TEST(Tables, Latin1LettersAgreeWithAccentTable) {
    // Each run is a stretch of consecutive bytes for one letter, and the order of its accents is
    // the order of the bytes. For 0xC0 and 'A' the fourth accent is ~, so 0xC3 is compared with
    // the accent row "A~".
    struct { int first; char letter; const char *accents; } runs[] = {
        {0xC0, 'A', "`'^~\"."}, {0xC7, 'C', "c"}, {0xC8, 'E', "`'^\""}, {0xCC, 'I', "`'^\""},
        {0xD1, 'N', "~"},       {0xD2, 'O', "`'^~\""}, {0xD9, 'U', "`'^\""},
        {0xE0, 'a', "`'^~\"."}, {0xE7, 'c', "c"}, {0xE8, 'e', "`'^\""}, {0xEC, 'i', "`'^\""},
        {0xF1, 'n', "~"},       {0xF2, 'o', "`'^~\""}, {0xF9, 'u', "`'^\""}, {0xFF, 'y', "\""},
    };
    int checked = 0;
    for (const auto &r : runs) {
        for (int k = 0; r.accents[k]; ++k) {
            // Both keys are built as short null-ended strings, because find_row compares text: the
            // byte alone for the character table, the letter and then the accent for the accent
            // table.
            char byte[2] = {(char)(r.first + k), 0};
            char key[3] = {r.letter, r.accents[k], 0};
            const cmd_entry *latin = find_row(special_chars, byte);
            const cmd_entry *acc = find_row(accent_tab, key);
            ASSERT_NE(latin, nullptr) << r.first + k;
            ASSERT_NE(acc, nullptr) << key;
            EXPECT_STREQ(latin->tmpl, acc->tmpl) << key;
            ++checked;
        }
    }
    // The capital runs give 6 + 1 + 4 + 4 + 1 + 5 + 4 = 25, the small ones the same 25 and y one
    // more. The count notices a run shortened by mistake.
    EXPECT_EQ(checked, 51);  // every accent row but "Y\"", which Latin-1 lacks
}

TEST(Tables, AccentTableIsInCodeOrder) {
    // Starts below any code, so that the first row passes the strict comparison. Being strict, it
    // also rules out two rows with the same code.
    int last = -1;
    for (const cmd_entry *c = accent_tab; c->name; ++c) {
        // Skips the backslash and the x and reads the two digits in base 16: "\xcd " gives 205.
        int code = std::stoi(std::string(c->tmpl + 2, 2), nullptr, 16);
        EXPECT_GT(code, last) << c->name;
        last = code;
    }
    // The first 32 rows have no gaps, so row k holds the code 0x80 + k and could be found by
    // arithmetic. Later rows are only required to rise.
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(std::stoi(std::string(accent_tab[k].tmpl + 2, 2), nullptr, 16), 0x80 + k);
    EXPECT_STREQ(find_row(accent_tab, "O~")->tmpl, "\\xcd ");
    EXPECT_STREQ(find_row(accent_tab, "Y\"")->tmpl, "\\xd9 ");
    EXPECT_STREQ(find_row(accent_tab, "a.")->tmpl, "\\x8c ");
    EXPECT_STREQ(find_row(accent_tab, "cc")->tmpl, "\\x8d ");
}

TEST(Tables, SlashCharacterRows) {
    struct { const char *name, *tmpl; } cases[] = {
        {"\\>", "%?a%\b\\t%!"}, {"\\\\", "%*%o%]R%n%&%[R"},
        {"\\(", "%(D)\\("},     {"\\]", "%(D)\\]"},
        {"\\ ", " "},           {"\\!", "%\b"},
        {"\\,", "\\x12 "},      {"\\;", "\\x14 "},
        {"\\-", "%!"},          {"\\\"", "%(A)\""},
        {"\\=", "%(A)="},       {"\\.", "%(A)."},
    };
    // The backslash is part of these keys, so a lookup for "\," needs both characters.
    for (const auto &c : cases) {
        const cmd_entry *row = find_row(slash_chars, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_STREQ(row->tmpl, c.tmpl) << c.name;
    }
}

TEST(Tables, SingleTokenDescriptors) {
    struct { const cmd_entry *d; const char *name, *tmpl; } cases[] = {
        {&dollardollar, "$$", "%(D)$$"},        {&endoffile, "EOF", "%(D)E"},
        {&dashdash, "--", "%fT\\xd0 %f0"},      {&dashdashdash, "---", "%fT\\xd1 %f0"},
        {&leftdquote, "``", "%fT\\xd2 %f0"},    {&rightdquote, "''", "%fT\\xd3 %f0"},
        {&other, "", "%b"},                     {&untranslated, "", "%fT%b%f0 "},
    };
    for (const auto &c : cases) {
        // The names are checked as well as the templates, although the rows are reached by
        // address, because an entry's name can differ from what its variable is called.
        EXPECT_STREQ(c.d->name, c.name);
        EXPECT_STREQ(c.d->tmpl, c.tmpl) << c.name;
    }
    // Both have an empty name, so only the address tells them apart; merged into one object they
    // could not carry different templates.
    EXPECT_NE(&other, &untranslated);
}

TEST(Tables, EnvironmentRows) {
    // A null tag stands for an environment without a paragraph format of its own, which is not the
    // same as an empty tag.
    struct { const char *name, *begin, *end, *tag; char blank, amp; int mode; } cases[] = {
        {"abstract", "%<Center><SpaceBefore 20pt>%fBAbstract%f0%n%T", "%n", "<AText>", 'N', 'H', 2},
        {"*closing", "%n%T", "\n\n\n\n%T%I2%n", "<FlushL>", 'N', 'P', 2},
        {"itemize", "%T%(L)+", "%(L)-", "<LM1>", 'N', 'H', 2},
        {"displaymath", "%T", "%n", "<Equation>", ' ', 'P', 0},
        {"document", "%-%T", "%n%+", "<B2Text>", 'N', 'H', 2},
        {"eqnarray*", "%T", "%n", "<Equation>", ' ', 'P', 3},
        {"figure", "%o%n%D9%[I%n", "%n%]I%D0%I9", "<B1Text>", ' ', 'P', 2},
        {"table", "%o%D9%[T%n", "%n%]T%D0%I9", "<B1Text>", ' ', 'P', 2},
        {"letter", "%(E)<*letter>", "%n", "<B1Text>", 'N', 'P', 2},
        {"math", "", "", nullptr, ' ', 'P', 0},
        {"picture", "%n%[P%+", "%n%-%]P", nullptr, ' ', 'P', 2},
        {"*signature", "%-%D2%T<SpaceBefore 72pt>", "%n%D0%+", "<FlushL>", ' ', 'P', 2},
        {"tabbing", "%T", "%n", "<ETable>", ' ', 'P', 4},
        {"tabular*", "%[w%x%o%o%x%T", "%]t%n", "<ETable>", ' ', 'P', 4},
        {"thebibliography", "%x%<1Heading*>\nReferences%<B1Text>", "%n", "<B2Text>", 'N', 'H', 4},
        {"theindex", "%+", "%-", nullptr, 'N', 'P', 2},
        {"*title", "%-%D1%T", "%n%D0%+", "<Title>", ' ', 'H', 2},
        {"verbatim*", "%T", "%n", "<Code>", 'P', 'P', 1},
        {"verse", "%T", "%n", "<Extract>", 'P', 'P', 2},
    };
    for (const auto &c : cases) {
        const env_entry *e = find_env(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_STREQ(e->begin_tmpl, c.begin) << c.name;
        EXPECT_STREQ(e->end_tmpl, c.end) << c.name;
        // The two cases are kept apart so that an expected null is stated plainly, and a tag given
        // to such an environment later is reported.
        if (c.tag) {
            EXPECT_STREQ(e->paratag, c.tag) << c.name;
        } else {
            EXPECT_EQ(e->paratag, nullptr) << c.name;
        }
        EXPECT_EQ(e->blank_code, c.blank) << c.name;
        EXPECT_EQ(e->amp_code, c.amp) << c.name;
        EXPECT_EQ(e->mode, c.mode) << c.name;
    }
    // The rows above are samples, while this loop holds all environments to the permitted codes:
    // N, P or blank for blank_code, P, H or blank for amp_code, and a mode from 0 to 4.
    for (const env_entry *e = environments; e->name; ++e) {
        EXPECT_NE(std::strchr("NP ", e->blank_code), nullptr) << e->name;
        EXPECT_NE(std::strchr("PH ", e->amp_code), nullptr) << e->name;
        EXPECT_TRUE(e->mode >= 0 && e->mode <= 4) << e->name;
    }
}

TEST(Tables, UnknownEnvironmentPrototype) {
    // Taken by address, as it is no result of a search by name. The test fixes the values this
    // initial row holds before an unknown environment makes use of it.
    const env_entry *e = &bad_env_initial;
    EXPECT_STREQ(e->name, "?");
    EXPECT_STREQ(e->begin_tmpl, "%T");
    EXPECT_STREQ(e->end_tmpl, "%n");
    EXPECT_STREQ(e->paratag, "<B2Text>");
    EXPECT_EQ(e->blank_code, ' ');
    EXPECT_EQ(e->amp_code, 'H');
    EXPECT_EQ(e->mode, 2);
}

TEST(Tables, FamilyStrings) {
    // Here the families are compared by their text. The tests below compare them by address, so
    // the two checks together fix both what the strings say and that the rows share them.
    EXPECT_STREQ(TIMESFAMILY, "<Family Times>");
    EXPECT_STREQ(SYMBOLFAMILY, "<Family Symbol>");
    EXPECT_STREQ(COURIERFAMILY, "<Family Courier>");
    EXPECT_STREQ(HELVETICAFAMILY, "<Family Helvetica>");
}

TEST(Tables, CharacterFormatRows) {
    struct { const char *tag; const char *family; int size, font; } cases[] = {
        {"<rm>", TIMESFAMILY, 10, 0x00},     {"<bf>", TIMESFAMILY, 10, 0x20},
        {"<bi>", TIMESFAMILY, 10, 0x00},     {"<tt>", COURIERFAMILY, 10, 0x00},
        {"<em>", TIMESFAMILY, 10, 0x40},     {"<sy>", SYMBOLFAMILY, 10, 0x00},
        {"<Ti>", TIMESFAMILY, 30, 0x20},     {"<H4>", TIMESFAMILY, 11, 0x20},
        {"<H6>", TIMESFAMILY, 10, 0x40},     {"<Huge2>", TIMESFAMILY, 25, 0x00},
        {"<Small>", TIMESFAMILY, 9, 0x00},   {"<Tiny>", TIMESFAMILY, 6, 0x00},
    };
    for (const auto &c : cases) {
        const char_format *f = find_chfmt(c.tag);
        ASSERT_NE(f, nullptr) << c.tag;
        // A row that spelt the family out in a string of its own could have equal text and still
        // fail here.
        EXPECT_EQ(f->family, c.family) << c.tag;  // identity, not text
        EXPECT_EQ(f->size, c.size) << c.tag;
        EXPECT_EQ(f->font, c.font) << c.tag;
    }
    // The font matcher prefers earlier rows among equals, so "<rm>" must lead.
    EXPECT_STREQ(chfmttable[0].tag, "<rm>");
    // Index 26 is the last of the 27 rows. With the first row fixed as well, a row added at either
    // end is noticed.
    EXPECT_STREQ(chfmttable[26].tag, "<Tiny>");
    for (const char_format *f = chfmttable; f->tag; ++f) {
        // Helvetica is not accepted here although a string for it exists: no row of the table may
        // use it.
        EXPECT_TRUE(f->family == TIMESFAMILY || f->family == SYMBOLFAMILY ||
                    f->family == COURIERFAMILY) << f->tag;
    }
}

TEST(Tables, ParagraphFormatsPointAtCharacterFormatRows) {
    for (const para_format *p = paratable; p->tag; ++p) {
        bool found = false;
        for (const char_format *f = chfmttable; f->tag; ++f)
            if (f->tag == p->char_tag) found = true;
        EXPECT_TRUE(found) << p->tag;
        const std::string a = p->alignment;
        // These four words are the only alignments allowed, spelt exactly so; "Left" and
        // "LeftRight" are separate values.
        EXPECT_TRUE(a == "Left" || a == "LeftRight" || a == "Center" || a == "Right") << p->tag;
    }
}

TEST(Tables, ParagraphFormatRows) {
    struct {
        const char *tag, *chfmt, *align;
        float left, first, right;
        int leading, before, after, hyph;
        // Null means that the format has no numbering or no tab stops. The cases use null in the
        // same way, so each is checked as absent or as exact text.
        const char *number, *tabs;
    } cases[] = {
        {"<A1Heading>", "<H1>", "Left", 1.6f, 0.0f, 0.0f, 5, 18, 36, 0, "A:Appendix +\\t", "1.6"},
        {"<A2Heading>", "<H2>", "Left", 0.4f, 0.0f, 0.0f, 3, 17, 7, 0, "A:<A\\>< \\>< \\>.+\\t", "0.4"},
        {"<AText>", "<Ab>", "Left", 0.4f, 0.6f, 0.4f, 2, 0, 0, 1, nullptr, nullptr},
        {"<B2Text>", "<rm>", "LeftRight", 0.0f, 0.2f, 0.0f, 2, 0, 0, 1, nullptr, "0.5 1.0 1.5 2.0"},
        {"<Code>", "<tt>", "Left", 0.0f, 0.0f, 0.0f, 2, 0, 0, 0, nullptr,
         "0.5 1.0 1.5 2.0 2.5 3.0 3.5 4.0 4.5 5.0 5.5 6.0 6.5"},
        {"<Equation>", "<eq>", "Center", 0.0f, 0.0f, 0.0f, 0, 10, 6, 0, nullptr, nullptr},
        {"<ETable>", "<et>", "Left", 0.0f, 0.0f, 0.0f, 2, 4, 4, 0, nullptr, "1.0 2.0 3.0 4.0 5.0 6.0 7.0"},
        {"<CATable>", "<bf>", "Center", 0.0f, 0.0f, 0.0f, 2, 0, 12, 0, "A:Table <A>< >.+< \\>< \\>< \\>< \\> ", nullptr},
        {"<FlushR>", "<rm>", "Right", 0.0f, 0.5f, 0.0f, 2, 0, 0, 0, nullptr, nullptr},
        {"<LI4Bullet>", "<rm>", "LeftRight", 1.3f, 1.1f, 0.0f, 2, 6, 0, 1, "\\xa5 \\t", "1.3"},
        {"<LI2Enumerate>", "<rm>", "LeftRight", 0.7f, 0.4f, 0.0f, 2, 6, 0, 1, "E:< \\>(+)\\t", "0.7"},
        {"<LT>", "<Tiny>", "LeftRight", 0.4f, 0.1f, 0.0f, 0, 0, 0, 1, "E:0", "0.4"},
        {"<LT3>", "<Tiny>", "LeftRight", 0.4f, 0.1f, 0.0f, 0, 0, 0, 1, "E:< \\>< \\>0", "0.4"},
        {"<M6Heading>", "<H6>", "Left", 0.6f, 0.0f, 0.0f, 2, 12, 2, 0,
         "M:<n\\>< \\>< \\>.<n\\>.<n\\>.<n\\>.<n\\>.+ ", "0.7"},
        {"<Part>", "<H0>", "Center", 1.0f, 0.0f, 0.0f, 6, 0, 18, 0, "P:Part <R+\\>\\t", "1.0"},
        {"<Title>", "<Ti>", "Center", 0.0f, 0.0f, 0.0f, 5, 45, 18, 0, nullptr, nullptr},
        {"<Table>", "<bf>", "Center", 0.0f, 0.0f, 0.0f, 2, 8, 4, 0, "T:Table +  ", nullptr},
        {"<U6Heading>", "<H6>", "Left", 0.0f, 0.0f, 0.0f, 2, 12, 2, 0, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const para_format *p = find_para(c.tag);
        ASSERT_NE(p, nullptr) << c.tag;
        // The expected name is first looked up, and then the address of its tag is compared, for
        // the same reason as in the test above. The names listed in the cases must therefore exist
        // in the character format table.
        EXPECT_EQ(p->char_tag, find_chfmt(c.chfmt)->tag) << c.tag;
        EXPECT_STREQ(p->alignment, c.align) << c.tag;
        // The indents are floats, and values such as 0.4 have no exact binary form, so they are
        // compared with a tolerance of a few units in the last place.
        EXPECT_FLOAT_EQ(p->left_indent, c.left) << c.tag;
        EXPECT_FLOAT_EQ(p->first_indent, c.first) << c.tag;
        EXPECT_FLOAT_EQ(p->right_indent, c.right) << c.tag;
        EXPECT_EQ(p->leading, c.leading) << c.tag;
        EXPECT_EQ(p->space_before, c.before) << c.tag;
        EXPECT_EQ(p->space_after, c.after) << c.tag;
        EXPECT_EQ(p->hyphenate, c.hyph) << c.tag;
        if (c.number) {
            EXPECT_STREQ(p->number_format, c.number) << c.tag;
        } else {
            EXPECT_EQ(p->number_format, nullptr) << c.tag;
        }
        if (c.tabs) {
            EXPECT_STREQ(p->tab_stops, c.tabs) << c.tag;
        } else {
            EXPECT_EQ(p->tab_stops, nullptr) << c.tag;
        }
    }
}

// After \appendix the headings switch from the M to the A formats; both sets
// lay the paragraph out alike and differ only in their numbering series.
TEST(Tables, AppendixHeadingsMatchNumberedHeadings) {
    for (int n = 1; n <= 6; ++n) {
        // Everything after the series letter: for 2 it is "2Heading>", which gives "<A2Heading>"
        // and "<M2Heading>".
        const std::string k = std::to_string(n) + "Heading>";
        const para_format *a = find_para("<A" + k);
        const para_format *m = find_para("<M" + k);
        ASSERT_NE(a, nullptr) << n;
        ASSERT_NE(m, nullptr) << n;
        // Both formats must point at the same tag string, so a change of character format in one
        // series has to be made in the other as well.
        EXPECT_EQ(a->char_tag, m->char_tag) << n;
        EXPECT_STREQ(a->alignment, m->alignment) << n;
        EXPECT_FLOAT_EQ(a->left_indent, m->left_indent) << n;
        EXPECT_EQ(a->leading, m->leading) << n;
        EXPECT_EQ(a->space_before, m->space_before) << n;
        EXPECT_EQ(a->space_after, m->space_after) << n;
        // Two null pointers count as equal here, and a null against a text does not.
        EXPECT_STREQ(a->tab_stops, m->tab_stops) << n;
        // Both series must be numbered. The prefix checks below would otherwise read through a
        // null pointer.
        ASSERT_NE(a->number_format, nullptr) << n;
        ASSERT_NE(m->number_format, nullptr) << n;
        // The letter before the colon names the numbering series, so appendix headings count on
        // their own and do not carry on from the numbered ones.
        EXPECT_EQ(std::strncmp(a->number_format, "A:", 2), 0) << n;
        EXPECT_EQ(std::strncmp(m->number_format, "M:", 2), 0) << n;
    }
}
