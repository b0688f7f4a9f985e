// The MML writer's copy of text straight from the input, for the text path
// to make when the MML writer is the active one: defined here to be inlined
// into the run that reads the text, which keeps the line in locals across
// the whole run.
#ifndef PAXDOC_MML_WRITER_H
#define PAXDOC_MML_WRITER_H

#include <algorithm>
#include <cstddef>

#include "linebuf.h"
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

    // writer::source_text.
    size_t source_text(int first, const unsigned char *in, const unsigned char *limit, const bool *text_bytes)
    {
        const unsigned char *start = in;
        for (int c = first;; c = *in++) {
            if (c == ' ' && blank_dropped(pos, last)) {
                if (in == limit || !text_bytes[*in])
                    break;
                continue;
            }
            if (!fonts_agree) {
                sync_font(pos);
                fonts_agree = true;
            }
            last = c;
            if (!copied_as_is(static_cast<unsigned char>(c)) && (c == '<' || c == '>' || c == '\\'))
                addchar_at(pos, '\\');
            addchar_at(pos, c);
            if (in == limit || !text_bytes[*in])
                break;
            if (copied_as_is(*in) && pos < BUFSIZE && !(*in == ' ' && blank_dropped(pos, last))) {
                const unsigned char *most = in + std::min(BUFSIZE - pos, static_cast<size_t>(limit - in));
                const size_t copied =
                    before_dropped_blank(in, copy_while_as_is(run.line.outputbuf + pos, in, most), pos);
                pos += copied;
                last = in[copied - 1];
                in += copied;
                if (in == limit || !text_bytes[*in])
                    break;
            }
        }
        return static_cast<size_t>(in - start);
    }
    void text(const char *s, size_t n)
    {
        release().text(s, n);
        resume();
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
