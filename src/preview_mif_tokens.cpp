// The MIF reader's statements: the tokens of the file (names, words,
// strings with their escapes, '>'), the statements inside one, a
// statement's value as a string, a word, a number or a measure in its
// unit, and the rest of one skipped with what it holds beyond its value.
#include "preview_mif_tokens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "preview_html.h"
#include "preview_problems.h"
#include "preview_reader.h"
#include "preview_tables.h"

namespace {

constexpr size_t MAX_NAME = 256;           // longest statement name kept
constexpr size_t MAX_KEPT = 64 * 1024;     // longest string or word kept

bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// A device-independent path as a path with slashes: <c\> a component,
// <r\> the root, <u\> up a level, <h\> a host; <v\> (a volume) shows its
// name alone.
std::string plain_path(const std::string &di)
{
    std::string out;
    size_t i = 0;
    while (i < di.size()) {
        if (di[i] == '<' && i + 2 < di.size() && di[i + 2] == '>') {
            char code = di[i + 1];
            i += 3;
            if (code == 'r')
                out = "/";
            else if (code == 'u')
                out += out.empty() || out.back() == '/' ? "../" : "/../";
            else if (code == 'c' && !out.empty() && out.back() != '/')
                out += '/';
            else if (code == 'h')
                out += "//";
            continue;
        }
        out += di[i++];
    }
    return out;
}

// ---- tokens --------------------------------------------------------------------

namespace {

// A string after its backtick, escapes read, to its quote or the end of the line.
void read_string(preview_run &r)
{
    long line = r.in.line;
    std::string &s = r.mif.text;
    for (;;) {
        quick_next(r);
        int c = r.in.c;
        if (c == '\'')
            return;
        if (c == END || c == '\n') {
            report(r, line, "string not closed on its line");
            r.mif.cut = true;
            return;
        }
        if (c == '`' || c == '>')
            report(r, line, std::string("raw ") + char(c) + " inside a string (MIF wants " + (c == '`' ? "\\Q)" : "\\>)"));
        if (c == '\\') {
            quick_next(r);
            switch (r.in.c) {
            case 't': c = '\t'; break;
            case '>': c = '>'; break;
            case 'q': c = '\''; break;
            case 'Q': c = '`'; break;
            case '\\': c = '\\'; break;
            case 'x': {
                int v = 0, n = 0;
                quick_next(r);
                while (n < 2 && r.in.c != END && hex_value(r.in.c) >= 0) {
                    v = v * 16 + hex_value(r.in.c);
                    ++n;
                    quick_next(r);
                }
                // The blank after the digits belongs to the escape.
                if (n == 0 || r.in.c != ' ') {
                    report(r, line, "\\x in a string not followed by hex digits and a blank");
                    un_next(r);
                }
                c = v;
                break;
            }
            default:
                report(r, line, "escape in a string other than \\t \\> \\q \\Q \\\\ \\xNN: the backslash is dropped");
                if (r.in.c == END || r.in.c == '\n') {
                    un_next(r);
                    continue;
                }
                c = r.in.c;
            }
        }
        if (s.size() < MAX_KEPT)
            s += char(c);
    }
}

}  // namespace

void next_token(preview_run &r)
{
    if (r.mif.has_peek) {
        r.mif.has_peek = false;
        return;
    }
    r.mif.text.clear();
    r.mif.cut = false;
    for (;;) {
        quick_next(r);
        int c = r.in.c;
        r.mif.tok_line = r.in.line;
        if (c == END) {
            r.mif.tok = MT_END;
            return;
        }
        if (blank(c))
            continue;
        if (c == '#') {
            while (r.in.c != '\n' && r.in.c != END)
                quick_next(r);
            continue;
        }
        if (c == '>') {
            r.mif.tok = MT_CLOSE;
            return;
        }
        if (c == '`') {
            r.mif.tok = MT_STRING;
            read_string(r);
            return;
        }
        bool open = c == '<';
        if (!open)
            r.mif.text += char(c);
        for (;;) {
            quick_next(r);
            c = r.in.c;
            if (c == END || blank(c) || c == '<' || c == '>' || c == '`' || c == '#') {
                un_next(r);
                break;
            }
            if (r.mif.text.size() < (open ? MAX_NAME : MAX_KEPT))
                r.mif.text += char(c);
        }
        r.mif.tok = open ? MT_OPEN : MT_WORD;
        if (open && r.mif.text.empty())
            report(r, r.mif.tok_line, "'<' without a statement name");
        return;
    }
}

// Gives the token just read back, to be read again next.
void give_back(preview_run &r)
{
    r.mif.has_peek = true;
}

namespace {

void end_inside(preview_run &r, const std::string &name, long line)
{
    if (!r.mif.ended)
        report(r, line, "end of file inside <" + shown(name) + "> (a '>' is missing)");
    r.mif.ended = true;
}

}  // namespace

// Skips the rest of the statement <name ...> begun at `line`, to its '>';
// data there, beyond what its reader took, is reported with `extra`.
void skip_rest(preview_run &r, const std::string &name, long line, bool extra)
{
    int depth = 1;
    bool reported = !extra;
    for (;;) {
        next_token(r);
        switch (r.mif.tok) {
        case MT_OPEN: ++depth; break;
        case MT_CLOSE:
            if (--depth == 0)
                return;
            break;
        case MT_END: end_inside(r, name, line); return;
        default:
            if (depth == 1 && !reported) {
                report(r, r.mif.tok_line, "<" + shown(name) + "> holds more than its value: " + shown(r.mif.text));
                reported = true;
            }
        }
    }
}

// The next statement inside <name ...> (its name in r.mif.text): false at
// the statement's '>' or the end of the file.
bool next_child(preview_run &r, const std::string &name, long line)
{
    for (;;) {
        next_token(r);
        switch (r.mif.tok) {
        case MT_OPEN: return true;
        case MT_CLOSE: return false;
        case MT_END: end_inside(r, name, line); return false;
        default:
            report(r, r.mif.tok_line, "<" + shown(name) + "> holds data where statements belong: " + shown(r.mif.text));
        }
    }
}

// The one value of <name ...>, a word or a `string', to the statement's end.
bool value(preview_run &r, const std::string &name, long line, mif_token want, std::string &out)
{
    next_token(r);
    if (r.mif.tok == want) {
        out = r.mif.text;
        // A string cut at its line's end most likely took the statement's
        // '>' with it: what follows is read as the next statements.
        if (!r.mif.cut)
            skip_rest(r, name, line, true);
        return true;
    }
    report(r, line, "<" + shown(name) + "> wants " + (want == MT_STRING ? "a `string'" : "a value"));
    if (r.mif.tok == MT_END)
        end_inside(r, name, line);
    else if (r.mif.tok != MT_CLOSE)
        give_back(r), skip_rest(r, name, line, false);
    return false;
}

std::string string_value(preview_run &r, const std::string &name, long line)
{
    std::string s;
    value(r, name, line, MT_STRING, s);
    return s;
}

std::string word_value(preview_run &r, const std::string &name, long line)
{
    std::string s;
    value(r, name, line, MT_WORD, s);
    return s;
}

long number_value(preview_run &r, const std::string &name, long line)
{
    std::string w;
    if (!value(r, name, line, MT_WORD, w))
        return -1;
    char *end = nullptr;
    long n = strtol(w.c_str(), &end, 10);
    if (w.empty() || *end || n < 0 || n > 1000000000) {
        report(r, line, "<" + shown(name) + "> wants a number, not " + shown(w));
        return -1;
    }
    return n;
}

bool yes_value(preview_run &r, const std::string &name, long line)
{
    return word_value(r, name, line) == "Yes";
}

// The children of <name ...> that `fields` names; the others are skipped.
void read_fields(preview_run &r, const std::string &name, long line, std::initializer_list<field> fields)
{
    while (next_child(r, name, line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        const field *f = std::find_if(fields.begin(), fields.end(), [&](const field &x) { return child == x.name; });
        if (f == fields.end())
            skip_rest(r, child, at, false);
        else
            value(r, child, at, f->word ? MT_WORD : MT_STRING, *f->value);
    }
}

// Points per unit named `u`, or 0.
double unit_points(const std::string &u)
{
    std::string low = lower(u);
    for (int i = 0; preview_mif_units[i].name; ++i)
        if (low == preview_mif_units[i].name)
            return preview_mif_units[i].points;
    return 0;
}

// A number with its unit, written after it or as the next word; a bare
// number is in the unit <Units> set. False when the next token is none.
bool take_measure(preview_run &r, const std::string &name, long line, double *points)
{
    next_token(r);
    if (r.mif.tok != MT_WORD) {
        give_back(r);
        return false;
    }
    std::string w = r.mif.text;
    char *end = nullptr;
    double v = strtod(w.c_str(), &end);
    if (end == w.c_str() || !std::isfinite(v)) {
        give_back(r);
        return false;
    }
    std::string unit = end;
    double scale = r.mif.unit;
    if (unit.empty()) {
        next_token(r);
        if (r.mif.tok == MT_WORD && unit_points(r.mif.text) > 0)
            scale = unit_points(r.mif.text);
        else
            give_back(r);
    } else if (unit_points(unit) > 0) {
        scale = unit_points(unit);
    } else {
        report(r, line, "<" + shown(name) + ">: '" + shown(unit) + "' is not a unit");
    }
    // Keep measures within what a page can hold.
    *points = std::fmax(-1e4, std::fmin(1e4, v * scale));
    return true;
}

bool measure_value(preview_run &r, const std::string &name, long line, double *points)
{
    bool ok = take_measure(r, name, line, points);
    if (!ok)
        report(r, line, "<" + shown(name) + "> wants a measure"
               + (r.mif.tok == MT_WORD ? ", not " + shown(r.mif.text) : std::string()));
    skip_rest(r, name, line, ok);
    return ok;
}
