// The MML preview: the importer's reading of MML (statements, escapes,
// macros, definition blocks, paragraphs) and the HTML page written from it.
#include "preview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "preview_tables.h"

namespace {

// Reads an MML file in one pass and writes an HTML page showing its text, formats and problems.
// quick_next delivers characters, next_char applies escapes, next_cmd groups them into text,
// breaks and statements, and read_document hands these to text_char, finish_par, close_def or
// do_statement. They share one run object: input position, names, current font and paragraph
// properties, open blocks. The body goes to a scratch file first, because the page's head needs
// the CSS classes, counts and problem list, complete only after reading; preview_convert then
// writes the head and copies the body behind it.
constexpr int END = -1;                     // the character value at the end of the input
constexpr size_t READ_SIZE = 256 * 1024;    // bytes read at a time
constexpr size_t WRITE_SIZE = 256 * 1024;   // bytes gathered before a write
constexpr size_t MAX_LISTED = 1000;         // problems listed and marked; later ones are counted
constexpr size_t MAX_NAME = 4096;           // longest statement name kept
constexpr size_t MAX_KEPT = 64 * 1024;      // longest marker body or string kept
constexpr size_t MAX_SLOTS = 64;            // autonumber counters per series
constexpr size_t MAX_FORMAT = 255;          // longest autonumber format shown
constexpr size_t MAX_TITLE = 64;            // longest tag shown as a paragraph's title
constexpr size_t MAX_TABS = 40;             // the importer's tab-stop buffer
// push_text compares the total of pushed bytes with this base plus the factor times the input
// read: after 1000 bytes of input the bound is 1048576 + 8 * 1000 = 1056576.
constexpr unsigned long long EXPANSION_BASE = 1 << 20;  // expansion allowed before any input
constexpr unsigned long long EXPANSION_FACTOR = 8;      // and per byte of input read

// How the importer classes a character it reads.
enum char_type { REGULAR, SPACER, CHAR_DEFFED, STARTS, ENDS, BACKSLASH, REGULAR2 };

struct font_state {
    std::string family = "Times";  // as the file spells it
    double size = 12;              // points
    int style = 0;                 // FS_ bits
};

struct par_state {
    double measure[PM_COUNT] = {0, 0, 0, 0, 0, 2};  // points, PM_ order
    int alignment = 6;                              // index into preview_par_alignments
    bool flag[PB_COUNT] = {false, true, false, false, true};  // PB_ order
    std::string number_format;                      // escapes read, as the importer keeps it
    size_t tab_count = 0;                           // tab stops
    // Left uninitialised: only the first tab_count entries hold values, so readers must test
    // tab_count first.
    double tabs[MAX_TABS];                          // points from the column's edge
};

// A paragraph format: the paragraph properties and its font.
struct par_format {
    par_state par;
    font_state font;
    // -1 until current_par_class has built the CSS; close_def puts it back to -1 when it stores
    // new properties.
    int css_class;   // the class of both, once a paragraph has used it
};

// The order must match name_kind_text below, which define indexes with these values for its
// messages.
enum name_kind { NK_PRIMITIVE, NK_PREDEFINED, NK_MACRO, NK_FONT, NK_PARAGRAPH, NK_SKIPPED };
const char *const name_kind_text[] = {"primitive", "predefined", "macro", "font", "paragraph", "skipped"};

struct name_entry {
    name_kind kind;
    std::string spelled;  // as first written
    long line;            // where it was defined (0: the importer's own)
    // What it indexes depends on kind: preview_primitives, the character code itself, run::bodies,
    // run::fonts or run::pars. For NK_SKIPPED it is 0 and not used.
    size_t index;         // primitive row, character code, body, font or format
};

// The order must match block_text below, which the messages index by kind.
enum block_kind { BK_FONT, BK_PAR, BK_TABS, BK_HEADERFONT };
const char *const block_text[] = {"font", "paragraph", "tab stop", "header font"};

// A definition block not closed yet.
struct open_block {
    block_kind kind;
    size_t index;         // the font or format it defines
    long line;            // where it began
    bool text_reported;   // text inside it was reported once
    // Filled for each kind of block, but close_def restores it for BK_HEADERFONT alone; the font
    // set inside a font or paragraph definition stays current after the block.
    font_state saved;     // the font before a header font block
};

// A macro, character definition or pushed-back word being read.
struct expansion {
    // An index and not a pointer, because bodies grows while texts are being read and may move its
    // strings.
    size_t body;  // index into run::bodies
    size_t pos;   // next byte
};

struct problem {
    long line;
    std::string text;
};

// Output gathered in large pieces; the first failed write is kept.
struct writer {
    FILE *file = nullptr;
    std::string buf;
    int error = 0;
};

// Empties the buffer even after an error, so that memory stays bounded while the rest of the
// document is still read. Once error is set nothing more is written, and the first errno is the
// one reported; EIO stands in when the library left errno at 0.
void flush(writer &w)
{
    if (!w.buf.empty() && !w.error && fwrite(w.buf.data(), 1, w.buf.size(), w.file) != w.buf.size())
        w.error = errno ? errno : EIO;
    w.buf.clear();
}

// The buffer may pass WRITE_SIZE by the length of one piece before it is flushed, so a caller must
// flush once more at the end to get the remainder out.
inline void put(writer &w, const char *s, size_t n)
{
    w.buf.append(s, n);
    if (w.buf.size() >= WRITE_SIZE)
        flush(w);
}

inline void put(writer &w, const std::string &s) { put(w, s.data(), s.size()); }
inline void put(writer &w, const char *s) { put(w, s, strlen(s)); }

// CMD_RB is an unescaped '>' that no statement has consumed: it closes the innermost definition
// block, or is reported when none is open.
enum cmd_kind { CMD_CHAR, CMD_IMPLICITPAR, CMD_RB, CMD_STMT, CMD_END };

struct run {
    const preview_options *options;
    // -- input
    FILE *in;
    std::vector<unsigned char> buf;       // the block being read
    size_t pos = 0, len = 0;              // next byte and bytes in buf
    bool at_end = false;                  // the input has ended
    int read_error = 0;                   // errno of a failed read
    long line = 1;                        // line of the next input byte
    unsigned long long consumed = 0;      // input bytes read so far
    std::vector<std::string> bodies;      // macro, character and pushed-back texts
    std::vector<expansion> stack;         // texts being read, innermost last
    unsigned long long expanded = 0;      // bytes of texts pushed so far
    bool budget_reported = false;         // the expansion limit was reported
    // Indexed by byte value. preview_convert sets the entries to -1 before reading starts, since 0
    // is a valid index into bodies.
    long char_def[256];                   // body of a defined character, or -1
    bool any_char_def = false;            // some character is defined
    // There is one slot for pushback: a second un_next before the next read overwrites the first.
    // Class and escape flag are kept with the character, so an escaped '<' does not turn into
    // markup when it is read again.
    bool has_back = false;                // a character was pushed back
    int back_c = 0;
    char_type back_t = REGULAR;
    bool back_esc = false;
    int c = END;                          // the current character
    char_type t = REGULAR;                // and its class
    bool esc = false;                     // it came from an escape
    // -- names and formats
    std::unordered_map<std::string, name_entry> names;  // by lower-case name
    std::vector<font_state> fonts;        // defined fonts
    std::vector<par_format> pars;         // defined paragraph formats
    double default_unit = 1.0;            // points per unit of a bare number
    font_state font;                      // the current font
    par_state par;                        // the current paragraph properties
    // Whoever changes font must call font_changed, and whoever changes par must call par_changed;
    // otherwise the class numbers cached further down go on describing the old state.
    bool font_dirty = true;               // font changed since its class was found
    bool par_dirty = true;                // paragraph properties or font changed
    std::vector<open_block> blocks;       // definition blocks open, innermost last
    int tab_blocks = 0;                   // <TabStops> blocks among them
    std::vector<double> tabs;             // stops of the innermost <TabStops>
    // Lets paragraphs in an unmodified format reuse the class stored with it instead of building
    // the CSS text again. Any change to font or paragraph properties clears it.
    bool par_is_format = false;           // the paragraph properties are those of a format
    size_t par_format_index = 0;          // which one
    // -- text
    bool paragraph_mode = false;          // a paragraph is open
    bool para_has_text = false;           // it holds text
    bool text_started = false;            // the document's text has begun
    bool in_marker = false;               // reading a marker's body
    bool stopped = false;                 // <EndOfInput> or an unclosed definition
    std::string tag;                      // the paragraph tag in force
    std::string stmt;                     // the name of the statement just read
    long stmt_line = 0;                   // its line
    unsigned long long paragraphs = 0;    // paragraphs written
    // -- the page
    writer body;                          // the scratch file that holds the body
    std::unordered_map<std::string, int> classes;  // CSS declarations to class numbers
    // Points at the keys of classes, which stay in place when an unordered_map grows. Position i
    // holds the declarations of class "c" followed by i.
    std::vector<const std::string *> class_css;    // and back
    std::map<std::tuple<std::string, double, int>, std::pair<int, bool>> font_classes;  // font to class, Symbol
    int par_class = -1;                   // class of the current paragraph properties
    int par_font_class = -1;              // class of the open paragraph's own font
    int font_class = -1;                  // class of the current font
    int span_class = -1;                  // class of the open font span, -1 none
    bool symbol = false;                  // the current font is the Symbol font
    // Indexed by the byte before the ':' of a number format; formats without such a prefix share
    // entry 0.
    std::vector<long> counters[256];      // autonumber counters by series letter
    // -- problems
    std::vector<problem> problems;        // the first MAX_LISTED
    unsigned long long problem_count = 0; // all of them
    bool file_line_written = false;       // the listing's "File" line is out
};

// ------------------------------------------------------------ characters and text

void put_utf8(std::string &out, unsigned cp)
{
    // Handles code points up to 0xffff, in one to three bytes; 0xa0, for instance, takes the
    // second branch and becomes c2 a0, and 0x2018 takes the third and becomes e2 80 98.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | cp >> 6);
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xe0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// Bytes the importer drops from text: control codes without a meaning of
// their own, DEL and 0xFF.
bool dropped(int c)
{
    if (c == 0x7f || c == 0xff)
        return true;
    if (c >= 0x20)
        return false;
    // Code 10 counts as dropped too: a line feed in the file is a blank and ends up here only
    // through an escape such as \x0a. Code 5 is kept, though its page entry is empty, so it shows
    // nothing and raises no report.
    return !(c == 4 || c == 5 || c == 6 || c == 9 || c == 13 || (c >= 0x10 && c <= 0x15));
}

// The HTML of each character code in a text font and in the Symbol font.
struct char_pages {
    std::string text[256];
    std::string symbol[256];
    char_pages()
    {
        // The codes are filled in ascending order, and the text entry of a code comes before its
        // Symbol entry, which may copy it.
        for (int c = 0; c < 256; ++c) {
            std::string &s = text[c];
            switch (c) {
            case '<': s = "&lt;"; break;
            case '>': s = "&gt;"; break;
            case '&': s = "&amp;"; break;
            case '`': put_utf8(s, 0x2018); break;   // the importer's left quote
            case '\'': put_utf8(s, 0x2019); break;  // and right quote
            case 9: s = "\t"; break;
            case 13: s = "<br>"; break;
            case 4: put_utf8(s, 0xa0); break;       // hard space
            case 6: s = "&shy;"; break;             // discretionary hyphen
            case 0x10: put_utf8(s, 0x2007); break;  // numeric space
            case 0x11: put_utf8(s, 0xa0); break;    // hard space
            case 0x12: put_utf8(s, 0x2009); break;  // thin space
            case 0x13: put_utf8(s, 0x2002); break;  // en space
            case 0x14: put_utf8(s, 0x2003); break;  // em space
            case 0x15: put_utf8(s, 0x2011); break;  // hard hyphen
            default:
                if (c >= 0x20 && c < 0x7f)
                    s = char(c);
                else if (c >= 0x80 && c < 0xff)
                    put_utf8(s, preview_frameroman[c - 0x80]);
            }
            // Codes up to 32 look the same in both fonts. Above that the glyph is wrapped in a
            // span whose data-sy attribute keeps the original code in hex, so 0x61 gives
            // data-sy="61".
            if (c > 32) {
                char code[40];
                snprintf(code, sizeof code, "<span data-sy=\"%02x\">", c);
                symbol[c] = code;
                // A zero in the table means no known character and shows as U+FFFD. Where the
                // table gives '<', '>' or '&', the escaped form is copied from text, which is
                // filled by then only if that character's code is not above c.
                unsigned cp = preview_symbol[c - 0x20];
                if (cp == '<' || cp == '>' || cp == '&')
                    symbol[c] += text[cp];
                else
                    put_utf8(symbol[c], cp ? cp : 0xfffd);
                symbol[c] += "</span>";
            } else {
                symbol[c] = s;
            }
        }
    }
};
const char_pages pages;

// Text from the file (8-bit, Latin-1 where it is no MML character) made
// safe for HTML text and attributes.
void html_text(std::string &out, const std::string &s, size_t limit = 200)
{
    size_t n = 0;
    for (unsigned char c : s) {
        // Counts input bytes, not output characters: with the default limit the 201st byte is
        // replaced by an ellipsis and the rest is left out.
        if (++n > limit) {
            put_utf8(out, 0x2026);
            break;
        }
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                put_utf8(out, 0xfffd);
            else
                put_utf8(out, c);
        }
    }
}

// Changes ASCII letters only, independent of the locale, so bytes from 0x80 up keep their value in
// name lookups.
std::string lower(const std::string &s)
{
    std::string l = s;
    for (char &ch : l)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return l;
}

// The list ends with a null pointer. The comparison is exact, so the caller lower-cases the word
// first; the result is the position in the list, or -1.
int find_word(const char *const *list, const std::string &word)
{
    for (int i = 0; list[i]; ++i)
        if (word == list[i])
            return i;
    return -1;
}

// ------------------------------------------------------------ problems

// Records a problem at `line` and marks it in the body with `label` (HTML).
void report(run &r, long line, const std::string &text, const char *label = "\xe2\x9a\xa0")
{
    // Counted before the cut-off, so that write_head can tell how many problems exist beyond those
    // it lists.
    ++r.problem_count;
    if (r.options->list_problems) {
        if (!r.file_line_written) {
            fprintf(stderr, "File %s:\n", r.options->source_name);
            r.file_line_written = true;
        }
        fprintf(stderr, "%4ld:\t%s\n", line, text.c_str());
    }
    // From here on a problem is neither stored nor marked. Both stop together, because each list
    // entry links to the mark with the same number.
    if (r.problems.size() >= MAX_LISTED)
        return;
    r.problems.push_back({line, text});
    // The id is taken after the push, so the first problem gets p1; write_head links to i + 1 to
    // match. The mark lands wherever the body output stands now, which is why callers report
    // before they write the text concerned.
    std::string mark = "<span class=\"bad\" id=\"p" + std::to_string(r.problems.size()) + "\" title=\"line "
        + std::to_string(line) + ": ";
    html_text(mark, text);
    mark += "\">";
    mark += label;
    mark += "</span>";
    put(r.body, mark);
}

void report(run &r, const std::string &text, const char *label = "\xe2\x9a\xa0") { report(r, r.stmt_line, text, label); }

std::string shown(const std::string &name)
{
    return name.size() > 80 ? name.substr(0, 80) + "..." : name;
}

// ------------------------------------------------------------ input

char_type class_of(const run &r, int c)
{
    // A definition takes precedence over markup, so even '<' can be redefined. The argument must
    // be 0 to 255; END would index before the array, so quick_next gives END its class without
    // coming here.
    if (r.char_def[c] >= 0)
        return CHAR_DEFFED;
    switch (c) {
    case '<': return STARTS;
    case '>': return ENDS;
    case ' ': case '\t': case '\n': return SPACER;
    case '\\': return BACKSLASH;
    default: return REGULAR;
    }
}

bool refill(run &r)
{
    // Once the end was seen no further read is tried, and later calls go on returning false.
    if (r.at_end)
        return false;
    r.len = fread(r.buf.data(), 1, r.buf.size(), r.in);
    r.pos = 0;
    if (r.len == 0) {
        // A read error ends the input like a normal end: the page is still written from what was
        // read, and preview_convert passes the errno on.
        if (ferror(r.in))
            r.read_error = errno ? errno : EIO;
        r.at_end = true;
        return false;
    }
    return true;
}

// The next input byte without taking it, or END.
int peek_raw(run &r)
{
    // Looks at the file block alone, ignoring a pushed-back character and the stack, so a caller
    // must first make sure that both are empty. May refill the block, which is harmless as
    // everything in it has been taken by then.
    if (r.pos >= r.len && !refill(r))
        return END;
    return r.buf[r.pos];
}

// Reads one character without looking at escapes (the importer's
// quick_next_char).
void quick_next(run &r)
{
    // The pushed-back character comes before any stored text, and it was counted in consumed and
    // line when first read, so neither moves here.
    if (r.has_back) {
        r.has_back = false;
        r.c = r.back_c;
        r.t = r.back_t;
        r.esc = r.back_esc;
        return;
    }
    r.esc = false;
    while (!r.stack.empty()) {
        expansion &e = r.stack.back();
        const std::string &s = r.bodies[e.body];
        if (e.pos < s.size()) {
            r.c = (unsigned char)s[e.pos++];
            // The class is worked out as the character is read, not when the text was stored: a
            // '<' inside a macro starts a statement, and a character defined after the macro is
            // still expanded in it.
            r.t = class_of(r, r.c);
            return;
        }
        // An exhausted text is removed and reading goes on in the one that pushed it, and at last
        // in the file.
        r.stack.pop_back();
    }
    if (r.pos >= r.len && !refill(r)) {
        // END carries the class REGULAR, so loops that run while characters are REGULAR must test
        // for END as well or they would not stop.
        r.c = END;
        r.t = REGULAR;
        return;
    }
    r.c = r.buf[r.pos++];
    ++r.consumed;
    // Lines are counted for file input alone; characters from a macro report the line that the
    // file has reached.
    if (r.c == '\n')
        ++r.line;
    r.t = class_of(r, r.c);
}

void un_next(run &r)
{
    r.has_back = true;
    r.back_c = r.c;
    r.back_t = r.t;
    r.back_esc = r.esc;
}

// Starts reading a stored text; expansion beyond a bound linear in the
// input read is dropped, so that self-referring macros end.
void push_text(run &r, size_t body)
{
    // The extra 1 makes an empty text cost something too; a macro that expands to nothing but
    // itself could otherwise be pushed without limit.
    unsigned long long cost = r.bodies[body].size() + 1;
    if (r.expanded + cost > EXPANSION_BASE + EXPANSION_FACTOR * r.consumed) {
        if (!r.budget_reported)
            report(r, r.line, "macros or character definitions expand without end; the expansions from here on are dropped");
        // Later pushes over the bound are dropped silently. The bound grows with the input, so
        // further reading can make expansion possible again.
        r.budget_reported = true;
        return;
    }
    r.expanded += cost;
    // Texts already read to their end are removed before the new one goes on. A macro whose last
    // act is to call itself therefore keeps the stack at a constant depth instead of adding an
    // entry per round.
    while (!r.stack.empty() && r.stack.back().pos >= r.bodies[r.stack.back().body].size())
        r.stack.pop_back();
    r.stack.push_back({body, 0});
}

int hex_value(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True for CMFigure, CMTable, CAFigure and CATable, spelled exactly so; the shortest of them has
// the 7 characters tested first.
bool raw_text_tag(const std::string &tag)
{
    // Captions are copied from the source unconverted, so a raw command
    // such as \textbf may stand in them.
    return tag.size() >= 7 && (tag.compare(0, 2, "CM") == 0 || tag.compare(0, 2, "CA") == 0)
        && (tag.compare(2, std::string::npos, "Figure") == 0 || tag.compare(2, std::string::npos, "Table") == 0);
}

// A hex escape after its \x: digits up to a blank, which belongs to it.
void read_hex(run &r, long line)
{
    // Digits are read with quick_next, since a backslash among them must end the number and not
    // begin an escape.
    quick_next(r);
    int v = r.c == END ? -1 : hex_value(r.c);
    bool bad = false;
    if (v < 0) {
        report(r, line, "\\x followed by a non-hex character (the importer reads the value 0)", "\\x");
        bad = true;
        v = 0;
    }
    unsigned x = unsigned(v);
    quick_next(r);
    while (r.t == REGULAR && r.c != END) {
        int d = hex_value(r.c);
        if (d < 0) {
            if (!bad)
                report(r, line, "\\x number runs into a non-hex character (the importer reads it as the digit 0)", "\\x");
            bad = true;
            d = 0;
        }
        // Stops growing above 0xffffff: the largest result is 0xffffff * 16 + 15 = 0xfffffff,
        // which fits 32 bits, and it still exceeds 0xff, so the range report below is not lost to
        // wrapping.
        x = x > 0xffffff ? x : x * 16 + unsigned(d);
        quick_next(r);
    }
    // The terminator has been consumed in either case and is not pushed back: \x41 followed by a
    // blank and B reads as "AB", and with '<' in place of the blank that '<' is gone as markup.
    if (r.t != SPACER) {
        const char *what = r.t == STARTS ? "'<'" : r.t == ENDS ? "'>'" : r.t == BACKSLASH ? "'\\'"
                         : r.c == END ? "end of file" : "character";
        report(r, line, std::string("\\x not followed by a space; the ") + what + " after it is swallowed", "\\x");
    }
    if (x > 0xff) {
        report(r, line, "\\x value above 0xff (kept modulo 256)", "\\x");
        x &= 0xff;
    }
    r.c = int(x);
    // The result counts as ordinary text whatever its value, so \x3c gives a '<' that opens no
    // statement.
    r.t = REGULAR;
}

// Reads one character with escapes applied (the importer's next_char).
void next_char(run &r)
{
    quick_next(r);
    if (r.t != BACKSLASH)
        return;
    // Taken before the next character, which may be a line feed and move the count on.
    long line = r.line;
    quick_next(r);
    if (r.c == END) {
        report(r, line, "backslash at the end of the file", "\\");
        r.t = REGULAR;
        return;
    }
    int c = r.c;
    switch (c) {
    case 't':
        // The next byte can be looked at only when it comes straight from the file, hence the
        // tests for pushback and stored texts. The warning is limited to marker bodies and caption
        // tags, where unconverted LaTeX may stand.
        if (!r.has_back && r.stack.empty() && (r.in_marker || raw_text_tag(r.tag))) {
            int n = peek_raw(r);
            if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z'))
                report(r, line, "\\t followed by a letter (likely a raw LaTeX command such as \\textbf) read as a tab", "\\t");
        }
        r.c = 9;
        r.t = REGULAR;
        break;
    case 'h': case 'r': case 'n':
        report(r, line, std::string("escape \\") + char(c) + " read as a hard return", "\\");
        r.c = 13;
        r.t = REGULAR;
        break;
    case 'x':
        read_hex(r, line);
        break;
    case '\\': case '<': case '>':
        // REGULAR2 marks an escaped backslash or angle bracket: it is text for next_cmd, but it
        // ends a name in scan_name, and copy_to_mif puts the backslash back for markers.
        r.t = REGULAR2;
        break;
    default: {
        char what[32];
        if (c == '\n')
            snprintf(what, sizeof what, "newline");
        else if (c == ' ')
            snprintf(what, sizeof what, "space");
        else if (c >= 0x80 || c < 0x20)
            snprintf(what, sizeof what, "byte 0x%02x", c);
        else
            snprintf(what, sizeof what, "%c", c);
        report(r, line, std::string("unknown escape \\") + what + ": backslash dropped, character kept", "\\");
        // Replaces the class that quick_next found, so an escaped blank or a character with a
        // definition becomes plain text.
        r.t = REGULAR;
    }
    }
    // Set after the switch because read_hex calls quick_next, which clears it. scan_string uses it
    // to notice an escaped quote.
    r.esc = true;
}

void skip_spaces(run &r)
{
    // Reads with quick_next so that a backslash is pushed back unprocessed and the next next_char
    // still sees the whole escape. At the end of the input END is pushed back, and the following
    // read gets it again.
    do
        quick_next(r);
    while (r.t == SPACER);
    un_next(r);
}

std::string scan_name(run &r, bool must)
{
    skip_spaces(r);
    std::string name;
    for (;;) {
        next_char(r);
        // Blanks, angle brackets and escaped brackets end a name, and so does a character that has
        // a definition. A hex escape yields a REGULAR character and becomes part of it.
        if (r.t != REGULAR || r.c == END)
            break;
        // The rest of an overlong name is still consumed, so that it is not taken for text
        // afterwards.
        if (name.size() < MAX_NAME)
            name += char(r.c);
    }
    // The delimiter stays for the caller: it may be the '>' that terminate expects or the '<' of a
    // nested statement.
    un_next(r);
    if (must && name.empty())
        report(r, "empty statement name");
    return name;
}

// Reads up to the statement's '>'; anything else before it is junk.
void terminate(run &r)
{
    // The caller has read the statement's arguments by now; blanks before the '>' are allowed.
    skip_spaces(r);
    next_char(r);
    if (r.t == ENDS)
        return;
    std::string junk;
    // Recovery stops at the first unescaped '>', without counting nested '<'. At most 80
    // characters are kept for the message, but all up to the '>' are consumed.
    while (r.t != ENDS && r.c != END) {
        if (junk.size() < 80)
            junk += char(r.c);
        next_char(r);
    }
    report(r, "junk before '>' (the importer: \"Junk at end of command\"): " + junk, "junk");
    if (r.c == END)
        report(r, "end of file inside a statement");
}

// Skips to the '>' that balances the statement; tells whether only blanks
// came before it.
bool skip_balanced(run &r, const std::string &what)
{
    long line = r.line;
    // Starts at 1 because the statement's own '<' was read with its name. For "<X <Y> >" it goes
    // 1, 2, 1, 0.
    int balance = 1;
    bool empty = true;
    while (balance) {
        next_char(r);
        if (r.t == STARTS) {
            ++balance;
        } else if (r.t == ENDS) {
            --balance;
        } else if (r.c == END) {
            report(r, line, "end of file inside " + what);
            return false;
        }
        // The closing '>' brings the balance to 0 and is not counted as content; a nested
        // statement is, through its '<'.
        if (balance && r.t != SPACER)
            empty = false;
    }
    return empty;
}

// A "string": escapes apply, and the first '"' ends it, escaped or not.
bool scan_string(run &r, const char *what, std::string *out)
{
    skip_spaces(r);
    next_char(r);
    // Without an opening quote nothing is consumed beyond the blanks, and the caller's terminate
    // then reports and skips what stands there.
    if (r.c != '"') {
        report(r, std::string(what) + ": expected a \"string\"");
        un_next(r);
        return false;
    }
    long start = r.line;
    size_t n = 0;
    for (;;) {
        next_char(r);
        if (r.c == END) {
            report(r, start, std::string(what) + ": string not closed before the end of the file");
            break;
        }
        if (r.c == '"') {
            if (r.esc)
                report(r, start, std::string(what) + ": \\\" ends the string (no escape for \" exists)");
            break;
        }
        // Counts the full length even when out is null or full, so the report below is right for
        // strings that are discarded or cut.
        ++n;
        if (out && out->size() < MAX_KEPT)
            *out += char(r.c);
    }
    if (n >= 1000)
        report(r, start, std::string(what) + ": string of 1000 characters or more (the importer: \"String too long\")");
    return true;
}

bool scan_real(run &r, const std::string &what, double *value)
{
    skip_spaces(r);
    std::string s;
    for (;;) {
        next_char(r);
        // Collects any mix of digits, signs and points and leaves the judgement to strtod below:
        // "1-2" is gathered whole and then rejected, because strtod stops at the '-'.
        if (r.c != END && ((r.c >= '0' && r.c <= '9') || r.c == '+' || r.c == '-' || r.c == '.')) {
            if (s.size() < 64)
                s += char(r.c);
        } else {
            break;
        }
    }
    un_next(r);
    char *end = nullptr;
    double v = s.empty() ? 0 : strtod(s.c_str(), &end);
    // end is read only when s is not empty, since strtod has not set it otherwise. On failure
    // *value keeps what it held, so callers test the result before they use it.
    if (s.empty() || *end || !std::isfinite(v)) {
        report(r, what + ": bad number '" + s + "'");
        return false;
    }
    *value = v;
    return true;
}

// A measure in points: a number and an optional unit. A word that is no
// unit is read again as input, as the importer does.
bool scan_measure(run &r, const std::string &what, double *points)
{
    double v = 0;
    // The unit is read even if the number was bad, so that it is not reported as junk later. v
    // stays 0 then, and *points gets 0 along with the result false.
    bool ok = scan_real(r, what, &v);
    std::string unit = scan_name(r, false);
    // A bare number uses the unit set by <Units>; until one is set the scale is 1, so 12 means 12
    // points.
    double scale = r.default_unit;
    if (!unit.empty()) {
        std::string low = lower(unit);
        int i = 0;
        while (preview_units[i].name && low != preview_units[i].name)
            ++i;
        if (preview_units[i].name) {
            scale = preview_units[i].points;
        } else {
            report(r, what + ": '" + shown(unit) + "' is not a unit; it is read again as input");
            r.bodies.push_back(unit);
            // The character that ended the word is still pushed back and comes first: in "3 foo>"
            // the '>' closes the statement, and foo is read after it as text.
            push_text(r, r.bodies.size() - 1);
        }
    }
    // Keep measures within what a page can hold.
    *points = std::fmax(-1e4, std::fmin(1e4, v * scale));
    return ok;
}

int scan_keyword(run &r, const char *const *allowed, const std::string &what)
{
    // The word is consumed even when it is not in the list; the caller keeps the old setting on
    // -1.
    std::string w = lower(scan_name(r, false));
    int i = find_word(allowed, w);
    if (i < 0)
        report(r, what + ": bad value '" + shown(w) + "'");
    return i;
}

long scan_number(run &r, const std::string &what)
{
    skip_spaces(r);
    next_char(r);
    bool negative = r.c == '-';
    if (r.c == '+' || r.c == '-')
        next_char(r);
    if (!(r.c >= '0' && r.c <= '9'))
        report(r, what + ": expected digits");
    long n = 0;
    while (r.c >= '0' && r.c <= '9') {
        // Further digits are consumed but ignored once n exceeds 100000000, so n reaches
        // 1000000009 at most and fits a 32-bit long.
        n = n > 100000000 ? n : n * 10 + (r.c - '0');
        next_char(r);
    }
    un_next(r);
    return negative ? -n : n;
}

int scan_char(run &r)
{
    // Skips one blank at most, so a second blank is itself the character asked for. Escapes apply;
    // the result may be END, which the caller must check before using it as an index.
    next_char(r);
    if (r.t == SPACER)
        next_char(r);
    return r.c;
}

// ------------------------------------------------------------ names

void define(run &r, const std::string &name, name_kind kind, size_t index)
{
    std::string low = lower(name);
    auto it = r.names.find(low);
    // A clash is reported but does not stop the definition: the newest one takes effect, even over
    // the importer's own names. Differing in case or in kind is told apart from a plain
    // repetition, because it is easier to miss in the source.
    if (it != r.names.end()) {
        const name_entry &old = it->second;
        if (old.kind == NK_PRIMITIVE || old.kind == NK_PREDEFINED)
            report(r, std::string(name_kind_text[kind]) + " name '" + shown(name) + "' replaces the importer's own "
                   + name_kind_text[old.kind] + " '" + shown(old.spelled) + "'");
        else if (old.spelled != name || old.kind != kind)
            report(r, std::string(name_kind_text[kind]) + " '" + shown(name) + "' replaces " + name_kind_text[old.kind]
                   + " '" + shown(old.spelled) + "' of line " + std::to_string(old.line) + " (names are case-insensitive)");
        else
            report(r, std::string(name_kind_text[kind]) + " '" + shown(name) + "' defined again");
    }
    r.names[low] = {kind, name, r.stmt_line, index};
}

// ------------------------------------------------------------ formats as CSS

void css_number(std::string &out, double v, const char *unit)
{
    char b[48];
    // Four significant digits, so nearly equal values share one class: 12.3456 gives 12.35. Tiny
    // values are set to 0, which also avoids a "-0" that would count as different CSS.
    snprintf(b, sizeof b, "%.4g%s", std::fabs(v) < 1e-9 ? 0.0 : v, unit);
    out += b;
}

double shown_size(const font_state &f)
{
    // Limits the size to between 2 and 400 points before scaling; a 10 point superscript is shown
    // at 8 points.
    double size = std::fmax(2, std::fmin(400, f.size));
    return f.style & (FS_SUPERSCRIPT | FS_SUBSCRIPT) ? size * 0.8 : size;
}

void font_css(std::string &out, const font_state &f)
{
    std::string fam = lower(f.family);
    out += "font-family:";
    if (fam == "helvetica" || fam == "arial") {
        out += "Helvetica,Arial,\"Liberation Sans\",\"Nimbus Sans\",sans-serif";
    } else if (fam == "courier") {
        out += "\"Courier New\",Courier,\"Liberation Mono\",\"Nimbus Mono PS\",monospace";
    } else if (fam == "times" || fam == "symbol") {
        out += "\"Times New Roman\",Times,\"Liberation Serif\",\"Nimbus Roman\",serif";
    } else {
        // The family comes from the file and goes into a quoted CSS string within a style element.
        // Quotes, backslashes and angle brackets are left out because they could end either one
        // early.
        out += '"';
        for (unsigned char c : f.family.substr(0, 64))
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&')
                out += char(c);
        out += "\",serif";
    }
    out += ";font-size:";
    css_number(out, shown_size(f), "pt");
    // Each property is written even at its normal value: a span sits inside a paragraph that has
    // its own font, and an omitted property would be inherited from it.
    out += f.style & FS_BOLD ? ";font-weight:bold" : ";font-weight:normal";
    out += f.style & FS_ITALIC ? ";font-style:italic" : f.style & FS_OBLIQUE ? ";font-style:oblique" : ";font-style:normal";
    if (f.style & (FS_UNDERLINE | FS_STRIKE)) {
        out += ";text-decoration:";
        if (f.style & FS_UNDERLINE)
            out += "underline ";
        if (f.style & FS_STRIKE)
            out += "line-through";
    } else {
        out += ";text-decoration:none";
    }
    out += f.style & FS_SUPERSCRIPT ? ";vertical-align:super" : f.style & FS_SUBSCRIPT ? ";vertical-align:sub"
                                                                                       : ";vertical-align:baseline";
}

int class_of_css(run &r, const std::string &css)
{
    // The number offered is the count of classes so far. If the same text exists already, emplace
    // keeps the old number and nothing is appended, so equal formats share one class.
    auto it = r.classes.emplace(css, int(r.class_css.size()));
    if (it.second)
        r.class_css.push_back(&it.first->first);
    return it.first->second;
}

int current_font_class(run &r)
{
    if (r.font_dirty) {
        // Looks up the font's own fields first, so the CSS text is built once per distinct font.
        // The Symbol flag is stored along with the class and set again on each change of font.
        auto key = std::make_tuple(r.font.family, r.font.size, r.font.style);
        auto it = r.font_classes.find(key);
        if (it == r.font_classes.end()) {
            std::string css;
            font_css(css, r.font);
            it = r.font_classes.emplace(key, std::make_pair(class_of_css(r, css), lower(r.font.family) == "symbol")).first;
        }
        r.font_class = it->second.first;
        r.symbol = it->second.second;
        r.font_dirty = false;
    }
    return r.font_class;
}

int current_par_class(run &r)
{
    // The properties are exactly those of a defined format that has been used before, so its class
    // can be taken over without building any CSS.
    if (r.par_dirty && r.par_is_format && r.pars[r.par_format_index].css_class >= 0) {
        r.par_class = r.pars[r.par_format_index].css_class;
        r.par_dirty = false;
    }
    if (r.par_dirty) {
        const par_state &p = r.par;
        std::string css;
        font_css(css, r.font);
        css += ";text-align:";
        css += preview_par_alignment_css[p.alignment];
        // The first indent counts from the column's edge, like the left one.
        css += ";margin:";
        css_number(css, p.measure[PM_BEFORE], "pt ");
        css_number(css, p.measure[PM_RIGHT], "pt ");
        css_number(css, p.measure[PM_AFTER], "pt ");
        css_number(css, p.measure[PM_LEFT], "pt");
        css += ";text-indent:";
        // text-indent is relative to the left margin: a first indent of 0 with a left indent of 36
        // gives -36pt, a hanging first line.
        css_number(css, p.measure[PM_FIRST] - p.measure[PM_LEFT], "pt");
        css += ";line-height:";
        // Leading is added to the font size: 12 points with a leading of 2 give 14pt. The minimum
        // of 1 keeps a negative leading from producing an invalid height.
        css_number(css, std::fmax(1, shown_size(r.font) + p.measure[PM_LEADING]), "pt");
        // HTML has one tab width: the first interval of the stops.
        double tab = 36;
        // Stops at 72 and 108 give a width of 36 points; a single stop at 72 gives 72. Without
        // usable stops the preset of 36 remains.
        if (p.tab_count >= 2 && p.tabs[1] > p.tabs[0])
            tab = p.tabs[1] - p.tabs[0];
        else if (p.tab_count && p.tabs[0] > 0)
            tab = p.tabs[0];
        css += ";tab-size:";
        css_number(css, tab, "pt");
        css += p.flag[PB_HYPHENATE] ? ";hyphens:auto" : ";hyphens:manual";
        r.par_class = class_of_css(r, css);
        r.par_dirty = false;
        if (r.par_is_format)
            r.pars[r.par_format_index].css_class = r.par_class;
    }
    return r.par_class;
}

void font_changed(run &r)
{
    r.font_dirty = true;
    // The paragraph class contains the font's CSS, so a new font makes it stale as well. Code that
    // switches to a whole format must set par_is_format after this call, which clears it.
    r.par_dirty = true;
    r.par_is_format = false;
}

void par_changed(run &r)
{
    r.par_dirty = true;
    r.par_is_format = false;
}

// ------------------------------------------------------------ autonumbers

void put_counter(std::string &out, long v, char kind)
{
    // Letters and Roman numerals have no form for zero or less, and Roman ones end at 3999 here;
    // such values are shown in digits.
    if (kind == 'n' || v <= 0 || (v > 3999 && (kind == 'R' || kind == 'r'))) {
        out += std::to_string(v);
        return;
    }
    if (kind == 'A' || kind == 'a') {
        std::string s;
        // Counts A to Z, then AA, without a zero digit, hence the v - 1 in both places. For 28: 27
        // % 26 = 1 gives B, then v = 27 / 26 = 1 gives A in front, so AB.
        for (; v > 0; v = (v - 1) / 26)
            s.insert(s.begin(), char((kind == 'A' ? 'A' : 'a') + (v - 1) % 26));
        out += s;
        return;
    }
    static const char *const roman[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
    static const int value[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    // Takes the largest value that fits as often as it fits; the subtractive pairs are in the
    // table. 1994 becomes M, CM, XC, IV.
    for (int i = 0; i < 13; ++i)
        for (; v >= value[i]; v -= value[i])
            for (const char *p = roman[i]; *p; ++p)
                out += kind == 'r' ? char(*p - 'A' + 'a') : *p;
}

// The number a paragraph's format gives it: "S:" names the series, each
// building block <n> <A> <a> <R> <r> < > (with + to step, =N to set), a
// bare + (step and show) or a bare number (set, hidden) is one counter of
// the series in turn, the rest is text; counters past the last one named
// start again from zero.
std::string autonumber(run &r, const std::string &format)
{
    std::string text;
    size_t i = 0;
    unsigned series = 0;
    if (format.size() >= 2 && format[1] == ':') {
        series = (unsigned char)format[0];
        i = 2;
    }
    std::vector<long> &counter = r.counters[series];
    size_t slot = 0;
    auto step = [&](char kind, char op, long set) {
        // Blocks past the 64th are still parsed but change and show nothing, which bounds the
        // counters a format can create.
        if (slot >= MAX_SLOTS)
            return;
        // Counters come into being at zero when first named, so the first <n+> of a series shows
        // 1.
        if (counter.size() <= slot)
            counter.resize(slot + 1, 0);
        long &v = counter[slot++];
        if (op == '+')
            v = v < 1000000 ? v + 1 : v;
        else if (op == '=')
            v = set;
        // The kind ' ' changes its counter without showing it, as for "< =0>".
        if (kind != ' ')
            put_counter(text, v, kind);
    };
    while (i < format.size()) {
        char c = format[i];
        if (c == '+') {
            step('n', '+', 0);
            ++i;
            continue;
        }
        // The whole run of digits is one value for one counter: "12" sets it to 12 and adds
        // nothing to the text.
        if (c >= '0' && c <= '9') {
            long set = 0;
            for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                set = set < 100000 ? set * 10 + (format[i] - '0') : set;
            step(' ', '=', set);
            continue;
        }
        // With counters 2 and 3, the format "S:<n>.<n+>" shows the first unchanged and steps the
        // second, giving "2.4".
        if (c == '<' && i + 2 < format.size() && strchr("nAaRr ", format[i + 1])) {
            size_t j = i + 2;
            char op = 0;
            long set = 0;
            if (format[j] == '+') {
                op = '+';
                ++j;
            } else if (format[j] == '=') {
                op = '=';
                for (++j; j < format.size() && format[j] >= '0' && format[j] <= '9' && set < 100000; ++j)
                    set = set * 10 + (format[j] - '0');
            }
            // Without the '>' the block is not recognised: the '<' goes into the text, and reading
            // resumes at the character after it.
            if (j < format.size() && format[j] == '>') {
                step(format[i + 1], op, set);
                i = j + 1;
                continue;
            }
        }
        text += c;
        ++i;
    }
    // Dropping the deeper counters restarts them: with 2, 4 and 7, a format that names two leaves
    // 2 and 4, and the third begins at zero when it is next named.
    if (counter.size() > slot)
        counter.resize(slot);
    std::string html;
    // The escaping is done here at the end, so that literal text from the format cannot act as
    // markup in the page.
    for (unsigned char c : text)
        if (!dropped(c))
            html += pages.text[c];
    return html;
}

// ------------------------------------------------------------ paragraphs and text

void close_span(run &r)
{
    if (r.span_class >= 0)
        put(r.body, "</span>");
    r.span_class = -1;
}

void start_par(run &r)
{
    if (r.paragraph_mode)
        return;
    // Set first, since the calls below produce the opening tag. Does nothing when a paragraph is
    // open, so callers need no test of their own.
    r.paragraph_mode = true;
    r.para_has_text = false;
    ++r.paragraphs;
    std::string open = "<p class=\"c" + std::to_string(current_par_class(r)) + "\" title=\"";
    html_text(open, r.tag, MAX_TITLE);
    open += "\">";
    if (r.par.flag[PB_AUTONUMBER] && !r.par.number_format.empty()) {
        // This steps the counters, so it must run once per paragraph, when it opens. An empty
        // result, from a format that only sets hidden counters, writes no span.
        std::string number = autonumber(r, r.par.number_format);
        if (!number.empty())
            open += "<span class=\"an\">" + number + "</span>";
    }
    put(r.body, open);
    // The paragraph's class includes this font, so text in it needs no span; match_font compares
    // against this value.
    r.par_font_class = current_font_class(r);
    r.span_class = -1;
}

void finish_par(run &r)
{
    if (!r.paragraph_mode)
        return;
    // The span must close before its paragraph does, or the elements would be wrongly nested.
    close_span(r);
    put(r.body, "</p>\n");
    r.paragraph_mode = false;
    r.para_has_text = false;
}

// Brings the open span to the current font.
void match_font(run &r)
{
    // The usual case for running text: nothing has changed since the last character, so no class
    // lookup is needed.
    if (!r.font_dirty && (r.span_class >= 0 ? r.span_class : r.par_font_class) == r.font_class)
        return;
    int want = current_font_class(r);
    int have = r.span_class >= 0 ? r.span_class : r.par_font_class;
    if (want == have)
        return;
    // Spans are not nested: the old one ends before another begins, and a return to the
    // paragraph's own font opens none.
    close_span(r);
    if (want != r.par_font_class) {
        put(r.body, "<span class=\"c" + std::to_string(want) + "\">");
        r.span_class = want;
    }
}

void text_char(run &r, int c)
{
    // Reported once per block, although the text itself is shown in full.
    if (!r.blocks.empty() && !r.blocks.back().text_reported) {
        report(r, r.line, std::string("text inside a ") + block_text[r.blocks.back().kind]
               + " definition (the importer puts it into the document)");
        r.blocks.back().text_reported = true;
    }
    r.text_started = true;
    start_par(r);
    r.para_has_text = true;
    // Comes before the page lookup below, because it also updates r.symbol when the font has
    // changed.
    match_font(r);
    // The character still counts as text and has opened a paragraph; a mark with its hex code
    // stands in its place.
    if (dropped(c)) {
        char what[64], label[16];
        snprintf(what, sizeof what, "character 0x%02x in text is dropped by the importer", c);
        snprintf(label, sizeof label, "\\x%02x", c);
        report(r, r.line, what, label);
        return;
    }
    const std::string &s = r.symbol ? pages.symbol[c] : pages.text[c];
    put(r.body, s);
}

// Bytes that stand for themselves in text, with nothing to look at:
// no markup, escape, blank, quote, control code or dropped byte.
struct plain_bytes {
    bool plain[256];
    plain_bytes()
    {
        for (int c = 0; c < 256; ++c)
            plain[c] = c > 0x20 && c != 0x7f && c != 0xff && !strchr("<>\\`'", c);
    }
};
const plain_bytes plain_table;

// The fast path of text: after a character of the file, the plain bytes
// that follow it in the block read, and single blanks between them, go
// straight to the page; the character-by-character reading gives the same.
void copy_plain_run(run &r)
{
    // Each condition is a case in which the next byte needs more than a table lookup: it is not
    // next in line, it may have a definition, it belongs to a block, or the span or Symbol page
    // must be chosen first. Once a character has been defined this path stays off for the rest of
    // the run.
    if (r.has_back || !r.stack.empty() || r.symbol || r.any_char_def || !r.blocks.empty() || !r.paragraph_mode
        || r.font_dirty || r.options->one_at_a_time)
        return;
    const unsigned char *b = r.buf.data();
    size_t i = r.pos, n = r.len;
    std::string &out = r.body.buf;
    for (;;) {
        // A blank is taken only with a plain byte right after it in the block. Two blanks, a line
        // end or the block's end go to next_cmd, which merges blanks and finds paragraph breaks.
        if (i < n && plain_table.plain[b[i]]) {
            out += pages.text[b[i]];
            ++i;
        } else if (i + 1 < n && b[i] == ' ' && plain_table.plain[b[i + 1]]) {
            out += ' ';
            out += pages.text[b[i + 1]];
            i += 2;
        } else {
            break;
        }
    }
    // Keeps the expansion limit of push_text the same as with slow reading. r.line needs no
    // change, as no line feed is copied here.
    r.consumed += i - r.pos;
    r.pos = i;
    if (out.size() >= WRITE_SIZE)
        flush(r.body);
}

void font_cmd(run &r)
{
    // Must run before the font is changed: the paragraph then opens in the old font and the new
    // one becomes a span. Inside a definition block no paragraph is opened, since the font belongs
    // to the definition.
    if (r.blocks.empty()) {
        r.text_started = true;
        start_par(r);
    }
}

void doc_cmd(run &r, const std::string &name)
{
    // Only reports; the statement is still read and carried out by the caller.
    if (r.text_started)
        report(r, "document statement <" + shown(name) + "> after the text began");
}

void check_def_order(run &r, const std::string &name)
{
    if (r.text_started)
        report(r, "<" + shown(name) + "> after the text began");
}

void par_cmd(run &r, const std::string &name)
{
    if (r.blocks.empty()) {
        if (r.paragraph_mode && r.para_has_text)
            report(r, "<" + shown(name) + "> after text ends the paragraph there");
        // Paragraph properties hold for a whole paragraph, so one that is open ends here. Within a
        // block the statement describes a format and leaves the document's paragraph alone.
        finish_par(r);
    }
    par_changed(r);
}

// ------------------------------------------------------------ markers and frames

// A MIF string `...' from i: its text with the MIF escapes read.
std::string mif_string(run &r, const std::string &mif, size_t &i, long line)
{
    std::string text;
    // Steps over the opening quote, which the caller has checked. On return i is behind the
    // closing quote, or at the end of mif when there is none.
    ++i;
    while (i < mif.size() && mif[i] != '\'') {
        unsigned char b = (unsigned char)mif[i];
        if (b == '\\' && i + 1 < mif.size()) {
            char e = mif[i + 1];
            i += 2;
            switch (e) {
            case 't': text += '\t'; break;
            case '>': text += '>'; break;
            case 'q': text += '\''; break;
            case 'Q': text += '`'; break;
            case '\\': text += '\\'; break;
            case 'x': {
                int v = 0, n = 0;
                // Reads up to two hex digits and then one optional blank, so "\x41 B" gives "AB".
                while (n < 2 && i < mif.size() && hex_value((unsigned char)mif[i]) >= 0)
                    v = v * 16 + hex_value((unsigned char)mif[i++]), ++n;
                if (i < mif.size() && mif[i] == ' ')
                    ++i;
                text += char(v);
                break;
            }
            default:
                report(r, line, std::string("MIF string escape \\") + e + " is not one of \\t \\> \\q \\Q \\\\ \\xnn");
                text += e;
            }
            continue;
        }
        if (b == '>')
            report(r, line, "raw '>' inside a MIF string (MIF wants \\>)");
        else if (b >= 0x80)
            report(r, line, "raw 8-bit byte inside a MIF string (MIF wants \\xnn)");
        else if (b < 0x20)
            report(r, line, "control character inside a MIF string (from an MML escape)");
        text += char(b);
        ++i;
    }
    if (i >= mif.size())
        report(r, line, "MIF string not closed by '");
    else
        ++i;
    return text;
}

// The label of a marker: its type and its text, an index entry's levels
// apart. The MIF that the importer passes on is read as FrameMaker would.
std::string marker_label(run &r, const std::string &mif, long line)
{
    long type = -1;
    std::string text;
    bool have_text = false;
    size_t i = 0, n = mif.size();
    while (i < n) {
        char ch = mif[i];
        if (ch == ' ' || ch == '\t' || ch == '\n') {
            ++i;
            continue;
        }
        if (ch != '<') {
            report(r, line, "MIF marker body: text outside a statement");
            break;
        }
        size_t j = i + 1;
        // For "<MType 2>" the name is "MType", and i then moves past the blank to the 2.
        while (j < n && isalnum((unsigned char)mif[j]))
            ++j;
        std::string stmt = mif.substr(i + 1, j - i - 1);
        i = j;
        while (i < n && (mif[i] == ' ' || mif[i] == '\t'))
            ++i;
        if (stmt == "MType") {
            size_t k = i;
            long v = 0;
            // The bound on v stops the loop before a long number could overflow; any digits left
            // over make the check for '>' below fail.
            while (i < n && mif[i] >= '0' && mif[i] <= '9' && v < 1000)
                v = v * 10 + (mif[i++] - '0');
            if (i == k || v > 25)
                report(r, line, "MIF <MType> not a number from 0 to 25");
            else
                type = v;
        } else if (stmt == "MText" || stmt == "MTypeName") {
            if (i >= n || mif[i] != '`') {
                // Skips to the '>' so that the statement still ends properly and a following one
                // can be read.
                report(r, line, "MIF <" + stmt + "> value does not start with ` (MIF strings are `...')");
                while (i < n && mif[i] != '>')
                    ++i;
            } else {
                std::string s = mif_string(r, mif, i, line);
                if (stmt == "MText") {
                    text = s;
                    have_text = true;
                    if (s.size() > 255)
                        report(r, line, "MIF <MText> longer than 255 characters");
                }
            }
        } else {
            report(r, line, "MIF marker body: statement <" + shown(stmt) + ">");
        }
        while (i < n && (mif[i] == ' ' || mif[i] == '\t' || mif[i] == '\n'))
            ++i;
        if (i < n && mif[i] == '>') {
            ++i;
        } else {
            // Resumes behind the next '>', so one badly quoted string does not keep the other
            // statements from being read.
            report(r, line, "MIF <" + shown(stmt) + "> not closed where expected (a ' inside the text ends the string early)");
            while (i < n && mif[i] != '>')
                ++i;
            ++i;
        }
    }
    if (!have_text)
        report(r, line, "MIF marker without <MText>");
    // type is -1 or 0 to 25, so preview_marker_types needs an entry for each number up to 25.
    std::string label = type >= 0 ? preview_marker_types[type] : "Marker";
    label += ": ";
    std::string shown_text;
    if (type == 2) {
        // Entries are separated by ';', levels by ':'; a backslash keeps
        // the next character.
        for (size_t k = 0; k < text.size(); ++k) {
            // "fonts:bold;type" is shown as the entry fonts with bold below it, then type. Codes 1
            // and 2 stand for the separators until the HTML is built, so that an escaped ':' or
            // ';' remains distinct from a separator.
            char ch = text[k];
            if (ch == '\\' && k + 1 < text.size())
                shown_text += text[++k];
            else if (ch == ':')
                shown_text += "\x01";
            else if (ch == ';')
                shown_text += "\x02";
            else
                shown_text += ch;
        }
    } else {
        shown_text = text;
    }
    std::string html;
    for (unsigned char c : shown_text.substr(0, 512)) {
        if (c == 1)
            html += " \xe2\x80\xba ";  // level separator
        else if (c == 2)
            html += "; ";
        else if (!dropped(c) && c != 13)
            html += pages.text[c];
    }
    std::string out;
    html_text(out, label);
    return out + html;
}

// The body of <Marker ...> or <AFrame ...>, as the importer copies it to
// MIF: balanced on '<' and '>', MML escapes read; \\ \< \> keep their
// backslash in a marker.
void copy_to_mif(run &r, bool marker)
{
    long line = r.stmt_line;
    int balance = 1;
    std::string out;
    // Turns on the check for raw LaTeX commands in next_char while the body is read, and must be
    // cleared on each way out of the loop.
    r.in_marker = marker;
    for (;;) {
        next_char(r);
        if (r.t == STARTS) {
            // Brackets are kept even beyond MAX_KEPT, so only ordinary characters are cut. An
            // escaped bracket has the class REGULAR2 and does not count towards the balance.
            ++balance;
            out += '<';
        } else if (r.t == ENDS) {
            if (--balance == 0)
                break;
            out += '>';
        } else if (r.c == END) {
            report(r, line, marker ? "end of file inside <Marker>" : "end of file inside <AFrame>");
            break;
        } else if (out.size() < MAX_KEPT) {
            // A marker's text goes on to be read as MIF, where a bare '>' would end the statement;
            // "\>" must therefore arrive there with its backslash.
            if (r.t == REGULAR2 && marker)
                out += '\\';
            out += char(r.c);
        }
    }
    r.in_marker = false;
    std::string html = "<span class=\"mk\" title=\"line " + std::to_string(line) + ": ";
    html_text(html, out);
    html += "\">";
    if (marker) {
        html += marker_label(r, out, line);
    } else {
        html += "anchored frame";
    }
    html += "</span>";
    // The marker's own problems are marked before it, the label follows.
    put(r.body, html);
}

// ------------------------------------------------------------ blocks

void open_def(run &r, block_kind kind, size_t index)
{
    // The statement's '>' has not been read: nested statements follow, and the '>' that
    // read_document meets at this level leads to close_def.
    r.blocks.push_back({kind, index, r.stmt_line, false, r.font});
    if (kind == BK_TABS) {
        ++r.tab_blocks;
        r.tabs.clear();
    }
}

void close_def(run &r)
{
    // Copied before the pop, which destroys the entry. Requires an open block; read_document
    // checks that.
    open_block b = r.blocks.back();
    r.blocks.pop_back();
    switch (b.kind) {
    case BK_FONT:
        r.fonts[b.index] = r.font;
        break;
    case BK_PAR:
        // Replaces the preliminary entry made at the opening with the properties as they now
        // stand. These also remain current after the block.
        r.pars[b.index] = {r.par, r.font, -1};
        break;
    case BK_TABS:
        --r.tab_blocks;
        // <TabStop> stores up to 41 stops, one more than allowed, so that the overflow shows here.
        // The cut to 40 must precede the copy, as par.tabs has room for 40.
        if (r.tabs.size() > MAX_TABS) {
            report(r, b.line, "more than 40 tab stops (the importer: \"Tab buffer overflow\")");
            r.tabs.resize(MAX_TABS);
        }
        r.par.tab_count = r.tabs.size();
        std::copy(r.tabs.begin(), r.tabs.end(), r.par.tabs);
        par_changed(r);
        break;
    case BK_HEADERFONT:
        r.font = b.saved;
        font_changed(r);
        break;
    }
}

// ------------------------------------------------------------ statements

void do_statement(run &r)
{
    const std::string name = r.stmt;
    const std::string low = lower(name);
    auto it = r.names.find(low);
    if (it == r.names.end() || it->second.kind == NK_SKIPPED) {
        long line = r.stmt_line;
        bool bare = skip_balanced(r, "<" + shown(name) + ">");
        std::string label = "&lt;";
        html_text(label, name, 40);
        label += "&gt;";
        r.stmt_line = line;
        if (bare)
            report(r, line, "<" + shown(name) + "> is no statement and no format defined in the file; skipped", label.c_str());
        else
            report(r, line, "unknown statement <" + shown(name) + " ...>; skipped", label.c_str());
        // Remembers the first use, so that a later definition of the same name is reported as
        // replacing it, with the line of that use.
        if (it == r.names.end())
            r.names[low] = {NK_SKIPPED, name, line, 0};
        return;
    }
    // A copy, because define may add names while the statement is carried out.
    const name_entry e = it->second;
    switch (e.kind) {
    case NK_PREDEFINED:
        terminate(r);
        text_char(r, int(e.index));
        return;
    case NK_MACRO:
        // The '>' is read before the text is pushed; the other way round, terminate would look for
        // it inside the macro.
        terminate(r);
        push_text(r, e.index);
        return;
    case NK_FONT:
        font_cmd(r);
        r.font = r.fonts[e.index];
        font_changed(r);
        terminate(r);
        return;
    case NK_PARAGRAPH:
        if (r.blocks.empty())
            finish_par(r);
        r.par = r.pars[e.index].par;
        r.font = r.pars[e.index].font;
        font_changed(r);
        // Set after font_changed, which clears it. From here until the next change, paragraphs
        // share the class stored with the format.
        r.par_is_format = true;
        r.par_format_index = e.index;
        if (r.blocks.empty())
            r.tag = name;
        terminate(r);
        return;
    default:
        break;
    }
    const prim_row &p = preview_primitives[e.index];
    switch (p.kind) {
    case PR_SKIP:
        skip_balanced(r, "<" + name + ">");
        break;
    case PR_INCLUDE:
        skip_spaces(r);
        next_char(r);
        un_next(r);
        if (r.c == '"')
            scan_string(r, "<Include>", nullptr);
        else
            scan_name(r, true);
        report(r, "<Include> is not followed: the preview shows this file alone");
        terminate(r);
        break;
    case PR_DEFINEMACRO: {
        std::string n = scan_name(r, true), s;
        scan_string(r, "<!DefineMacro>", &s);
        r.bodies.push_back(s);
        define(r, n, NK_MACRO, r.bodies.size() - 1);
        terminate(r);
        break;
    }
    case PR_DEFINECHAR: {
        int c = scan_char(r);
        std::string s;
        scan_string(r, "<!DefineChar>", &s);
        if (c != END) {
            r.bodies.push_back(s);
            // The body is read before the definition takes effect, so the character stands for
            // itself while its own string is scanned.
            r.char_def[c & 0xff] = long(r.bodies.size() - 1);
            r.any_char_def = true;
        }
        terminate(r);
        break;
    }
    case PR_ALIAS: {
        std::string a = scan_name(r, true), b = scan_name(r, true);
        // The alias first becomes a skipped name, which also reports a clash. If the target is
        // known its entry is copied, so a later redefinition of the target does not affect the
        // alias; otherwise the alias stays skipped.
        define(r, a, NK_SKIPPED, 0);
        auto target = r.names.find(lower(b));
        if (target != r.names.end())
            r.names[lower(a)] = target->second;
        terminate(r);
        break;
    }
    case PR_UNITS: {
        std::string u = lower(scan_name(r, false));
        int i = 0;
        while (preview_units[i].name && u != preview_units[i].name)
            ++i;
        if (preview_units[i].name)
            r.default_unit = preview_units[i].points;
        else
            report(r, "<Units>: bad value '" + shown(u) + "'");
        terminate(r);
        break;
    }
    case PR_FAMILY:
        font_cmd(r);
        r.font.family = scan_name(r, true).substr(0, 255);
        font_changed(r);
        terminate(r);
        break;
    case PR_PTS: {
        font_cmd(r);
        double v;
        if (scan_real(r, "<pts>", &v))
            r.font.size = v;
        font_changed(r);
        terminate(r);
        break;
    }
    case PR_FONTFLAG:
        font_cmd(r);
        // Removes the bits this flag excludes before adding its own, so styles that cannot go
        // together do not pile up.
        r.font.style = (r.font.style & ~p.clear) | p.arg;
        font_changed(r);
        terminate(r);
        break;
    case PR_DEFINEFONT: {
        check_def_order(r, name);
        std::string n = scan_name(r, true);
        // A definition starts from the current font. The entry exists before the block is read, so
        // the name is known inside it, with the starting values; close_def stores the final ones.
        r.fonts.push_back(r.font);
        define(r, n, NK_FONT, r.fonts.size() - 1);
        open_def(r, BK_FONT, r.fonts.size() - 1);
        break;
    }
    case PR_PAR:
        terminate(r);
        finish_par(r);
        break;
    case PR_MEASURE: {
        par_cmd(r, name);
        double v;
        if (scan_measure(r, "<" + name + ">", &v))
            r.par.measure[p.arg] = v;
        terminate(r);
        break;
    }
    case PR_ALIGNMENT: {
        par_cmd(r, name);
        int i = scan_keyword(r, preview_par_alignments, "<Alignment>");
        if (i >= 0)
            r.par.alignment = i;
        terminate(r);
        break;
    }
    case PR_PARBOOL: {
        par_cmd(r, name);
        int i = scan_keyword(r, preview_bools, "<" + name + ">");
        // The words for true stand first in preview_bools, so the position alone gives the value.
        if (i >= 0)
            r.par.flag[p.arg] = i < preview_true_bools;
        terminate(r);
        break;
    }
    case PR_PARNUMBER:
        par_cmd(r, name);
        scan_number(r, "<" + name + ">");
        terminate(r);
        break;
    case PR_NUMBERFORMAT: {
        par_cmd(r, name);
        std::string s;
        if (scan_string(r, "<NumberFormat>", &s)) {
            if (s.size() > MAX_FORMAT) {
                report(r, "<NumberFormat> longer than 255 characters; the rest is not shown");
                s.resize(MAX_FORMAT);
            }
            r.par.number_format = s;
        }
        terminate(r);
        break;
    }
    case PR_TABSTOPTYPE:
    case PR_TABSTOPLEADER:
    case PR_TABSTOP: {
        par_cmd(r, name);
        if (!r.tab_blocks)
            report(r, "<" + name + "> outside <TabStops> (the importer: \"Tab commands allowed only within <TabStops>\")");
        if (p.kind == PR_TABSTOPTYPE) {
            scan_keyword(r, preview_tab_types, "<TabStopType>");
        } else if (p.kind == PR_TABSTOPLEADER) {
            scan_char(r);
        } else {
            double v;
            // The value is read in either case; only its storing is limited. The limit admits the
            // 41st stop, by which close_def detects too many.
            if (scan_measure(r, "<TabStop>", &v) && r.tabs.size() <= MAX_TABS)
                r.tabs.push_back(v);
        }
        terminate(r);
        break;
    }
    case PR_TABSTOPS:
        par_cmd(r, name);
        open_def(r, BK_TABS, 0);
        break;
    case PR_DEFINEPAR: {
        check_def_order(r, name);
        std::string n = scan_name(r, true);
        r.pars.push_back({r.par, r.font, -1});
        define(r, n, NK_PARAGRAPH, r.pars.size() - 1);
        open_def(r, BK_PAR, r.pars.size() - 1);
        break;
    }
    case PR_DEFINETAG: {
        check_def_order(r, name);
        std::string n = scan_name(r, true);
        // Takes the current properties as they are and opens no block, so its '>' is read here.
        r.pars.push_back({r.par, r.font, -1});
        define(r, n, NK_PARAGRAPH, r.pars.size() - 1);
        terminate(r);
        break;
    }
    case PR_DOCSTRING:
        doc_cmd(r, name);
        scan_string(r, ("<" + name + ">").c_str(), nullptr);
        terminate(r);
        break;
    case PR_DOCMEASURE: {
        doc_cmd(r, name);
        double v;
        scan_measure(r, "<" + name + ">", &v);
        terminate(r);
        break;
    }
    case PR_DOCBOOL:
        doc_cmd(r, name);
        scan_keyword(r, preview_bools, "<" + name + ">");
        terminate(r);
        break;
    case PR_DOCNUMBER:
        doc_cmd(r, name);
        scan_number(r, "<" + name + ">");
        terminate(r);
        break;
    case PR_HEADERFONT:
        doc_cmd(r, name);
        open_def(r, BK_HEADERFONT, 0);
        break;
    case PR_PAGENUMSTYLE:
        doc_cmd(r, name);
        scan_keyword(r, preview_page_number_styles, "<HeaderPageNumberStyle>");
        terminate(r);
        break;
    case PR_CHARACTER: {
        skip_spaces(r);
        // Peeks with quick_next, so that the backslash is pushed back with its class and next_char
        // then reads the whole escape. Peeking with next_char would have used it up.
        quick_next(r);
        un_next(r);
        int code;
        if (r.c == '\\') {
            next_char(r);
            code = r.c;
        } else {
            code = int(scan_number(r, "<Character>"));
        }
        terminate(r);
        // The code is reduced to one byte: 321 gives 321 - 256 = 65.
        if (code != END)
            text_char(r, code & 0xff);
        break;
    }
    case PR_MESSAGE:
        scan_string(r, "<Message>", nullptr);
        terminate(r);
        break;
    case PR_AFRAME:
        r.text_started = true;
        start_par(r);
        copy_to_mif(r, false);
        break;
    case PR_MARKER:
        r.text_started = true;
        start_par(r);
        r.para_has_text = true;
        copy_to_mif(r, true);
        break;
    case PR_ENDOFINPUT:
        r.stopped = true;
        break;
    }
}

// The next thing in the text: a character, a paragraph break, a stray
// '>', a statement (its name in r.stmt) or the end.
cmd_kind next_cmd(run &r)
{
    for (;;) {
        next_char(r);
        if (r.c == END)
            return CMD_END;
        switch (r.t) {
        case REGULAR:
        case REGULAR2:
            return CMD_CHAR;
        case SPACER: {
            // Blanks between paragraphs are dropped, so blank lines do not make empty paragraphs.
            if (!r.paragraph_mode)
                continue;
            if (r.c == '\t')
                return CMD_CHAR;
            // A run of blanks is one blank; two line ends make a paragraph break.
            int newlines = 0;
            // A tab ends the run, since it is shown as a character of its own. Blanks from escapes
            // have the class REGULAR and end it too.
            while (r.t == SPACER && r.c != '\t') {
                if (r.c == '\n')
                    ++newlines;
                next_char(r);
            }
            // Must precede the change of r.c below, as it saves the current character: for "a",
            // two blanks and "b" it keeps the b, and the caller gets one blank.
            un_next(r);
            if (newlines > 1)
                return CMD_IMPLICITPAR;
            r.c = ' ';
            return CMD_CHAR;
        }
        case CHAR_DEFFED:
            // If the expansion limit drops the text, the character vanishes and reading goes on
            // with the next one.
            push_text(r, size_t(r.char_def[r.c]));
            continue;
        case STARTS:
            r.stmt_line = r.line;
            r.stmt = scan_name(r, true);
            return CMD_STMT;
        case ENDS:
            return CMD_RB;
        case BACKSLASH:
            continue;  // next_char never returns one
        }
    }
}

// The statements a definition block may hold; others are reported.
bool belongs_in(const run &r, block_kind kind, const std::string &low)
{
    auto it = r.names.find(low);
    if (it == r.names.end())
        return true;  // reported as unknown anyway
    const name_entry &e = it->second;
    switch (kind) {
    case BK_FONT:
    case BK_HEADERFONT:
        return e.kind == NK_FONT || (e.kind == NK_PRIMITIVE && preview_primitives[e.index].belongs & IN_FONT);
    case BK_PAR:
        return e.kind == NK_FONT || e.kind == NK_PARAGRAPH
            || (e.kind == NK_PRIMITIVE && preview_primitives[e.index].belongs & (IN_FONT | IN_PAR));
    case BK_TABS:
        return e.kind == NK_PRIMITIVE && preview_primitives[e.index].belongs & IN_TABS;
    }
    return true;
}

void read_document(run &r)
{
    // The importer expects <MML first.
    char head[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // Refills for the first byte alone, as a refill in mid-loop would discard bytes not yet
        // read. The four bytes are looked at without being taken, so <MML> is read again as a
        // statement.
        if (r.pos + size_t(i) >= r.len && i == 0)
            refill(r);
        if (r.pos + size_t(i) < r.len)
            head[i] = char(tolower(r.buf[r.pos + i]));
    }
    if (memcmp(head, "<mml", 4) != 0)
        report(r, 1, "the file does not start with <MML>");
    while (!r.stopped) {
        cmd_kind k = next_cmd(r);
        if (k == CMD_END) {
            // Of several open blocks only the innermost is reported.
            if (!r.blocks.empty())
                report(r, r.blocks.back().line, std::string("end of file inside a ")
                       + block_text[r.blocks.back().kind] + " definition");
            break;
        }
        if (!r.blocks.empty()) {
            // Blanks between the statements of a block are no text.
            if (k == CMD_CHAR && (r.c == ' ' || r.c == '\t' || r.c == '\n'))
                continue;
            if (k == CMD_RB) {
                close_def(r);
                continue;
            }
            // A misplaced statement is reported but still carried out below.
            if (k == CMD_STMT && !belongs_in(r, r.blocks.back().kind, lower(r.stmt)))
                report(r, "<" + shown(r.stmt) + "> inside a " + std::string(block_text[r.blocks.back().kind]) + " definition");
        }
        switch (k) {
        case CMD_CHAR:
            text_char(r, r.c);
            // text_char has just opened the paragraph and matched the font, which is the state
            // that the fast copy needs.
            copy_plain_run(r);
            break;
        case CMD_IMPLICITPAR:
            finish_par(r);
            break;
        case CMD_RB:
            report(r, r.line, "'>' outside a statement (the importer: \"Unexpected right angle bracket\")", "&gt;");
            break;
        case CMD_STMT:
            do_statement(r);
            break;
        case CMD_END:
            break;
        }
    }
    // Closes the last paragraph on each way out of the loop, including <EndOfInput>.
    finish_par(r);
}

// ------------------------------------------------------------ the page

const char page_css[] =
    "html{background:#d9d9d9}\n"
    "body{margin:0;padding:16px 0;color:#000}\n"
    "header,.problems{box-sizing:border-box;width:8.5in;max-width:100%;margin:0 auto 12px;"
    "font:10pt/1.4 Helvetica,Arial,sans-serif}\n"
    "header{color:#444}\n"
    ".problems{background:#fff;border-left:5px solid #c00;padding:6px 14px}\n"
    ".problems.none{border-left-color:#2a2}\n"
    ".problems h1{font-size:11pt;margin:4px 0}\n"
    ".problems ol{margin:4px 0;padding-left:2.2em}\n"
    ".page{box-sizing:border-box;width:8.5in;max-width:100%;min-height:11in;margin:0 auto;"
    "padding:1in;background:#fff;box-shadow:0 1px 5px rgba(0,0,0,.35)}\n"
    ".page p{white-space:pre-wrap;overflow-wrap:break-word}\n"
    ".page p:empty::after{content:\"\\200b\"}\n"
    ".mk{display:inline-block;font:7pt/1.2 Helvetica,Arial,sans-serif;color:#6b4a00;background:#fff3c4;"
    "border:1px solid #e0b43a;border-radius:3px;padding:0 3px;margin:0 1px;vertical-align:super;"
    "text-indent:0;white-space:normal;font-style:normal;font-weight:normal;text-decoration:none}\n"
    ".bad{display:inline-block;font:8pt/1.2 Helvetica,Arial,sans-serif;color:#900;background:#ffe0e0;"
    "border:1px solid #c00;border-radius:3px;padding:0 3px;margin:0 1px;text-indent:0;"
    "font-style:normal;font-weight:normal;text-decoration:none;vertical-align:baseline}\n";

// Must run after the whole document was read: a class, paragraph or problem added later would be
// missing from the style rules, the counts or the list.
void write_head(run &r, writer &out)
{
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html_text(s, r.options->title, 255);
    s += "</title>\n<style>\n";
    s += page_css;
    for (size_t i = 0; i < r.class_css.size(); ++i)
        s += ".c" + std::to_string(i) + "{" + *r.class_css[i] + "}\n";
    s += "</style>\n</head>\n<body>\n<header>Preview of ";
    html_text(s, r.options->title, 255);
    s += ": " + std::to_string(r.paragraphs) + " paragraphs; " + std::to_string(r.pars.size())
        + " paragraph formats and " + std::to_string(r.fonts.size()) + " character formats defined.</header>\n";
    put(out, s);
    if (r.problem_count == 0) {
        put(out, "<section class=\"problems none\"><h1>No problems found</h1></section>\n");
    } else {
        s = "<section class=\"problems\"><h1>" + std::to_string(r.problem_count)
            + (r.problem_count == 1 ? " problem" : " problems") + " in the MML file</h1>\n<ol>\n";
        for (size_t i = 0; i < r.problems.size(); ++i) {
            s += "<li><a href=\"#p" + std::to_string(i + 1) + "\">line " + std::to_string(r.problems[i].line) + "</a>: ";
            html_text(s, r.problems[i].text);
            s += "</li>\n";
            // Passes the list on in pieces, so that many long problems do not pile up in one
            // string.
            if (s.size() > WRITE_SIZE) {
                put(out, s);
                s.clear();
            }
        }
        s += "</ol>\n";
        if (r.problem_count > r.problems.size())
            s += "<p>and " + std::to_string(r.problem_count - r.problems.size()) + " more, not marked</p>\n";
        s += "</section>\n";
        put(out, s);
    }
    put(out, "<main class=\"page\">\n");
}

// An unlinked file in $TMPDIR for the body; -1 on failure.
int open_scratch()
{
    const char *dir = getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/paxdoc-previewXXXXXX";
    // mkstemp writes the real name over the X's in place, so the string must be writable, and
    // unlink then gets the name that was made.
    int fd = mkstemp(&name[0]);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

}  // namespace

preview_result preview_convert(FILE *in, FILE *out, const preview_options &options)
{
    preview_result result;
    int fd = open_scratch();
    FILE *scratch = fd >= 0 ? fdopen(fd, "w+") : nullptr;
    if (!scratch) {
        result.scratch_error = errno ? errno : EIO;
        if (fd >= 0)
            close(fd);
        return result;
    }
    run r;
    r.options = &options;
    r.in = in;
    r.buf.resize(READ_SIZE);
    for (long &d : r.char_def)
        d = -1;
    // The lookup uses lower-case names, so an entry of these tables can be found only if it is
    // spelled in lower case there.
    for (size_t i = 0; preview_primitives[i].name; ++i)
        r.names[preview_primitives[i].name] = {NK_PRIMITIVE, preview_primitives[i].name, 0, i};
    for (size_t i = 0; preview_predefined[i].name; ++i)
        r.names[preview_predefined[i].name] = {NK_PREDEFINED, preview_predefined[i].name, 0,
                                               size_t(preview_predefined[i].code)};
    r.body.file = scratch;
    read_document(r);
    flush(r.body);
    result.read_error = r.read_error;
    // A full disk may show only when the stream is flushed, so that is checked before the scratch
    // file is read back. On failure the function returns with nothing yet written to out.
    if (r.body.error || fflush(scratch) != 0) {
        result.scratch_error = r.body.error ? r.body.error : errno;
        fclose(scratch);
        return result;
    }

    writer page;
    page.file = out;
    write_head(r, page);
    rewind(scratch);
    std::vector<char> chunk(WRITE_SIZE);
    size_t n;
    // Sends the head out first, so an output that cannot be written is noticed before the body is
    // copied.
    flush(page);
    // Flushes after each chunk, so the loop ends at the first failed write instead of reading the
    // rest of the scratch file.
    while (!page.error && (n = fread(chunk.data(), 1, chunk.size(), scratch)) > 0)
        put(page, chunk.data(), n), flush(page);
    if (ferror(scratch))
        result.scratch_error = errno ? errno : EIO;
    fclose(scratch);
    // After a write error this adds nothing to the output: flush only empties the buffer, and the
    // first errno is returned.
    put(page, "</main>\n</body>\n</html>\n");
    flush(page);
    if (!page.error && fflush(out) != 0)
        page.error = errno ? errno : EIO;
    result.write_error = page.error;
    return result;
}
