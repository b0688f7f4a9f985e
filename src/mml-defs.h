// The header line and the definitions of the formats the body used.
#ifndef PAXDOC_MML_DEFS_H
#define PAXDOC_MML_DEFS_H

#include <cstdio>

void write_header(FILE *file);
void write_defs(FILE *file, unsigned char all);
// The length of what write_header and write_defs would write now, or -1
// when it cannot be measured.
long preamble_length(unsigned char all);
const char *strip_angle_brackets(const char *tag);

#endif
