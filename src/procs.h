// The named procedures that templates call by a letter code, and their
// letter table: environments, lists, captions, accents, verbatim, index
// markers, includes.
#ifndef PAXDOC_PROCS_H
#define PAXDOC_PROCS_H

#include <cstdio>

#include "run_state.h"
#include "tables.h"

// The class the document is processed as, whatever its \documentclass
// line names (-a, -b, -r).
inline void set_document_class(const char *name)
{
    run.procs.docstyle = name;
}

unsigned AccentProc(const char *arg);
unsigned IndexProc(const char *arg);
unsigned CaptionProc(const char *arg);
unsigned EnvProc(const char *arg);
unsigned DefProc(const char *arg);
unsigned ItemProc(const char *arg);
unsigned ListProc(const char *arg);
unsigned NewEnvProc(const char *arg);
unsigned ReadProc(const char *arg);
unsigned VSpaceProc(const char *arg);
unsigned VerbProc(const char *arg);
unsigned AppendixProc(const char *arg);
unsigned DocStyleProc(const char *arg);
unsigned LanguageProc(const char *arg);
unsigned MulticolumnProc(const char *arg);
unsigned DateProc(const char *arg);
unsigned FalseConditionalProc(const char *arg);
unsigned ShortVerbProc(const char *arg);
unsigned DimensionProc(const char *arg);
// -x: what the document numbers, references, citations and footnotes.
unsigned CountProc(const char *arg);
unsigned ReferenceProc(const char *arg);
unsigned CitationProc(const char *arg);
unsigned NoteProc(const char *arg);
unsigned GraphicsPathProc(const char *arg);

// Notes the source, open on `fp`, as being read: it is not included again.
void note_source(FILE *fp);

const char *get_string_arg();
void read_index_entry();

#endif
