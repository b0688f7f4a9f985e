// The procedures of the document's language and dates: \usepackage and
// \selectlanguage as they name it, a letter's labels, \today and \date.
#ifndef PAXDOC_PROCS_LANGUAGE_H
#define PAXDOC_PROCS_LANGUAGE_H

unsigned LanguageProc(const char *arg);
unsigned DateProc(const char *arg);

#endif
