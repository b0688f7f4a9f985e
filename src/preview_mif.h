// The MIF reader: a MIF file, chosen by its <MIFFile> line, shown on the
// same page as MML: paragraphs in their catalogs' formats, tables, notes,
// cross-references and anchored frames.
#ifndef PAXDOC_PREVIEW_MIF_H
#define PAXDOC_PREVIEW_MIF_H

#include "preview_state.h"

// Reads the MIF begun by start_input to its end, writing the body.
void read_mif(preview_run &r);

#endif
