// The template runner: reads each template into steps, keeps the steps of
// the tables' templates for the run, and runs them against the input and
// the line buffer; quick templates need neither.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diag.h"
#include "diversions.h"
#include "formats.h"
#include "graphic_options.h"
#include "lexer.h"
#include "linebuf.h"
#include "matcher.h"
#include "recursion.h"
#include "references.h"
#include "source.h"
#include "table_structure.h"
#include "writer.h"

namespace {

// Where the cache's slot for a template is.
size_t slot_of(const char *tmpl)
{
    // The key is the address, not the text, so equal templates at two addresses take two slots.
    // The shift leaves the top 11 bits of the 64-bit product, a number from 0 to 2047, which
    // find() uses as an index without a modulus.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(tmpl) * 0x9E3779B97F4A7C15u) >> 53);
}

}  // namespace

// The date is taken from SOURCE_DATE_EPOCH when set, so output can be pinned;
// a value that is no time that can be written is reported once, and the
// current time is used.
struct tm run_time()
{
    time_t now;
    struct tm tmbuf;
    const char *epoch = getenv("SOURCE_DATE_EPOCH");
    bool pinned = false;
    if (epoch && *epoch) {
        char *endp = nullptr;
        errno = 0;
        const long long secs = strtoll(epoch, &endp, 10);
        now = static_cast<time_t>(secs);
        pinned = *endp == '\0' && errno == 0 && now == secs && gmtime_r(&now, &tmbuf);
        if (!pinned && !run.templ.epoch_reported) {
            report<MSG_UNUSABLE_EPOCH>(epoch);
            run.templ.epoch_reported = true;
        }
    }
    if (!pinned) {
        now = time(nullptr);
        localtime_r(&now, &tmbuf);
    }
    return tmbuf;
}

