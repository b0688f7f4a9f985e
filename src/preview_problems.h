// The problems found: each is counted, listed on stderr with -l, and the
// first ones are marked in the body and listed at the top of the page.
#ifndef PAXDOC_PREVIEW_PROBLEMS_H
#define PAXDOC_PREVIEW_PROBLEMS_H

#include <string>

#include "preview_state.h"

// Records a problem at `line` and marks it in the body with `label` (HTML).
void report(preview_run &r, long line, const std::string &text, const char *label = "\xe2\x9a\xa0");
// The same at the line of the statement being read.
void report(preview_run &r, const std::string &text, const char *label = "\xe2\x9a\xa0");

// A name as a problem's text shows it: long ones cut short.
std::string shown(const std::string &name);

#endif
