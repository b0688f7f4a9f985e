// -x: the document's language and the words it prints in it.
#include "language.h"

#include <cstdio>
#include <cstring>

namespace {

struct language_name {
    const char *name;
    document_language language;
};

// The names babel and the language packages take, and LaTeX 2.09's style
// options; English is the language without any.
const language_name language_names[] = {
    {"english",      LANGUAGE_ENGLISH},
    {"american",     LANGUAGE_ENGLISH},
    {"USenglish",    LANGUAGE_ENGLISH},
    {"british",      LANGUAGE_ENGLISH},
    {"UKenglish",    LANGUAGE_ENGLISH},
    {"german",       LANGUAGE_GERMAN},
    {"ngerman",      LANGUAGE_GERMAN},
    {"austrian",     LANGUAGE_GERMAN},
    {"naustrian",    LANGUAGE_GERMAN},
    {"swissgerman",  LANGUAGE_GERMAN},
    {"nswissgerman", LANGUAGE_GERMAN},
    {"germanb",      LANGUAGE_GERMAN},
    {"ngermanb",     LANGUAGE_GERMAN},
    {"french",       LANGUAGE_FRENCH},
    {"francais",     LANGUAGE_FRENCH},
    {"frenchb",      LANGUAGE_FRENCH},
    {"acadian",      LANGUAGE_FRENCH},
};

// Month names in the importer's notation: "\x8a " is a-umlaut, "\x8e "
// e-acute, "\x9e " u-circumflex.
const char *const english_months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
const char *const german_months[12] = {"Januar", "Februar", "M\\x8a rz",  "April",   "Mai",      "Juni",
                                       "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char *const french_months[12] = {"janvier", "f\\x8e vrier", "mars",    "avril",   "mai",      "juin",
                                       "juillet", "ao\\x9e t",    "septembre", "octobre", "novembre", "d\\x8e cembre"};

}  // namespace

void note_language(const char *name)
{
    for (const language_name &n : language_names)
        if (strcmp(n.name, name) == 0) {
            run.language.language = n.language;
            return;
        }
}

void format_today(const struct tm &when, char *out, size_t size)
{
    const int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
    const long year = 1900L + when.tm_year;
    switch (run.language.language) {
    case LANGUAGE_GERMAN:
        snprintf(out, size, "%d. %s %ld", when.tm_mday, german_months[month], year);
        break;
    case LANGUAGE_FRENCH:
        // The first of the month is an ordinal, "1er".
        snprintf(out, size, "%d%s %s %ld", when.tm_mday, when.tm_mday == 1 ? "er" : "", french_months[month], year);
        break;
    default:
        snprintf(out, size, "%s %d, %ld", english_months[month], when.tm_mday, year);
        break;
    }
}

// As babel's \ccname and \enclname have them; "\x88 " is a-grave.
const char *copies_label()
{
    switch (run.language.language) {
    case LANGUAGE_GERMAN: return "Kopien an: ";
    case LANGUAGE_FRENCH: return "Copie \\x88 : ";
    default: return "cc: ";
    }
}

const char *enclosures_label()
{
    switch (run.language.language) {
    case LANGUAGE_GERMAN: return "Anlage(n): ";
    case LANGUAGE_FRENCH: return "P.\\x11 J.: ";
    default: return "encl: ";
    }
}
