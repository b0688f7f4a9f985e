// The named procedures that templates call by a letter code, and their
// letter table: environments, lists, captions, accents, verbatim, index
// markers, includes.
#include "procs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "diag.h"
#include "formats.h"
#include "language.h"
#include "lexer.h"
#include "linebuf.h"
#include "macro_expansion.h"
#include "matcher.h"
#include "paths.h"
#include "recursion.h"
#include "references.h"
#include "source.h"
#include "table_structure.h"
#include "textrun.h"
#include "writer.h"

namespace {

// Included files nest at most this deep.
constexpr int MAX_INCLUSION = 64;

// Names mostly differ in their first byte.
inline bool is(const char *a, const char *b)
{
    return a[0] == b[0] && strcmp(a, b) == 0;
}

void skip_white_space()
{
    while (is_white(lookahead()))
        readch();
}

}  // namespace

// ---- the letter table ----------------------------------------------------------

proc_fn procedure_for(int letter)
{
    // Made at compile time: a table made at the first call is checked for
    // at every call.
    struct letters {
        proc_fn of[256] = {};
        constexpr letters()
        {
            const struct {
                char letter;
                proc_fn proc;
            } procedures[] = {
                {'A', AccentProc}, {'B', IndexProc},   {'C', CaptionProc}, {'D', DelimiterProc}, {'E', EnvProc},
                {'F', DefProc},    {'I', ItemProc},    {'L', ListProc},    {'N', NewEnvProc},    {'R', ReadProc},
                {'S', VSpaceProc}, {'V', VerbProc},    {'X', AppendixProc}, {'Z', DocStyleProc},
                {'G', LanguageProc}, {'M', MulticolumnProc}, {'T', DateProc},
                {'Q', FalseConditionalProc}, {'K', ShortVerbProc}, {'W', DimensionProc},
                {'H', CountProc},  {'J', ReferenceProc}, {'P', CitationProc}, {'Y', NoteProc}, {'U', GraphicsPathProc},
            };
            for (const auto &p : procedures)
                of[static_cast<unsigned char>(p.letter)] = p.proc;
        }
    };
    static constexpr letters procs;
    return procs.of[static_cast<unsigned char>(letter)];
}

// ---- result codes ------------------------------------------------------------

unsigned DelimiterProc(const char *arg)
{
    // The result by the argument's first character; a dollar sign depends
    // on the mode and a backslash on the character after it.
    struct results {
        unsigned char of[256] = {};
        constexpr results()
        {
            for (unsigned char &r : of)
                r = MATCH_NOTHING;
            of[static_cast<unsigned char>('E')] = MATCH_EOF;
            of[static_cast<unsigned char>('[')] = MATCH_OPEN_BRACKET;
            of[static_cast<unsigned char>(']')] = MATCH_CLOSE_BRACKET;
            of[static_cast<unsigned char>('e')] = MATCH_END_ENV;
            of[static_cast<unsigned char>('{')] = MATCH_OPEN_BRACE;
            of[static_cast<unsigned char>('}')] = MATCH_CLOSE_BRACE;
        }
    };
    static constexpr results by_first;
    const unsigned char first = static_cast<unsigned char>(arg[0]);
    if (first == '$') {
        const int math = matching_mode() == MATH_MODE;
        if (arg[1] == '$')
            return math ? MATCH_CLOSE_DOLLARDOLLAR : MATCH_OPEN_DOLLARDOLLAR;
        return math ? MATCH_CLOSE_DOLLAR : MATCH_OPEN_DOLLAR;
    }
    if (first == '\\') {
        switch (arg[1]) {
        case '(': return MATCH_OPEN_MATH;
        case ')': return MATCH_CLOSE_MATH;
        case '[': return MATCH_OPEN_DISPLAY;
        case ']': return MATCH_CLOSE_DISPLAY;
        default: return MATCH_NOTHING;
        }
    }
    return by_first.of[first];
}

// ---- environments --------------------------------------------------------------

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
        if (n < sizeof run.procs.arg_buffer - 1)
            run.procs.arg_buffer[n++] = static_cast<char>(lookahead());
        readch();
    }
    if (terminator == '}') {
        skip_white_space();
        if (lookahead() != '}')
            report<MSG_MISMATCHED_BRACE>();
        readch();
    }
    run.procs.arg_buffer[n] = '\0';
    return n ? run.procs.arg_buffer : nullptr;
}

const env_entry *get_environment()
{
    const char *name = get_string_arg();
    return name ? lookup_env(name) : &bad_env();
}

unsigned EnvProc(const char *arg)
{
    if (arg[0] == '<') {
        const char *close = strchr(arg + 1, '>');
        std::string name(arg + 1, close ? close : arg + strlen(arg));
        if (!nesting_full())
            handle_environment(lookup_env(name.c_str()), MATCH_CLOSE_BRACE);
        return MATCH_NOTHING;
    }
    const line_number begin_line = current_line();
    const env_entry *env = get_environment();
    if (nesting_full()) {
        flatten_environment();
        return MATCH_NOTHING;
    }
    const env_entry *closing = begin_environment(env, begin_line);
    paragraph_tag(current_env()->paratag);
    if (env->mode != VERBATIM_MODE) {
        if (!closing)
            closing = get_environment();
        if (closing != env)
            report<MSG_ENV_NAME_MISMATCH>(closing->name, env->name, begin_line);
    }
    return MATCH_NOTHING;
}

unsigned NewEnvProc(const char *arg)
{
    int count = 0;
    for (; is_digit(static_cast<unsigned char>(*arg)) && count < 1000; ++arg)
        count = count * 10 + (*arg - '0');
    for (int i = 0; i < count; ++i)
        skip_arg();
    return MATCH_NOTHING;
}

// ---- document structure --------------------------------------------------------

