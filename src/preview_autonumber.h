// Autonumbers: the number a paragraph's format gives it, from the
// counters of its series.
#ifndef PAXDOC_PREVIEW_AUTONUMBER_H
#define PAXDOC_PREVIEW_AUTONUMBER_H

#include <string>

#include "preview_state.h"

// The number a paragraph's format gives it: "S:" names the series, each
// building block <n> <A> <a> <R> <r> < > (with + to step, =N to set), a
// bare + (step and show) or a bare number (set, hidden) is one counter of
// the series in turn, the rest is text; counters past the last one named
// start again from zero. The number comes as HTML.
std::string autonumber(preview_run &r, const std::string &format);

#endif
