// The verbatim procedures: text read as it stands in Courier (\verb, a
// short verbatim character's text, an argument copied as it stands), and
// \MakeShortVerb and its kin, which make a character a short verbatim one.
#include "procs_verbatim.h"

#include <cstdint>

#include "diag.h"
#include "formats.h"
#include "lexer.h"
#include "linebuf.h"
#include "procs_arguments.h"
#include "recursion.h"
#include "source.h"
#include "textrun.h"
#include "writer.h"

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
