// The verbatim procedures: text read as it stands (\verb, short verbatim
// characters, arguments copied as they stand), and the making of short
// verbatim characters.
#ifndef PAXDOC_PROCS_VERBATIM_H
#define PAXDOC_PROCS_VERBATIM_H

unsigned VerbProc(const char *arg);
unsigned ShortVerbProc(const char *arg);

#endif
