// The procedures that templates call by a letter code.
#ifndef PAXDOC_AUXPROCS_H
#define PAXDOC_AUXPROCS_H

#include "tables.h"

// These globals outlive a single conversion, so where one process converts repeatedly, as the fuzz
// target does, values left by one run reach the next unless they are reset.
extern unsigned char in_appendix;
extern int list_level;

void reset_procedure_state();

// The procedures from here to DocStyleProc share one signature, so one function pointer type fits
// them all; changing one alone would break that.
unsigned AccentProc(const char *arg);
unsigned IndexProc(const char *arg);
unsigned CaptionProc(const char *arg);
unsigned DelimiterProc(const char *arg);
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

const char *get_string_arg();
const env_entry *get_environment();
void read_index_entry();

#endif
