// The document's definitions under -x: the defining commands, read with
// the raw reader, and the meanings they give.
#ifndef PAXDOC_MACRO_DEFINITIONS_H
#define PAXDOC_MACRO_DEFINITIONS_H

#include <string>

// The commands that define, and those that act on definitions.
enum definer {
    NEWCOMMAND,
    PROVIDECOMMAND,
    NEWENVIRONMENT,
    DEF,
    GDEF,
    EDEF,
    XDEF,
    LET,
    GLOBAL,
    LONG,
    MAKEATLETTER,
    MAKEATOTHER,
    BEGIN,
    END,
    BEGINGROUP,
    ENDGROUP,
    CHAR,
    CATCODE,
    // The definers of environments whose content is copied as it stands.
    LSTNEWENVIRONMENT,
    DEFINEVERBATIMENVIRONMENT,
    NEWMINTED,
    NEWTCBLISTING,
    DECLARETCBLISTING,
    NEWDOCUMENTENVIRONMENT,
    // The commands that load packages and classes: those beside the source
    // or on the search path are read for their definitions.
    USEPACKAGE,
    DOCUMENTCLASS,
    DOCUMENTSTYLE,
};

// Runs the definer `what` (not \begin or \end) that was just read; \char
// is among them, as its code is read with it.  False when what followed it
// was no definition and was given back to the input.
bool run_definition(definer what);

// Reports that a macro or environment is not expanded, once for each:
// `what` is "macro \name" or "environment name".
void report_not_expanded(const std::string &what, const std::string &why);

// Gives the defining commands their meaning in a fresh run.
void initialize_macros();

#endif
