// The statements' meaning: names and what they stand for, the formats that
// <!DefineFont> and <!DefinePar> make, definition blocks, the current font
// and paragraph properties, and the document read statement by statement.
#ifndef PAXDOC_PREVIEW_STATEMENTS_H
#define PAXDOC_PREVIEW_STATEMENTS_H

#include <cstdio>

#include "preview_state.h"

// Reads the MML begun by start_input to its end or to <EndOfInput>,
// writing the body.
void read_document(preview_run &r);

#endif
