// The driver: options, the run, the final output and the search for
// included files.
#ifndef PAXDOC_MAIN_H
#define PAXDOC_MAIN_H

#include <cstdio>
#include <string>

// Runs the converter as the command line asks; returns the exit status.
int paxdoc_main(int argc, char **argv);

// Opens an included file found along TEXINPUTS; null when none is found.
FILE *locateTexFile(const char *name);

// Drops a final output file that is not complete yet; called on a fatal stop.
void discard_partial_output();

std::string setsuffix(const std::string &name, const char *suffix);
bool strend(const std::string &text, const char *tail);

#endif
