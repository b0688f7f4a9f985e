// The grouping matcher, which walks nested constructs by recursion, the
// per-file conversion loop, and the environment engine.
#include <cstdio>
#include <cstring>

#include "diag.h"
#include "formats.h"
#include "lexer.h"
#include "linebuf.h"
#include "macros.h"
#include "recursion.h"
#include "source.h"
#include "textrun.h"

namespace {

// The fields of run.matcher that only this file uses.
constexpr auto &nesting = run.matcher.nesting;
constexpr auto &nesting_limit = run.matcher.nesting_limit;
constexpr auto &nesting_reported = run.matcher.nesting_reported;
constexpr auto &flattened = run.matcher.flattened;

int closer_of(unsigned opener)
{
    switch (opener) {
    case MATCH_OPEN_DISPLAY: return MATCH_CLOSE_DISPLAY;
    case MATCH_OPEN_MATH: return MATCH_CLOSE_MATH;
    case MATCH_OPEN_BRACE: return MATCH_CLOSE_BRACE;
    case MATCH_OPEN_DOLLAR: return MATCH_CLOSE_DOLLAR;
    default: return MATCH_CLOSE_DOLLARDOLLAR;
    }
}

}  // namespace

void set_nesting_limit(int limit)
{
    nesting_limit = limit;
}

bool nesting_full()
{
    if (nesting < nesting_limit)
        return false;
    if (!nesting_reported) {
        report("constructs nested more than %d deep; deeper ones are converted in place", nesting_limit);
        nesting_reported = true;
    }
    return true;
}

void flatten_environment()
{
    ++flattened[MATCH_END_ENV];
}

void checkFile(const char *name)
{
    const unsigned char printed = filenameprinted;
    const unsigned long written_before = file_lines_written;
    filename = name;
    linenum = 0;
    ch = '\n';
    filenameprinted = 0;
    while (ch != -1)
        match_grouping(MATCH_EOF);
    // After another file's "File" line, the including file names itself again.
    filenameprinted = file_lines_written != written_before ? 0 : printed;
}

namespace {

const char *modename(int mode)
{
    switch (mode) {
    case MATH_MODE: return "math";
    case VERBATIM_MODE: return "verbatim";
    case PARA_OR_LR_MODE: return "para or lr";
    case MATH_ARRAY_MODE: return "math array";
    case TABLE_MODE: return "table";
    default: return "??";
    }
}

}  // namespace

void match_grouping(int closer)
{
    const line_number start_line = linenum;
    const char *saved_family = nextfamily;
    const int16_t saved_font = nextfont;
    const int16_t saved_size = nextsize;
    const bool deepest = ++nesting >= nesting_limit;
    const int macro_group = closer == MATCH_CLOSE_BRACE ? begin_macro_group() : 0;
    auto restore_font = [&] {
        nextfamily = saved_family;
        nextfont = saved_font;
        nextsize = saved_size;
    };
    auto leave = [&] {
        if (deepest)
            memset(flattened, 0, sizeof flattened);
        end_macro_group(macro_group);
        --nesting;
    };

    for (;;) {
        if (starts_text(ch)) {
            convert_text();
            continue;
        }
        const cmd_entry *tok = get_token();
        unsigned code = run_row_template(tok->tmpl);
        switch (code) {
        case MATCH_OPEN_DISPLAY:
        case MATCH_OPEN_MATH:
        case MATCH_OPEN_BRACE:
        case MATCH_OPEN_DOLLAR:
        case MATCH_OPEN_DOLLARDOLLAR:
            if (nesting_full()) {
                ++flattened[closer_of(code)];
            } else if (code == MATCH_OPEN_BRACE) {
                match_grouping(MATCH_CLOSE_BRACE);
            } else {
                bool display = code == MATCH_OPEN_DISPLAY || code == MATCH_OPEN_DOLLARDOLLAR;
                handle_environment(display ? displaymath_env : math_env, closer_of(code));
            }
            continue;
        case MATCH_NOTHING:
            continue;
        default:
            break;
        }
        if (code != MATCH_EOF && code < MATCH_NOTHING && flattened[code] > 0) {
            // The closer of an opener converted in place.
            --flattened[code];
            if (code == MATCH_END_ENV)
                get_environment();
            continue;
        }
        if (static_cast<int>(code) == closer) {
            restore_font();
            leave();
            return;
        }
        switch (code) {
        case MATCH_CLOSE_BRACKET:
            copychar(']');
            continue;
        case MATCH_EOF:
            linenum = start_line;
            report("construct unclosed when end-of-file reached");
            restore_font();
            leave();
            return;
        case MATCH_CLOSE_DISPLAY:
        case MATCH_CLOSE_MATH:
        case MATCH_END_ENV:
        case MATCH_CLOSE_BRACE:
        case MATCH_CLOSE_DOLLAR:
        case MATCH_CLOSE_DOLLARDOLLAR:
            report("%s mismatched with construct started on line %lld", tok->name, start_line);
            leave();
            return;
        default:
            report("inappropriate use of %s inside %s mode text", tok->name, modename(curr_matching_mode));
            continue;
        }
    }
}