unsigned DocStyleProc(const char *)
{
    // The first class line begins the preamble, whose output is discarded.
    // A later one suppresses nothing more, but after \end{document} the
    // document it begins stays unconverted like the rest.  One within a
    // construct (quoted in a code listing, say) is none.
    const bool class_line = !within_construct();
    const bool first = class_line && !run.procs.class_line_read;
    run.procs.class_line_read |= class_line;
    if (first || (class_line && output_suppressed() && suppression().by_end_document))
        suppress_output();
    skip_white_space();
    if (lookahead() == '[') {
        readch();
        while (lookahead() != ']' && lookahead() != -1) {
            if (lookahead() == ',') {
                readch();
                continue;
            }
            size_t n = 0;
            while (lookahead() != ',' && lookahead() != ']' && lookahead() != -1) {
                if (n < sizeof run.procs.arg_buffer - 1)
                    run.procs.arg_buffer[n++] = static_cast<char>(lookahead());
                readch();
            }
            run.procs.arg_buffer[n] = '\0';
            if (first && is(run.procs.arg_buffer, "german"))
                set_german();
            if (first && extended_run())
                note_language(run.procs.arg_buffer);
        }
        if (lookahead() == ']')
            readch();
    }
    skip_blanks_before_argument();
    if (lookahead() != '{') {
        // No braces: the three tokens that would have held the name go.
        get_x_token();
        get_x_token();
        get_x_token();
        return MATCH_NOTHING;
    }
    // The name runs to its brace, hyphens, digits and dots included; an
    // unclosed one ends with its line.
    readch();
    std::string name;
    for (int depth = 0; lookahead() != -1 && lookahead() != '\n' && (lookahead() != '}' || depth > 0); readch()) {
        depth += lookahead() == '{' ? 1 : lookahead() == '}' ? -1 : 0;
        name += static_cast<char>(lookahead());
    }
    if (lookahead() == '}')
        readch();
    // The classes of package manuals and LaTeX's guides make '|' a short
    // verbatim character.
    if (first && extended_run() && (name == "ltxdoc" || name == "l3doc" || name == "ltxguide"))
        make_short_verb('|', true);
    if (first && !*run.procs.docstyle) {
        run.procs.class_name = std::move(name);
        run.procs.docstyle = run.procs.class_name.c_str();
    }
    return MATCH_NOTHING;
}

unsigned AppendixProc(const char *)
{
    run.procs.in_appendix = 1;
    for (const cmd_entry *table : {commands, extended_run() ? extended_commands : nullptr})
    for (const cmd_entry *c = table; c && c->name; ++c) {
        // A row hidden by a later one of its name, or rewritten before, stays.
        if (lookup_cmd(c->name, strlen(c->name)) != c)
            continue;
        const char *heading = strstr(c->tmpl, "Heading");
        if (!heading || heading - c->tmpl < 2 || heading[-2] != 'M')
            continue;
        std::string copy = c->tmpl;
        copy[static_cast<size_t>(heading - 2 - c->tmpl)] = 'A';
        run.procs.rewritten_templates.push_back(std::move(copy));
        run.procs.rewritten_rows.push_back({c->name, run.procs.rewritten_templates.back().c_str()});
        replace_cmd(&run.procs.rewritten_rows.back());
    }
    return MATCH_NOTHING;
}

unsigned ItemProc(const char *arg)
{
    end_line();
    run_row_template(arg);
    const char *kind = is(current_env()->name, "enumerate") ? "Enumerate>"
                       : is(current_env()->name, "itemize") ? "Bullet>"
                                                       : "Label>";
    char tag[48] = "<LI";
    char *level_end = std::to_chars(tag + 3, tag + 16, run.procs.list_level).ptr;
    strcpy(level_end, kind);
    paragraph_tag(tag);
    match_opt_arg();
    out().trim_white_space();
    out().tab();
    return MATCH_NOTHING;
}

unsigned ListProc(const char *arg)
{
    if (is(arg, "+"))
        ++run.procs.list_level;
    else if (is(arg, "-")) {
        // A list deeper than the formats go counts nothing to reset.
        if (run.procs.list_level <= LIST_LEVELS)
            run_row_template(list_closings[run.procs.list_level > 1 ? run.procs.list_level - 1 : 0]);
        --run.procs.list_level;
    }
    return MATCH_NOTHING;
}

// The argument "p" converts the caption's text; else it is copied as it stands.
unsigned CaptionProc(const char *arg)
{
    out().caption(is(current_env()->name, "figure") || is(current_env()->name, "figure*"), run.procs.in_appendix);
    if (arg[0] == 'p') {
        match_one_unit();
        // A caption among a table's rows is a paragraph of its own: the rows
        // after it keep the table's format.
        if (current_env()->mode == TABLE_MODE)
            GProc("%T");
    } else
        read_index_entry();
    return MATCH_NOTHING;
}

// \multicolumn{n}{format}{text}: the text, then the tabs of the columns it
// spans past its first, so that the next cell starts in its own column.
unsigned MulticolumnProc(const char *)
{
    // Unbraced, the count is one digit: \multicolumn3{c}{text}.
    skip_white_space();
    char digit[2] = {};
    const char *count = digit;
    if (lookahead() == '{') {
        count = get_string_arg();
    } else if (lookahead() != -1) {
        digit[0] = static_cast<char>(lookahead());
        readch();
    }
    const long columns = count ? strtol(count, nullptr, 10) : 1;
    GProc("%x%p");
    cell_spans_columns(static_cast<int>(std::clamp(columns, 0L, 1L << 20)));
    return MATCH_NOTHING;
}

// ---- language and dates --------------------------------------------------------

namespace {

// The names of a comma-separated list up to `closer`, each noted as a
// possible language; the closer is read.
void note_language_list(int closer)
{
    while (lookahead() != closer && lookahead() != -1) {
        skip_white_space();
        size_t n = 0;
        while (lookahead() != ',' && lookahead() != closer && lookahead() != -1 && !is_white(lookahead())) {
            if (n < sizeof run.procs.arg_buffer - 1)
                run.procs.arg_buffer[n++] = static_cast<char>(lookahead());
            readch();
        }
        run.procs.arg_buffer[n] = '\0';
        note_language(run.procs.arg_buffer);
        skip_white_space();
        if (lookahead() == ',')
            readch();
    }
    if (lookahead() == closer)
        readch();
}

}  // namespace

