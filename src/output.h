// The template interpreter, the output line buffer, the format state and
// the diversion buffers.
#ifndef PAXDOC_OUTPUT_H
#define PAXDOC_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tables.h"

// The stream that emitted lines go to: the body file, or the diversion file.
extern FILE *outputfile;
extern int discard_output;

// Where output was last suppressed, for the report of text that stays
// unconverted to the end of the input.
struct suppression_note {
    int line;              // the line on which it began
    unsigned long count;   // how often output has been suppressed so far
    bool text_after;       // text other than white space was read since
    bool by_end_document;  // it began with the end of the document
};
extern suppression_note quiet;

// Raises discard_output, noting where output becomes suppressed.
void suppress_output();
// Notes the token just read while output is suppressed.
void note_quiet_token();

extern const char *nextfamily;
extern int16_t nextfont;
extern int16_t nextsize;
extern const char *prevtag;

void reset_output_state();

unsigned GProc(const char *tmpl);
// GProc for a template whose text stays as it is while the run lasts, as
// those of the tables do: each is read once per run.
unsigned run_row_template(const char *tmpl);

void appendchar(int c);
void appendstring(const char *text);
void copychar(int c);
void copystring(const char *text);
void backup_white_space();
// Converts the text that begins at the lookahead (see `starts_text`), each
// piece as its own token's template would, straight from the input.
void convert_text();
void newline();
// Writes the line still in the buffer when the input ends.
void flush_last_line();

void register_tag(const char *tag);

// A new anonymous temporary file, unbuffered; it vanishes when closed.
FILE *open_tempfile();
// Writes out the lines held for the output file.
void flush_lines();
// From now on the lines for `body` are written by a thread of their own,
// until close_tempfile.  When `output` is the descriptor of the final
// output, a regular file of our own, the body's tail may be written straight
// into it, past the room for the header, the definitions and the body's
// head, which is what the body file holds: see settle_body_tail.
void write_body_in_background(FILE *body, int output, unsigned char all_definitions);
// Once the body is complete: moves its tail, if it went into the final
// output, to where the header and the definitions written now leave it.
void settle_body_tail();
// The errno of the first write of the body's tail into the final output
// that failed, or 0.
int body_tail_error();
// Writes out the lines held and waits until they are written, then closes
// the diversion file.
void close_tempfile();
// True when a write to the diversion file failed.
bool diversion_write_failed();

#endif
