// Text read before the rest of a source: the expansion of a macro, or text
// read ahead and given back.  Each piece is read through the source's own
// buffer pointers, so the tokeniser and the runs of text read it as they
// read the file; when it ends, the source goes on where it was.
#ifndef PAXDOC_PUSHBACK_H
#define PAXDOC_PUSHBACK_H

#include <string>

struct instream;

// Makes `text` the next input of the source being read, before the
// lookahead `ch`, which follows it; `ch` becomes the first byte of `text`.
// The text holds no line feed, so line numbers stay those of the source.
// `done`, when given, is called with `arg` once the text has been read
// and the lookahead after it is read past.
void push_text(const std::string &text, void (*done)(int) = nullptr, int arg = 0);

// The number of pieces of text being read, expansions and lookaheads.
int pushed_depth();

// True when `s` is reading pushed text: a control word ends where it ends.
bool reading_pushed_text(const instream *s);

// Called when `s` has read its buffer: goes back to the text under the
// piece that ended.  False when `s` reads its file again, whose buffer is
// used up.
bool pop_pushed_text(instream *s);

// Drops the pushed text of the source being read, all but the lookahead
// that followed the first piece, which becomes `ch` again.
void drop_pushed_text();

// Forgets the pushed text of `s`, whose reading ends.
void forget_pushed_text(const instream *s);

#endif