// "p": \usepackage, whose options and packages may name the language; "s":
// \selectlanguage; "c" and "e": a letter's label of copies or enclosures.
// What follows the letter is then run as a template.
unsigned LanguageProc(const char *arg)
{
    switch (arg[0]) {
    case 'p':
        skip_white_space();
        if (lookahead() == '[') {
            readch();
            note_language_list(']');
        }
        skip_white_space();
        if (lookahead() == '{') {
            readch();
            note_language_list('}');
        }
        break;
    case 's':
        if (const char *name = get_string_arg())
            note_language(name);
        break;
    case 'c':
        GProc(copies_label());
        break;
    case 'e':
        GProc(enclosures_label());
        break;
    default:
        return MATCH_NOTHING;
    }
    return run_row_template(arg + 1);
}

// "t": \today, the date in the document's language; "d": \date, which a
// letter keeps for its opening; "o": the date paragraph of a letter's
// opening, today's date where the letter has no \date.  What
// follows the letter is then run as a template.
unsigned DateProc(const char *arg)
{
    char date[96];
    switch (arg[0]) {
    case 't':
        format_today(run_time(), date, sizeof date);
        GProc(date);
        break;
    case 'd':
        if (is(run.procs.class_name.c_str(), "letter")) {
            GProc("%-%D4%<FlushR><SpaceBefore 12pt>%p%n%D0%+");
            run.procs.letter_date = true;
        } else {
            GProc("%-%n%p%n%+");
        }
        break;
    case 'o':
        if (run.procs.letter_date) {
            GProc("%I4");
        } else {
            char stamp[160];
            format_today(run_time(), date, sizeof date);
            snprintf(stamp, sizeof stamp, "%%<FlushR><SpaceBefore 12pt> %%fI%s%%f0 ", date);
            GProc(stamp);
        }
        break;
    default:
        return MATCH_NOTHING;
    }
    return run_row_template(arg + 1);
}

// ---- in-line constructs ----------------------------------------------------------

namespace {

unsigned accent_slot(unsigned key)
{
    return (key * 2654435761u) >> 25;
}

}  // namespace

// The first row of a pair of letter and accent wins.
accent_index::accent_index()
{
    unsigned used = 0;
    for (const cmd_entry *c = accent_tab; c->name; ++c) {
        const unsigned k = static_cast<unsigned char>(c->name[0]) << 8 | static_cast<unsigned char>(c->name[1]);
        unsigned i = accent_slot(k);
        while (row[i] && key[i] != k)
            i = (i + 1) % SLOTS;
        if (row[i])
            continue;
        if (++used == SLOTS) {
            report<MSG_ACCENT_TABLE_FULL>(c->name);
            break;
        }
        key[i] = k;
        row[i] = c;
    }
}

namespace {

// The row of `accent_tab`, or under -x of its additions, for a letter and
// an accent, if any.
const cmd_entry *accented_letter(int letter, int accent)
{
    const accent_index &accents = run.procs.accents;
    const unsigned k = static_cast<unsigned>(letter) << 8 | static_cast<unsigned char>(accent);
    for (unsigned i = accent_slot(k); accents.row[i]; i = (i + 1) % accent_index::SLOTS)
        if (accents.key[i] == k)
            return accents.row[i];
    if (extended_run())
        for (const cmd_entry *c = extended_accent_tab; c->name; ++c)
            if (c->name[0] == letter && c->name[1] == accent)
                return c;
    return nullptr;
}

}  // namespace

unsigned AccentProc(const char *arg)
{
    int accent = static_cast<unsigned char>(arg[0]);
    if (current_env() == tabbing_env() && (accent == '=' || accent == '`' || accent == '\'')) {
        if (accent == '=' && extended_run())
            tab_stop_here();
        GProc("%!");
        return MATCH_NOTHING;
    }
    if (accent == '?' && lookahead() != -1) {
        accent = lookahead();
        readch();
    }
    skip_blanks_before_argument();
    const cmd_entry *tok = get_x_token();
    // Under -x the blanks after an accent named by a word go, as TeX drops
    // them after a control word.
    while (extended_run() && is_letter(static_cast<unsigned char>(arg[0])) && tok == &other && token_text()[0] == ' ')
        tok = get_x_token();
    const bool braced = is(tok->name, "{");
    if (braced)
        tok = get_x_token();
    // Empty braces end the accent; a closer after an accent without braces
    // is left to the construct it closes.
    const bool emptied = braced && is(tok->name, "}");
    if (!braced)
        give_back(tok);

    bool misuse = false;
    int letter = 0;
    char rest[256];
    rest[0] = '\0';
    bool fallback = false;
    if (tok == &other) {
        if (is_letter(static_cast<unsigned char>(token_text()[0]))) {
            letter = static_cast<unsigned char>(token_text()[0]);
            strcpy(rest, token_text() + 1);
        } else {
            fallback = true;
        }
    } else if (is(tok->name, "\\imath") || is(tok->name, "\\i")) {
        letter = 'i';
    } else if (is(tok->name, "\\jmath") || is(tok->name, "\\j")) {
        letter = 'j';
    } else {
        misuse = true;
    }
    if (letter) {
        if (const cmd_entry *row = accented_letter(letter, accent)) {
            run_row_template(row->tmpl);
            if (*rest)
                out().text(rest, strlen(rest));
        } else {
            fallback = true;
        }
    }
    if (fallback) {
        // The accent command as the source has it, in plain Times; the token
        // text is text, never read as template codes.
        const char *family = next_family();
        const int16_t font = next_font();
        set_next_family(TIMESFAMILY);
        set_next_font(0);
        // Under -x the letter alone, as the character set lacks it accented.
        char command[TOKEN_BUFFER_SIZE + 8];
        snprintf(command, sizeof command, "\\%c{%s}", accent, token_text());
        out().literal_text(extended_run() ? token_text() : command);
        set_next_family(family);
        set_next_font(font);
    }
    if (braced && !emptied && !is(get_x_token()->name, "}"))
        misuse = true;
    if (misuse)
        report<MSG_BAD_ACCENT>(accent);
    return MATCH_NOTHING;
}

