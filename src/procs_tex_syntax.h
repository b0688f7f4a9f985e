// The procedures that read past TeX's own syntax: dimensions and glue,
// \vspace's length, \def's body, a false conditional.
#ifndef PAXDOC_PROCS_TEX_SYNTAX_H
#define PAXDOC_PROCS_TEX_SYNTAX_H

unsigned DimensionProc(const char *arg);
unsigned VSpaceProc(const char *arg);
unsigned DefProc(const char *arg);
unsigned FalseConditionalProc(const char *arg);

#endif
