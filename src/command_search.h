// -x: the search of the quick pass over the named source for the commands
// that may label something.
#ifndef PAXDOC_COMMAND_SEARCH_H
#define PAXDOC_COMMAND_SEARCH_H

// Where the quick pass reads on from `p`: past the text that holds none of
// the commands it looks for (\label, \bibitem, \input and their kin), where
// fast paths are taken; `p` itself otherwise.
const char *next_command_candidate(const char *p, const char *end);

#endif