// The argument takes, in this order: "[" to skip an optional argument in
// brackets, read as it stands, after the star; "{" to read a braced
// argument instead, up to the brace that closes it, and nothing when no
// brace follows, or "|" to read a braced argument or, as without it, one
// between two equal characters; "-" to read it with output suppressed.
// "=" alone reads up to the character just read, which opened it (a short
// verbatim character).  What follows in the argument is then run as a
// template.
unsigned VerbProc(const char *arg)
{
    const line_number begin_line = current_line();
    const char *saved_family = next_family();
    const int16_t saved_font = next_font();
    const bool short_verb = arg[0] == '=';
    arg += short_verb;
    // A short verbatim character that its line does not close is the
    // character it was: a column format's '|', say.
    if (short_verb && (lookahead() == '\n' || lookahead() == -1 ||
                       (lookahead() != token_text()[0] && !ahead_in_line(token_text()[0]))))
        return run_row_template(row_before_short_verb(token_text()[0])->tmpl);
    const bool options = arg[0] == '[';
    arg += options;
    const bool braced_only = arg[0] == '{';
    const bool braced = braced_only || arg[0] == '|';
    arg += braced;
    // "e" after "{": a backslash before a character other than a letter
    // writes that character (a command name spelt "tl\_set:Nn"), and a
    // command inside a blank.
    const bool escapes = braced_only && arg[0] == 'e';
    arg += escapes;
    const bool hidden = braced && arg[0] == '-';
    const char *after = arg + hidden;
    if (braced)
        skip_white_space();
    const bool starred = lookahead() == '*' && !braced && !short_verb;
    const char *suffix = starred ? "*" : "";
    if (starred)
        readch();
    if (options && lookahead() == '[') {
        // A backslash keeps the character after it from ending the options.
        while (lookahead() != ']' && lookahead() != -1) {
            if (lookahead() == '\\')
                readch();
            if (lookahead() != -1)
                readch();
        }
        if (lookahead() == ']')
            readch();
    }
    adjust_suppression(hidden);
    if (braced_only && lookahead() != '{') {
        // Not an argument to read as it stands: it converts as usual.
    } else if (is_white(lookahead()) && !short_verb) {
        report<MSG_VERB_WHITE_SPACE>(suffix);
    } else {
        const bool paired = braced && lookahead() == '{';
        const int delimiter = short_verb ? static_cast<unsigned char>(token_text()[0]) : paired ? '}' : lookahead();
        int depth = 0;
        if (!short_verb)
            readch();
        set_next_family(COURIERFAMILY);
        set_next_font(0);
        for (;;) {
            // Between equal characters the construct ends with its line at
            // the latest; the line feed is then read as usual.
            if (lookahead() == -1 || (lookahead() == '\n' && !paired)) {
                set_current_line(begin_line);
                if (paired)
                    report<MSG_UNCLOSED_AT_EOF>();
                else
                    report<MSG_UNTERMINATED_VERB>(suffix);
                break;
            }
            if (lookahead() == delimiter && depth == 0) {
                readch();
                break;
            }
            if (escapes && lookahead() == '\\') {
                readch();
                if (lookahead() == -1 || lookahead() == '\n') {
                    out().source_char('\\');
                } else if (is_letter(lookahead())) {
                    // A command of the document's markup inside the name
                    // (a separator such as "@") is no part of it: a blank
                    // in its place keeps the pieces apart.
                    while (is_letter(lookahead()))
                        readch();
                    while (lookahead() == ' ')
                        readch();
                    out().source_char(' ');
                } else {
                    out().source_char(lookahead());
                    readch();
                }
                continue;
            }
            if (paired)
                depth += lookahead() == '{' ? 1 : lookahead() == '}' ? -1 : 0;
            if (reading_utf8() && lookahead() >= 0x80) {
                GProc(read_utf8_char()->tmpl);
                continue;
            }
            if (lookahead() == '\n')
                end_line();
            else if (lookahead() == ' ')
                starred ? out().source_char('_') : write_notation("\\x11  ", 6);
            else
                out().source_char(lookahead());
            readch();
        }
    }
    adjust_suppression(-static_cast<int>(hidden));
    set_next_family(saved_family);
    set_next_font(saved_font);
    if (!*after)
        return MATCH_NOTHING;
    return GProc(after);
}

namespace {

// Reads past `word` when it comes next, as far as the block being read
// shows it (a keyword of TeX's: "width", "to", "plus").
bool read_keyword(const char *word)
{
    const instream *const f = input_stream();
    const size_t rest = strlen(word) - 1;
    if (lookahead() != word[0] || static_cast<size_t>(f->end - f->pos) < rest || memcmp(f->pos, word + 1, rest) != 0)
        return false;
    for (size_t i = 0; i <= rest; ++i)
        readch();
    return true;
}

// Blanks, and a line end, which TeX reads as a blank, when none has been
// passed yet (`line_ended`): two would end the paragraph.
void skip_blanks(bool &line_ended)
{
    while (lookahead() == ' ' || lookahead() == '\t')
        readch();
    if (lookahead() == '\n' && !line_ended) {
        line_ended = true;
        readch();
    }
    while (lookahead() == ' ' || lookahead() == '\t')
        readch();
}

// A dimension as TeX reads it: a signed number and its unit, or a
// register such as \textwidth, a factor before it; glue adds its "plus"
// and "minus" parts.  Nothing is read when no number follows, nor a
// register after a keyword or "=" (`assigned`): a command after a length
// used as a value is the text's.
void skip_dimension(bool glue, bool assigned, bool &line_ended)
{
    skip_blanks(line_ended);
    while (lookahead() == '-' || lookahead() == '+' || lookahead() == ' ')
        readch();
    skip_blanks(line_ended);
    // A comma is a decimal point only between digits: "2,5cm", not "2, x".
    const instream *const f = input_stream();
    bool number = false;
    while (is_digit(lookahead()) || lookahead() == '.' ||
           (lookahead() == ',' && number && f->pos != f->end && is_digit(*f->pos))) {
        number = true;
        readch();
    }
    skip_blanks(line_ended);
    if (lookahead() == '\\' && (number || assigned)) {
        // A register: its name, "@" a letter as in \z@.
        readch();
        while (is_letter(lookahead()) || lookahead() == '@')
            readch();
    } else if (number) {
        static const char *const units[] = {"pt", "pc", "in", "bp", "cm", "mm", "dd", "cc", "sp",
                                            "em", "ex", "mu", "px", "filll", "fill", "fil"};
        if (read_keyword("true"))
            skip_blanks(line_ended);
        for (const char *unit : units)
            if (read_keyword(unit))
                break;
    } else {
        return;
    }
    skip_blanks(line_ended);
    if (glue && read_keyword("plus"))
        skip_dimension(false, true, line_ended);
    skip_blanks(line_ended);
    if (glue && read_keyword("minus"))
        skip_dimension(false, true, line_ended);
}

}  // namespace

