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

// The fields of run.line.
constexpr auto &discard_output = run.line.discard_output;
constexpr auto &quiet = run.line.quiet;
constexpr auto &outputbuf = run.line.outputbuf;
constexpr auto &obpos = run.line.obpos;
constexpr auto &overflow = run.line.overflow;
constexpr auto &lastch = run.line.lastch;
constexpr auto &nlcnt = run.line.nlcnt;
constexpr auto &nul_in_line = run.line.nul_in_line;
constexpr auto &marker_start = run.line.marker_start;
constexpr auto &line_continued = run.line.line_continued;

inline void addchar(int c)
{
    addchar_at(obpos, c);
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
    if (c == ' ' && matching_mode() != VERBATIM_MODE && blank_dropped(obpos, lastch))
        return;
    check_font_and_family();
    lastch = c;
    add_text_char(c);
}

}  // namespace

void note_suppression()
{
    quiet.line = current_line();
    ++quiet.count;
    quiet.text_after = false;
    quiet.by_end_document = false;
}

__attribute__((noinline)) void note_quiet_text(const char *text, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (!is_white(static_cast<unsigned char>(text[i])))
            quiet.text_after = true;
}

void addtext_by_chars(const char *text, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        addchar(text[i]);
}

__attribute__((noinline)) void change_font()
{
    if (marker_depth > 0)
        return;
    const font_change &memo = font_change_to_next();
    // Short markup goes in as one block; the line has room past its end.
    if (memo.length <= 32 && obpos + memo.length <= BUFSIZE) {
        memcpy(outputbuf + obpos, memo.markup, 32);
        obpos += memo.length;
    } else {
        addtext(memo.markup, memo.length);
    }
    lastch = 0;
}

void appendchar(int c)
{
    if (discard_output > 0) {
        const char text = static_cast<char>(c);
        note_quiet_text(&text, 1);
        return;
    }
    nul_in_line |= c == 0;
    check_font_and_family();
    addchar(c);
    lastch = 0;
}

void appendstring(const char *text)
{
    append_raw(text, strlen(text));
}

void append_text(const char *text)
{
    if (discard_output > 0) {
        note_quiet_text(text, strlen(text));
        return;
    }
    check_font_and_family();
    for (; *text; ++text)
        add_text_char(static_cast<unsigned char>(*text));
    lastch = 0;
}

size_t begin_marker_text()
{
    if (marker_depth++ == 0)
        marker_start = obpos;
    return obpos;
}

void drop_line()
{
    obpos = marker_depth > 0 ? marker_start : 0;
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
    --marker_depth;
    if (start >= obpos)
        return;
    // Read the text as the importer would, dropping statements (nested
    // markers, anything a template put in), and write it again.
    const std::string mml(outputbuf + start, obpos - start);
    obpos = start;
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
    nul_in_line |= c == 0;
    if (discard_output <= 0) {
        copy_text_char(c);
    } else {
        const char text = static_cast<char>(c);
        note_quiet_text(&text, 1);
    }
}

void backup_white_space()
{
    while (obpos > 0 && outputbuf[obpos - 1] == ' ') {
        if (obpos >= 5 && outputbuf[obpos - 5] == '\\' && outputbuf[obpos - 4] == 'x')
            return;
        --obpos;
    }
}

// An empty line, then the tag on a line of its own.
static void write_tag_line(const char *tag)
{
    emit("\n", 1);
    emit(tag, strlen(tag));
    emit("\n", 1);
}