namespace {

void format_date(char *out, size_t size)
{
    const struct tm when = run_time();
    if (strftime(out, size, "%a %b %d %H:%M:%S %Y", &when) == 0)
        out[0] = '\0';
}

// A blank, the date in italic, and a blank in the font that was in effect.
__attribute__((noinline)) void run_date_code()
{
    char date[64];
    format_date(date, sizeof date);
    // The doubled percent signs come out of snprintf as single ones, so the inner template reads "
    // %fI", the date, "%f0 ". Its "%f0" goes back to the format at the start of this inner
    // template. The text lies on the stack, so it has to go through GProc: the cache goes by
    // address and would later find these steps for another text.
    char tmpl[96];
    snprintf(tmpl, sizeof tmpl, " %%fI%s%%f0 ", date);
    GProc(tmpl);
}

void unknown_code(int c)
{
    report<MSG_BAD_CONTROL_CODE>(c);
}

// -x: a command without a row that is \the and a counter's name writes
// the counter's text; false for any other, which is reported as unknown
// here (the lookup leaves such names to this).  Out of line: unknown
// commands are few.
__attribute__((noinline)) bool write_counter_text()
{
    std::string text;
    if (!printed_counter_text(token_text(), text)) {
        if (strncmp(token_text(), "\\the", 4) == 0 && token_text()[4])
            report_unknown_command(token_text());
        return false;
    }
    out().text(text.data(), text.size());
    return true;
}

// "%b": the token text, with letters in formulas set in Times italic.  Out
// of line: its call to the writer, inlined, had run_row_template save
// registers for every template it runs.
__attribute__((noinline)) void print_token(const char *entry_family, int16_t entry_font)
{
    if (in_formula() &&
        is_letter(static_cast<unsigned char>(token_text()[0]))) {
        set_next_font(static_cast<int16_t>(next_font() | 0x40));
        set_next_family(TIMESFAMILY);
    }
    out().text(token_text(), strlen(token_text()));
    set_next_font(entry_font);
    set_next_family(entry_family);
}

// The name of the braced argument the input goes on with, read ahead
// without reading it: empty unless the buffer holds all of it and it is
// plain characters.
std::string_view name_ahead()
{
    if (peek_char() != '{')
        return {};
    const std::string_view ahead = buffered_chars();
    const size_t end = ahead.find_first_of("}{\\%\n");
    if (end == std::string_view::npos || ahead[end] != '}')
        return {};
    return ahead.substr(0, end);
}

// What the brackets of the optional argument the input goes on with hold
// (braces nest in it), read ahead without reading it: empty unless the
// buffer holds all of it.
std::string options_ahead()
{
    const std::string_view ahead = buffered_chars();
    size_t i = 0;
    for (int c = peek_char(); c != '['; c = static_cast<unsigned char>(ahead[i++]))
        if (!is_white(c) || i == ahead.size())
            return {};
    int depth = 0;
    for (size_t end = i; end < ahead.size(); ++end) {
        if (ahead[end] == ']' && depth == 0)
            return std::string(ahead.substr(i, end - i));
        depth += ahead[end] == '{' ? 1 : ahead[end] == '}' ? -1 : 0;
    }
    return {};
}

// An imported graphic begins: its options, read ahead, are then read as
// "%o" reads them, output suppressed; the call carries them and the name
// that follows, read ahead.
void begin_graphic()
{
    const std::string options = options_ahead();
    suppress_output();
    match_opt_arg();
    resume_output();
    imported_graphic graphic = read_graphic_options(options);
    // The blanks before the name, which "%(V){" passes as well.
    while (is_white(lookahead()))
        readch();
    graphic.name = name_ahead();
    out().graphic_begin(graphic);
}

// What the braces of the argument the input goes on with hold (braces
// nest in it), read ahead without reading it: empty unless the buffer
// holds all of it.
std::string group_ahead()
{
    if (peek_char() != '{')
        return {};
    const std::string_view ahead = buffered_chars();
    int depth = 0;
    for (size_t end = 0; end < ahead.size(); ++end) {
        if (ahead[end] == '}' && depth == 0)
            return std::string(ahead.substr(0, end));
        depth += ahead[end] == '{' ? 1 : ahead[end] == '}' ? -1 : 0;
    }
    return {};
}

// \epsfig{file=plot.eps,width=3cm} and \psfig{figure=...}: the keys, read
// ahead, give the graphic's name and size; the argument, converted after
// the call, is the text between it and the graphic's end.
void begin_keyed_graphic()
{
    const std::string keys = group_ahead();
    imported_graphic graphic = read_graphic_options(keys);
    graphic.argument_shown = true;
    out().graphic_begin(graphic);
}

// \epsffile{plot.eps}: the size that \epsfxsize and \epsfysize set, which
// they set for this graphic alone.
void begin_epsf_graphic()
{
    template_state &t = run.templ;
    imported_graphic graphic;
    graphic.width = read_graphic_length(t.epsf_width);
    graphic.height = read_graphic_length(t.epsf_height);
    t.epsf_width.clear();
    t.epsf_height.clear();
    graphic.argument_shown = true;
    graphic.name = name_ahead();
    out().graphic_begin(graphic);
}

bool is_digit(int c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

bool is_ascii_letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// \epsfxsize=3cm (`width`) or \epsfysize=3cm: the length is kept for the
// next \epsffile.  Its characters up to its unit are read and written as
// the text they are, which an output with frames drops; a length that a
// command names (0.5\textwidth) leaves the command to be converted, and
// one after blanks (\epsfxsize 3cm) all of its text, the blanks being
// the text's.
void set_epsf_size(bool width)
{
    const int first = lookahead();
    if (first != '=' && first != ' ' && !is_digit(first))
        return;
    std::string ahead(1, static_cast<char>(first));
    ahead += buffered_chars().substr(0, 64);
    size_t i = 0;
    while (i < ahead.size() && ahead[i] == ' ')
        ++i;
    if (i < ahead.size() && ahead[i] == '=')
        ++i;
    while (i < ahead.size() && ahead[i] == ' ')
        ++i;
    const size_t number = i;
    while (i < ahead.size() && is_digit(static_cast<unsigned char>(ahead[i])))
        ++i;
    size_t end = i;
    while (i < ahead.size() && ahead[i] == ' ')
        ++i;
    size_t length_end = i;
    if (i + 1 < ahead.size() && is_ascii_letter(ahead[i]) && is_ascii_letter(ahead[i + 1])) {
        end = length_end = i + 2;
    } else if (i < ahead.size() && ahead[i] == '\\') {
        length_end = i + 1;
        while (length_end < ahead.size() && is_ascii_letter(ahead[length_end]))
            ++length_end;
    }
    (width ? run.templ.epsf_width : run.templ.epsf_height) = ahead.substr(number, length_end - number);
    if (first == ' ')
        return;
    for (size_t k = 0; k < end; ++k)
        readch();
    imported_graphic setting;
    setting.argument_shown = setting.size_alone = true;
    writer &w = out();
    w.graphic_begin(setting);
    w.text(ahead.data(), end);
    w.graphic_end();
}

// "%[x" and "%]x": a construct begins and ends; x is 'f' a footnote, 'c' a
// citation, 'G' an imported graphic (its optional argument read with
// it), 'l' a label (which has no end: its
// name is read ahead), a frame ('I' a figure, 'T' a table float, 'M' a
// margin note, 'P' a picture), else a reference to a label: 'g' its page,
// 'e' its equation number, 'r' its number.  Tables: "%[t" a table begins, "%[w"
// one with a total width, "%]t" it ends; "%]a" a cell ends at an
// ampersand (a tab stop outside a table), "%]R" a row ends and "%[R" the
// next begins; "%]h" a heading ends (\endhead), "%]F" the first page's
// (\endfirsthead), "%]o" a footing (\endfoot), "%]L" the last page's
// (\endlastfoot), "%]m" a rule that may close a heading (\midrule);
// "%[m" a cell spans rows (\multirow); "%[b" a tabbing environment
// begins, "%]s" a tab stop of it ends a cell.  Graphics of epsf and
// psfig: "%[E" \epsfig's or \psfig's begins, "%[p" \epsffile's, ended
// by "%]G"; "%[x" \epsfxsize, "%[y" \epsfysize set their size.
void construct_code(bool begins, int construct)
{
    writer &w = out();
    switch (construct) {
    case 't': begins ? table_begins(false) : table_ends(); return;
    case 'w': table_begins(true); return;
    case 'b': tabbing_begins(); return;
    case 's': tab_stop_here(); return;
    case 'E': begin_keyed_graphic(); return;
    case 'p': begin_epsf_graphic(); return;
    case 'x': set_epsf_size(true); return;
    case 'y': set_epsf_size(false); return;
    case 'a':
        if (!cell_ends_here()) {
            w.trim_white_space();
            w.tab();
        }
        return;
    case 'R': begins ? row_begins_here() : row_ends_here(); return;
    case 'h': case 'F': case 'o': case 'L': heading_ends_here(construct); return;
    case 'm': begins ? cell_rows_ahead() : heading_ends_here('m'); return;
    default: break;
    }
    switch (construct) {
    case 'f': begins ? w.footnote_begin() : w.footnote_end(); break;
    case 'c': begins ? w.citation_begin() : w.citation_end(); break;
    case 'G': begins ? begin_graphic() : w.graphic_end(); break;
    case 'I':
    case 'T':
    case 'M':
    case 'P': {
        const frame_kind kind = construct == 'I'   ? FRAME_FIGURE
                                : construct == 'T' ? FRAME_TABLE
                                : construct == 'M' ? FRAME_MARGIN_NOTE
                                                   : FRAME_PICTURE;
        begins ? w.frame_begin(kind) : w.frame_end(kind);
        break;
    }
    case 'l': {
        const std::string_view name = name_ahead();
        w.label(name.data(), name.size());
        break;
    }
    default:
        if (begins)
            w.reference_begin(construct == 'g' ? REF_PAGE : construct == 'e' ? REF_EQUATION : REF_NUMBER);
        else
            w.reference_end();
        break;
    }
}

// Codes that take a second character.
struct second_char_codes {
    bool of[256];
    constexpr second_char_codes() : of()
    {
        for (unsigned char c : {'=', '?', 'D', 'I', 'O', 'f', 's', '[', ']'})
            of[c] = true;
    }
};
constexpr second_char_codes second_char;
// The index has to be 0 to 255, so callers convert a template character to unsigned char first.
const bool (&takes_second)[256] = second_char.of;

// The format state and mode when a template began, which "%f0", "%&" and
// "%@" go back to.
struct template_entry {
    const char *family;
    int16_t font;
    int16_t size;
    int mode;
    template_entry() : family(next_family()), font(next_font()), size(next_size()), mode(matching_mode()) {}
};

// Reads a template as the interpreter would, without running it.
std::vector<template_step> read_template(const char *tmpl)
{
    std::vector<template_step> steps;
    auto add = [&](uint16_t op, int second, bool plus, const char *text, size_t length) {
        template_step step{op, static_cast<unsigned char>(second), plus, static_cast<uint32_t>(length), {text}};
        steps.push_back(step);
        return &steps.back();
    };
    auto stop = [&](uint16_t op, int code) { add(op, code, false, nullptr, 0); };
    for (const char *p = tmpl;;) {
        int c = static_cast<unsigned char>(*p++);
        if (c == '\0')
            break;
        if (c != '%') {
            const char *run = p - 1;
            while (*p && *p != '%')
                ++p;
            // The text's special characters and tabs are steps of their own.
            for (size_t left = static_cast<size_t>(p - run); left > 0;) {
                const notation_piece piece = notation_at(run, left);
                switch (piece.kind) {
                case notation_piece::STATEMENT: add(STEP_TEXT, 0, false, run, piece.length); break;
                case notation_piece::SPECIAL: add(STEP_SPECIAL, piece.code, false, nullptr, 0); break;
                case notation_piece::TAB: add(STEP_TAB, 0, false, nullptr, 0); break;
                case notation_piece::HARD_SPACE: add(STEP_HARD_SPACE, 0, false, nullptr, 0); break;
                }
                run += piece.length;
                left -= piece.length;
            }
            continue;
        }
        int code = static_cast<unsigned char>(*p);
        if (code == '\0') {
            stop(STEP_BAD_CODE, '%');
            return steps;
        }
        ++p;
        int second = 0;
        bool plus = false;
        if (takes_second[code]) {
            if (code == 'D' && *p == '+') {
                ++p;
                plus = true;
            }
            second = static_cast<unsigned char>(*p);
            if (second == '\0') {
                stop(STEP_BAD_CODE, code);
                return steps;
            }
            ++p;
        }
        if (code == '(') {
            int letter = static_cast<unsigned char>(*p);
            if (letter == '\0') {
                stop(STEP_BAD_CODE, code);
                return steps;
            }
            ++p;
            if (*p)
                ++p;  // the closing parenthesis
            add(STEP_PROC, letter, false, p, 0);
            return steps;
        }
        if (code == '<' || code == 'P') {
            // The tag runs up to and including the first '>'.
            const char *start = code == '<' ? p - 1 : p;
            const char *close = strchr(p, '>');
            size_t len = close ? static_cast<size_t>(close + 1 - start) : 0;
            if (!close || len >= 128) {
                stop(STEP_BAD_CODE, code);
                return steps;
            }
            if (code == '<') {
                if (const para_format *para = find_para_format(start, len))
                    add(STEP_PARA_TAG, 0, false, nullptr, 0)->para = para;
                else
                    add(STEP_BAD_PARA_TAG, 0, false, start, len);
            } else {
                if (const char_format *chr = find_char_format(start, len))
                    add(STEP_SIZE_TAG, 0, false, nullptr, 0)->chr = chr;
                else
                    add(STEP_BAD_SIZE_TAG, 0, false, start, len);
            }
            p = close + 1;
            continue;
        }
        add(static_cast<uint16_t>(code), second, plus, nullptr, 0);
    }
    stop(STEP_END, 0);
    return steps;
}

unsigned run_steps(const template_step *step)
{
    const template_entry entry;
    for (;; ++step) {
        switch (step->op) {
        case STEP_TEXT:
            out().statement(step->text, step->length);
            break;
        case STEP_SPECIAL:
            out().special(step->second);
            break;
        case STEP_TAB:
            out().tab();
            break;
        case STEP_HARD_SPACE:
            out().hard_space();
            break;
        case STEP_PARA_TAG:
            end_line();
            used_mark(step->para) = 1;
            out().paragraph(step->para);
            break;
        case STEP_BAD_PARA_TAG:
            end_line();
            report<MSG_PARA_TAG_UNREGISTERED>(std::string(step->text, step->length).c_str());
            break;
        case STEP_SIZE_TAG:
            set_next_family(TIMESFAMILY);
            set_next_font(0);
            set_next_size(step->chr->size);
            break;
        case STEP_BAD_SIZE_TAG:
            set_next_family(TIMESFAMILY);
            set_next_font(0);
            report<MSG_BAD_CHAR_FORMAT_TAG>(static_cast<int>(step->length), step->text);
            break;
        case STEP_PROC:
            if (proc_fn proc = procedure_for(step->second))
                return proc(step->text);
            report<MSG_BAD_PROC_CODE>(step->second);
            return MATCH_NOTHING;
        case STEP_BAD_CODE:
            unknown_code(step->second);
            return MATCH_NOTHING;
        case STEP_END:
            return MATCH_NOTHING;
        case '\b':
            out().trim_white_space();
            break;
        case ' ':
            while (is_white(lookahead()))
                readch();
            break;
        case '!': {
            if (const char_format *chr = get_char_format(get_para_format(current_env()->paratag))) {
                set_next_font(chr->font);
                set_next_family(chr->family);
                set_next_size(chr->size);
            }
            break;
        }
        case '#':
            run_date_code();
            break;
        case '&':
            switch (current_env()->amp_code) {
            case 'P':
                paragraph_tag(last_tag());
                if (current_env()->mode != TABLE_MODE) {
                    set_next_family(entry.family);
                    set_next_font(entry.font);
                    set_next_size(entry.size);
                }
                break;
            case 'H':
                out().line_break();
                break;
            default:
                break;
            }
            break;
        case '*':
            if (lookahead() == '*')
                readch();
            break;
        case '+':
            suppress_output();
            break;
        case '-':
            resume_output();
            break;
        case '=':
            switch (step->second) {
            case 'm': set_matching_mode(MATH_MODE); break;
            case 'p': set_matching_mode(PARA_OR_LR_MODE); break;
            case 't': set_matching_mode(TABLE_MODE); break;
            default: report<MSG_UNSUPPORTED_MODE_CODE>(step->second); break;
            }
            break;
        case '?':
            switch (step->second) {
            case 'a':
                break;
            case 'm':
                if (!in_formula())
                    report<MSG_OUTSIDE_MATH>(token_text());
                break;
            case 'p':
                if (in_formula())
                    report<MSG_INSIDE_MATH>(token_text());
                break;
            default:
                report<MSG_UNKNOWN_MODE_CODE>(step->second);
                break;
            }
            break;
        case '@':
            set_matching_mode(entry.mode);
            break;
        case 'D':
            divert_to_buffer(step->second - '0', step->plus);
            break;
        case 'I':
            insert_from_buffer(step->second - '0');
            break;
        case 'T':
            end_line();
            paragraph_tag(current_env()->paratag);
            break;
        case 'X':
            out().drop_line();
            break;
        case 'O':
            // A delimited piece right after the command, an overlay "<...>" or a
            // trim "(...)".
            skip_delimited(step->second, step->second == '(' ? ')' : '>');
            break;
        case '{':
            // The rest of the template reads a braced argument that may be absent.
            if (!brace_follows())
                return MATCH_NOTHING;
            break;
        case 'U':
            // \the and a counter's name has no row of its own: its text.
            if (token_text()[1] == 't' && write_counter_text())
                break;
            // What an unknown command of text takes as it stands: an overlay
            // and an optional argument.  In a formula a bracket is the formula's.
            if (!in_formula()) {
                skip_delimited('<', '>');
                skip_delimited('[', ']');
                // Its braced arguments are pieces that LaTeX prints apart (a
                // title and its text): a blank between them keeps their
                // words apart.  Read as one argument of another command's
                // template, it takes none: what follows is that template's.
                // Nesting too deep reads no argument: the loop ends there.
                for (bool first = true; !read_as_one_argument() && lookahead() == '{' && brace_follows();
                     first = false) {
                    if (!first)
                        out().statement(" ", 1);
                    if (!match_one_unit())
                        break;
                }
            }
            break;
        case 'L':
            // The rest of the input line, up to its line feed.
            while (lookahead() != '\n' && lookahead() != -1)
                readch();
            break;
        case 'b':
            print_token(entry.family, entry.font);
            break;
        case 'f':
            switch (step->second) {
            case '0':
                set_next_family(entry.family);
                set_next_font(entry.font);
                set_next_size(entry.size);
                break;
            case 'A': set_next_family(TIMESFAMILY); set_next_font(0x04); break;
            case 'B': set_next_family(TIMESFAMILY); set_next_font(0x20); break;
            case 'C': set_next_family(COURIERFAMILY); set_next_font(0); break;
            case 'I': set_next_family(TIMESFAMILY); set_next_font(0x40); break;
            case 'S': set_next_family(SYMBOLFAMILY); set_next_font(0); break;
            case 'T': set_next_family(TIMESFAMILY); set_next_font(0); break;
            case 'V': set_next_family(HELVETICAFAMILY); set_next_font(0); break;
            // The family alone, the style kept: fonts of today's LaTeX combine.
            case 'r': set_next_family(TIMESFAMILY); break;
            case 's': set_next_family(HELVETICAFAMILY); break;
            case 't': set_next_family(COURIERFAMILY); break;
            default: report<MSG_BAD_FONT_CODE>(step->second); break;
            }
            break;
        case 'n':
            end_line();
            break;
        case 'o':
            suppress_output();
            match_opt_arg();
            resume_output();
            break;
        case 'p':
            match_one_unit();
            break;
        case 's':
            switch (step->second) {
            case 'H': set_next_font(static_cast<int16_t>((next_font() & ~0x03) + 0x01)); break;
            case 'L': set_next_font(static_cast<int16_t>((next_font() & ~0x03) + 0x02)); break;
            case 'N': set_next_font(static_cast<int16_t>(next_font() & ~0x03)); break;
            case 'P': set_next_font(0); break;
            case 'U': set_next_font(static_cast<int16_t>(next_font() | 0x10)); break;
            // One attribute of the style, the others kept.
            case 'B': set_next_font(static_cast<int16_t>(next_font() | 0x20)); break;
            case 'M': set_next_font(static_cast<int16_t>(next_font() & ~0x20)); break;
            case 'I': set_next_font(static_cast<int16_t>((next_font() & ~0x04) | 0x40)); break;
            case 'A': set_next_font(static_cast<int16_t>((next_font() & ~0x40) | 0x04)); break;
            case 'R': set_next_font(static_cast<int16_t>(next_font() & ~0x44)); break;
            // Emphasis turns slanted text upright and upright text italic.
            case 'E': {
                const int16_t font = next_font();
                set_next_font(static_cast<int16_t>(font & 0x44 ? font & ~0x44 : font | 0x40));
                break;
            }
            default: report<MSG_UNKNOWN_STYLE_CODE>(step->second); break;
            }
            break;
        case '[':
        case ']':
            construct_code(step->op == '[', step->second);
            break;
        case 'x':
            suppress_output();
            match_one_unit();
            resume_output();
            break;
        case 'z':
            skip_arg();
            break;
        default:
            unknown_code(step->op);
            break;
        }
    }
}


// The most frequent templates need neither: words and unknown characters,
// line ends, the empty ones and the result codes of delimiters.
inline bool run_quick_template(const char *tmpl, unsigned &result)
{
    result = MATCH_NOTHING;
    if (tmpl[0] == '%') {
        // A lone "%" is a code cut short, which the steps report.
        if (tmpl[1] == '\0')
            return false;
        if (tmpl[2] == '\0') {
            if (tmpl[1] == 'b') {
                print_token(next_family(), next_font());
                return true;
            }
            if (tmpl[1] == 'n') {
                end_line();
                return true;
            }
        } else if (tmpl[1] == '(' && tmpl[2] == 'D' && tmpl[3] == ')') {
            result = DelimiterProc(tmpl + 4);
            return true;
        }
        return false;
    }
    return tmpl[0] == '\0';
}

__attribute__((noinline)) unsigned run_template_once(const char *tmpl)
{
    // The steps belong to this call and are freed on return, so nothing may keep a pointer to
    // them.
    const std::vector<template_step> steps = read_template(tmpl);
    return run_steps(steps.data());
}

}  // namespace

// Null when the cache is full.
const template_step *template_cache::find(const char *tmpl)
{
    size_t i = slot_of(tmpl);
    // Collisions move on to the next slot, wrapping at the end. The loop ends because learn()
    // leaves half the slots free. On a miss, i is the free slot where the template belongs, and
    // learn() fills it without a second search.
    for (; slots[i].key; i = (i + 1) % SLOTS)
        if (slots[i].key == tmpl)
            return slots[i].steps;
    return learn(tmpl, i);
}

__attribute__((noinline)) const template_step *template_cache::learn(const char *tmpl, size_t i)
{
    // Templates learned before this limit are still found; later ones are read anew at each use.
    if (used >= SLOTS / 2)
        return nullptr;
    const std::vector<template_step> read = read_template(tmpl);
    // Blocks are added and not resized, because run_steps may be in the middle of steps handed out
    // earlier. The rest of the old block is left unused. A template longer than BLOCK gets a block
    // of its own length. The two counts must start out equal, so that the first template makes a
    // block before blocks.back() is used.
    if (read.size() > block_size - block_used) {
        block_size = std::max(BLOCK, read.size());
        blocks.emplace_back(new template_step[block_size]);
        block_used = 0;
    }
    template_step *place = blocks.back().get() + block_used;
    std::copy(read.begin(), read.end(), place);
    block_used += read.size();
    slots[i] = {tmpl, place};
    ++used;
    return place;
}

void paragraph_tag(const char *tag)
{
    if (const para_format *para = get_para_format(tag))
        out().paragraph(para);
}

// For templates whose storage may be short-lived: it does not touch the cache.
unsigned GProc(const char *tmpl)
{
    unsigned result;
    if (fast_paths.quick_templates && run_quick_template(tmpl, result))
        return result;
    return run_template_once(tmpl);
}

unsigned run_row_template(const char *tmpl)
{
    unsigned result;
    if (fast_paths.quick_templates && run_quick_template(tmpl, result))
        return result;
    if (!fast_paths.template_cache)
        return run_template_once(tmpl);
    if (const template_step *steps = run.templ.templates.find(tmpl))
        return run_steps(steps);
    return run_template_once(tmpl);
}
