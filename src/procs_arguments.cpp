// The arguments that the named procedures read as they stand: a word or
// a braced name, the blanks before it.
#include "procs_arguments.h"

#include "diag.h"
#include "lexer.h"
#include "run_state.h"
#include "source.h"

void skip_white_space()
{
    while (is_white(lookahead()))
        readch();
}

const char *get_string_arg()
{
    skip_white_space();
    int terminator = ' ';
    if (lookahead() == '{') {
        readch();
        terminator = '}';
    }
    skip_white_space();
    size_t n = 0;
    while (lookahead() != -1 && !is_white(lookahead()) && lookahead() != terminator) {
        if (n < sizeof run.proc_arguments.arg_buffer - 1)
            run.proc_arguments.arg_buffer[n++] = static_cast<char>(lookahead());
        readch();
    }
    if (terminator == '}') {
        skip_white_space();
        if (lookahead() != '}')
            report<MSG_MISMATCHED_BRACE>();
        readch();
    }
    run.proc_arguments.arg_buffer[n] = '\0';
    return n ? run.proc_arguments.arg_buffer : nullptr;
}
