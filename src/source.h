// The source being read: buffered input with a read-ahead thread, the
// lookahead character, and the file name and line number that diagnostics
// name.  The one place that folds CR LF into a line feed and counts lines.
// Text pushed back before the rest of a source (the expansion of a macro,
// or text read ahead and given back) is an input level of the source, read
// through the same buffer pointers; when it ends, the source goes on where
// it was.
#ifndef PAXDOC_SOURCE_H
#define PAXDOC_SOURCE_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "run_state.h"

#if defined(__x86_64__) && defined(__GNUC__)
// The processor runs AVX2 instructions, which fast paths use where it does.
bool processor_has_avx2();
#endif

// A buffered source file.  Reading folds each CR LF pair into one line feed.
struct instream {
    FILE *fp;
    unsigned char *pos;
    unsigned char *end;
    bool at_eof;
    int error;  // errno of a failed read, else 0
    // Reads fill READ_SIZE bytes; the bytes past them let a scan load
    // whole blocks up to the end of what was read.
    static constexpr size_t READ_SIZE = 1 << 18;
    static constexpr size_t BUFFER_SIZE = READ_SIZE + 32;
    unsigned char *buf;  // the block being converted
    // A source longer than a block has the next one read meanwhile, into
    // a second buffer, by a reader of its own.
    unsigned char *next;
    read_ahead *reader;
    bool reading_ahead;  // the reader is reading the next block
    // Bytes of the file that no text holds, and the line of the first.
    unsigned long long control_bytes;
    line_number first_control_line;
    bool block_read;  // a block of the file has been read
    unsigned char first[BUFFER_SIZE];
};

instream *instream_open(FILE *fp);
// Closes the stream's file too, unless it is the standard input.
void instream_close(instream *s);
bool instream_refill(instream *s);
// Reads the first block of `s` unless it is read already: true when that
// block is no text (a NUL byte, a UTF-16 byte order mark, or mostly control
// bytes), as in an executable, a UTF-16 file or a file of zeros.
bool source_is_binary(instream *s);
// Ends the read-ahead threads of every source open, once a read under way
// is done; what they read is lost.  For a fatal stop.
void stop_reading_ahead();

// The source being read, and the lookahead character read from it.
inline instream *input_stream()
{
    return run.source.f;
}

inline void set_input_stream(instream *s)
{
    run.source.f = s;
}

inline int lookahead()
{
    return run.source.ch;
}

// The lookahead becomes `c`, a character that is read before the source's
// next byte.
inline void set_lookahead(int c)
{
    run.source.ch = c;
}

inline const char *current_file_name()
{
    return run.source.filename;
}

inline void set_current_file_name(const char *name)
{
    run.source.filename = name;
}

inline line_number current_line()
{
    return run.source.linenum;
}

inline void set_current_line(line_number line)
{
    run.source.linenum = line;
}

inline unsigned long long input_bytes_read()
{
    return run.source.input_bytes;
}

// The bytes of the sources read that the conversion has taken: those
// read, less what is left of the block being converted.
unsigned long long input_bytes_taken();

inline bool source_incomplete()
{
    return run.source.source_incomplete;
}

// The run ends with status 1, as a source was not read to its end.
inline void mark_source_incomplete()
{
    run.source.source_incomplete = true;
}

inline int instream_get(instream *s)
{
    if (s->pos == s->end && !instream_refill(s))
        return -1;
    return *s->pos++;
}

// `c` was read from the source: a CR that the next byte makes a CR LF pair
// is that pair, which reads as its line feed.
inline int fold_cr_lf(int c)
{
    instream *const f = run.source.f;
    if (c == '\r' && (f->pos != f->end || instream_refill(f)) && *f->pos == '\n')
        c = *f->pos++;
    return c;
}

// Whether byte `c` follows the lookahead before the line ends, as far as the
// block being read shows it; true when the block ends first.
inline bool ahead_in_line(int c)
{
    const instream *const f = run.source.f;
    for (const unsigned char *p = f->pos; p != f->end; ++p) {
        if (*p == c)
            return true;
        if (*p == '\n' || *p == '\r')
            return false;
    }
    return true;
}

// A line feed was passed: the next line begins.
inline void pass_line_feed()
{
    ++run.source.linenum;
}

inline void readch()
{
    source_state &src = run.source;
    if (src.ch == '\n')
        pass_line_feed();
    src.ch = fold_cr_lf(instream_get(src.f));
}

// A scan took the bytes up to the stream's position straight from its
// buffer, the lookahead among them, and passed no line feed: the lookahead
// is the byte there.
inline void read_after_scan()
{
    run.source.ch = 0;
    readch();
}

// ---- pushed-back text ----

// Makes `text` the next input of the source being read, before the
// lookahead, which follows it; the lookahead becomes the first byte of
// `text`.  The text holds no line feed, so line numbers stay those of the
// source.  `done`, when given, is called with `arg` once the text has been
// read and the lookahead after it is read past.
void push_text(const std::string &text, void (*done)(int) = nullptr, int arg = 0);

// push_text for text that more may be put before while it is read
// (give_back_before_lookahead): the piece keeps as much room again before
// it.  Returns the piece's serial.
unsigned long long push_text_with_room(const std::string &text);

// True while the innermost piece being read is the one of `serial`.
inline bool reading_piece(unsigned long long serial)
{
    const pushback_state &pushed = run.source.pushed;
    return pushed.depth > 0 && pushed.slots[pushed.depth - 1].serial == serial &&
           pushed.slots[pushed.depth - 1].stream == run.source.f;
}

// Puts `text` back before the lookahead, in the buffer of the innermost
// piece, which the lookahead was read from, where it has the room: the
// lookahead becomes the first byte of `text`.  False, nothing done, where
// it has not.
bool give_back_before_lookahead(const std::string &text);

// The number of pieces of text being read, expansions and lookaheads.
inline int pushed_depth()
{
    return static_cast<int>(run.source.pushed.depth);
}

// True when `s` is reading pushed text: a control word ends where it ends.
inline bool reading_pushed_text(const instream *s)
{
    const pushback_state &pushed = run.source.pushed;
    return pushed.depth > 0 && pushed.slots[pushed.depth - 1].stream == s;
}

// Drops the pushed text of the source being read, all but the lookahead
// that followed the first piece, which becomes the lookahead again.
void drop_pushed_text();

#endif
