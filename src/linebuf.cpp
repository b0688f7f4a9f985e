// The output line buffer: MML escaping, the blank rules, the font markup
// brought in before text, and newline, which writes the line as one line
// of the output with the pending paragraph tag before it.
#include "linebuf.h"

#include <cstring>
#include <string>

#include "body_sink.h"
#include "diag.h"
#include "lexer.h"
#include "matcher.h"
#include "source.h"

namespace {

inline void addchar(int c)
{
    addchar_at(run.line.obpos, c);
}

// Adds a character of the source so that the importer reads it as it is:
// '<', '>' and the backslash escaped, a byte above 0x7F as body text has it
// (its character's hex escape, or a blank where it has none).
inline void add_text_char(int c)
{
    if (c >= 0x80) {
        const cmd_entry *latin = lookup_char(c);
        if (latin != &other && !strchr(latin->tmpl, '%'))
            addtext(latin->tmpl, strlen(latin->tmpl));
        else
            addchar(' ');
        return;
    }
    if (c == '<' || c == '>' || c == '\\')
        addchar('\\');
    addchar(c);
}

// Adds one text character with MML escaping and the blank rules; output is
// known not to be suppressed.
inline void copy_text_char(int c)
{
    if (c == ' ' && matching_mode() != VERBATIM_MODE && blank_dropped(run.line.obpos, run.line.lastch))
        return;
    check_font_and_family();
    run.line.lastch = c;
    add_text_char(c);
}

}  // namespace

void note_suppression()
{
    run.line.quiet.line = current_line();
    ++run.line.quiet.count;
    run.line.quiet.text_after = false;
    run.line.quiet.by_end_document = false;
}

__attribute__((noinline)) void note_quiet_text(const char *text, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (!is_white(static_cast<unsigned char>(text[i])))
            run.line.quiet.text_after = true;
}

void addtext_by_chars(const char *text, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        addchar(text[i]);
}

namespace {

// Adds markup of the font.
__attribute__((noinline)) void add_font_markup(const font_change &memo)
{
    addtext(memo.markup, memo.length);
    run.line.lastch = 0;
}

}  // namespace

// Kept apart from the text path, so that a change undone before text, a
// frequent one, costs little there.  The markup of a font met before goes
// in here, where the rest is called, so that it saves no registers.
__attribute__((noinline)) void change_font()
{
    // A marker's text keeps the font as it is: the change waits for the
    // text after it.
    if (in_marker_text())
        return;
    const text_font next = take_next_font();
    if (next == run.mml_font.line)
        return;
    const font_change *memo = remembered_font_change(next);
    // Short markup goes in as one block; the line has room past its end.
    if (memo && memo->length <= 32 && run.line.obpos + memo->length <= BUFSIZE) {
        memcpy(run.line.outputbuf + run.line.obpos, memo->markup, 32);
        run.line.obpos += memo->length;
        run.line.lastch = 0;
        return;
    }
    add_font_markup(memo ? *memo : learn_font_change(next));
}

void appendchar(int c)
{
    if (run.line.discard_output > 0) {
        const char text = static_cast<char>(c);
        note_quiet_text(&text, 1);
        return;
    }
    run.line.nul_in_line |= c == 0;
    check_font_and_family();
    addchar(c);
    run.line.lastch = 0;
}

void appendstring(const char *text)
{
    append_raw(text, strlen(text));
}

void append_text(const char *text)
{
    if (run.line.discard_output > 0) {
        note_quiet_text(text, strlen(text));
        return;
    }
    check_font_and_family();
    for (; *text; ++text)
        add_text_char(static_cast<unsigned char>(*text));
    run.line.lastch = 0;
}

size_t begin_marker_text()
{
    if (enter_marker_text())
        run.line.marker_start = run.line.obpos;
    return run.line.obpos;
}

void drop_line()
{
    run.line.obpos = in_marker_text() ? run.line.marker_start : 0;
}

