// The MIF reader's frames: an anchored frame, gathered in memory until its
// anchor.
#ifndef PAXDOC_PREVIEW_MIF_FRAMES_H
#define PAXDOC_PREVIEW_MIF_FRAMES_H

#include "preview_state.h"

void read_frame(preview_run &r, long line);

#endif
