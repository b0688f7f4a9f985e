// The fast text path: runs of words, blanks, punctuation and characters of
// fixed text converted straight from the input buffer into the line, as
// their tokens' templates would, with the byte classes that say where a run
// goes on and the copies, sixteen bytes at a time where the processor
// allows, of the bytes that go into the line as they stand.
#ifndef PAXDOC_TEXTRUN_H
#define PAXDOC_TEXTRUN_H

#include <cstddef>

#include "run_state.h"

// Whether byte `c` goes into the line as it stands.
inline bool copied_as_is(unsigned char c)
{
    return run.textrun.copied_as_is[c];
}

// Copies to `dst` the bytes from `src` on, up to `limit`, that go into the
// line as they stand, and returns how many they are.  Blocks of the input
// may be read, and stored to `dst`, up to 15 bytes past the count and past
// `limit`, which must lie within an instream buffer.  The copy is chosen
// for the processor when the tables are built.
inline size_t copy_while_as_is(char *dst, const unsigned char *src, const unsigned char *limit)
{
    return run.textrun.copy_while_as_is(dst, src, limit);
}

// How a byte converts within a run of text; indexed by the byte plus one,
// the end of input having no class of its own.
enum : unsigned char {
    TEXT_STOP,      // ends the run: a token follows
    TEXT_WORD,      // a letter or digit
    TEXT_BLANK,     // a blank or tab
    TEXT_PUNCT,     // plain punctuation
    TEXT_LINE_END,  // a line feed that only ends the line (a CR ends a run:
                    // where it is read, a CR LF pair becomes its line feed)
    TEXT_FIXED,     // a character of fixed text (`char_text`)
    TEXT_LONE,      // a character that may pair with its kind (`char_text`)
};

// text_start is true for the bytes that begin text converted without a
// token: words, blanks, plain punctuation, characters of fixed text and a
// line feed that only ends the line.

inline bool starts_text(int c)
{
    return c >= 0 && c < 256 && run.textrun.text_start[c];
}

// Builds the byte classes from the lexer's tables, which are built first.
void initialize_text_runs();
// Makes character `c` begin and end verbatim text, or, `on` false, gives it
// back what it was (see set_short_verb), and builds the byte classes again.
void make_short_verb(int c, bool on);
// The copies that copy_while_as_is is chosen from, once the byte classes
// are built: byte by byte, and sixteen bytes at a time where the processor
// allows (else byte by byte as well).
copy_fn copy_byte_by_byte();
copy_fn copy_by_blocks();

// Converts the text that begins at the lookahead (see `starts_text`), each
// piece as its own token's template would, straight from the input.
void convert_text();

#endif
