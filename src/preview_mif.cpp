// The MIF reader: tokens, the statements the page shows, and the tables,
// notes and frames kept until their anchors.
#include "preview_mif.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "preview_body.h"
#include "preview_css.h"
#include "preview_html.h"
#include "preview_problems.h"
#include "preview_reader.h"
#include "preview_tables.h"

namespace {

constexpr size_t MAX_NAME = 256;           // longest statement name kept
constexpr size_t MAX_KEPT = 64 * 1024;     // longest string or word kept
constexpr long MAX_COLUMNS = 1024;         // columns of a table shown
constexpr long MAX_STRADDLE = 100000;      // rows or columns a cell straddles at most
constexpr int MAX_NESTING = 32;            // tables placed inside table cells
constexpr size_t MAX_TITLE = 200;          // longest name shown in a title

// The properties a character format sets.
enum { MF_FAMILY = 1, MF_SIZE = 2, MF_WEIGHT = 4, MF_ANGLE = 8, MF_UNDERLINE = 16, MF_STRIKE = 32, MF_POSITION = 64 };

// Placeholders for what a table, note or frame gathered in memory anchors:
// \x01 KIND ID : LINE \x02, read when it is placed. The text of the file
// never holds these bytes on the page.
constexpr char HOLD_START = '\x01', HOLD_END = '\x02';

bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
void give_back(preview_run &r) { r.mif.has_peek = true; }

void end_inside(preview_run &r, const std::string &name, long line)
{
    if (!r.mif.ended)
        report(r, line, "end of file inside <" + shown(name) + "> (a '>' is missing)");
    r.mif.ended = true;
}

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

// A child holding one value, kept in `value`: a string, or a word when `word`.
struct field {
    const char *name;
    std::string *value;
    bool word;
};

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

// ---- formats -------------------------------------------------------------------

void apply_font(font_state &f, const mif_font &by)
{
    if (by.set & MF_FAMILY)
        f.family = by.font.family;
    if (by.set & MF_SIZE)
        f.size = by.font.size;
    const int bits[][2] = {{MF_WEIGHT, FS_BOLD}, {MF_ANGLE, FS_ITALIC | FS_OBLIQUE}, {MF_UNDERLINE, FS_UNDERLINE},
                           {MF_STRIKE, FS_STRIKE}, {MF_POSITION, FS_SUPERSCRIPT | FS_SUBSCRIPT}};
    for (const auto &b : bits)
        if (by.set & b[0])
            f.style = (f.style & ~b[1]) | (by.font.style & b[1]);
}

void set_style(font_state &f, int mask, int bits) { f.style = (f.style & ~mask) | bits; }

// The properties of a <Font>, <PgfFont> or catalog <Font> onto `f`.
// `tag` takes the FTag of a catalog entry; otherwise an FTag applies its
// format, and in text an empty one returns to the paragraph's font.
void read_font(preview_run &r, const std::string &name, long line, mif_font &f, std::string *tag, bool in_text)
{
    while (next_child(r, name, line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "FTag") {
            std::string t = string_value(r, child, at);
            if (tag) {
                *tag = t;
            } else if (t.empty()) {
                if (in_text)
                    f.font = r.mif.par_font;
            } else {
                auto it = r.mif.font_tags.find(t);
                if (it == r.mif.font_tags.end())
                    report(r, at, "character format `" + shown(t) + "' is not in the FontCatalog");
                else
                    apply_font(f.font, it->second);
            }
        } else if (child == "FFamily") {
            f.font.family = string_value(r, child, at).substr(0, MAX_TITLE);
            f.set |= MF_FAMILY;
        } else if (child == "FSize") {
            double size;
            if (measure_value(r, child, at, &size))
                f.font.size = std::fmax(1, std::fmin(1000, size)), f.set |= MF_SIZE;
        } else if (child == "FWeight") {
            std::string w = lower(string_value(r, child, at));
            bool bold = w.find("bold") != std::string::npos || w == "black" || w == "heavy";
            set_style(f.font, FS_BOLD, bold ? FS_BOLD : 0);
            f.set |= MF_WEIGHT;
        } else if (child == "FAngle") {
            std::string a = lower(string_value(r, child, at));
            set_style(f.font, FS_ITALIC | FS_OBLIQUE,
                      a == "italic" ? FS_ITALIC : a == "oblique" || a == "slanted" ? FS_OBLIQUE : 0);
            f.set |= MF_ANGLE;
        } else if (child == "FUnderlining") {
            set_style(f.font, FS_UNDERLINE, word_value(r, child, at) == "FNoUnderlining" ? 0 : FS_UNDERLINE);
            f.set |= MF_UNDERLINE;
        } else if (child == "FStrike") {
            set_style(f.font, FS_STRIKE, yes_value(r, child, at) ? FS_STRIKE : 0);
            f.set |= MF_STRIKE;
        } else if (child == "FPosition") {
            std::string p = word_value(r, child, at);
            set_style(f.font, FS_SUPERSCRIPT | FS_SUBSCRIPT,
                      p == "FSuperscript" ? FS_SUPERSCRIPT : p == "FSubscript" ? FS_SUBSCRIPT : 0);
            f.set |= MF_POSITION;
        } else {
            skip_rest(r, child, at, false);
        }
    }
}

// The properties of a <Pgf> onto `p` and `font`; `tag` takes its PgfTag.
void read_pgf(preview_run &r, long line, par_state &p, font_state &font, std::string *tag)
{
    static const struct {
        const char *name;
        int slot;
    } measures[] = {
        {"PgfLIndent", PM_LEFT},    {"PgfFIndent", PM_FIRST},  {"PgfRIndent", PM_RIGHT},
        {"PgfSpBefore", PM_BEFORE}, {"PgfSpAfter", PM_AFTER},  {"PgfLeading", PM_LEADING},
    };
    static const struct {
        const char *name;
        int flag;
    } flags[] = {
        {"PgfNumbering", PB_AUTONUMBER}, {"PgfHyphenate", PB_HYPHENATE}, {"PgfWithNext", PB_WITHNEXT},
    };
    while (next_child(r, "Pgf", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        bool done = false;
        for (const auto &m : measures)
            if (child == m.name)
                measure_value(r, child, at, &p.measure[m.slot]), done = true;
        for (const auto &f : flags)
            if (child == f.name)
                p.flag[f.flag] = yes_value(r, child, at), done = true;
        if (done)
            continue;
        if (child == "PgfTag") {
            std::string t = string_value(r, child, at);
            if (tag)
                *tag = t;
        } else if (child == "PgfFont") {
            mif_font f = {font, 0};
            read_font(r, child, at, f, nullptr, false);
            font = f.font;
        } else if (child == "PgfAlignment") {
            std::string a = lower(word_value(r, child, at));
            for (int i = 0; preview_par_alignments[i]; ++i)
                if (a == preview_par_alignments[i])
                    p.alignment = i;
        } else if (child == "PgfNumFormat") {
            p.number_format = string_value(r, child, at).substr(0, MAX_TITLE);
        } else if (child == "PgfNumTabs") {
            number_value(r, child, at);
            p.tab_count = 0;
        } else if (child == "TabStop") {
            while (next_child(r, child, at)) {
                std::string sub = r.mif.text;
                long sub_at = r.mif.tok_line;
                double x;
                if (sub == "TSX" && measure_value(r, sub, sub_at, &x)) {
                    if (p.tab_count < MAX_TABS)
                        p.tabs[p.tab_count++] = x;
                } else if (sub != "TSX") {
                    skip_rest(r, sub, sub_at, false);
                }
            }
        } else {
            skip_rest(r, child, at, false);
        }
    }
}

void read_pgf_catalog(preview_run &r, long line)
{
    while (next_child(r, "PgfCatalog", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text != "Pgf") {
            skip_rest(r, r.mif.text, at, false);
            continue;
        }
        par_format f = {par_state(), font_state(), -1};
        std::string tag;
        read_pgf(r, at, f.par, f.font, &tag);
        auto found = r.mif.pgf_tags.find(tag);
        if (found != r.mif.pgf_tags.end()) {
            report(r, at, "paragraph format `" + shown(tag) + "' defined again");
            r.statements.pars[found->second] = f;
        } else {
            r.mif.pgf_tags[tag] = r.statements.pars.size();
            r.statements.pars.push_back(f);
        }
    }
}

void read_font_catalog(preview_run &r, long line)
{
    while (next_child(r, "FontCatalog", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text != "Font") {
            skip_rest(r, r.mif.text, at, false);
            continue;
        }
        mif_font f = {font_state(), 0};
        std::string tag;
        read_font(r, "Font", at, f, &tag, false);
        if (r.mif.font_tags.count(tag))
            report(r, at, "character format `" + shown(tag) + "' defined again");
        else
            r.statements.fonts.push_back(f.font);
        r.mif.font_tags[tag] = f;
    }
}

void read_xref_formats(preview_run &r, long line)
{
    while (next_child(r, "XRefFormats", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child != "XRefFormat") {
            skip_rest(r, child, at, false);
            continue;
        }
        std::string name;
        read_fields(r, child, at, {{"XRefName", &name, false}});
        r.mif.xref_formats.insert(name);
    }
}

// ---- anchors -------------------------------------------------------------------

// Whether `id` can name a new table, frame or note: one without an ID
// cannot be anchored, and an ID names one.
template <class M>
bool new_id(preview_run &r, long line, long id, const M &known, const char *what, const char *id_name)
{
    if (id < 0) {
        report(r, line, std::string("<") + what + "> without an <" + id_name + ">: it cannot be anchored");
        return false;
    }
    if (known.count(id)) {
        report(r, line, std::string("a second <") + what + "> with <" + id_name + " " + std::to_string(id) + ">");
        return false;
    }
    return true;
}

std::string hold(char kind, long id, long line)
{
    return std::string(1, HOLD_START) + kind + std::to_string(id) + ":" + std::to_string(line) + HOLD_END;
}

std::string anchored_html(preview_run &r, char kind, long id, long line, int depth);

// `html` with the anchors it holds placed.
std::string placed(preview_run &r, const std::string &html, int depth)
{
    std::string out;
    size_t from = 0;
    for (;;) {
        size_t at = html.find(HOLD_START, from);
        if (at == std::string::npos)
            break;
        size_t end = html.find(HOLD_END, at);
        if (end == std::string::npos)
            break;
        out.append(html, from, at - from);
        char kind = html[at + 1];
        char *colon = nullptr;
        long id = strtol(html.c_str() + at + 2, &colon, 10);
        long line = strtol(colon + 1, nullptr, 10);
        out += anchored_html(r, kind, id, line, depth);
        from = end + 1;
    }
    out.append(html, from, std::string::npos);
    return out;
}

// The HTML an anchor places: a note's number, a table or a frame; each is
// placed once.
std::string anchored_html(preview_run &r, char kind, long id, long line, int depth)
{
    std::string what = std::to_string(id);
    if (kind == 'N') {
        auto it = r.mif.notes.find(id);
        if (it == r.mif.notes.end()) {
            report(r, line, "<FNote " + what + "> anchors no note");
            return "";
        }
        std::string back;
        if (it->second.number) {
            report(r, line, "note " + what + " anchored twice");
        } else {
            r.mif.note_order.push_back(id);
            it->second.number = int(r.mif.note_order.size());
            back = " id=\"fr" + std::to_string(it->second.number) + "\"";
        }
        std::string n = std::to_string(it->second.number);
        return "<a class=\"an fn\"" + back + " href=\"#fn" + n + "\">" + n + "</a>";
    }
    auto &objects = kind == 'T' ? r.mif.tables : r.mif.frames;
    const char *name = kind == 'T' ? "table" : "frame";
    auto it = objects.find(id);
    if (it == objects.end()) {
        report(r, line, std::string(kind == 'T' ? "<ATbl " : "<AFrame ") + what + "> anchors no " + name);
        return "";
    }
    if (it->second.placed) {
        report(r, line, std::string(name) + " " + what + " anchored twice");
        return "";
    }
    if (depth > MAX_NESTING) {
        report(r, line, std::string(name) + " " + what + " nested too deep in tables to be shown");
        return "";
    }
    it->second.placed = true;
    std::string html;
    html.swap(it->second.html);  // placed once: its text is needed no more
    return placed(r, html, depth + 1);
}

// An anchor read in text: placed now in the flow, or held in what is
// being gathered until that is placed.
std::string anchor(preview_run &r, char kind, long id, long line)
{
    if (r.mif.captures)
        return hold(kind, id, line);
    return anchored_html(r, kind, id, line, 0);
}

// ---- text ----------------------------------------------------------------------

// Text of the paragraph, or of the cross-reference being read.
void text(preview_run &r, const std::string &html)
{
    if (r.mif.in_xref)
        r.mif.xref_html += html;
    else if (!html.empty())
        text_html(r, html);
}

int target(preview_run &r, const std::string &text)
{
    auto it = r.mif.targets.emplace(text, int(r.mif.target_text.size()));
    if (it.second) {
        r.mif.target_text.push_back(text);
        r.mif.target_marked.push_back(false);
        r.mif.target_line.push_back(0);
    }
    return it.first->second;
}

void end_xref(preview_run &r)
{
    r.mif.in_xref = false;
    text_html(r, r.mif.xref_html + "</a>");
}

void read_xref(preview_run &r, long line)
{
    if (r.mif.in_xref) {
        report(r, line, "<XRef> before the <XRefEnd> of the one before");
        end_xref(r);
    }
    std::string format, source, file;
    read_fields(r, "XRef", line, {{"XRefName", &format, false}, {"XRefSrcText", &source, false},
                                  {"XRefSrcFile", &file, false}});
    if (!r.mif.xref_formats.count(format))
        report(r, line, "<XRef> format `" + shown(format) + "' is not in the XRefFormats");
    std::string title;
    html_text(title, format + ": " + source + (file.empty() ? "" : " in " + plain_path(file)), MAX_TITLE);
    r.mif.xref_html = "<a class=\"xr\" title=\"" + title + "\"";
    if (file.empty()) {
        int n = target(r, source);
        if (!r.mif.target_line[size_t(n)])
            r.mif.target_line[size_t(n)] = line;
        r.mif.xref_html += " href=\"#x" + std::to_string(n) + "\"";
    }
    r.mif.xref_html += ">";
    r.mif.in_xref = true;
    r.mif.xref_line = line;
}

void read_marker(preview_run &r, long line)
{
    std::string number, type_name, marker_text;
    read_fields(r, "Marker", line, {{"MType", &number, true}, {"MTypeName", &type_name, false},
                                    {"MText", &marker_text, false}});
    char *end = nullptr;
    long type = strtol(number.c_str(), &end, 10);
    if (number.empty() || *end || type < 0 || type > 25)
        type = -1;
    // The type's name says what the marker is; its number is for older readers.
    if (!type_name.empty()) {
        type = -1;
        for (int i = 0; i < 26; ++i)
            if (type_name == preview_marker_types[i])
                type = i;
    }
    std::string name = !type_name.empty() ? type_name.substr(0, MAX_TITLE) : type >= 0 ? preview_marker_types[type] : "Marker";
    std::string id;
    if (type == 9) {
        int n = target(r, marker_text);
        if (r.mif.target_marked[size_t(n)])
            report(r, line, "a second Cross-Ref marker `" + shown(marker_text) + "'");
        else
            id = "x" + std::to_string(n);
        r.mif.target_marked[size_t(n)] = true;
    }
    std::string title;
    mif_text_html(title, name + " `" + marker_text.substr(0, MAX_TITLE) + "'", r.mif.utf8);
    start_par(r);
    put_marker_label(r, title, line, marker_text_html(name, type, marker_text, r.mif.utf8), id);
}

void read_char(preview_run &r, long line)
{
    std::string name;
    if (!value(r, "Char", line, MT_WORD, name))
        return;
    for (int i = 0; preview_mif_chars[i].name; ++i) {
        if (name == preview_mif_chars[i].name) {
            text(r, preview_mif_chars[i].html);
            return;
        }
    }
    report(r, line, "<Char " + shown(name) + "> names no character", "?");
}

void read_string_statement(preview_run &r, long line)
{
    std::string s = string_value(r, "String", line);
    std::string html;
    current_font_class(r);  // finds whether the font is the Symbol font
    if (!mif_text_html(html, s, r.mif.utf8, r.css.symbol))
        report(r, line, "a string that is not UTF-8 (a byte of no character shows as U+FFFD)");
    text(r, html);
}

void read_paraline(preview_run &r, long line)
{
    start_par(r);
    while (next_child(r, "ParaLine", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "String") {
            read_string_statement(r, at);
        } else if (child == "Char") {
            read_char(r, at);
        } else if (child == "Font") {
            mif_font f = {r.statements.font, 0};
            read_font(r, child, at, f, nullptr, true);
            r.statements.font = f.font;
            font_changed(r);
        } else if (child == "Marker") {
            read_marker(r, at);
        } else if (child == "XRef") {
            read_xref(r, at);
        } else if (child == "XRefEnd") {
            skip_rest(r, child, at, true);
            if (r.mif.in_xref)
                end_xref(r);
            else
                report(r, at, "<XRefEnd> without an <XRef>");
        } else if (child == "FNote" || child == "AFrame" || child == "ATbl") {
            long id = number_value(r, child, at);
            if (id < 0)
                continue;
            if (child == "ATbl")
                r.mif.after_par.push_back(id), r.mif.after_par.push_back(at);
            else
                text(r, anchor(r, child == "FNote" ? 'N' : 'F', id, at));
        } else if (child == "Variable") {
            std::string name;
            read_fields(r, child, at, {{"VariableName", &name, false}});
            std::string label = "Variable: ";
            mif_text_html(label, name.substr(0, MAX_TITLE), r.mif.utf8);
            put_marker_label(r, "", at, label, "");
        } else {
            skip_rest(r, child, at, false);
        }
    }
}

// The paragraph properties of format `tag`.
void choose_format(preview_run &r, const std::string &tag, long line)
{
    r.statements.tag = tag;
    auto it = r.mif.pgf_tags.find(tag);
    if (it == r.mif.pgf_tags.end()) {
        report(r, line, "paragraph format `" + shown(tag) + "' is not in the PgfCatalog");
        r.statements.par = par_state();
        r.mif.par_font = font_state();
        r.mif.par_format = -1;
        return;
    }
    r.statements.par = r.statements.pars[it->second].par;
    r.mif.par_font = r.statements.pars[it->second].font;
    r.mif.par_format = long(it->second);
}

// Starts from the paragraph's format, or from the properties in force.
void restore_format(preview_run &r)
{
    r.statements.font = r.mif.par_font;
    if (r.mif.par_format >= 0)
        format_chosen(r, size_t(r.mif.par_format));
    else
        font_changed(r);
}

void read_para(preview_run &r, long line)
{
    std::vector<long> after;
    after.swap(r.mif.after_par);
    restore_format(r);
    while (next_child(r, "Para", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "PgfTag") {
            choose_format(r, string_value(r, child, at), at);
            restore_format(r);
        } else if (child == "Pgf") {
            // Overrides hold for the paragraphs after it too.
            read_pgf(r, at, r.statements.par, r.mif.par_font, nullptr);
            r.mif.par_format = -1;
            restore_format(r);
        } else if (child == "ParaLine") {
            read_paraline(r, at);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    if (r.mif.in_xref) {
        report(r, r.mif.xref_line, "<XRef> without its <XRefEnd> in the paragraph");
        end_xref(r);
    }
    start_par(r);
    finish_par(r);
    after.swap(r.mif.after_par);
    for (size_t i = 0; i + 1 < after.size(); i += 2)
        put(r.body.out, anchor(r, 'T', after[i], after[i + 1]));
    r.statements.font = r.mif.par_font;
}

// Paragraphs and notes: a note, a cell, a table's title.
void read_content(preview_run &r, const std::string &name, long line);

void read_fnote(preview_run &r, long line)
{
    long id = -1;
    body_capture saved;
    ++r.mif.captures;
    begin_capture(r, saved);
    while (next_child(r, "FNote", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "ID")
            id = number_value(r, "ID", at);
        else if (r.mif.text == "Para")
            read_para(r, at);
        else
            skip_rest(r, r.mif.text, at, false);
    }
    std::string html = end_capture(r, saved);
    --r.mif.captures;
    if (!new_id(r, line, id, r.mif.notes, "FNote", "ID"))
        return;
    r.mif.notes[id] = {html, line, 0};
}

void read_notes(preview_run &r, long line)
{
    while (next_child(r, "Notes", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "FNote")
            read_fnote(r, at);
        else
            skip_rest(r, r.mif.text, at, false);
    }
}

void read_content(preview_run &r, const std::string &name, long line)
{
    while (next_child(r, name, line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "Para")
            read_para(r, at);
        else if (r.mif.text == "Notes")
            read_notes(r, at);
        else
            skip_rest(r, r.mif.text, at, false);
    }
}

// ---- tables --------------------------------------------------------------------

// The shape of the table being read.
struct table_shape {
    long columns;                  // TblNumColumns, or MAX_COLUMNS when it was not given
    bool counted;                  // it was given: rows are checked against it
    std::vector<double> widths;    // TblColumnWidth in points
    bool columns_shown = false;    // the widths are written
};

// A cell: its straddles (clamped to the `room` left in the row), then its paragraphs.
void read_cell(preview_run &r, long line, long room, long *columns, long *rows)
{
    *columns = *rows = 1;
    bool open = false;
    auto open_cell = [&]() {
        if (open)
            return;
        open = true;
        if (*columns > room) {
            report(r, line, "<CellColumns " + std::to_string(*columns) + "> runs past the table's last column");
            *columns = room;
        }
        std::string td = "<td";
        if (*columns > 1)
            td += " colspan=\"" + std::to_string(*columns) + "\"";
        if (*rows > 1)
            td += " rowspan=\"" + std::to_string(*rows) + "\"";
        put(r.body.out, td + ">");
    };
    while (next_child(r, "Cell", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "CellColumns" || child == "CellRows") {
            long n = number_value(r, child, at);
            if (n >= 1)
                *(child == "CellColumns" ? columns : rows) = std::min(n, MAX_STRADDLE);
        } else if (child == "CellContent") {
            open_cell();
            read_content(r, child, at);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    open_cell();
    put(r.body.out, "</td>");
}

// A row: one cell per column, those under a straddle written empty and
// not shown. `below` counts, per column, the rows a straddle from above
// still covers.
void read_row(preview_run &r, long line, table_shape &shape, std::vector<long> &below)
{
    size_t n = size_t(shape.columns);
    std::vector<bool> covered(n);
    std::vector<long> straddle(n, 0);
    for (size_t c = 0; c < n; ++c)
        covered[c] = below[c] > 0;
    put(r.body.out, "<tr>");
    size_t col = 0;
    bool too_many = false;
    while (next_child(r, "Row", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text != "Cell") {
            skip_rest(r, r.mif.text, at, false);
            continue;
        }
        if (col >= n) {
            if (!too_many)
                report(r, at, "a row with more cells than the table's " + std::to_string(n) + " columns: dropped");
            too_many = true;
            skip_rest(r, "Cell", at, false);
            continue;
        }
        if (covered[col]) {
            skip_rest(r, "Cell", at, false);
            ++col;
            continue;
        }
        long columns, rows;
        read_cell(r, at, long(n - col), &columns, &rows);
        for (size_t c = col; c < col + size_t(columns); ++c) {
            covered[c] = true;
            straddle[c] = rows - 1;
        }
        ++col;
    }
    if (shape.counted && col < n) {
        report(r, line, "a row of " + std::to_string(col) + " cells in a table of " + std::to_string(n) + " columns");
        for (size_t c = col; c < n; ++c)
            if (!covered[c])
                put(r.body.out, "<td class=\"hole\"></td>");
    }
    put(r.body.out, "</tr>\n");
    for (size_t c = 0; c < n; ++c) {
        if (below[c] > 0)
            --below[c];
        if (straddle[c] > 0)
            below[c] = straddle[c];
    }
}

void read_rows(preview_run &r, const std::string &name, long line, table_shape &shape)
{
    if (!shape.columns_shown) {
        shape.columns_shown = true;
        if (!shape.counted)
            report(r, line, "rows before the table's <TblNumColumns>");
        if (!shape.widths.empty()) {
            std::string cols = "<colgroup>";
            for (double w : shape.widths) {
                char b[64];
                snprintf(b, sizeof b, "<col style=\"width:%.4gpt\">", std::fmax(1, std::fmin(2000, w)));
                cols += b;
            }
            put(r.body.out, cols + "</colgroup>\n");
        }
    }
    const char *group = name == "TblH" ? "thead" : name == "TblF" ? "tfoot" : "tbody";
    put(r.body.out, std::string("<") + group + ">\n");
    std::vector<long> below(size_t(shape.columns), 0);
    while (next_child(r, name, line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "Row")
            read_row(r, at, shape, below);
        else
            skip_rest(r, r.mif.text, at, false);
    }
    for (long b : below) {
        if (b > 0) {
            report(r, line, "a <CellRows> straddle runs past the last row of <" + name + ">");
            break;
        }
    }
    put(r.body.out, std::string("</") + group + ">\n");
}

void read_tbl(preview_run &r, long line)
{
    long id = -1;
    std::string tag, caption;
    table_shape shape = {MAX_COLUMNS, false, {}};
    body_capture saved;
    ++r.mif.captures;
    begin_capture(r, saved);
    while (next_child(r, "Tbl", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "TblID") {
            id = number_value(r, child, at);
        } else if (child == "TblTag") {
            tag = string_value(r, child, at);
        } else if (child == "TblNumColumns") {
            long n = number_value(r, child, at);
            if (shape.columns_shown) {
                report(r, at, "<TblNumColumns> after the rows");
            } else if (n < 1 || n > MAX_COLUMNS) {
                report(r, at, "a table of " + std::to_string(n) + " columns: the first " + std::to_string(MAX_COLUMNS)
                       + " are shown");
            } else {
                shape.columns = n;
                shape.counted = true;
            }
        } else if (child == "TblColumnWidth") {
            double w;
            if (measure_value(r, child, at, &w) && shape.widths.size() < size_t(MAX_COLUMNS))
                shape.widths.push_back(w);
        } else if (child == "TblTitle") {
            while (next_child(r, child, at)) {
                long sub_at = r.mif.tok_line;
                if (r.mif.text != "TblTitleContent") {
                    skip_rest(r, r.mif.text, sub_at, false);
                    continue;
                }
                body_capture title;
                begin_capture(r, title);
                read_content(r, "TblTitleContent", sub_at);
                caption += end_capture(r, title);
            }
        } else if (child == "TblH" || child == "TblBody" || child == "TblF") {
            read_rows(r, child, at, shape);
        } else if (child == "Notes") {
            read_notes(r, at);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    std::string rows = end_capture(r, saved);
    --r.mif.captures;
    if (shape.counted && shape.widths.size() > size_t(shape.columns))
        report(r, line, "more column widths than the table's columns");
    if (!new_id(r, line, id, r.mif.tables, "Tbl", "TblID"))
        return;
    std::string html = "<table class=\"tb\" title=\"";
    html_text(html, "Table " + std::to_string(id) + (tag.empty() ? "" : ": " + tag), MAX_TITLE);
    html += "\">";
    if (!caption.empty())
        html += "<caption>" + caption + "</caption>";
    r.mif.tables[id] = {html + "\n" + rows + "</table>\n", line, false};
}

// ---- frames --------------------------------------------------------------------

void read_frame(preview_run &r, long line)
{
    long id = -1;
    std::string type, file;
    double rect[4] = {0, 0, 0, 0};
    bool has_rect = false;
    while (next_child(r, "Frame", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "ID") {
            id = number_value(r, child, at);
        } else if (child == "FrameType") {
            type = word_value(r, child, at);
        } else if (child == "ShapeRect") {
            int n = 0;
            while (n < 4 && take_measure(r, child, at, &rect[n]))
                ++n;
            has_rect = n == 4;
            if (!has_rect)
                report(r, at, "<ShapeRect> wants four measures");
            skip_rest(r, child, at, has_rect);
        } else if (child == "ImportObject") {
            std::string di, old_form;
            read_fields(r, child, at, {{"ImportObFileDI", &di, false}, {"ImportObFile", &old_form, false}});
            if (file.empty())
                file = di.empty() ? old_form : plain_path(di);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    if (!new_id(r, line, id, r.mif.frames, "Frame", "ID"))
        return;
    std::string html = "<span class=\"fr";
    if (type == "Below" || type == "Top" || type == "Bottom" || type.empty())
        html += " below";
    html += "\"";
    if (has_rect) {
        char b[96];
        snprintf(b, sizeof b, " style=\"width:%.4gpt;height:%.4gpt\"", std::fmax(24, std::fmin(2000, rect[2])),
                 std::fmax(12, std::fmin(2000, rect[3])));
        html += b;
    }
    html += " title=\"";
    html_text(html, "Frame " + std::to_string(id) + (type.empty() ? "" : ", " + type), MAX_TITLE);
    html += "\">";
    if (file.empty()) {
        html += "Frame (nothing imported)";
    } else {
        html += "Frame: ";
        mif_text_html(html, file.substr(0, 1024), r.mif.utf8);
    }
    r.mif.frames[id] = {html + "</span>", line, false};
}

// ---- the document --------------------------------------------------------------

void read_flow(preview_run &r, long line)
{
    while (next_child(r, "TextFlow", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "Para")
            read_para(r, at);
        else if (r.mif.text == "Notes")
            read_notes(r, at);
        else
            skip_rest(r, r.mif.text, at, false);
    }
}

// After the flow: what was never anchored, the notes, and references
// whose target never came.
void finish_page(preview_run &r)
{
    // The notes are placed first: a table or a frame anchored in a note is
    // placed with it.
    std::string notes;
    if (!r.mif.note_order.empty()) {
        notes = "<section class=\"notes\"><h2>Notes</h2>\n";
        // Placing a note may number notes anchored in it.
        for (size_t i = 0; i < r.mif.note_order.size(); ++i) {
            mif_note &note = r.mif.notes[r.mif.note_order[i]];
            std::string n = std::to_string(i + 1);
            std::string html = placed(r, note.html, 1);
            notes += "<div class=\"note\" id=\"fn" + n + "\"><a class=\"an\" href=\"#fr" + n + "\">" + n +
                     "</a><div>" + html + "</div></div>\n";
        }
        notes += "</section>\n";
    }
    std::string lost;
    for (auto *objects : {&r.mif.tables, &r.mif.frames}) {
        for (auto &o : *objects) {
            if (o.second.placed)
                continue;
            report(r, o.second.line, std::string(objects == &r.mif.tables ? "table " : "frame ")
                   + std::to_string(o.first) + " is never anchored");
            o.second.placed = true;
            lost += "<div>" + placed(r, o.second.html, 1) + "</div>\n";
        }
    }
    if (!lost.empty())
        put(r.body.out, "<section class=\"lost\"><h2>Not anchored</h2>\n" + lost + "</section>\n");
    put(r.body.out, notes);
    lost.clear();
    for (auto &note : r.mif.notes) {
        if (note.second.number)
            continue;
        report(r, note.second.line, "note " + std::to_string(note.first) + " is never anchored");
        lost += "<div class=\"note\"><span class=\"an\">" + std::to_string(note.first) + "</span><div>"
            + placed(r, note.second.html, 1) + "</div></div>\n";
    }
    if (!lost.empty())
        put(r.body.out, "<section class=\"lost\"><h2>Notes not anchored</h2>\n" + lost + "</section>\n");
    for (size_t n = 0; n < r.mif.target_text.size(); ++n)
        if (!r.mif.target_marked[n] && r.mif.target_line[n])
            report(r, r.mif.target_line[n], "<XRef> to `" + shown(r.mif.target_text[n]) + "' matches no Cross-Ref marker");
}

}  // namespace

void read_mif(preview_run &r)
{
    r.mif.read = true;
    for (;;) {
        next_token(r);
        if (r.mif.tok == MT_END)
            break;
        long at = r.mif.tok_line;
        if (r.mif.tok == MT_CLOSE) {
            report(r, at, "'>' that closes no statement");
            continue;
        }
        if (r.mif.tok != MT_OPEN) {
            report(r, at, "data outside a statement: " + shown(r.mif.text));
            continue;
        }
        std::string name = r.mif.text;
        if (name == "MIFFile") {
            std::string version = word_value(r, name, at);
            r.mif.utf8 = strtod(version.c_str(), nullptr) >= 8;
        } else if (name == "Units") {
            std::string u = word_value(r, name, at);
            double points = u.size() > 1 && u[0] == 'U' ? unit_points(u.substr(1)) : 0;
            if (points > 0)
                r.mif.unit = points;
            else
                report(r, at, "<Units " + shown(u) + "> names no unit");
        } else if (name == "PgfCatalog") {
            read_pgf_catalog(r, at);
        } else if (name == "FontCatalog") {
            read_font_catalog(r, at);
        } else if (name == "XRefFormats") {
            read_xref_formats(r, at);
        } else if (name == "Tbls" || name == "AFrames") {
            const char *item = name == "Tbls" ? "Tbl" : "Frame";
            while (next_child(r, name, at)) {
                long item_at = r.mif.tok_line;
                if (r.mif.text == "Tbl" && name == "Tbls")
                    read_tbl(r, item_at);
                else if (r.mif.text == item)
                    read_frame(r, item_at);
                else
                    skip_rest(r, r.mif.text, item_at, false);
            }
        } else if (name == "TextFlow") {
            read_flow(r, at);
        } else if (name == "Para") {
            read_para(r, at);  // text outside a flow goes into a flow of its own
        } else {
            skip_rest(r, name, at, false);
        }
    }
    finish_page(r);
}
