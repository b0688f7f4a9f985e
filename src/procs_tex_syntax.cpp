// The procedures that read past TeX's own syntax: the dimensions and glue
// after TeX's commands that take them, \vspace's length (written as the
// space before an empty paragraph), \def's body, what a false conditional
// holds.
#include "procs_tex_syntax.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag.h"
#include "lexer.h"
#include "linebuf.h"
#include "matcher.h"
#include "procs_arguments.h"
#include "recursion.h"
#include "source.h"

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
