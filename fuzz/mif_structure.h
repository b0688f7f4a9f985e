// A check of what the MIF writer always writes, whatever the document: for
// the fuzz target, which cannot run the MIF checker script, and its unit
// test.  Test code only; the program does not link it.
//
// The file must begin with its <MIFFile ...> line; outside strings and
// comments, '<' and '>' balance, every statement name is a run of letters
// followed by a blank, a line end or '>', and no main statement stands
// inside another; strings close on their line, hold no raw '>' or
// backtick, only the string escapes and valid UTF-8; no byte is a control
// code but the line feed, and none outside a string is above 0x7F; the
// main statements come in their order, the text flow last.
#ifndef PAXDOC_MIF_STRUCTURE_H
#define PAXDOC_MIF_STRUCTURE_H

#include <cstddef>
#include <string>

// What is wrong with the `n` bytes at `mif`, as "line N: what", or an empty
// string when nothing is.
std::string mif_structure_error(const char *mif, size_t n);

#endif
