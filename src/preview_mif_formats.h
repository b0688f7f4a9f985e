// The MIF reader's formats: the properties of fonts and paragraphs, the
// catalogs of paragraph, character and cross-reference formats.
#ifndef PAXDOC_PREVIEW_MIF_FORMATS_H
#define PAXDOC_PREVIEW_MIF_FORMATS_H

#include <string>

#include "preview_state.h"

// The properties of a <Font>, <PgfFont> or catalog <Font> onto `f`.
void read_font(preview_run &r, const std::string &name, long line, mif_font &f, std::string *tag, bool in_text);
// The properties of a <Pgf> onto `p` and `font`; `tag` takes its PgfTag.
void read_pgf(preview_run &r, long line, par_state &p, font_state &font, std::string *tag);
void read_pgf_catalog(preview_run &r, long line);
void read_font_catalog(preview_run &r, long line);
void read_xref_formats(preview_run &r, long line);

#endif
