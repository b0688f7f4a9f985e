// The accent procedure: an accented letter as its row of the accent table,
// or the accent command as the source has it.
#ifndef PAXDOC_PROCS_ACCENTS_H
#define PAXDOC_PROCS_ACCENTS_H

unsigned AccentProc(const char *arg);

#endif
