// The MML writer's font: the font its line is in at its end, and the
// markup that brings that font to the next font it takes from the format
// state, worked out from the character formats and remembered per font.
#ifndef PAXDOC_MML_FONT_H
#define PAXDOC_MML_FONT_H

#include <cstdint>

#include "formats.h"
#include "run_state.h"

// A paragraph begins in its format's font, the next font: the line is in
// it without markup.
inline void mml_font_is_next()
{
    run.mml_font.line = take_next_font();
}

// Where a format row fits the next font, the markup depends on nothing else,
// so it is remembered per font (font_changes), in the pair of slots that
// the font falls on.
inline unsigned font_slot(const text_font &font)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(font.family) ^
                         static_cast<uint64_t>(static_cast<uint16_t>(font.style)) << 48 ^
                         static_cast<uint64_t>(static_cast<uint16_t>(font.size)) << 32;
    return static_cast<unsigned>((key * 0x9E3779B97F4A7C15u) >> 54) & ~1u;
}

inline bool remembers(const font_change &memo, const text_font &next)
{
    return memo.best && memo.family == next.family && memo.font == next.style && memo.size == next.size;
}

// The markup remembered for bringing the line's font to `next`, which it is
// not in, and `next` made the line's; null where none is remembered.
// Inline: a font met before, the common case, costs a look at its slots.
inline const font_change *remembered_font_change(const text_font &next)
{
    mml_font_state &f = run.mml_font;
    if (!fast_paths.font_memo)
        return nullptr;
    const font_change *pair = &f.font_changes[font_slot(next)];
    const font_change *found = remembers(pair[0], next)   ? &pair[0]
                               : remembers(pair[1], next) ? &pair[1]
                                                          : nullptr;
    if (found) {
        *found->best_used = 1;
        f.line = next;
    }
    return found;
}

// Works out the markup that brings the line's font to `next`, which it is
// not in, and makes `next` the line's, remembering the markup where a
// format row fits.
const font_change &learn_font_change(const text_font &next);

// Either.
inline const font_change &mml_font_change(const text_font &next)
{
    const font_change *found = remembered_font_change(next);
    return found ? *found : learn_font_change(next);
}

#endif
