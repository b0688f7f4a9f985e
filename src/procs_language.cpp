// The procedures of the document's language and dates: \usepackage and
// \selectlanguage, which may name the language, a letter's labels of
// copies and enclosures, \today, \date and a letter's date.
#include "procs_language.h"

#include <cstdio>

#include "language.h"
#include "lexer.h"
#include "procs_arguments.h"
#include "procs_structure.h"
#include "recursion.h"
#include "run_state.h"
#include "source.h"

namespace {

// The names of a comma-separated list up to `closer`, each noted as a
// possible language; the closer is read.
void note_language_list(int closer)
{
    while (lookahead() != closer && lookahead() != -1) {
        skip_white_space();
        char name[256];
        size_t n = 0;
        while (lookahead() != ',' && lookahead() != closer && lookahead() != -1 && !is_white(lookahead())) {
            if (n < sizeof name - 1)
                name[n++] = static_cast<char>(lookahead());
            readch();
        }
        name[n] = '\0';
        note_language(name);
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
        if (is(class_line_name().c_str(), "letter")) {
            GProc("%-%D4%<FlushR><SpaceBefore 12pt>%p%n%D0%+");
            run.dates.letter_date = true;
        } else {
            GProc("%-%n%p%n%+");
        }
        break;
    case 'o':
        if (run.dates.letter_date) {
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
