// The MML writer's copy of text into its line, the one loop behind its
// text call and its copy of text straight from the input: defined here so
// that the text path inlines it into the run that reads the text, which
// keeps the line in locals across the whole run.
#ifndef PAXDOC_MML_WRITER_H
#define PAXDOC_MML_WRITER_H

#include <algorithm>
#include <cstddef>

#include "linebuf.h"
#include "matcher.h"
#include "textrun.h"
#include "writer.h"

// Of `n` bytes at `in` just copied as they stand to the line at `pos`,
// how many stand: a blank after a blank that ends a hex escape is dropped,
// and such an escape, whose backslash would lie within the line's last
// five characters, reaches no further than the fifth byte.
inline size_t before_dropped_blank(const unsigned char *in, size_t n, size_t pos)
{
    const size_t near = n < 5 ? n : 5;
    size_t pair = 0;
    for (size_t i = 1; i < near && !pair; ++i)
        if (in[i] == ' ' && in[i - 1] == ' ')
            pair = i;
    if (!pair)
        return n;
    for (size_t back = 1; back <= 5 && back <= pos; ++back)
        if (run.line.outputbuf[pos - back] == '\\')
            return pair;
    return n;
}

// The MML writer (mml_writer() in writer.h), which the text path compares
// the active writer with.
extern writer &the_mml_writer;

// The MML writer's text calls within a run of text, while output is not
// suppressed: the line's position and last character stay in locals, and
// the font, once brought in, stays so until another call or font_changed.
// Any other call goes to the writer that release() returns, after which
// resume() takes the line up again.
struct mml_text_calls {
    size_t pos = run.line.obpos;
    int last = run.line.lastch;
    bool fonts_agree = false;

    // The one copy of text into the line: the bytes from `in` up to `end`
    // (of text from the input, those that `text_bytes` marks, and blocks
    // may read past `end`), '<', '>' and backslashes escaped, a blank
    // dropped where the blank rules say, the font brought in before the
    // first character.  The bytes that stand as they are go in by blocks
    // (of other text, while sixteen more are left).  Returns where it
    // stopped.
    template <bool from_input>
    __attribute__((always_inline)) const unsigned char *copy(const unsigned char *in, const unsigned char *end,
                                                             const bool *text_bytes, bool blank_rules)
    {
        while (in != end && (!from_input || text_bytes[*in])) {
            const unsigned char c = *in;
            if (c == ' ' && blank_rules && blank_dropped(pos, last)) {
                ++in;
                continue;
            }
            if (!fonts_agree) {
                sync_font(pos);
                fonts_agree = true;
            }
            const size_t left = static_cast<size_t>(end - in);
            if (copied_as_is(c) && pos < BUFSIZE && (from_input || left > 15)) {
                const size_t most = std::min(BUFSIZE - pos, from_input ? left : left - 15);
                size_t copied = copy_while_as_is(run.line.outputbuf + pos, in, in + most);
                if (blank_rules)
                    copied = before_dropped_blank(in, copied, pos);
                pos += copied;
                last = in[copied - 1];
                in += copied;
                continue;
            }
            last = c;
            // Most bytes here stand as they are: one look says so.
            if (!copied_as_is(c) && (c == '<' || c == '>' || c == '\\'))
                addchar_at(pos, '\\');
            addchar_at(pos, c);
            ++in;
        }
        return in;
    }
    // writer::source_text: `first`, then the input's bytes.  Inlined
    // always: the run of text keeps the line in registers across it.
    __attribute__((always_inline)) size_t source_text(int first, const unsigned char *in, const unsigned char *limit,
                                                      const bool *text_bytes)
    {
        const unsigned char one = static_cast<unsigned char>(first);
        copy<false>(&one, &one + 1, nullptr, true);
        return static_cast<size_t>(copy<true>(in, limit, text_bytes, true) - in);
    }
    // writer::text.
    void text(const char *s, size_t n)
    {
        const unsigned char *in = reinterpret_cast<const unsigned char *>(s);
        copy<false>(in, in + n, nullptr, matching_mode() != VERBATIM_MODE);
    }
    writer &release()
    {
        run.line.obpos = pos;
        run.line.lastch = last;
        return the_mml_writer;
    }
    void resume()
    {
        pos = run.line.obpos;
        last = run.line.lastch;
        fonts_agree = false;
    }
    // The next font is set anew.
    void font_changed() { fonts_agree = false; }
};

#endif
