// The MML writer's font: the font its line is in at its end, and the
// markup that brings that font to the format state's next font, worked
// out from the character formats and remembered per font.
#ifndef PAXDOC_MML_FONT_H
#define PAXDOC_MML_FONT_H

#include "formats.h"
#include "run_state.h"

// Whether the next font differs from the font of the line's end.
inline bool mml_font_differs()
{
    const mml_font_state &f = run.mml_font;
    return next_family() != f.family || next_font() != f.font || next_size() != f.size;
}

// A paragraph begins in its format's font, the next font: the line is in
// it without markup.
inline void mml_font_is_next()
{
    mml_font_state &f = run.mml_font;
    f.family = next_family();
    f.font = next_font();
    f.size = next_size();
}

// Works out the markup that brings the line's font to the next font, and
// makes the next font the line's.
const font_change &mml_font_change();

#endif
