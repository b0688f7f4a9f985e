// The MML writer's font: the markup that brings the font of the line's end
// to the next font, from the character format that fits it best and the
// statements that correct the rest, remembered per font.
#include "mml_font.h"

#include <cstdio>
#include <cstring>

namespace {

int bitcnt(int x)
{
    int n = 0;
    for (; x; x &= x - 1)
        ++n;
    return n;
}

// Writes into `out` the markup that brings the line's font to `next` and
// makes that the line's; returns the format row it starts from, if any.
const char_format *font_change_markup(char *out, const text_font &next)
{
    mml_font_state &f = run.mml_font;
    const char_format *best = nullptr;
    int best_score = 0;
    for (const char_format *c = chfmttable; c->tag; ++c) {
        int score = (c->family == next.family) + (c->font == next.style) + (c->size == next.size);
        if (score > best_score) {
            best = c;
            best_score = score;
            if (score == 3)
                break;
        }
    }
    out[0] = '\0';
    if (best) {
        strcat(out, best->tag);
        f.line.family = best->family;
        f.line.style = best->font;
        f.line.size = best->size;
    }
    if (next.family != f.line.family) {
        strcat(out, next.family);
        f.line.family = next.family;
    }
    if (next.style != f.line.style) {
        int d = (f.line.style ^ next.style) & 0x7c;
        if (bitcnt(next.style & 0x7c) < bitcnt(d)) {
            strcat(out, "<Plain>");
            d = next.style & 0x7c;
        }
        static const struct {
            int bit;
            const char *on;
            const char *off;
        } styles[] = {
            {0x40, "<Italic>", "<NoItalic>"},
            {0x20, "<Bold>", "<NoBold>"},
            {0x10, "<Underline>", "<NoUnderline>"},
            {0x08, "<Strike>", "<NoStrike>"},
            {0x04, "<Oblique>", "<NoOblique>"},
        };
        for (const auto &s : styles)
            if (d & s.bit)
                strcat(out, next.style & s.bit ? s.on : s.off);
        if ((next.style ^ f.line.style) & 0x03) {
            if (next.style & 0x02)
                strcat(out, "<Subscript>");
            else if (next.style & 0x01)
                strcat(out, "<Superscript>");
            else
                strcat(out, "<Normal>");
        }
        f.line.style = next.style;
    }
    if (next.size != f.line.size) {
        char pts[24];
        snprintf(pts, sizeof pts, "<pts %d>", next.size);
        strcat(out, pts);
        f.line.size = next.size;
    }
    return best;
}

}  // namespace

// Fonts that fall on the same pair of slots take turns: the newest comes
// first.
const font_change &learn_font_change(const text_font &next)
{
    mml_font_state &f = run.mml_font;
    font_change *pair = fast_paths.font_memo ? &f.font_changes[font_slot(next)] : nullptr;
    char markup[sizeof f.unremembered.markup];
    const char_format *best = font_change_markup(markup, next);
    if (best)
        used_mark(best) = 1;
    if (!best || !pair) {
        f.unremembered.length = strlen(markup);
        memcpy(f.unremembered.markup, markup, f.unremembered.length + 1);
        return f.unremembered;
    }
    pair[1] = pair[0];
    pair[0] = {next.family, next.style, next.size, best, &used_mark(best), strlen(markup), {}};
    memcpy(pair[0].markup, markup, pair[0].length + 1);
    return pair[0];
}

