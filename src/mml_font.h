// The MML writer's font: the font its line is in at its end, and the
// markup that brings that font to the next font it takes from the format
// state, worked out from the character formats and remembered per font.
#ifndef PAXDOC_MML_FONT_H
#define PAXDOC_MML_FONT_H

#include "formats.h"
#include "run_state.h"

// A paragraph begins in its format's font, the next font: the line is in
// it without markup.
inline void mml_font_is_next()
{
    run.mml_font.line = take_next_font();
}

// Works out the markup that brings the line's font to `next`, which it is
// not in, and makes `next` the line's.
const font_change &mml_font_change(const text_font &next);

#endif
