// The header line and the definitions of the formats the body used.
#ifndef PAXDOC_MML_DEFS_H
#define PAXDOC_MML_DEFS_H

#include <cstdio>

#include "tables.h"

void write_header(FILE *file);
// The definitions of the formats used, or of all of them.
void write_defs(FILE *file, unsigned char all);
// One definition; a bad tab-stop string is reported when `complain`.
void write_font_def(FILE *file, const char_format &c);
void write_para_def(FILE *file, const para_format &p, bool complain);
// The length of what write_header and write_defs would write now, or -1
// when it cannot be measured.
long preamble_length(unsigned char all);
const char *strip_angle_brackets(const char *tag);

#endif
