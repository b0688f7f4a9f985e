// The grouping matcher, which walks nested constructs by recursion, the
// per-file conversion loop, and the environment engine.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "diag.h"
#include "formats.h"
#include "lexer.h"
#include "linebuf.h"
#include "macro_expansion.h"
#include "macro_scopes.h"
#include "recursion.h"
#include "source.h"
#include "textrun.h"
#include "writer.h"

namespace {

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

bool env_open(const env_entry *env)
{
    const auto found = run.matcher.open.env_count.find(env);
    return found != run.matcher.open.env_count.end() && found->second > 0;
}

// At the end of the main source, said once: output is suppressed, for a
// reason other than \end{document}, and text was read meanwhile; or else
// text after `skipped_from` was skipped unread.
void note_end_of_input(line_number skipped_from = 0)
{
    if (run.matcher.file_depth != 1 || run.matcher.input_ended)
        return;
    run.matcher.input_ended = true;
    if (output_suppressed() && suppression().text_after && !suppression().by_end_document)
        report<MSG_TEXT_NOT_CONVERTED>(suppression().line);
    else if (skipped_from)
        report<MSG_TEXT_NOT_CONVERTED>(skipped_from);
}

}  // namespace

namespace {

// The closers but the end of input, as a set of result codes.
constexpr unsigned CLOSERS = 0x55aa & ~(1u << MATCH_EOF);
// The openers that the matcher acts on, and the code of the other tokens.
constexpr unsigned OPENERS_OR_NOTHING = 1u << MATCH_OPEN_DISPLAY | 1u << MATCH_OPEN_MATH | 1u << MATCH_OPEN_BRACE |
                                        1u << MATCH_OPEN_DOLLAR | 1u << MATCH_OPEN_DOLLARDOLLAR | 1u << MATCH_NOTHING;

bool hold_closer(const cmd_entry *tok, unsigned code)
{
    if (code >= MATCH_NOTHING || !(CLOSERS >> code & 1))
        return false;
    run.matcher.pending = {tok, code, nullptr};
    return true;
}

}  // namespace

bool within_construct()
{
    if (!run.matcher.open.envs.empty())
        return true;
    for (int closer = MATCH_EOF + 1; closer < MATCH_NOTHING; ++closer)
        if (run.matcher.open.by_closer[closer] > 0)
            return true;
    return false;
}

bool give_back(const cmd_entry *tok)
{
    // Only a delimiter's template is run here: it only gives the result.
    const char *t = tok->tmpl;
    return t[0] == '%' && t[1] == '(' && t[2] == 'D' && t[3] == ')' && hold_closer(tok, run_row_template(t));
}

void set_nesting_limit(int limit)
{
    run.matcher.nesting_limit = limit;
}

bool nesting_full()
{
    if (run.matcher.nesting < run.matcher.nesting_limit)
        return false;
    if (!run.matcher.nesting_reported) {
        report<MSG_NESTED_TOO_DEEP>(run.matcher.nesting_limit);
        run.matcher.nesting_reported = true;
    }
    return true;
}

void flatten_environment()
{
    ++run.matcher.flattened[MATCH_END_ENV];
}

