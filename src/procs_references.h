// -x: the procedures of what the document numbers, references, citations
// and footnotes.
#ifndef PAXDOC_PROCS_REFERENCES_H
#define PAXDOC_PROCS_REFERENCES_H

unsigned CountProc(const char *arg);
unsigned ReferenceProc(const char *arg);
unsigned CitationProc(const char *arg);
unsigned NoteProc(const char *arg);

#endif
