// The format state: the next and the current font, the font matcher that
// brings one to the other and its memo, the paragraph tags (register_tag),
// and the used marks of the formats.
#ifndef PAXDOC_FORMATS_H
#define PAXDOC_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "tables.h"

// The font that text added from now on is to be in: family, style flags,
// point size.  Templates and procedures change only this one.
extern const char *nextfamily;
extern int16_t nextfont;
extern int16_t nextsize;
// The font that the line is in at its end.
extern const char *currentfamily;
extern int16_t currentfont;
extern int16_t currentsize;
// The tag of the paragraph that the next line written begins, or null.
extern const char *paratag;
// The tag registered last.
extern const char *prevtag;

void reset_format_state();

// Above 0 while the text of an index marker goes into the line: it holds
// text only, so no paragraph tag is registered and the font stays as it is.
extern int marker_depth;

// The markup that brings the current font to the next font.
struct font_change {
    const char *family;
    int16_t font;
    int16_t size;
    char_format *best;  // the row it starts from; null: nothing remembered
    size_t length;
    char markup[160];
};
// Works out the markup that brings the current font to the next font, and
// makes the next font current.
const font_change &font_change_to_next();

// Makes `tag` the pending paragraph tag, its character format the next
// and current font; reports a tag without a format.
void register_tag(const char *tag);
void register_para(const para_format *para);
// The format rows of a tag, marked used; null (reported) when there is none.
const para_format *get_para_format(const char *tag);
const char_format *get_char_format(const para_format *para);
// The rows of a tag of `len` characters at `tag`, without marking them used.
const para_format *find_para_format(const char *tag, size_t len);
const char_format *find_char_format(const char *tag, size_t len);

#endif
