// The procedures of the document's structure: the class line, \appendix,
// lists and their items, captions, \multicolumn.
#ifndef PAXDOC_PROCS_STRUCTURE_H
#define PAXDOC_PROCS_STRUCTURE_H

#include <string>

#include "run_state.h"

// The class the document is processed as, whatever its \documentclass
// line names (-a, -b, -r).
inline void set_document_class(const char *name)
{
    run.structure.docstyle = name;
}

// The class the document is processed as: the one set, else the first
// \documentclass's.
inline const char *document_class()
{
    return run.structure.docstyle;
}

// The text of \documentclass's argument, where no option set the class.
inline const std::string &class_line_name()
{
    return run.structure.class_name;
}

unsigned DocStyleProc(const char *arg);
unsigned AppendixProc(const char *arg);
unsigned ItemProc(const char *arg);
unsigned ListProc(const char *arg);
unsigned CaptionProc(const char *arg);
unsigned MulticolumnProc(const char *arg);

#endif