namespace {

// Adds a character as the marker's MIF string must hold it.  The importer
// passes the marker on with its escapes resolved, "\\", "\<" and "\>" with
// their backslash; so '\' and '>' go in as those, and the other escapes of
// the string, or a character code where it has none, behind a backslash
// written as "\x5c ".
void add_marker_char(int c)
{
    const char *mif = nullptr;
    switch (c) {
    case '\\': mif = "\\\\"; break;
    case '>': mif = "\\>"; break;
    case '\'': mif = "\\x5c q"; break;
    case '`': mif = "\\x5c Q"; break;
    case '\t': mif = "\\x5c t"; break;
    default:
        if (c != '<' && c >= 0x20 && c < 0x7f) {
            addchar(c);
            return;
        }
    }
    if (mif) {
        addtext(mif, strlen(mif));
        return;
    }
    static const char hex[] = "0123456789abcdef";
    const char code[] = {'\\', 'x', '5', 'c', ' ', 'x', hex[c >> 4], hex[c & 15], ' '};
    addtext(code, sizeof code);
}

}  // namespace

void end_marker_text(size_t start)
{
    leave_marker_text();
    if (start >= run.line.obpos)
        return;
    // Read the text as the importer would, dropping statements (nested
    // markers, anything a template put in), and write it again.
    const std::string mml(run.line.outputbuf + start, run.line.obpos - start);
    run.line.obpos = start;
    int statements = 0;
    for (size_t i = 0; i < mml.size(); ++i) {
        int c = static_cast<unsigned char>(mml[i]);
        if (c == '\\' && i + 1 < mml.size()) {
            c = static_cast<unsigned char>(mml[++i]);
            if (c == 'x') {
                // Two digits and the blank that ends the escape.
                c = 0;
                for (int digits = 0; digits < 2 && i + 1 < mml.size(); ++digits) {
                    const int d = static_cast<unsigned char>(mml[i + 1]);
                    const int low = d | 0x20;
                    const int value = is_digit(d) ? d - '0' : low >= 'a' && low <= 'f' ? low - 'a' + 10 : -1;
                    if (value < 0)
                        break;
                    c = c * 16 + value;
                    ++i;
                }
                if (i + 1 < mml.size() && mml[i + 1] == ' ')
                    ++i;
            } else if (c == 't') {
                c = '\t';
            }
        } else if (c == '<') {
            ++statements;
            continue;
        } else if (c == '>') {
            statements -= statements > 0;
            continue;
        } else if (c == '\n') {
            c = ' ';
        }
        if (statements == 0)
            add_marker_char(c);
    }
}

void copychar(int c)
{
    run.line.nul_in_line |= c == 0;
    if (run.line.discard_output <= 0) {
        copy_text_char(c);
    } else {
        const char text = static_cast<char>(c);
        note_quiet_text(&text, 1);
    }
}

void backup_white_space()
{
    while (run.line.obpos > 0 && run.line.outputbuf[run.line.obpos - 1] == ' ') {
        if (run.line.obpos >= 5 && run.line.outputbuf[run.line.obpos - 5] == '\\' &&
            run.line.outputbuf[run.line.obpos - 4] == 'x')
            return;
        --run.line.obpos;
    }
}

// An empty line, then the tag on a line of its own.
static void write_tag_line(const char *tag)
{
    // One piece where the tag is short, as tags are.
    const size_t len = strlen(tag);
    char piece[128];
    if (len + 2 > sizeof piece) {
        emit("\n", 1);
        emit(tag, len);
        emit("\n", 1);
        return;
    }
    piece[0] = '\n';
    memcpy(piece + 1, tag, len);
    piece[len + 1] = '\n';
    emit(piece, len + 2);
}

namespace {

// In verbatim text every line is a paragraph: the pending tag, or an empty
// line, goes before it.
void emit_verbatim_lead()
{
    if (const char *tag = pending_tag())
        emit(tag, strlen(tag));
    else
        emit("\n", 1);
}

// Where a line of `len` characters may be broken: after its last blank of
// text, else after its last complete piece (a character, an escape or a
// statement); never within a statement or an escape.  0 where there is no
// such place.
size_t break_point(size_t len)
{
    size_t after_blank = 0, after_piece = 0;
    int depth = 0;  // of statements open
    for (size_t i = 0; i < len;) {
        const char c = run.line.outputbuf[i];
        if (c == '\\') {
            // An escaped character, or a hex escape up to its blank.
            size_t next = i + 2;
            if (i + 1 < len && run.line.outputbuf[i + 1] == 'x') {
                while (next < len && run.line.outputbuf[next] != ' ')
                    ++next;
                ++next;
            }
            if (next > len)
                break;
            i = next;
        } else {
            ++i;
            if (c == '<')
                ++depth;
            else if (c == '>')
                depth -= depth > 0;
            else if (c == ' ' && depth == 0)
                after_blank = i;
        }
        if (depth == 0)
            after_piece = i;
    }
    return after_blank ? after_blank : after_piece;
}

}  // namespace

