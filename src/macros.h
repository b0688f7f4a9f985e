// The document's own macros, expanded under -x: \newcommand and its kin,
// \def and its kin, \let, \newenvironment and \renewenvironment, and the
// groups that end local definitions.
#ifndef PAXDOC_MACROS_H
#define PAXDOC_MACROS_H

#include <string_view>

#include "lexer.h"
#include "tables.h"

enum macro_outcome {
    MACRO_NONE,      // not the document's: the vocabulary decides
    MACRO_EXPANDED,  // its expansion, or nothing (a definition), takes its place
    MACRO_TOKEN,     // it stands for a token of the vocabulary
};

// For the control sequence `name` (with its backslash) that the tokeniser
// has just read, `ch` being what follows it.  `name_ends_text`: the name
// was the end of pushed text, and `ch` is not in the same text.  With
// MACRO_TOKEN, *token is the descriptor and tokenbuffer holds its text.
macro_outcome expand_control_sequence(std::string_view name, bool name_ends_text, const cmd_entry **token);
// True when the document defines `name` as a macro.
bool defines_macro(std::string_view name);

int open_macro_group();
void close_macro_group(int level);

// A group begins, whose local definitions end with it; returns its level,
// for end_macro_group.  0 when macros are not expanded.
inline int begin_macro_group()
{
    return options.extended ? open_macro_group() : 0;
}

inline void end_macro_group(int level)
{
    if (level > 0)
        close_macro_group(level);
}

// Gives the defining commands their meaning in a fresh run.
void initialize_macros();

#endif