void checkFile(const char *name)
{
    const file_reports outer_reports = begin_file_reports();
    set_current_file_name(name);
    set_current_line(0);
    set_lookahead('\n');
    open_constructs outer;
    std::swap(outer, run.matcher.open);
    ++run.matcher.file_depth;
    while (lookahead() != -1)
        match_grouping(MATCH_EOF);
    // Stray control bytes are said once, at the end of their file.
    if (const unsigned long long controls = input_stream()->control_bytes) {
        const line_number now = current_line();
        set_current_line(input_stream()->first_control_line);
        report<MSG_CONTROL_BYTES>(controls);
        set_current_line(now);
    }
    --run.matcher.file_depth;
    std::swap(outer, run.matcher.open);
    end_file_reports(outer_reports);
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

namespace {

// The construct that an opener begins, converted up to its closer.
void open_construct(unsigned opener)
{
    if (nesting_full()) {
        ++run.matcher.flattened[closer_of(opener)];
    } else if (opener == MATCH_OPEN_BRACE) {
        match_grouping(MATCH_CLOSE_BRACE);
    } else {
        bool display = opener == MATCH_OPEN_DISPLAY || opener == MATCH_OPEN_DOLLARDOLLAR;
        handle_environment(display ? displaymath_env() : math_env(), closer_of(opener));
    }
}

}  // namespace

void match_grouping(int closer)
{
    const line_number start_line = current_line();
    const char *saved_family = next_family();
    const int16_t saved_font = next_font();
    const int16_t saved_size = next_size();
    const bool deepest = ++run.matcher.nesting >= run.matcher.nesting_limit;
    const int macro_group = closer == MATCH_CLOSE_BRACE ? begin_macro_group() : 0;
    ++run.matcher.open.by_closer[closer];
    auto restore_font = [&] {
        set_next_family(saved_family);
        set_next_font(saved_font);
        set_next_size(saved_size);
    };
    auto leave = [&] {
        if (deepest)
            memset(run.matcher.flattened, 0, sizeof run.matcher.flattened);
        --run.matcher.open.by_closer[closer];
        end_macro_group(macro_group);
        --run.matcher.nesting;
    };
    // Ends this construct for a closer that matches one further out, or
    // passes the closer over when it matches none.
    auto mismatched = [&](const cmd_entry *tok, unsigned code, bool further_out, const env_entry *env) {
        if (!further_out)
            return false;
        run.matcher.pending = {tok, code, env};
        leave();
        return true;
    };

    for (;;) {
        const cmd_entry *tok;
        unsigned code;
        const env_entry *end_env = nullptr;
        if (__builtin_expect(run.matcher.pending.tok != nullptr, 0)) {
            // A token handed back comes next, before any text or token after
            // it, whether the last token's template handed it back or the
            // one that began this construct (an environment's arguments).
            tok = run.matcher.pending.tok;
            code = run.matcher.pending.code;
            end_env = run.matcher.pending.env;
            run.matcher.pending = {};
        } else if (starts_text(lookahead())) {
            convert_text();
            continue;
        } else {
            tok = get_x_token();
            code = run_row_template(tok->tmpl);
        }
        // Openers and tokens that only convert.
        if (code < 16 && (OPENERS_OR_NOTHING >> code & 1)) {
            if (code != MATCH_NOTHING)
                open_construct(code);
            continue;
        }
        // The name an \end closes, read before it is matched; at the level
        // of a file an \end closes nothing and its name is text.
        if (code == MATCH_END_ENV && !end_env && closer != MATCH_EOF)
            end_env = get_environment();
        if (code != MATCH_EOF && code < MATCH_NOTHING && run.matcher.flattened[code] > 0) {
            // The closer of an opener converted in place.
            --run.matcher.flattened[code];
            if (code == MATCH_END_ENV && !end_env)
                get_environment();
            continue;
        }
        if (static_cast<int>(code) == closer) {
            if (code == MATCH_END_ENV && end_env != run.matcher.open.envs.back().first) {
                // Another environment's \end: reported where its own
                // environment ends when that is open further out.
                if (mismatched(tok, code, env_open(end_env), end_env))
                    return;
                report<MSG_ENV_NAME_MISMATCH>(end_env->name, run.matcher.open.envs.back().first->name,
                                              run.matcher.open.envs.back().second);
                continue;
            }
            if (code == MATCH_END_ENV)
                run.matcher.own_end_seen = true;
            else if (code == MATCH_EOF)
                note_end_of_input();
            restore_font();
            leave();
            return;
        }
        switch (code) {
        case MATCH_CLOSE_BRACKET:
            out().source_char(']');
            continue;
        case MATCH_EOF:
            note_end_of_input();
            set_current_line(start_line);
            report<MSG_UNCLOSED_AT_EOF>();
            restore_font();
            leave();
            return;
        case MATCH_CLOSE_DISPLAY:
        case MATCH_CLOSE_MATH:
        case MATCH_END_ENV:
        case MATCH_CLOSE_BRACE:
        case MATCH_CLOSE_DOLLAR:
        case MATCH_CLOSE_DOLLARDOLLAR:
            report<MSG_MISMATCHED_CLOSER>(tok->name, start_line);
            if (closer == MATCH_EOF) {
                // The file goes on in a new call.
                leave();
                return;
            }
            if (mismatched(tok, code,
                           code == MATCH_END_ENV ? env_open(end_env) : run.matcher.open.by_closer[code] > 0, end_env))
                return;
            continue;
        default:
            report<MSG_INAPPROPRIATE_USE>(tok->name, modename(run.matcher.curr_matching_mode));
            continue;
        }
    }
}

bool match_one_unit()
{
    if (run.matcher.pending.tok || nesting_full())
        return false;
    ++run.matcher.nesting;
    skip_blanks_before_argument();
    // A closer is no argument: it is left to the construct it closes.
    const cmd_entry *tok = get_x_token();
    const int outer_unit = run.matcher.unit_nesting;
    run.matcher.unit_nesting = run.matcher.nesting;
    const unsigned code = run_row_template(tok->tmpl);
    run.matcher.unit_nesting = outer_unit;
    if (code == MATCH_OPEN_BRACE)
        match_grouping(MATCH_CLOSE_BRACE);
    else
        hold_closer(tok, code);
    --run.matcher.nesting;
    return true;
}

bool read_as_one_argument()
{
    return run.matcher.unit_nesting == run.matcher.nesting;
}

void match_opt_arg()
{
    if (run.matcher.pending.tok)
        return;
    while (is_white(lookahead()))
        readch();
    if (lookahead() != '[' || nesting_full())
        return;
    readch();
    match_grouping(MATCH_CLOSE_BRACKET);
}

namespace {

int brace_balance(char c)
{
    return c == '{' ? 1 : c == '}' ? -1 : 0;
}

// Notes the balance of each count of the last bytes of `text`, read before
// the `kept` last counted already.
void note_balances(std::vector<int> &balance, size_t kept, const std::string &text)
{
    balance.resize(kept + 1);
    for (size_t i = text.size(); i-- > 0;)
        balance.push_back(balance.back() + brace_balance(text[i]));
}

}  // namespace

// A delimited piece right after a package command, as a beamer overlay
// "<2->", a booktabs trim "(lr)" or an optional argument "[4]": dropped
// unread when it closes on its own line (braces nest in it); otherwise it
// is text, and what was read is read again.
void skip_delimited(int open, int close)
{
    if (run.matcher.pending.tok || lookahead() != open)
        return;
    auto &given_back = run.matcher.given_back;
    std::string seen;
    int depth = 0;
    for (int c = lookahead(); c != '\n' && c != -1; c = lookahead()) {
        // Reading the rest of the text given back last at the depth that
        // reading had there, this one goes as that did and ends in vain
        // where it ended: what it read goes back before that text, in its
        // piece, rather than copied with it again.  A macro that expands
        // to a package command before itself would read its whole growing
        // expansion again on each use.
        const size_t rest = static_cast<size_t>(input_stream()->end - input_stream()->pos) + 1;
        if (given_back.piece && close == given_back.close && reading_piece(given_back.piece) &&
            rest < given_back.balance.size() &&
            depth + given_back.balance[rest] == given_back.balance.back() && give_back_before_lookahead(seen)) {
            note_balances(given_back.balance, rest, seen);
            return;
        }
        if (c == close && depth == 0) {
            readch();
            return;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            break;
        seen += static_cast<char>(c);
        readch();
    }
    given_back.close = close;
    note_balances(given_back.balance, 0, seen);
    given_back.piece = push_text_with_room(seen);
}

bool brace_follows()
{
    if (run.matcher.pending.tok)
        return false;
    while (is_white(lookahead()))
        readch();
    return lookahead() == '{';
}

void skip_arg()
{
    if (run.matcher.pending.tok)
        return;
    skip_blanks_before_argument();
    const line_number start_line = current_line();
    int depth = 0;
    bool text = false;
    do {
        const cmd_entry *tok = get_x_token();
        if (tok == &endoffile && depth > 0) {
            // The argument is still open at the end of the input.
            note_end_of_input(text ? start_line : 0);
            line_number now = current_line();
            set_current_line(start_line);
            report<MSG_UNCLOSED_AT_EOF>();
            set_current_line(now);
            return;
        }
        text |= !is_white(static_cast<unsigned char>(token_text()[0]));
        if (strcmp(tok->name, "{") == 0)
            ++depth;
        else if (depth == 0 && give_back(tok))
            return;  // a closer is no argument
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
        while (lookahead() == '\\') {
            size_t matched = 0;
            while (matched < endlen && lookahead() == static_cast<unsigned char>(endtext[matched])) {
                ++matched;
                readch();
            }
            if (matched == endlen)
                return;
            for (size_t i = 0; i < matched; ++i)
                out().source_char(static_cast<unsigned char>(endtext[i]));
        }
        if (lookahead() == -1) {
            set_current_line(begin_line);
            report<MSG_UNCLOSED_VERBATIM>();
            return;
        }
        if (reading_utf8() && lookahead() >= 0x80) {
            GProc(read_utf8_char()->tmpl);
            continue;
        }
        if (lookahead() == '\n')
            end_line();
        else if (lookahead() == ' ')
            write_notation("\\x11  ", 6);
        else
            out().source_char(lookahead());
        readch();
    }
}

}  // namespace

void handle_environment(const env_entry *env, int closer)
{
    const env_entry *saved_env = run.matcher.curr_env;
    const int saved_mode = run.matcher.curr_matching_mode;
    const char *saved_family = next_family();
    const int16_t saved_font = next_font();
    const int16_t saved_size = next_size();
    const line_number begin_line = current_line();
    ++run.matcher.nesting;
    const int macro_group = begin_macro_group();

    run.matcher.curr_env = env;
    run_row_template(env->begin_tmpl);
    run.matcher.curr_matching_mode = env->mode;
    if (env->mode == VERBATIM_MODE)
        verbatim_scanner(env, begin_line);
    else if (closer != MATCH_CLOSE_BRACE)
        match_grouping(closer);
    else if (!run.matcher.pending.tok) {
        skip_blanks_before_argument();
        if (run_row_template(get_x_token()->tmpl) == MATCH_OPEN_BRACE)
            match_grouping(MATCH_CLOSE_BRACE);
    }
    const unsigned long suppressed = suppression().count;
    run_row_template(env->end_tmpl);
    if (run.matcher.own_end_seen && suppression().count != suppressed && strcmp(env->name, "document") == 0)
        suppression().by_end_document = true;

    set_next_family(saved_family);
    set_next_font(saved_font);
    set_next_size(saved_size);
    if (env->paratag)
        paragraph_tag(saved_env->paratag);
    run.matcher.curr_matching_mode = saved_mode;
    run.matcher.curr_env = saved_env;
    end_macro_group(macro_group);
    --run.matcher.nesting;
}

unsigned run_within_environment(const env_entry *env, const char *tmpl)
{
    const env_entry *saved_env = run.matcher.curr_env;
    run.matcher.curr_env = env;
    const unsigned code = run_row_template(tmpl);
    run.matcher.curr_env = saved_env;
    return code;
}

const env_entry *begin_environment(const env_entry *env, line_number begin_line)
{
    open_constructs outer;
    const bool document = env->name[0] == 'd' && strcmp(env->name, "document") == 0;
    if (document)
        std::swap(outer, run.matcher.open);
    run.matcher.open.envs.emplace_back(env, begin_line);
    ++run.matcher.open.env_count[env];
    handle_environment(env, MATCH_END_ENV);
    --run.matcher.open.env_count[env];
    run.matcher.open.envs.pop_back();
    if (document)
        std::swap(outer, run.matcher.open);

    const env_entry *closing = nullptr;
    if (run.matcher.own_end_seen)
        closing = env;
    else if (run.matcher.pending.tok)
        closing = run.matcher.pending.code == MATCH_END_ENV ? run.matcher.pending.env : env;
    run.matcher.own_end_seen = false;
    return closing;
}
