// The format state: the next and the current font, the font matcher that
// brings one to the other and its memo, the paragraph tags (register_tag),
// and the used marks of the formats.
#ifndef PAXDOC_FORMATS_H
#define PAXDOC_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "run_state.h"
#include "tables.h"

// The fields of run.formats that other files use: the next font, the
// current font, the pending paragraph tag and the tag registered last.
inline constexpr auto &nextfamily = run.formats.nextfamily;
inline constexpr auto &nextfont = run.formats.nextfont;
inline constexpr auto &nextsize = run.formats.nextsize;
inline constexpr auto &currentfamily = run.formats.currentfamily;
inline constexpr auto &currentfont = run.formats.currentfont;
inline constexpr auto &currentsize = run.formats.currentsize;
inline constexpr auto &paratag = run.formats.paratag;
inline constexpr auto &prevtag = run.formats.prevtag;
inline constexpr auto &marker_depth = run.formats.marker_depth;

// Works out the markup that brings the current font to the next font, and
// makes the next font current.
const font_change &font_change_to_next();

// Makes `tag` the pending paragraph tag, its character format the next
// and current font; reports a tag without a format.
void register_tag(const char *tag);
void register_para(const para_format *para);
// A line of the source ends: the writer is told, and where the line ends
// a paragraph, as the environment's blank-line code says, that the
// paragraph ends and the next begins in the environment's tag ('N': the
// first empty line of a run, where no paragraph is pending; 'P': every
// line with text).
void end_line();
// The end of the input ends the writer's open line.
void end_last_line();
// The format rows of a tag, marked used; null (reported) when there is none.
const para_format *get_para_format(const char *tag);
const char_format *get_char_format(const para_format *para);
// The rows of a tag of `len` characters at `tag`, without marking them used.
const para_format *find_para_format(const char *tag, size_t len);
const char_format *find_char_format(const char *tag, size_t len);

#endif