// Passes over what follows a command of TeX's that takes dimensions, and
// runs the rest of the argument as a template: "=" a register's value
// (\parindent=0pt, \unitlength1cm, \kern-2pt), "r" a rule's "width",
// "height" and "depth", "b" a box's "to" or "spread".
unsigned DimensionProc(const char *arg)
{
    const char kind = *arg ? *arg++ : '=';
    bool line_ended = false;
    skip_blanks(line_ended);
    if (kind == '=') {
        const bool assigned = lookahead() == '=';
        if (assigned)
            readch();
        skip_dimension(true, assigned, line_ended);
    } else if (kind == 'r') {
        for (;;) {
            skip_blanks(line_ended);
            if (!read_keyword("width") && !read_keyword("height") && !read_keyword("depth"))
                break;
            skip_dimension(false, true, line_ended);
        }
    } else if (read_keyword("to") || read_keyword("spread")) {
        skip_dimension(false, true, line_ended);
    }
    // The blank after it ends it, as after a command's name.
    skip_blanks(line_ended);
    if (!*arg)
        return MATCH_NOTHING;
    return GProc(arg);
}

unsigned VSpaceProc(const char *)
{
    skip_white_space();
    if (lookahead() != '{')
        return GProc("%x%n");
    readch();
    skip_white_space();
    float amount = 0;
    if (is_digit(lookahead()) || lookahead() == '.') {
        char number[256];
        size_t n = 0;
        for (; is_digit(lookahead()) || lookahead() == '.'; readch())
            if (n < sizeof number - 1)
                number[n++] = static_cast<char>(lookahead());
        number[n] = '\0';
        amount = strtof(number, nullptr);
        skip_white_space();
        char unit[256];
        n = 0;
        for (; is_letter(lookahead()); readch())
            if (n < sizeof unit - 1)
                unit[n++] = static_cast<char>(lookahead());
        unit[n] = '\0';
        if (is(unit, "in") || is(unit, "truein"))
            amount = static_cast<float>(amount * 72.0);
        else if (is(unit, "cm"))
            amount = static_cast<float>(amount * 28.35);
        // The importer reads any number without an exponent: a length
        // too large for a float is written as the largest one.
        if (!(amount <= FLT_MAX))
            amount = FLT_MAX;
    }
    // The rest of the length, groups in it included, and its closing brace;
    // a length still open at a blank line ends there.
    int depth = 0;
    bool line_ended = false;
    for (; lookahead() != -1 && (lookahead() != '}' || depth > 0); readch()) {
        if (lookahead() == '\n' && line_ended)
            break;
        if (lookahead() == '{')
            ++depth;
        else if (lookahead() == '}')
            --depth;
        if (lookahead() == '\n')
            line_ended = true;
        else if (lookahead() != ' ' && lookahead() != '\t')
            line_ended = false;
    }
    if (lookahead() == '}')
        readch();
    char tmpl[128];
    snprintf(tmpl, sizeof tmpl, "%%<B1Text><SpaceBefore %2fpt> \\x09 %%n", static_cast<double>(amount));
    GProc(tmpl);
    return MATCH_NOTHING;
}

unsigned DefProc(const char *)
{
    if (in_formula())
        report<MSG_DEF_IN_MATH>();
    skip_white_space();
    if (lookahead() != '\\') {
        report<MSG_DEF_WITHOUT_NAME>();
        return MATCH_NOTHING;
    }
    while (lookahead() != '{' && lookahead() != -1)
        readch();
    suppress_output();
    match_one_unit();
    resume_output();
    return MATCH_NOTHING;
}

// Passes over what a false conditional holds, up to its \else or its \fi;
// a conditional inside it is passed over with its own \fi, and a comment
// as a whole.  A brace that closes the group the conditional is in ends it
// too: there it is a name in an argument (\DoNotIndex{\iffalse}).
unsigned FalseConditionalProc(const char *)
{
    const line_number begin_line = current_line();
    std::string name;
    for (int depth = 0, braces = 0; lookahead() != -1;) {
        const int c = lookahead();
        if (c == '}' && braces == 0)
            return MATCH_NOTHING;
        braces += c == '{' ? 1 : c == '}' ? -1 : 0;
        readch();
        if (c == '%') {
            while (lookahead() != '\n' && lookahead() != -1)
                readch();
            continue;
        }
        if (c != '\\' || lookahead() == -1)
            continue;
        // "@" is a letter here: \@ifundefined is no conditional, \if@draft is.
        name.clear();
        if (!is_letter(lookahead()) && lookahead() != '@') {
            readch();
            continue;
        }
        while (is_letter(lookahead()) || lookahead() == '@') {
            name += static_cast<char>(lookahead());
            readch();
        }
        if (name == "fi" || (name == "else" && depth == 0)) {
            if (depth-- == 0)
                return MATCH_NOTHING;
        } else if (name.compare(0, 2, "if") == 0 && name != "iff") {
            // One followed by a braced argument is a macro that tests
            // (\ifthenelse{...}, \ifentrytype{...}), no conditional of TeX's.
            while (lookahead() == ' ' || lookahead() == '\t')
                readch();
            depth += lookahead() != '{';
        }
    }
    set_current_line(begin_line);
    report<MSG_UNCLOSED_AT_EOF>();
    return MATCH_NOTHING;
}

