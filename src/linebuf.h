// The output line buffer: MML escaping, the blank rules, the font markup
// brought in before text, and newline, which writes the line as one line
// of the output with the pending paragraph tag before it.
#ifndef PAXDOC_LINEBUF_H
#define PAXDOC_LINEBUF_H

#include <cstddef>
#include <cstring>

#include "formats.h"
#include "mml_font.h"
#include "run_state.h"
#include "tables.h"
#include "writer.h"

// Output operations do nothing while it is suppressed.
inline bool output_suppressed()
{
    return run.line.discard_output > 0;
}
// Notes output asked for while it is suppressed: text, unless it is white space.
void note_quiet_text(const char *text, size_t len);
// Notes that output becomes suppressed here.
void note_suppression();
// Suppresses output, once more than before.
inline void suppress_output()
{
    if (++run.line.discard_output == 1)
        note_suppression();
}
// Takes back one suppression.
inline void resume_output()
{
    --run.line.discard_output;
}
// Suppresses output `n` times more (fewer, when negative) without noting
// where: for text read again that was read before.
inline void adjust_suppression(int n)
{
    run.line.discard_output += n;
}
// Where output was last suppressed, and what was asked for since.
inline suppression_note &suppression()
{
    return run.line.quiet;
}

// Makes room in a line of `pos` characters that has reached the limit: its
// first part goes out as a line of its own, which the importer reads as
// part of the same paragraph; returns the length of what is left, or
// NO_BREAK where the line cannot be broken: it then loses what does not
// fit.  The length goes by value, so that a caller keeps its own in a
// register.
constexpr size_t NO_BREAK = static_cast<size_t>(-1);
size_t break_line(size_t pos);

inline void addchar_at(size_t &pos, int c)
{
    if (pos >= BUFSIZE) {
        const size_t left = break_line(pos);
        if (left == NO_BREAK) {
            run.line.overflow = true;
            return;
        }
        pos = left;
    }
    run.line.outputbuf[pos++] = static_cast<char>(c);
}

// Adds `len` characters: at once where the line has room, else one by one
// (addtext_by_chars), which breaks the line where it is full.  Inline, so
// that short markup of a known length is copied without a call.
void addtext_by_chars(const char *text, size_t len);
inline void addtext(const char *text, size_t len)
{
    auto &line = run.line;
    if (line.obpos + len <= BUFSIZE) {
        memcpy(line.outputbuf + line.obpos, text, len);
        line.obpos += len;
    } else {
        addtext_by_chars(text, len);
    }
}

// Takes the next font and adds the markup that brings the line's font to
// it, if any.
void change_font();

// Runs before anything is added to the line; no change of the font is the
// common case.
inline void check_font_and_family()
{
    if (next_font_set())
        change_font();
}

// The same for a line kept in a local position `pos`.
inline void sync_font(size_t &pos)
{
    if (next_font_set()) {
        run.line.obpos = pos;
        change_font();
        pos = run.line.obpos;
    }
}

// The blank rules: no line starts with a blank, and a blank after a copied
// blank that ended a hex escape is dropped.
inline bool blank_dropped(size_t pos, int last)
{
    return pos == 0 || (last == ' ' && pos >= 6 && run.line.outputbuf[pos - 6] != '\\' && run.line.outputbuf[pos - 5] == '\\' &&
                        run.line.outputbuf[pos - 4] == 'x' && run.line.outputbuf[pos - 1] == ' ');
}

// Markup, as it stands.
void appendchar(int c);
inline void append_raw(const char *text, size_t len)
{
    if (output_suppressed()) {
        note_quiet_text(text, len);
        return;
    }
    check_font_and_family();
    addtext(text, len);
    run.line.lastch = 0;
}
void appendstring(const char *text);
// Text of the source as it stands, escaped so that the importer reads it
// so: '<', '>' and backslashes escaped, bytes above 0x7F as body text has
// them.
void append_text(const char *text);
// What goes into the line from begin_marker_text (which returns where it
// starts) to end_marker_text is the text of an index marker: text only,
// written again as its MIF string must hold it.
size_t begin_marker_text();
void end_marker_text(size_t start);
// Empties the line without writing it; within a marker's text, only what
// that text has put in.
void drop_line();
// Text, with MML escaping and the blank rules; bytes above 0x7F as body
// text has them.
void copychar(int c);
void backup_white_space();
// Writes the line; returns what it held.
line_kind newline();
// Whether the line holds anything not yet written.
bool line_open();

// -x: the line is set aside, empty, with its font and pending tag, and
// comes back as it was (a note's text written in between goes elsewhere).
void hold_line(held_line &held);
void resume_line(held_line &held);
// The line about to be written begins a paragraph of its own.
bool line_begins_paragraph();

#endif
