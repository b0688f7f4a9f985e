// The meanings the document gives names, and the groups that end local
// ones: braces, environments, \begingroup and \endgroup.
#ifndef PAXDOC_MACRO_SCOPES_H
#define PAXDOC_MACRO_SCOPES_H

#include <string_view>

#include "lexer.h"

// The meaning of `name` (with its backslash; an environment's key is "{"
// and its name), or null.
meaning *find_meaning(std::string_view name);

// True when `test` holds for the definition that some name's macro or
// environment has now.
bool any_definition(bool (*test)(const macro_def &));

// Gives `name` the meaning `m`, in the group open unless `global`; the
// meaning it had comes back when the group ends.
void define(std::string_view name, meaning m, bool global);

// Ends the groups deeper than `level`: their local meanings go, global
// ones stay.
void end_groups_to(int level);

// For end_groups_to when the text of an environment's end is read: the
// group it began ends.
void end_environment_group(int level);

// \begingroup and \endgroup.
void begin_group_command();
void end_group_command();

// Short verbatim character `c` is an ordinary one until the group open
// ends (outside every group, from now on).
void suspend_short_verb(unsigned char c);

int open_macro_group();
void close_macro_group(int level);

// A group begins, whose local definitions end with it; returns its level,
// for end_macro_group.  0 when macros are not expanded.
inline int begin_macro_group()
{
    return extended_run() ? open_macro_group() : 0;
}

inline void end_macro_group(int level)
{
    if (level > 0)
        close_macro_group(level);
}

#endif
