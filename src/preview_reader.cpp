// The MML reader: blocks of input, pushed texts, escapes, statements'
// parts and the next thing in the text.
#include "preview_reader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "preview_html.h"
#include "preview_problems.h"
#include "preview_tables.h"

namespace {

constexpr size_t READ_SIZE = 256 * 1024;    // bytes read at a time
constexpr size_t MAX_NAME = 4096;           // longest statement name kept
constexpr size_t MAX_KEPT = 64 * 1024;      // longest marker body or string kept
constexpr unsigned long long EXPANSION_BASE = 1 << 20;  // expansion allowed before any input
constexpr unsigned long long EXPANSION_FACTOR = 8;      // and per byte of input read

// A character definition comes before the markup meaning, so a defined '<' no longer starts a
// statement. `c` is an index into char_def and must be a byte, not END.
char_type class_of(const preview_run &r, int c)
{
    if (r.in.char_def[c] >= 0)
        return CHAR_DEFFED;
    switch (c) {
    case '<': return STARTS;
    case '>': return ENDS;
    case ' ': case '\t': case '\n': return SPACER;
    case '\\': return BACKSLASH;
    default: return REGULAR;
    }
}

// Overwrites the whole block, so it may be called only when pos has reached len. Once at_end is
// set, the file is not read again.
bool refill(preview_run &r)
{
    if (r.in.at_end)
        return false;
    r.in.len = fread(r.in.buf.data(), 1, r.in.buf.size(), r.in.file);
    r.in.pos = 0;
    if (r.in.len == 0) {
        // A failed read ends the input as the end of the file does, but is kept in read_error for
        // preview_convert to return.
        if (ferror(r.in.file))
            r.in.read_error = errno ? errno : EIO;
        r.in.at_end = true;
        return false;
    }
    return true;
}

// The next input byte without taking it, or END.
int peek_raw(preview_run &r)
{
    // Looks at the block alone, not at a character given back or a pushed text; the caller has to
    // check that neither is waiting.
    if (r.in.pos >= r.in.len && !refill(r))
        return END;
    return r.in.buf[r.in.pos];
}

// A hex escape after its \x: digits up to a blank, which belongs to it.
void read_hex(preview_run &r, long line)
{
    // Reads with quick_next so that a backslash after the digits is seen as such and not decoded
    // as a new escape. For "\x41 " the digits give 4 * 16 + 1 = 65, and the blank is taken with
    // them.
    quick_next(r);
    int v = r.in.c == END ? -1 : hex_value(r.in.c);
    bool bad = false;
    if (v < 0) {
        report(r, line, "\\x followed by a non-hex character (the importer reads the value 0)", "\\x");
        bad = true;
        v = 0;
    }
    unsigned x = unsigned(v);
    quick_next(r);
    while (r.in.t == REGULAR && r.in.c != END) {
        int d = hex_value(r.in.c);
        if (d < 0) {
            if (!bad)
                report(r, line, "\\x number runs into a non-hex character (the importer reads it as the digit 0)", "\\x");
            bad = true;
            d = 0;
        }
        // Stops adding digits above 0xffffff, so the largest result is 0xfffffff and a long row of
        // digits can't overflow.
        x = x > 0xffffff ? x : x * 16 + unsigned(d);
        quick_next(r);
    }
    if (r.in.t != SPACER) {
        const char *what = r.in.t == STARTS ? "'<'" : r.in.t == ENDS ? "'>'" : r.in.t == BACKSLASH ? "'\\'"
                         : r.in.c == END ? "end of file" : "character";
        report(r, line, std::string("\\x not followed by a space; the ") + what + " after it is swallowed", "\\x");
    }
    if (x > 0xff) {
        report(r, line, "\\x value above 0xff (kept modulo 256)", "\\x");
        x &= 0xff;
    }
    // The class is set outright, not looked up: \x3c gives a '<' that is text and starts no
    // statement.
    r.in.c = int(x);
    r.in.t = REGULAR;
}

// The list ends with a null pointer. The comparison is exact, so scan_keyword lowers the word
// first.
int find_word(const char *const *list, const std::string &word)
{
    for (int i = 0; list[i]; ++i)
        if (word == list[i])
            return i;
    return -1;
}

// Bytes that stand for themselves in text, with nothing to look at:
// no markup, escape, blank, quote, control code or dropped byte.
struct plain_bytes {
    bool plain[256];
    plain_bytes()
    {
        // The test for c > 0x20 must come first: strchr would find byte 0 as the end of its
        // string.
        for (int c = 0; c < 256; ++c)
            plain[c] = c > 0x20 && c != 0x7f && c != 0xff && !strchr("<>\\`'", c);
    }
};
const plain_bytes plain_table;

}  // namespace

