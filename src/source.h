// The source being read: buffered input with a read-ahead thread, the
// lookahead character, and the file name and line number that diagnostics
// name.  The one place that folds CR LF into a line feed and counts lines.
#ifndef PAXDOC_SOURCE_H
#define PAXDOC_SOURCE_H

#include <cstddef>
#include <cstdio>

#include "run_state.h"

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
    unsigned char first[BUFFER_SIZE];
};

instream *instream_open(FILE *fp);
// Closes the stream's file too, unless it is the standard input.
void instream_close(instream *s);
bool instream_refill(instream *s);
// Ends the read-ahead threads of every source open, once a read under way
// is done; what they read is lost.  For a fatal stop.
void stop_reading_ahead();

// The fields of run.source.
inline constexpr auto &f = run.source.f;
inline constexpr auto &ch = run.source.ch;
inline constexpr auto &filename = run.source.filename;
inline constexpr auto &linenum = run.source.linenum;
inline constexpr auto &input_bytes = run.source.input_bytes;
inline constexpr auto &source_incomplete = run.source.source_incomplete;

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
    if (c == '\r' && (f->pos != f->end || instream_refill(f)) && *f->pos == '\n')
        c = *f->pos++;
    return c;
}

// A line feed was passed: the next line begins.
inline void pass_line_feed()
{
    ++linenum;
}

inline void readch()
{
    if (ch == '\n')
        pass_line_feed();
    ch = fold_cr_lf(instream_get(f));
}

#endif