void match_one_unit()
{
    if (nesting_full())
        return;
    ++nesting;
    if (run_row_template(get_token()->tmpl) == MATCH_OPEN_BRACE)
        match_grouping(MATCH_CLOSE_BRACE);
    --nesting;
}

void match_opt_arg()
{
    while (is_white(ch))
        readch();
    if (ch != '[' || nesting_full())
        return;
    readch();
    match_grouping(MATCH_CLOSE_BRACKET);
}

void skip_arg()
{
    const line_number start_line = linenum;
    int depth = 0;
    do {
        const cmd_entry *tok = get_token();
        if (tok == &endoffile && depth > 0) {
            // The argument is still open at the end of the input.
            line_number now = linenum;
            linenum = start_line;
            report("construct unclosed when end-of-file reached");
            linenum = now;
            return;
        }
        if (strcmp(tok->name, "{") == 0)
            ++depth;
        else if (strcmp(tok->name, "}") == 0)
            --depth;
    } while (depth > 0);
}

namespace {

// Copies a verbatim environment's content up to its terminator.
void verbatim_scanner(const env_entry *env, line_number begin_line)
{
    char endtext[300];
    snprintf(endtext, sizeof endtext, "\\end{%s}", env->name);
    const size_t endlen = strlen(endtext);

    readch();  // the character after the name is not content
    for (;;) {
        while (ch == '\\') {
            size_t matched = 0;
            while (matched < endlen && ch == static_cast<unsigned char>(endtext[matched])) {
                ++matched;
                readch();
            }
            if (matched == endlen)
                return;
            for (size_t i = 0; i < matched; ++i)
                copychar(static_cast<unsigned char>(endtext[i]));
        }
        if (ch == -1) {
            linenum = begin_line;
            report("unclosed \\begin{verbatim} command");
            return;
        }
        if (utf8_input && ch >= 0x80) {
            GProc(read_utf8_char()->tmpl);
            continue;
        }
        if (ch == '\n')
            newline();
        else if (ch == ' ')
            appendstring("\\x11  ");
        else
            copychar(ch);
        readch();
    }
}

}  // namespace

void handle_environment(const env_entry *env, int closer)
{
    const env_entry *saved_env = curr_env;
    const int saved_mode = curr_matching_mode;
    const char *saved_family = nextfamily;
    const int16_t saved_font = nextfont;
    const int16_t saved_size = nextsize;
    const line_number begin_line = linenum;
    ++nesting;
    const int macro_group = begin_macro_group();

    curr_env = env;
    run_row_template(env->begin_tmpl);
    curr_matching_mode = env->mode;
    if (env->mode == VERBATIM_MODE)
        verbatim_scanner(env, begin_line);
    else if (closer != MATCH_CLOSE_BRACE)
        match_grouping(closer);
    else if (run_row_template(get_token()->tmpl) == MATCH_OPEN_BRACE)
        match_grouping(MATCH_CLOSE_BRACE);
    run_row_template(env->end_tmpl);

    nextfamily = saved_family;
    nextfont = saved_font;
    nextsize = saved_size;
    if (env->paratag)
        register_tag(saved_env->paratag);
    curr_matching_mode = saved_mode;
    curr_env = saved_env;
    end_macro_group(macro_group);
    --nesting;
}
