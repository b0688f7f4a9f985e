// The procedures of the files a document names: the sources it includes
// and the folders of its graphics.
#ifndef PAXDOC_PROCS_FILES_H
#define PAXDOC_PROCS_FILES_H

#include <cstdio>

// Notes the source, open on `fp`, as being read: it is not included again.
void note_source(FILE *fp);

unsigned ReadProc(const char *arg);
unsigned GraphicsPathProc(const char *arg);

#endif
