// The arguments that the named procedures read as they stand, below the
// matcher: a word or a braced name, the blanks before it.
#ifndef PAXDOC_PROCS_ARGUMENTS_H
#define PAXDOC_PROCS_ARGUMENTS_H

#include <cstring>

// Names mostly differ in their first byte.
inline bool is(const char *a, const char *b)
{
    return a[0] == b[0] && strcmp(a, b) == 0;
}

void skip_white_space();
// A word, or a name in braces, as it stands: null where it is empty.  It
// is kept until the next is read.
const char *get_string_arg();

#endif
