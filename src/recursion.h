// The one recursion of the conversion: the template runner reads arguments
// through the matcher, the matcher runs the templates of the tokens it
// meets, and templates hand over to the named procedures, which run
// templates and the matcher in turn.  Only those three and the driver
// include this header; every layer below them is reached one way.
#ifndef PAXDOC_RECURSION_H
#define PAXDOC_RECURSION_H

#include <ctime>

#include "run_state.h"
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
static_assert(MATCH_NOTHING == LAST_RESULT_CODE, "the matcher keeps a count per result code");

// ---- the template runner (template.cpp) ------------------------------------

unsigned GProc(const char *tmpl);
// GProc for a template whose text stays as it is while the run lasts, as
// those of the tables do: each is read once per run.
unsigned run_row_template(const char *tmpl);
// The time of the run, which dates write.
struct tm run_time();
// A paragraph in the format tagged `tag` begins; a tag without a format is
// reported.
void paragraph_tag(const char *tag);

// ---- the matcher (matcher.cpp) ---------------------------------------------

// Converts one source file, from its first line to its end.
void checkFile(const char *name);
void match_grouping(int closer);
// Reads one argument unit; false where it reads nothing (a held closer,
// nesting too deep).
bool match_one_unit();
void match_opt_arg();
void skip_arg();
void skip_delimited(int open, int close);
// True when a braced argument follows; the blanks before it are skipped.
bool brace_follows();
// True while the token being converted is one argument of a template
// (read by match_one_unit), not a token of the text.
bool read_as_one_argument();
void handle_environment(const env_entry *env, int closer);
// Runs `tmpl` with `env` the environment whose paragraph tag and
// blank-line rule its lines follow, as a note's text does.
unsigned run_within_environment(const env_entry *env, const char *tmpl);
// handle_environment for an environment opened by \begin on `begin_line`,
// whose content ends at an \end.  Returns the environment that \end named,
// `env` itself when the content ended at another closer (reported already),
// or null when the input ended first.
const env_entry *begin_environment(const env_entry *env, line_number begin_line);
// True when a construct of the current file is open: a group, an argument,
// a formula or an environment.
bool within_construct();
// Hands a closer that was read back to the matcher, which takes it next
// (readers of arguments read nothing meanwhile); false for any other token.
bool give_back(const cmd_entry *tok);
// True, after one report per run, when no further construct may be opened.
bool nesting_full();
// Lowers the deepest nesting to what the stack there is holds, for one run.
void set_nesting_limit(int limit);
// Notes a \begin converted in place at the deepest level; its \end is
// then taken in place as well.
void flatten_environment();

// ---- the procedures (procs.cpp, and the procs_* files it names) ------------

typedef unsigned (*proc_fn)(const char *);
// The procedure that "%(x)" names by its letter, or null.
proc_fn procedure_for(int letter);
unsigned DelimiterProc(const char *arg);
const env_entry *get_environment();

#endif
