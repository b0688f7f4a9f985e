// The formats as CSS: each font and each set of paragraph properties a
// paragraph uses gets a class, made once and shared by all that use it.
#ifndef PAXDOC_PREVIEW_CSS_H
#define PAXDOC_PREVIEW_CSS_H

#include <cstddef>

#include "preview_state.h"

// The class of the current font, and of the current paragraph properties
// with the current font; found again only after a change.
int current_font_class(preview_run &r);
int current_par_class(preview_run &r);

// The current font, or paragraph properties, changed.
void font_changed(preview_run &r);
void par_changed(preview_run &r);
// Both are now those of paragraph format `index`, whose class is kept.
void format_chosen(preview_run &r, size_t index);

#endif
