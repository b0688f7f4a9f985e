// -x: the document's language, as its class and package options and
// \selectlanguage name it, and the words LaTeX prints in it: dates and the
// labels of letters.
#ifndef PAXDOC_LANGUAGE_H
#define PAXDOC_LANGUAGE_H

#include <cstddef>
#include <ctime>

#include "run_state.h"

// An option or argument naming a language makes it the document's; any
// other name changes nothing.
void note_language(const char *name);
// The date `when` as \today writes it in the document's language, in the
// importer's notation ("9. September 2001", "1er janvier 2001").
void format_today(const struct tm &when, char *out, size_t size);
// A letter's label of its copies (\cc) or its enclosures (\encl), with
// its colon and blank.
const char *copies_label();
const char *enclosures_label();

#endif