namespace {

// In verbatim text every line is a paragraph: the pending tag, or an empty
// line, goes before it.
void emit_verbatim_lead()
{
    if (paratag)
        emit(paratag, strlen(paratag));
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
        const char c = outputbuf[i];
        if (c == '\\') {
            // An escaped character, or a hex escape up to its blank.
            size_t next = i + 2;
            if (i + 1 < len && outputbuf[i + 1] == 'x') {
                while (next < len && outputbuf[next] != ' ')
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

bool break_line(size_t &pos)
{
    // Marker text is rewritten from where it began, and a NUL ends the line.
    if (marker_depth > 0 || nul_in_line)
        return false;
    const size_t cut = break_point(pos);
    if (cut == 0)
        return false;
    if (current_env()->mode == VERBATIM_MODE) {
        if (!line_continued)
            emit_verbatim_lead();
        emit(outputbuf, cut);
        emit("\n", 1);
        line_continued = true;
    } else {
        size_t start = 0;
        while (start < cut && is_white(static_cast<unsigned char>(outputbuf[start])))
            ++start;
        if (start < cut) {
            nlcnt = 0;
            if (paratag) {
                write_tag_line(paratag);
                prevtag = paratag;
                paratag = nullptr;
            }
            emit(outputbuf + start, cut - start);
            emit("\n", 1);
            line_continued = true;
        }
    }
    memmove(outputbuf, outputbuf + cut, pos - cut);
    pos -= cut;
    return true;
}

void newline()
{
    if (marker_depth > 0) {
        // Within a marker's text a line end is a blank.
        if (discard_output <= 0)
            addchar(' ');
        return;
    }
    if (discard_output > 0 && obpos == 0 && !line_continued)
        return;
    // The buffer is written as a C string: it ends at its first NUL.  The
    // line feed that ends it takes the place of the terminator.
    size_t len = obpos;
    if (nul_in_line) {
        if (const char *nul = static_cast<const char *>(memchr(outputbuf, '\0', obpos)))
            len = static_cast<size_t>(nul - outputbuf);
        nul_in_line = false;
    }
    outputbuf[len] = '\n';
    if (current_env()->mode == VERBATIM_MODE) {
        // The tag, or an empty line, before the line's first part.
        if (!line_continued)
            emit_verbatim_lead();
        emit(outputbuf, len + 1);
    } else {
        size_t start = 0;
        while (start < len && is_white(static_cast<unsigned char>(outputbuf[start])))
            ++start;
        if (start == len && line_continued) {
            // The line went out whole in its parts.
            nlcnt = 0;
            lastch = 0;
            if (current_env()->blank_code == 'P')
                register_tag(current_env()->paratag);
        } else if (start == len) {
            if (nlcnt == 0 && !paratag && current_env()->blank_code == 'N')
                register_tag(current_env()->paratag);
            ++nlcnt;
        } else {
            nlcnt = 0;
            if (paratag) {
                write_tag_line(paratag);
                prevtag = paratag;
                paratag = nullptr;
            }
            emit(outputbuf + start, len + 1 - start);
            lastch = 0;
            if (current_env()->blank_code == 'P')
                register_tag(current_env()->paratag);
        }
    }
    obpos = 0;
    line_continued = false;
    if (overflow) {
        report<MSG_OUTPUT_OVERFLOW>();
        overflow = false;
    }
}

void flush_last_line()
{
    if (obpos > 0 || line_continued)
        newline();
}

void hold_line(held_line &held)
{
    held.text.assign(outputbuf, obpos);
    held.lastch = lastch;
    held.nlcnt = nlcnt;
    held.line_continued = line_continued;
    held.nul_in_line = nul_in_line;
    held.currentfamily = currentfamily;
    held.currentfont = currentfont;
    held.currentsize = currentsize;
    held.nextfamily = nextfamily;
    held.nextfont = nextfont;
    held.nextsize = nextsize;
    held.paratag = paratag;
    held.prevtag = prevtag;
    obpos = 0;
    lastch = 0;
    line_continued = false;
    nul_in_line = false;
}

void resume_line(held_line &held)
{
    memcpy(outputbuf, held.text.data(), held.text.size());
    obpos = held.text.size();
    lastch = held.lastch;
    nlcnt = held.nlcnt;
    line_continued = held.line_continued;
    nul_in_line = held.nul_in_line;
    currentfamily = held.currentfamily;
    currentfont = held.currentfont;
    currentsize = held.currentsize;
    nextfamily = held.nextfamily;
    nextfont = held.nextfont;
    nextsize = held.nextsize;
    paratag = held.paratag;
    prevtag = held.prevtag;
    held.text.clear();
}

bool line_begins_paragraph()
{
    if (!paratag || line_continued)
        return false;
    for (size_t i = 0; i < obpos; ++i)
        if (!is_white(static_cast<unsigned char>(outputbuf[i])))
            return true;
    return false;
}
