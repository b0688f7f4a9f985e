// Diagnostics, the per-file conversion loop, the grouping matcher and the
// environment engine.
#ifndef PAXDOC_PAXDOC_H
#define PAXDOC_PAXDOC_H

#include "tables.h"

// Result codes of templates and procedures.
enum {
    MATCH_EOF = 1,
    MATCH_OPEN_DISPLAY = 2,
    MATCH_CLOSE_DISPLAY = 3,
    MATCH_OPEN_BRACKET = 4,
    MATCH_CLOSE_BRACKET = 5,
    MATCH_OPEN_MATH = 6,
    MATCH_CLOSE_MATH = 7,
    MATCH_END_ENV = 8,
    MATCH_OPEN_BRACE = 9,
    MATCH_CLOSE_BRACE = 10,
    MATCH_OPEN_DOLLAR = 11,
    MATCH_CLOSE_DOLLAR = 12,
    MATCH_OPEN_DOLLARDOLLAR = 13,
    MATCH_CLOSE_DOLLARDOLLAR = 14,
    MATCH_NOTHING = 15
};

// Matching modes.
enum {
    MATH_MODE = 0,
    VERBATIM_MODE = 1,
    PARA_OR_LR_MODE = 2,
    MATH_ARRAY_MODE = 3,
    TABLE_MODE = 4
};

// Deepest nesting of open constructs (groups, math, environments); deeper
// openers are converted in place.
constexpr int MAX_NESTING = 10000;

extern const char *filename;
extern int linenum;
extern unsigned char filenameprinted;
extern unsigned char unknowns;
extern const char *docstyle;

extern const env_entry *curr_env;
extern int curr_matching_mode;

void reset_driver_state();

// The location prefix of a document diagnostic.
void LN();
// A document diagnostic: the location prefix, the formatted message, a line feed.
void report(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The system's error report for `name`: the name, a colon, a blank and the
// description of `err`.
void system_error(const char *name, int err);
// Ends the run with status 1, after the system's error report for `text`.
[[noreturn]] void OOPS(const char *text);

void checkFile(const char *name);

void match_grouping(int closer);
void match_one_unit();
void match_opt_arg();
void skip_arg();
const char *modename(int mode);

void handle_environment(const env_entry *env, int closer);
// handle_environment for an environment opened by \\begin on `begin_line`,
// whose content ends at an \\end.  Returns the environment that \\end named,
// `env` itself when the content ended at another closer (reported already),
// or null when the input ended first.
const env_entry *begin_environment(const env_entry *env, int begin_line);
// Hands a closer that was read back to the matcher, which takes it next
// (readers of arguments read nothing meanwhile); false for any other token.
bool give_back(const cmd_entry *tok);

// True, after one report per run, when no further construct may be opened.
bool nesting_full();
// Notes a \begin converted in place at the deepest level; its \end is
// then taken in place as well.
void flatten_environment();

#endif