size_t break_line(size_t pos)
{
    // Marker text is rewritten from where it began, and a NUL ends the line.
    if (in_marker_text() || run.line.nul_in_line)
        return NO_BREAK;
    const size_t cut = break_point(pos);
    if (cut == 0)
        return NO_BREAK;
    if (current_env()->mode == VERBATIM_MODE) {
        if (!run.line.line_continued)
            emit_verbatim_lead();
        emit(run.line.outputbuf, cut);
        emit("\n", 1);
        run.line.line_continued = true;
    } else {
        size_t start = 0;
        while (start < cut && is_white(static_cast<unsigned char>(run.line.outputbuf[start])))
            ++start;
        if (start < cut) {
            if (pending_tag()) {
                write_tag_line(pending_tag());
                pending_tag_written();
            }
            emit(run.line.outputbuf + start, cut - start);
            emit("\n", 1);
            run.line.line_continued = true;
        }
    }
    memmove(run.line.outputbuf, run.line.outputbuf + cut, pos - cut);
    return pos - cut;
}

line_kind newline()
{
    if (in_marker_text()) {
        // Within a marker's text a line end is a blank.
        if (run.line.discard_output <= 0)
            addchar(' ');
        return LINE_APART;
    }
    if (run.line.discard_output > 0 && run.line.obpos == 0 && !run.line.line_continued)
        return LINE_APART;
    // The buffer is written as a C string: it ends at its first NUL.  The
    // line feed that ends it takes the place of the terminator.
    size_t len = run.line.obpos;
    if (run.line.nul_in_line) {
        if (const char *nul = static_cast<const char *>(memchr(run.line.outputbuf, '\0', run.line.obpos)))
            len = static_cast<size_t>(nul - run.line.outputbuf);
        run.line.nul_in_line = false;
    }
    run.line.outputbuf[len] = '\n';
    line_kind held = LINE_APART;
    if (current_env()->mode == VERBATIM_MODE) {
        // The tag, or an empty line, before the line's first part.
        if (!run.line.line_continued)
            emit_verbatim_lead();
        emit(run.line.outputbuf, len + 1);
    } else {
        size_t start = 0;
        while (start < len && is_white(static_cast<unsigned char>(run.line.outputbuf[start])))
            ++start;
        if (start == len && run.line.line_continued) {
            // The line went out whole in its parts.
            run.line.lastch = 0;
            held = LINE_TEXT;
        } else if (start == len) {
            held = LINE_EMPTY;
        } else {
            if (pending_tag()) {
                write_tag_line(pending_tag());
                pending_tag_written();
            }
            emit(run.line.outputbuf + start, len + 1 - start);
            run.line.lastch = 0;
            held = LINE_TEXT;
        }
    }
    run.line.obpos = 0;
    run.line.line_continued = false;
    if (run.line.overflow) {
        report<MSG_OUTPUT_OVERFLOW>();
        run.line.overflow = false;
    }
    return held;
}

bool line_open()
{
    return run.line.obpos > 0 || run.line.line_continued;
}

void hold_line(held_line &held)
{
    auto &line = run.line;
    held.text.assign(line.outputbuf, line.obpos);
    held.lastch = line.lastch;
    held.line_continued = line.line_continued;
    held.nul_in_line = line.nul_in_line;
    held.font = run.mml_font.line;
    hold_formats(held);
    line.obpos = 0;
    line.lastch = 0;
    line.line_continued = false;
    line.nul_in_line = false;
}

void resume_line(held_line &held)
{
    auto &line = run.line;
    memcpy(line.outputbuf, held.text.data(), held.text.size());
    line.obpos = held.text.size();
    line.lastch = held.lastch;
    line.line_continued = held.line_continued;
    line.nul_in_line = held.nul_in_line;
    run.mml_font.line = held.font;
    resume_formats(held);
    held.text.clear();
}

bool line_begins_paragraph()
{
    const auto &line = run.line;
    if (!pending_tag() || line.line_continued)
        return false;
    for (size_t i = 0; i < line.obpos; ++i)
        if (!is_white(static_cast<unsigned char>(line.outputbuf[i])))
            return true;
    return false;
}
