// The reader of tokens above the tokeniser: under -x it expands the
// document's macros, without it the tokeniser's tokens pass as they are.
// The matcher and the other readers of tokens read through it.
#ifndef PAXDOC_MACRO_EXPANSION_H
#define PAXDOC_MACRO_EXPANSION_H

#include "lexer.h"

// A control sequence that the tokeniser left to be looked up: the
// document's meaning of it, else the vocabulary's.
const cmd_entry *expand_token();

// The next token, macros expanded.  The characters taken alone are no
// control sequences.
inline const cmd_entry *get_x_token()
{
    if (const cmd_entry *token = take_standalone_token())
        return token;
    const cmd_entry *token = scan_token();
    if (token != &control_sequence)
        return token;
    return expand_token();
}

#endif