// -1 marks a byte without a definition; other values are indexes into bodies. The first block is
// read here so that input_starts_with has something to look at.
void start_input(preview_run &r, FILE *in)
{
    r.in.file = in;
    r.in.buf.resize(READ_SIZE);
    for (long &d : r.in.char_def)
        d = -1;
    refill(r);
}

// Compares within the current block and takes nothing; fewer bytes than `head` is no match. With
// any_case only the input is lowered, so `head` must be in lower case.
bool input_starts_with(const preview_run &r, const char *head, bool any_case)
{
    size_t n = strlen(head);
    if (r.in.len - r.in.pos < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        int c = r.in.buf[r.in.pos + i];
        if ((any_case ? tolower(c) : c) != (unsigned char)head[i])
            return false;
    }
    return true;
}

// Takes the next character with its class, escapes not decoded, from the first source that has
// one: the character given back, then the pushed texts from the newest down, then the input block.
// Only input bytes advance the line, so problems inside an expansion are reported near the place
// that used it.
void quick_next(preview_run &r)
{
    // Class and escape flag come back as they were: an escaped '<' given back must not turn into
    // markup when read again.
    if (r.in.has_back) {
        r.in.has_back = false;
        r.in.c = r.in.back_c;
        r.in.t = r.in.back_t;
        r.in.esc = r.in.back_esc;
        return;
    }
    r.in.esc = false;
    while (!r.in.stack.empty()) {
        expansion &e = r.in.stack.back();
        const std::string &s = r.in.bodies[e.body];
        if (e.pos < s.size()) {
            r.in.c = (unsigned char)s[e.pos++];
            r.in.t = class_of(r, r.in.c);
            return;
        }
        r.in.stack.pop_back();
    }
    if (r.in.pos >= r.in.len && !refill(r)) {
        // END has the class REGULAR, so a loop that runs while characters are REGULAR must test
        // for END as well.
        r.in.c = END;
        r.in.t = REGULAR;
        return;
    }
    r.in.c = r.in.buf[r.in.pos++];
    // Each input byte also raises the limit that push_text sets on expansion.
    ++r.in.consumed;
    if (r.in.c == '\n')
        ++r.in.line;
    r.in.t = class_of(r, r.in.c);
}

// There is one slot: giving back a second time before a read replaces what was there. The current
// character and class stay set.
void un_next(preview_run &r)
{
    r.in.has_back = true;
    r.in.back_c = r.in.c;
    r.in.back_t = r.in.t;
    r.in.back_esc = r.in.esc;
}

void push_text(preview_run &r, size_t body)
{
    // The extra 1 makes an empty body cost something too, so definitions that produce nothing
    // still reach the limit. After 1000 bytes of input the limit is 1048576 + 8 * 1000 = 1056576.
    unsigned long long cost = r.in.bodies[body].size() + 1;
    if (r.in.expanded + cost > EXPANSION_BASE + EXPANSION_FACTOR * r.in.consumed) {
        if (!r.in.budget_reported)
            report(r, r.in.line, "macros or character definitions expand without end; the expansions from here on are dropped");
        r.in.budget_reported = true;
        return;
    }
    r.in.expanded += cost;
    // Used-up texts are removed before the new one goes on, so a body that ends by calling itself
    // doesn't deepen the stack at each turn.
    while (!r.in.stack.empty() && r.in.stack.back().pos >= r.in.bodies[r.in.stack.back().body].size())
        r.in.stack.pop_back();
    r.in.stack.push_back({body, 0});
}

