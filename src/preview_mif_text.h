// The MIF reader's text: paragraphs with their lines, strings, characters,
// fonts, markers, cross-references and anchors; notes.
#ifndef PAXDOC_PREVIEW_MIF_TEXT_H
#define PAXDOC_PREVIEW_MIF_TEXT_H

#include <string>

#include "preview_state.h"

void read_para(preview_run &r, long line);
void read_notes(preview_run &r, long line);
// Paragraphs and notes: a note, a cell, a table's title.
void read_content(preview_run &r, const std::string &name, long line);

#endif
