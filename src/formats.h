// The format state: the next font, the paragraph tags (register_tag) and
// where a line's end ends a paragraph (end_line), and the used marks of the
// formats.
#ifndef PAXDOC_FORMATS_H
#define PAXDOC_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "run_state.h"
#include "tables.h"

struct writer;

// The next font: the font that text added from now on is to be in, by
// family, style flags and point size.  Templates and procedures change it;
// a change raises a flag, and the active writer takes the font when text
// comes after one (take_next_font): a store for a change, where a call to
// the writer for each would cost more.
inline const char *next_family()
{
    return run.formats.nextfamily;
}
inline int16_t next_font()
{
    return run.formats.nextfont;
}
inline int16_t next_size()
{
    return run.formats.nextsize;
}
// The font set again as it is raises no flag: templates and groups set it
// back far more often than they change it, and the writer would only find
// its font the same.
inline void set_next_family(const char *family)
{
    if (family != run.formats.nextfamily) {
        run.formats.nextfamily = family;
        run.formats.next_font_set = true;
    }
}
inline void set_next_font(int16_t font)
{
    if (font != run.formats.nextfont) {
        run.formats.nextfont = font;
        run.formats.next_font_set = true;
    }
}
inline void set_next_size(int16_t size)
{
    if (size != run.formats.nextsize) {
        run.formats.nextsize = size;
        run.formats.next_font_set = true;
    }
}

// Whether the next font has been set since the writer took it last.
inline bool next_font_set()
{
    return run.formats.next_font_set;
}
// The next font, for the writer, which keeps it until the flag is raised
// again.
inline text_font take_next_font()
{
    format_state &f = run.formats;
    f.next_font_set = false;
    return {f.nextfamily, f.nextfont, f.nextsize};
}

// The tag that the next paragraph begins with, registered and not yet
// written; null when there is none.
inline const char *pending_tag()
{
    return run.formats.paratag;
}
// The pending tag is written: it is pending no more.
inline void pending_tag_written()
{
    run.formats.prevtag = run.formats.paratag;
    run.formats.paratag = nullptr;
}
// The tag registered last, or null.
inline const char *last_tag()
{
    return run.formats.prevtag;
}

// The text of an index marker begins (true for the outermost) and ends:
// it holds text only, so no paragraph tag is registered within it and the
// font stays as it is.
inline bool enter_marker_text()
{
    return run.formats.marker_depth++ == 0;
}
inline void leave_marker_text()
{
    --run.formats.marker_depth;
}
inline bool in_marker_text()
{
    return run.formats.marker_depth > 0;
}

// A paragraph in `tag` begins: the active writer is told (writer::paragraph).
// Reports a tag without a format.
void register_tag(const char *tag);
// Makes the paragraph's tag the pending one and its character format the
// next font; false where the font stays as it was (in a marker's text, or
// for a tag without a character format).
bool register_para(const para_format *para);
// A line of the source ends: the writer is told, and where the line ends
// a paragraph, as the environment's blank-line code says, that the
// paragraph ends and the next begins in the environment's tag ('N': the
// first empty line of a run, where no paragraph is pending; 'P': every
// line with text).
void end_line();
// The end of the input ends the writer's open line.
void end_last_line();
// -x: a footnote's mark, its number as a superscript of the font around
// it, written by `w`.
void write_note_mark(writer &w, int number);
// -x: the fonts, tags and empty lines of a line set aside (hold_line), and
// back as they were.
void hold_formats(held_line &held);
void resume_formats(const held_line &held);
// The format rows of a tag, marked used; null (reported) when there is none.
const para_format *get_para_format(const char *tag);
const char_format *get_char_format(const para_format *para);
// The rows of a tag of `len` characters at `tag`, without marking them used.
const para_format *find_para_format(const char *tag, size_t len);
const char_format *find_char_format(const char *tag, size_t len);

#endif