int hex_value(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Like quick_next, but with a backslash and what follows it turned into one character. \\, \< and
// \> come out as REGULAR2, which is text to next_cmd but ends a name in scan_name.
void next_char(preview_run &r)
{
    quick_next(r);
    if (r.in.t != BACKSLASH)
        return;
    // Taken before the character after the backslash, which may be a newline and advance the line.
    long line = r.in.line;
    quick_next(r);
    if (r.in.c == END) {
        report(r, line, "backslash at the end of the file", "\\");
        r.in.t = REGULAR;
        return;
    }
    int c = r.in.c;
    switch (c) {
    case 't':
        // peek_raw sees the real next character only when nothing is given back or pushed. For
        // "\textbf" it finds the 'e' after \t and leaves it in place.
        if (!r.in.has_back && r.in.stack.empty() && (r.in.in_marker || r.in.caption)) {
            int n = peek_raw(r);
            if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z'))
                report(r, line, "\\t followed by a letter (likely a raw LaTeX command such as \\textbf) read as a tab", "\\t");
        }
        r.in.c = 9;
        r.in.t = REGULAR;
        break;
    case 'h': case 'r': case 'n':
        report(r, line, std::string("escape \\") + char(c) + " read as a hard return", "\\");
        r.in.c = 13;
        r.in.t = REGULAR;
        break;
    case 'x':
        read_hex(r, line);
        break;
    case '\\': case '<': case '>':
        r.in.t = REGULAR2;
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
        // As REGULAR, a character that has a definition is not expanded after a backslash.
        r.in.t = REGULAR;
    }
    }
    // Set last, because each quick_next that reads a fresh character, as in read_hex, clears it.
    r.in.esc = true;
}

// Reads without decoding, so a backslash is given back whole and the next next_char still sees its
// escape.
void skip_spaces(preview_run &r)
{
    do
        quick_next(r);
    while (r.in.t == SPACER);
    un_next(r);
}

// The name ends at the first character that isn't REGULAR, which is given back with its class.
// Characters past MAX_NAME are read but not kept, so a long name doesn't change where reading goes
// on.
std::string scan_name(preview_run &r, bool must)
{
    skip_spaces(r);
    std::string name;
    for (;;) {
        next_char(r);
        if (r.in.t != REGULAR || r.in.c == END)
            break;
        if (name.size() < MAX_NAME)
            name += char(r.in.c);
    }
    un_next(r);
    if (must && name.empty())
        report(r, "empty statement name");
    return name;
}

// Takes the statement's '>'. If something else comes first, it reads on to the next unescaped '>'
// and reports up to 80 characters of what it passed.
void terminate(preview_run &r)
{
    skip_spaces(r);
    next_char(r);
    if (r.in.t == ENDS)
        return;
    std::string junk;
    while (r.in.t != ENDS && r.in.c != END) {
        if (junk.size() < 80)
            junk += char(r.in.c);
        next_char(r);
    }
    report(r, "junk before '>' (the importer: \"Junk at end of command\"): " + junk, "junk");
    if (r.in.c == END)
        report(r, "end of file inside a statement");
}

// Expects the opening '<' to be taken already, hence the start at 1. For "a <b> c>" the balance
// goes 1, 2, 1, 0. Returns true when nothing but blanks came before the closing '>', and false at
// the end of the file.
bool skip_balanced(preview_run &r, const std::string &what)
{
    long line = r.in.line;
    int balance = 1;
    bool empty = true;
    while (balance) {
        next_char(r);
        if (r.in.t == STARTS) {
            ++balance;
        } else if (r.in.t == ENDS) {
            --balance;
        } else if (r.in.c == END) {
            report(r, line, "end of file inside " + what);
            return false;
        }
        if (balance && r.in.t != SPACER)
            empty = false;
    }
    return empty;
}

