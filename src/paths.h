// Names and places of files: the output's name (setsuffix) and where it
// really goes, the search for included files along TEXINPUTS
// (locateTexFile), and the temporary files.
#ifndef PAXDOC_PATHS_H
#define PAXDOC_PATHS_H

#include <cstdio>
#include <string>

std::string setsuffix(const std::string &name, const char *suffix);
bool strend(const std::string &text, const char *tail);
// Where the output goes: through a symbolic link to its target, so that
// the link stays.
std::string output_destination(const std::string &name);
// Opens an included file found along TEXINPUTS; null when none is found.
FILE *locateTexFile(const char *name);
// A new anonymous temporary file, unbuffered; it vanishes when closed.
FILE *open_tempfile();

#endif
