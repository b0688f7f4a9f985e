// The output line buffer: MML escaping, the blank rules, the font markup
// brought in before text, and newline, which writes the line as one line
// of the output with the pending paragraph tag before it.
#include "linebuf.h"

#include <cstring>

#include "body_sink.h"
#include "diag.h"
#include "lexer.h"

const env_entry *curr_env = &bad_env;
int curr_matching_mode = PARA_OR_LR_MODE;
int discard_output;

char outputbuf[BUFSIZE + 32];
size_t obpos;
bool overflow;
int lastch;

namespace {

// Blank lines written since the last line of text.
int nlcnt;
// Set when a NUL byte may have gone into the line, which then ends there.
bool nul_in_line;

inline void addchar(int c)
{
    if (obpos < BUFSIZE)
        outputbuf[obpos++] = static_cast<char>(c);
    else
        overflow = true;
}

// Adds one text character with MML escaping and the blank rules; output is
// known not to be suppressed.
inline void copy_text_char(int c)
{
    if (c == ' ' && curr_matching_mode != VERBATIM_MODE && blank_dropped(obpos, lastch))
        return;
    check_font_and_family();
    lastch = c;
    if (c == '<' || c == '>' || c == '\\')
        addchar('\\');
    addchar(c);
}

}  // namespace

void reset_linebuf_state()
{
    curr_env = &bad_env;
    curr_matching_mode = PARA_OR_LR_MODE;
    discard_output = 0;
    obpos = 0;
    overflow = false;
    lastch = 0;
    nlcnt = 0;
    nul_in_line = false;
}

void addtext(const char *text, size_t len)
{
    if (obpos + len <= BUFSIZE) {
        memcpy(outputbuf + obpos, text, len);
        obpos += len;
    } else {
        for (size_t i = 0; i < len; ++i)
            addchar(text[i]);
    }
}

__attribute__((noinline)) void change_font()
{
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
    if (discard_output > 0)
        return;
    nul_in_line |= c == 0;
    check_font_and_family();
    addchar(c);
    lastch = 0;
}

void append_raw(const char *text, size_t len)
{
    if (discard_output > 0)
        return;
    check_font_and_family();
    addtext(text, len);
    lastch = 0;
}

void appendstring(const char *text)
{
    append_raw(text, strlen(text));
}

void copychar(int c)
{
    nul_in_line |= c == 0;
    if (discard_output <= 0)
        copy_text_char(c);
}

// copychar for each character, with the line kept in locals: once the first
// character is in, the fonts agree and stay so for the rest of the text.
void copystring(const char *text)
{
    if (discard_output > 0)
        return;
    const bool blank_rules = curr_matching_mode != VERBATIM_MODE;
    size_t pos = obpos;
    int last = lastch;
    bool fonts_agree = false;
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c == ' ' && blank_rules && blank_dropped(pos, last))
            continue;
        if (!fonts_agree) {
            sync_font(pos);
            fonts_agree = true;
        }
        last = c;
        if (c == '<' || c == '>' || c == '\\')
            addchar_at(pos, '\\');
        addchar_at(pos, c);
    }
    obpos = pos;
    lastch = last;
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

void newline()
{
    if (discard_output > 0 && obpos == 0)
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
    if (curr_env->mode == VERBATIM_MODE) {
        if (paratag)
            emit(paratag, strlen(paratag));
        else
            emit("\n", 1);
        emit(outputbuf, len + 1);
    } else {
        size_t start = 0;
        while (start < len && is_white(static_cast<unsigned char>(outputbuf[start])))
            ++start;
        if (start == len) {
            if (nlcnt == 0 && !paratag && curr_env->blank_code == 'N')
                register_tag(curr_env->paratag);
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
            if (curr_env->blank_code == 'P')
                register_tag(curr_env->paratag);
        }
    }
    obpos = 0;
    if (overflow) {
        report("The output buffer overflowed");
        overflow = false;
    }
}

void flush_last_line()
{
    if (obpos > 0)
        newline();
}
