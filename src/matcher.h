// What the matcher's state tells the other files: the environment being
// converted, whose blank-line rule and paragraph tag the lines follow, and
// the matching mode.  Accessors on run.matcher alone, so that the line and
// the writers may read them without reaching into the matcher's code.
#ifndef PAXDOC_MATCHER_H
#define PAXDOC_MATCHER_H

#include "run_state.h"

inline const env_entry *current_env()
{
    return run.matcher.curr_env;
}

inline int matching_mode()
{
    return run.matcher.curr_matching_mode;
}

inline void set_matching_mode(int mode)
{
    run.matcher.curr_matching_mode = mode;
}

// How deep the constructs being converted nest: groups, arguments and
// environments.
inline int construct_depth()
{
    return run.matcher.nesting;
}

// Letters in formulas are set in Times italic.
inline bool in_formula()
{
    return matching_mode() == MATH_MODE || matching_mode() == MATH_ARRAY_MODE;
}

#endif