// Appends to `out`, which may be null to skip the string. Markup characters inside the quotes are
// ordinary. Without an opening quote the character is given back and the result is false; a string
// cut off by the end of the file still counts as read.
bool scan_string(preview_run &r, const char *what, std::string *out)
{
    skip_spaces(r);
    next_char(r);
    if (r.in.c != '"') {
        report(r, std::string(what) + ": expected a \"string\"");
        un_next(r);
        return false;
    }
    long start = r.in.line;
    size_t n = 0;
    for (;;) {
        next_char(r);
        if (r.in.c == END) {
            report(r, start, std::string(what) + ": string not closed before the end of the file");
            break;
        }
        if (r.in.c == '"') {
            if (r.in.esc)
                report(r, start, std::string(what) + ": \\\" ends the string (no escape for \" exists)");
            break;
        }
        ++n;
        if (out && out->size() < MAX_KEPT)
            *out += char(r.in.c);
    }
    if (n >= 1000)
        report(r, start, std::string(what) + ": string of 1000 characters or more (the importer: \"String too long\")");
    return true;
}

bool scan_real(preview_run &r, const std::string &what, double *value)
{
    skip_spaces(r);
    std::string s;
    for (;;) {
        next_char(r);
        // Only digits, signs and points are gathered, so strtod never meets an exponent or "inf".
        // "1.5in" gives 1.5 and leaves "in" for the unit; "1-2" is gathered whole and refused, as
        // strtod stops at the '-'.
        if (r.in.c != END && ((r.in.c >= '0' && r.in.c <= '9') || r.in.c == '+' || r.in.c == '-' || r.in.c == '.')) {
            if (s.size() < 64)
                s += char(r.in.c);
        } else {
            break;
        }
    }
    un_next(r);
    char *end = nullptr;
    double v = s.empty() ? 0 : strtod(s.c_str(), &end);
    // The test for empty must come first, since `end` is still null then. `value` is left alone on
    // failure.
    if (s.empty() || *end || !std::isfinite(v)) {
        report(r, what + ": bad number '" + s + "'");
        return false;
    }
    *value = v;
    return true;
}

bool scan_measure(preview_run &r, const std::string &what, double *points)
{
    double v = 0;
    bool ok = scan_real(r, what, &v);
    std::string unit = scan_name(r, false);
    // A number without a unit is taken in the default unit. With a bad number v stays 0, so
    // `points` is set even when the result is false.
    double scale = r.in.default_unit;
    if (!unit.empty()) {
        std::string low = lower(unit);
        int i = 0;
        while (preview_units[i].name && low != preview_units[i].name)
            ++i;
        if (preview_units[i].name) {
            scale = preview_units[i].points;
        } else {
            report(r, what + ": '" + shown(unit) + "' is not a unit; it is read again as input");
            r.in.bodies.push_back(unit);
            push_text(r, r.in.bodies.size() - 1);
        }
    }
    // Keep measures within what a page can hold.
    *points = std::fmax(-1e4, std::fmin(1e4, v * scale));
    return ok;
}

// Returns the word's index in `allowed`, whose words must be in lower case, or -1 once the problem
// is reported.
int scan_keyword(preview_run &r, const char *const *allowed, const std::string &what)
{
    std::string w = lower(scan_name(r, false));
    int i = find_word(allowed, w);
    if (i < 0)
        report(r, what + ": bad value '" + shown(w) + "'");
    return i;
}

long scan_number(preview_run &r, const std::string &what)
{
    skip_spaces(r);
    next_char(r);
    bool negative = r.in.c == '-';
    if (r.in.c == '+' || r.in.c == '-')
        next_char(r);
    if (!(r.in.c >= '0' && r.in.c <= '9'))
        report(r, what + ": expected digits");
    long n = 0;
    while (r.in.c >= '0' && r.in.c <= '9') {
        // Further digits are read but not added once n is above 100000000, so n can't pass
        // 1000000009 and fits a 32-bit long.
        n = n > 100000000 ? n : n * 10 + (r.in.c - '0');
        next_char(r);
    }
    un_next(r);
    return negative ? -n : n;
}

// Passes over one blank at most: a second one is returned as the character. The result may be END.
int scan_char(preview_run &r)
{
    next_char(r);
    if (r.in.t == SPACER)
        next_char(r);
    return r.in.c;
}

