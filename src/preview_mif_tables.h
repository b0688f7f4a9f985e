// The MIF reader's tables: a <Tbl>, gathered in memory until its anchor.
#ifndef PAXDOC_PREVIEW_MIF_TABLES_H
#define PAXDOC_PREVIEW_MIF_TABLES_H

#include "preview_state.h"

void read_tbl(preview_run &r, long line);

#endif