// Makes the character named by the argument (\MakeShortVerb{\|}, or
// \DefineShortVerb with options) a short verbatim character, or with "-"
// what it was before.
unsigned ShortVerbProc(const char *arg)
{
    const bool on = arg[0] != '-';
    skip_white_space();
    if (lookahead() == '*')
        readch();
    skip_white_space();
    if (lookahead() == '[') {
        suppress_output();
        match_opt_arg();
        resume_output();
    }
    skip_white_space();
    const bool braced = lookahead() == '{';
    if (braced)
        readch();
    if (lookahead() == '\\')
        readch();
    const int c = lookahead();
    if (c == -1)
        return MATCH_NOTHING;
    readch();
    // A character of more than one byte (UTF-8) is none that can be made one.
    const bool one_byte = !braced || lookahead() == '}';
    while (braced && lookahead() != '}' && lookahead() != '\n' && lookahead() != -1)
        readch();
    if (braced && lookahead() == '}')
        readch();
    if (one_byte)
        make_short_verb(c, on);
    return MATCH_NOTHING;
}

// ---- index markers -----------------------------------------------------------------

void read_index_entry()
{
    // A braced entry holds the groups in it and ends at the brace that
    // balances its own.  Any other ends at the first "}", which belongs to
    // the group around the entry unless the entry opened one.  An entry
    // still open at a blank line, as LaTeX allows none in it, or at the end
    // of the input ends there.
    skip_blanks_before_argument();
    const bool braced = is(get_x_token()->name, "{");
    int depth = 0;
    bool quoting = false;
    bool line_ended = false;
    for (;;) {
        const cmd_entry *tok = get_x_token();
        if (tok == &endoffile)
            return;
        if (is(token_text(), "\n")) {
            if (line_ended)
                return;
            line_ended = true;
        } else if (!is(token_text(), " ")) {
            line_ended = false;
        }
        if (is(tok->name, "{")) {
            ++depth;
        } else if (braced ? is(tok->name, "}") && depth-- == 0 : is(token_text(), "}")) {
            if (!braced && depth == 0 && is(tok->name, "}"))
                give_back(tok);
            return;
        }
        const char *text = is(token_text(), "\n") ? " " : token_text();
        if (quoting) {
            quoting = false;
            out().literal_text(is(text, "\"") ? "\"\"" : text);
        } else if (is(text, "\"")) {
            quoting = true;
        } else {
            out().literal_text(is(text, "!") ? ":" : text);
        }
    }
}

namespace {

// A part of a marker's text, read by `read`.
void marker_text(void (*read)())
{
    out().marker_text_begin();
    read();
    out().marker_text_end();
}

}  // namespace

unsigned IndexProc(const char *arg)
{
    const int kind = arg[0];
    const int emphasis = kind ? arg[1] : 0;
    int mtype;
    switch (kind) {
    case 'a': case 'n': case 's': mtype = 14; break;
    case 'c': mtype = 13; break;
    case 'e': mtype = 12; break;
    case 'm': mtype = 11; break;
    default: mtype = 2; break;
    }
    out().index_begin(mtype, emphasis == 'b' || emphasis == 'i' ? emphasis : 0);
    const bool two_parts = kind == 'a' || kind == 'n' || kind == 's';
    if (two_parts) {
        marker_text([] { match_one_unit(); });
        out().index_link(kind);
        marker_text([] { match_one_unit(); });
    } else {
        marker_text(read_index_entry);
    }
    out().index_end(two_parts ? kind : 0);
    return MATCH_NOTHING;
}

// ---- included files ------------------------------------------------------------------

namespace {

struct stat file_stat(FILE *fp)
{
    struct stat st = {};
    fstat(fileno(fp), &st);
    return st;
}

// Under -x a name with an extension of its own (defs.sty) that names a
// file is read as named, as LaTeX tries it before adding ".tex".
bool found_as_named(const std::string &name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.find('/', dot) != std::string::npos)
        return false;
    FILE *fp = locateTexFile(name.c_str());
    if (fp)
        fclose(fp);
    return fp != nullptr;
}

}  // namespace

void note_source(FILE *fp)
{
    const struct stat st = file_stat(fp);
    run.procs.files_being_read.push_back({st.st_dev, st.st_ino});
}

unsigned ReadProc(const char *)
{
    instream *saved_f = input_stream();
    const char *arg = get_string_arg();
    if (!arg)
        return MATCH_NOTHING;
    std::string name = arg;
    if (!(name.size() > 4 && strend(name, ".tex")) && !(extended_run() && found_as_named(name)))
        name += ".tex";
    // The character after the argument is dropped; a line feed is counted
    // all the same.
    const int dropped_line_end = lookahead() == '\n';
    const line_number saved_line = current_line();
    const char *saved_name = current_file_name();

    if (run.procs.inclusion_depth >= MAX_INCLUSION) {
        report<MSG_INCLUDED_TOO_DEEP>(name.c_str(), MAX_INCLUSION);
    } else if (FILE *fp = locateTexFile(name.c_str())) {
        const struct stat st = file_stat(fp);
        const std::pair<dev_t, ino_t> id = {st.st_dev, st.st_ino};
        if (std::find(run.procs.files_being_read.begin(), run.procs.files_being_read.end(), id) !=
            run.procs.files_being_read.end()) {
            fclose(fp);
            report<MSG_ALREADY_BEING_READ>(name.c_str());
        } else {
            refuse_output_as_source(st, name.c_str());
            instream *const included = instream_open(fp);
            // A file that is no text is not read, and the run is incomplete.
            const bool text = !source_is_binary(included);
            if (!text) {
                report<MSG_INCLUDED_NOT_TEXT>(name.c_str());
                mark_source_incomplete();
            }
            set_input_stream(included);
            ++run.procs.inclusion_depth;
            run.procs.files_being_read.push_back(id);
            const unsigned long suppressed = suppression().count;
            if (text)
                checkFile(name.c_str());
            // Output suppressed within the file and still at its end is
            // reported with the line that included it.
            if (output_suppressed() && suppression().count != suppressed)
                suppression().line = saved_line;
            run.procs.files_being_read.pop_back();
            --run.procs.inclusion_depth;
            if (input_stream()->error) {
                system_error(name.c_str(), input_stream()->error);
                mark_source_incomplete();
            }
            instream_close(input_stream());
        }
    } else {
        report<MSG_FILE_NOT_FOUND>(name.c_str());
    }

    set_current_file_name(saved_name);
    set_input_stream(saved_f);
    set_current_line(saved_line + dropped_line_end);
    set_lookahead(' ');
    return MATCH_NOTHING;
}