// Gives the reader its next piece: a character, a statement with its name in stmt, a closing '>',
// a paragraph break or the end. Definitions are expanded on the way and never returned.
cmd_kind next_cmd(preview_run &r)
{
    for (;;) {
        next_char(r);
        // Tested before the switch, where END would pass as a REGULAR character.
        if (r.in.c == END)
            return CMD_END;
        switch (r.in.t) {
        case REGULAR:
        case REGULAR2:
            return CMD_CHAR;
        case SPACER: {
            if (!r.body.paragraph_mode)
                continue;
            if (r.in.c == '\t')
                return CMD_CHAR;
            // A run of blanks is one blank; two line ends make a paragraph break.
            int newlines = 0;
            // "a\n \nb" has two line ends in its run and gives a paragraph break; "a \n b" has one
            // and gives a blank. A tab ends the run and is kept.
            while (r.in.t == SPACER && r.in.c != '\t') {
                if (r.in.c == '\n')
                    ++newlines;
                next_char(r);
            }
            un_next(r);
            if (newlines > 1)
                return CMD_IMPLICITPAR;
            // un_next has already saved the character after the run, so overwriting it here loses
            // nothing.
            r.in.c = ' ';
            return CMD_CHAR;
        }
        case CHAR_DEFFED:
            // The body is read in place of the character and its own characters are classed
            // afresh, so definitions may nest, within the limit of push_text.
            push_text(r, size_t(r.in.char_def[r.in.c]));
            continue;
        case STARTS:
            // Set before the name is read, because problems reported without a line use this one.
            r.in.stmt_line = r.in.line;
            r.in.stmt = scan_name(r, true);
            return CMD_STMT;
        case ENDS:
            return CMD_RB;
        case BACKSLASH:
            continue;  // next_char never returns one
        }
    }
}

// Keeps nested statements with their brackets; the last '>' is taken but not kept. Ordinary
// characters past MAX_KEPT are dropped while the balance is still followed, so the right '>' is
// found.
std::string read_mif_body(preview_run &r, bool marker)
{
    long line = r.in.stmt_line;
    int balance = 1;
    std::string out;
    // Turns on the \t check in next_char, and must be off again before normal text is read.
    r.in.in_marker = marker;
    for (;;) {
        next_char(r);
        if (r.in.t == STARTS) {
            ++balance;
            out += '<';
        } else if (r.in.t == ENDS) {
            if (--balance == 0)
                break;
            out += '>';
        } else if (r.in.c == END) {
            report(r, line, marker ? "end of file inside <Marker>" : "end of file inside <AFrame>");
            break;
        } else if (out.size() < MAX_KEPT) {
            // Puts the backslash back before an escaped character, so a marker's "\<" can still be
            // told from the start of a statement.
            if (r.in.t == REGULAR2 && marker)
                out += '\\';
            out += char(r.in.c);
        }
    }
    r.in.in_marker = false;
    return out;
}

// A shortcut past next_cmd for ordinary text. It works on the block directly, so it gives way
// whenever a given-back character, a pushed text or a character definition could change what comes
// next.
void copy_plain_run(preview_run &r)
{
    if (r.in.has_back || !r.in.stack.empty() || r.in.any_char_def || r.in.one_at_a_time)
        return;
    const unsigned char *b = r.in.buf.data();
    size_t i = r.in.pos, n = r.in.len;
    std::string &out = r.body.out.buf;
    for (;;) {
        if (i < n && plain_table.plain[b[i]]) {
            out += pages.text[b[i]];
            // A blank is taken only with a plain byte after it: "a b" is copied whole, while "a
            // b" stops after the 'a' and leaves the run to next_cmd.
            ++i;
        } else if (i + 1 < n && b[i] == ' ' && plain_table.plain[b[i + 1]]) {
            out += ' ';
            out += pages.text[b[i + 1]];
            i += 2;
        } else {
            break;
        }
    }
    // Bytes copied here count towards the expansion limit as in quick_next. The line needs no
    // update, since a newline is never plain.
    r.in.consumed += i - r.in.pos;
    r.in.pos = i;
    if (out.size() >= WRITE_SIZE)
        flush(r.body.out);
}
