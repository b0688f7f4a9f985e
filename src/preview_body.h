// The body of the page: paragraphs with their classes and autonumbers,
// font spans, the text's characters, and the labels of markers and frames.
#ifndef PAXDOC_PREVIEW_BODY_H
#define PAXDOC_PREVIEW_BODY_H

#include <string>

#include "preview_state.h"

// Opens a paragraph, if none is open, with the current properties.
void start_par(preview_run &r);
// Closes the open paragraph, if any.
void finish_par(preview_run &r);
// Puts a character of the text in the current font into the paragraph,
// opened if need be; one the importer drops is reported instead.
void text_char(preview_run &r, int c);
// Plain bytes show as they are: a paragraph is open in a text font whose
// span is in place.
inline bool text_goes_straight(const preview_run &r)
{
    return r.body.paragraph_mode && !r.css.symbol && !r.css.font_dirty;
}
// Puts the label of a marker, or with `marker` false of an anchored frame,
// whose MIF body from `line` is `mif`.
void put_marker(preview_run &r, const std::string &mif, long line, bool marker);
// Puts a marker's label (HTML) with `title` (HTML) shown on hovering; `id`, when
// not empty, makes it a link's target.
void put_marker_label(preview_run &r, const std::string &title, long line, const std::string &label,
                      const std::string &id);
// The label of a marker called `name` of type `type` (an index entry's
// levels apart) holding `text`, UTF-8 when `utf8`, as HTML.
std::string marker_text_html(const std::string &name, long type, const std::string &text, bool utf8);
// Puts HTML into the paragraph in the current font, as text_char does.
void text_html(preview_run &r, const std::string &html);
// Gathers the body in memory from here on, a paragraph of its own
// included, until end_capture gives it back and restores what `saved` holds.
void begin_capture(preview_run &r, body_capture &saved);
std::string end_capture(preview_run &r, body_capture &saved);

#endif