// ---- references, citations and footnotes (-x) ----------------------------------

namespace {

// The class numbers chapters.
bool numbers_chapters()
{
    static const char *const with_chapters[] = {"report", "book", "scrreprt", "scrbook", "memoir", "amsbook"};
    for (const char *name : with_chapters)
        if (is(run.procs.docstyle, name))
            return true;
    return strstr(run.procs.docstyle, "thesis") != nullptr;
}

// An argument delimited by `open` and `close` as the source has it, groups
// within kept; empty where none follows.
std::string raw_arg(int open, int close)
{
    if (open == '{')
        skip_blanks_before_argument();
    else
        skip_white_space();
    if (lookahead() != open)
        return {};
    readch();
    std::string text;
    for (int depth = 0; lookahead() != -1; readch()) {
        const int c = lookahead();
        // An argument ends with its paragraph, as TeX ends a runaway one;
        // the empty line stays to end the paragraph.
        if (c == '\n') {
            const std::string_view rest = buffered_chars();
            const size_t next = rest.find_first_not_of(" \t");
            if (next != std::string_view::npos && rest[next] == '\n')
                break;
        }
        if (c == '\\') {
            text += '\\';
            readch();
            if (lookahead() == -1)
                break;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && depth > 0) {
            --depth;
        } else if (c == close && depth == 0) {
            readch();
            break;
        }
        // A name or a note is short: what a runaway argument holds past this is dropped.
        if (text.size() < 4096)
            text += static_cast<char>(lookahead());
    }
    return text;
}

// A heading's or caption's title, read ahead without reading it, where the
// input's buffer holds it whole; its short form in brackets is passed over.
std::string title_ahead()
{
    // The lookahead, then as much of the buffer as a title is looked for
    // in: read where they are, as every heading and caption asks.
    const int first = lookahead();
    const std::string_view rest = buffered_chars().substr(0, 1024);
    const size_t skip = first != -1;
    const size_t n = skip + rest.size();
    const auto at = [&](size_t j) { return j < skip ? static_cast<char>(first) : rest[j - skip]; };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t i = 0;
    while (i < n && blank(at(i)))
        ++i;
    if (i < n && at(i) == '[') {
        while (i < n && at(i) != ']')
            ++i;
        for (++i; i < n && blank(at(i));)
            ++i;
    }
    if (i >= n || at(i) != '{')
        return {};
    int depth = 0;
    for (size_t j = i; j < n; ++j) {
        depth += at(j) == '{' ? 1 : at(j) == '}' ? -1 : 0;
        if (depth == 0)
            return std::string(rest.substr(i + 1 - skip, j - i - 1));
    }
    return {};
}

// What follows is the \end of the environment, not another row.
bool end_ahead()
{
    const std::string_view rest = buffered_chars();
    size_t i = 0;
    int c = lookahead();
    while (c == ' ' || c == '\t' || c == '\n') {
        if (i >= rest.size())
            return false;
        c = static_cast<unsigned char>(rest[i++]);
    }
    return c == '\\' && rest.substr(i, 3) == "end";
}

bool plain_ascii(const std::string &text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Text taken from the source as it stands: plain characters go to the
// writer; one with other characters is converted as the source's text
// is, in the input's encoding, what TeX gives meaning to taken as blanks.
void write_source_text(const std::string &text)
{
    if (plain_ascii(text)) {
        out().text(text.data(), text.size());
        return;
    }
    std::string group = "{";
    for (const char c : text)
        group += strchr("#$%&_^~{}\\", c) ? ' ' : c;
    push_text(group + "}");
    match_one_unit();
}

// A name of the source that marks a place: plain characters only, so
// that every output can hold it as it stands.
void write_label(const std::string &name)
{
    if (plain_ascii(name))
        out().label(name.data(), name.size());
}

void write_pieces(const std::vector<printed_piece> &pieces)
{
    for (const printed_piece &piece : pieces) {
        if (!piece.target.empty() && plain_ascii(piece.target) && plain_ascii(piece.text))
            out().cross_reference(piece.format, piece.target, piece.ahead, piece.text);
        else
            write_source_text(piece.text);
    }
}

const char BIBITEM_PARA[] = "%<B1Text>";
const char BIBITEM_TAB[] = "\\t% ";
// The heading of an unnumbered section, or of a chapter in a class with them.
const char BIBLIOGRAPHY_ARTICLE[] = "%x%<U2Heading>References%<B1Text>";
const char BIBLIOGRAPHY_BOOK[] = "%x%<U1Heading>Bibliography%<B1Text>";
const char NOTE_TEXT[] = "%=p%p%@";
// What a note's text is within: each paragraph of it in the notes' format.
const env_entry NOTE_ENVIRONMENT = {"*footnote", "", "", "<Footnote>", 'N', 'H', PARA_OR_LR_MODE};
const char THEOREM_PARAGRAPH[] = "%T";

// A footnote's text, in the notes' font, between the calls that begin and
// end it.
void write_note(int number, bool marked)
{
    static const char_format *const note_font = get_char_format(get_para_format("<Footnote>"));
    const char *const family = next_family();
    const int16_t font = next_font();
    const int16_t size = next_size();
    out().note_begin(number, marked);
    set_next_family(note_font->family);
    set_next_font(note_font->font);
    set_next_size(note_font->size);
    run_within_environment(&NOTE_ENVIRONMENT, NOTE_TEXT);
    out().note_end();
    set_next_family(family);
    set_next_font(font);
    set_next_size(size);
}

}  // namespace

// \newtheorem{name}[shared]{Title}[within] (starred: unnumbered): the
// environment is defined as a macro one whose beginning is "%(H)h".
void define_theorem_environment(bool unnumbered)
{
    const std::string name = raw_arg('{', '}');
    const std::string shared = unnumbered ? "*" : raw_arg('[', ']');
    const std::string title = raw_arg('{', '}');
    const std::string within = unnumbered ? std::string() : raw_arg('[', ']');
    if (name.empty() || name.find_first_of("{}\\#%") != std::string::npos)
        return;
    define_theorem(name, title, shared, within);
    push_text("\\newenvironment{" + name + "}[1][]{\\PaxdocTheorem{" + name + "}{#1}}{\\PaxdocEndTheorem}");
}

// A theorem-like environment begins: a paragraph led by its heading in
// bold, "Theorem 1.2 (Note).", whose number a label in it takes.
void begin_theorem()
{
    const std::string name = raw_arg('{', '}');
    const std::string note = raw_arg('{', '}');
    save_current_label();
    const std::string head = count_theorem(name);
    run_row_template(THEOREM_PARAGRAPH);
    const int16_t font = next_font();
    set_next_font(static_cast<int16_t>(font | 0x20));
    out().text(head.data(), head.size());
    if (!note.empty()) {
        out().text(" (", 2);
        push_text("{" + note + "}");
        match_one_unit();
        out().text(")", 1);
    }
    out().text(". ", 2);
    set_next_font(font);
}

// "%(H)x...": x counts what the document numbers, then the rest of the
// template runs; "%(H)l" is a label.
unsigned CountProc(const char *arg)
{
    const char code = arg[0];
    const bool row_numbered = code == 'r' && numbered_rows(current_env()->name);
    // What counts within chapters asks the class first.
    if (strchr("1234Ace", code) || row_numbered)
        note_numbering_class(numbers_chapters());
    switch (code) {
    case '1': case '2': case '3': case '4': count_heading(code - '0', title_ahead()); break;
    case 'A': count_appendix(); break;
    case 'F': begin_float(true); break;
    case 'T': begin_float(false); break;
    case '/': end_float(); break;
    case 'c': count_caption(title_ahead()); break;
    case 'e': save_current_label(); count_equation(); break;
    case 'E': restore_current_label(); break;
    case 'r':
        if (row_numbered && !end_ahead())
            count_equation();
        break;
    case 'n': uncount_equation(); break;
    case 'B': begin_enumerate(); break;
    case 'b': end_enumerate(); break;
    case 'i':
        if (is(current_env()->name, "enumerate"))
            count_item();
        break;
    case 'l': {
        const std::string name = raw_arg('{', '}');
        record_label(name);
        write_label(name);
        return MATCH_NOTHING;
    }
    case 't':
    case 'u':
        define_theorem_environment(code == 'u');
        return MATCH_NOTHING;
    case 'h':
        begin_theorem();
        return MATCH_NOTHING;
    case 'H': restore_current_label(); break;
    default: break;
    }
    return run_row_template(code ? arg + 1 : arg);
}

// "%(J)x": a reference to the labels of the braced argument, x as for
// printed_reference.
unsigned ReferenceProc(const char *arg)
{
    note_numbering_class(numbers_chapters());
    // Without its argument it names nothing, as in a command's name shown.
    skip_blanks_before_argument();
    if (lookahead() == '{')
        write_pieces(printed_reference(arg[0], raw_arg('{', '}')));
    return MATCH_NOTHING;
}

// "%(P)x": a citation, x as for printed_citation; 'b' a bibliography
// entry, 'h' the bibliography's heading, 'B' \bibliography, which reads
// the bibliography made for the source.
unsigned CitationProc(const char *arg)
{
    note_numbering_class(numbers_chapters());
    switch (arg[0]) {
    case 'b': {
        const std::string optional = raw_arg('[', ']');
        const std::string key = raw_arg('{', '}');
        const std::string label = count_bibitem(key, optional);
        run_row_template(BIBITEM_PARA);
        const std::string target = citation_target(key);
        write_label(target);
        const std::string shown = "[" + label + "]";
        out().text(shown.data(), shown.size());
        return run_row_template(BIBITEM_TAB);
    }
    case 'h':
        begin_bibliography();
        return run_row_template(numbers_chapters() ? BIBLIOGRAPHY_BOOK : BIBLIOGRAPHY_ARTICLE);
    case 'B': {
        raw_arg('{', '}');
        // The \input of it reads it under the bounds of included files.
        const std::string bbl = bibliography_file();
        if (!bbl.empty() && bbl.find_first_of(" \t\n{}%\\") == std::string::npos)
            push_text("\\input{" + bbl + "}");
        return MATCH_NOTHING;
    }
    default: {
        // With two optional notes, the first goes before the labels.
        const std::string first = raw_arg('[', ']');
        skip_white_space();
        const bool two = lookahead() == '[';
        const std::string second = raw_arg('[', ']');
        const std::string keys = raw_arg('{', '}');
        write_pieces(printed_citation(arg[0], keys, two ? first : std::string(), two ? second : first));
        return MATCH_NOTHING;
    }
    }
}

// "%(Y)x": 'n' a footnote, its mark and its text; 'm' a mark alone
// (\footnotemark); 't' a text alone (\footnotetext).
unsigned NoteProc(const char *arg)
{
    note_numbering_class(numbers_chapters());
    const std::string optional = raw_arg('[', ']');
    const int given = optional.empty() ? 0 : atoi(optional.c_str());
    switch (arg[0]) {
    case 'm': out().note_mark(given > 0 ? given : count_footnote()); break;
    case 't': write_note(given > 0 ? given : current_footnote(), false); break;
    default: write_note(given > 0 ? given : count_footnote(), true); break;
    }
    return MATCH_NOTHING;
}

// ---- graphics ------------------------------------------------------------------

// \graphicspath{{figs/}{../img/}}: the folders named, each in braces, are
// where imported graphics are looked for after the places their name
// gives.  The argument is read as it stands and writes nothing.
unsigned GraphicsPathProc(const char *)
{
    skip_white_space();
    if (lookahead() != '{')
        return MATCH_NOTHING;
    readch();
    std::string folder;
    for (int depth = 0, c = lookahead(); c != -1; c = lookahead()) {
        readch();
        if (c == '{' && depth++ == 0) {
            folder.clear();
        } else if (c == '}') {
            if (depth == 0)
                break;
            if (--depth == 0)
                add_graphics_folder(folder);
        } else if (depth > 0) {
            folder += static_cast<char>(c);
        }
    }
    return MATCH_NOTHING;
}
