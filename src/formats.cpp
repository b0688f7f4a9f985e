// The format state: the next and the current font, the font matcher that
// brings one to the other and its memo, the paragraph tags (register_tag)
// and where a line's end ends a paragraph (end_line), and the used marks of
// the formats.
#include "formats.h"

#include <cstdio>
#include <cstring>

#include "diag.h"
#include "matcher.h"
#include "writer.h"

namespace {

unsigned tag_hash(const char *tag)
{
    unsigned h = 2166136261u;
    for (; *tag; ++tag)
        h = (h ^ static_cast<unsigned char>(*tag)) * 16777619u;
    return h;
}

const para_index &para_index_of()
{
    return run.formats.paragraphs;
}

}  // namespace

para_index::para_index(const para_format *table)
{
    unsigned used = 0;
    for (const para_format *p = table; p->tag; ++p) {
        unsigned i = tag_hash(p->tag);
        while (slot[i % SLOTS] && strcmp(slot[i % SLOTS]->tag, p->tag) != 0)
            ++i;
        if (slot[i % SLOTS])
            continue;
        if (++used == SLOTS) {
            report<MSG_PARA_TABLE_FULL>(p->tag);
            break;
        }
        slot[i % SLOTS] = p;
    }
}

const para_format *para_index::find(const char *tag) const
{
    for (unsigned i = tag_hash(tag);; ++i) {
        const para_format *p = slot[i % SLOTS];
        if (!p || strcmp(p->tag, tag) == 0)
            return p;
    }
}

const para_format *get_para_format(const char *tag)
{
    if (!tag)
        return nullptr;
    // The same tags come back again and again, mostly from the same
    // strings: the rows last found are kept by where their tag text was.
    found_para &last = run.formats.recent[(reinterpret_cast<uintptr_t>(tag) >> 3) & 15];
    if (last.tag == tag && last.row && (last.row->tag == tag || strcmp(last.row->tag, tag) == 0)) {
        *last.used = 1;
        return last.row;
    }
    if (const para_format *p = para_index_of().find(tag)) {
        used_mark(p) = 1;
        last = {tag, p, &used_mark(p)};
        return p;
    }
    report<MSG_PARA_TAG_UNREGISTERED>(tag);
    return nullptr;
}

// The paragraph format of a tag of `len` characters at `tag`, if any,
// without marking it used.
const para_format *find_para_format(const char *tag, size_t len)
{
    char text[128];
    if (len >= sizeof text)
        return nullptr;
    memcpy(text, tag, len);
    text[len] = '\0';
    return para_index_of().find(text);
}

const char_format *get_char_format(const para_format *para)
{
    if (!para)
        return nullptr;
    if (para == run.formats.last_para) {
        *run.formats.last_row_used = 1;
        return run.formats.last_row;
    }
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (c->tag == para->char_tag) {
            used_mark(c) = 1;
            run.formats.last_para = para;
            run.formats.last_row = c;
            run.formats.last_row_used = &used_mark(c);
            return c;
        }
    report<MSG_CHAR_TAG_UNREGISTERED>(para->char_tag);
    return nullptr;
}

namespace {

// True when `tag` is the text of `len` characters at `text`, which holds
// no NUL.
inline bool is_tag(const char *tag, const char *text, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (tag[i] != text[i])
            return false;
    return tag[len] == '\0';
}

int bitcnt(int x)
{
    int n = 0;
    for (; x; x &= x - 1)
        ++n;
    return n;
}

// Writes into `out` the markup that brings the current font to the next
// font and makes it current; returns the format row it starts from, if any.
const char_format *font_change_markup(char *out)
{
    format_state &f = run.formats;
    const char_format *best = nullptr;
    int best_score = 0;
    for (const char_format *c = chfmttable; c->tag; ++c) {
        int score = (c->family == f.nextfamily) + (c->font == f.nextfont) + (c->size == f.nextsize);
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
        f.currentfamily = best->family;
        f.currentfont = best->font;
        f.currentsize = best->size;
    }
    if (f.nextfamily != f.currentfamily) {
        strcat(out, f.nextfamily);
        f.currentfamily = f.nextfamily;
    }
    if (f.nextfont != f.currentfont) {
        int d = (f.currentfont ^ f.nextfont) & 0x7c;
        if (bitcnt(f.nextfont & 0x7c) < bitcnt(d)) {
            strcat(out, "<Plain>");
            d = f.nextfont & 0x7c;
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
                strcat(out, f.nextfont & s.bit ? s.on : s.off);
        if ((f.nextfont ^ f.currentfont) & 0x03) {
            if (f.nextfont & 0x02)
                strcat(out, "<Subscript>");
            else if (f.nextfont & 0x01)
                strcat(out, "<Superscript>");
            else
                strcat(out, "<Normal>");
        }
        f.currentfont = f.nextfont;
    }
    if (f.nextsize != f.currentsize) {
        char pts[24];
        snprintf(pts, sizeof pts, "<pts %d>", f.nextsize);
        strcat(out, pts);
        f.currentsize = f.nextsize;
    }
    return best;
}

// Where a format row fits the next font, the markup depends on nothing else,
// so it is remembered per font (font_changes).

unsigned font_slot(const char *family, int16_t font, int16_t size)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(family) ^
                         static_cast<uint64_t>(static_cast<uint16_t>(font)) << 48 ^
                         static_cast<uint64_t>(static_cast<uint16_t>(size)) << 32;
    return static_cast<unsigned>((key * 0x9E3779B97F4A7C15u) >> 54);
}

inline bool remembers_next_font(const font_change &memo)
{
    const format_state &f = run.formats;
    return memo.best && memo.family == f.nextfamily && memo.font == f.nextfont && memo.size == f.nextsize;
}

// Works the markup out and remembers it in `pair` where a row fits (a null
// `pair`: nowhere).  Fonts that fall on the same pair of slots take turns:
// the newest comes first.
__attribute__((noinline)) const font_change &learn_font_change(font_change *pair)
{
    format_state &f = run.formats;
    char markup[sizeof f.unremembered.markup];
    const char_format *best = font_change_markup(markup);
    if (best)
        used_mark(best) = 1;
    if (!best || !pair) {
        f.unremembered.length = strlen(markup);
        memcpy(f.unremembered.markup, markup, f.unremembered.length + 1);
        return f.unremembered;
    }
    pair[1] = pair[0];
    pair[0] = {f.nextfamily, f.nextfont, f.nextsize, best, &used_mark(best), strlen(markup), {}};
    memcpy(pair[0].markup, markup, pair[0].length + 1);
    return pair[0];
}

}  // namespace

const font_change &font_change_to_next()
{
    format_state &f = run.formats;
    if (!fast_paths.font_memo)
        return learn_font_change(nullptr);
    font_change *pair = &f.font_changes[font_slot(f.nextfamily, f.nextfont, f.nextsize) & ~1u];
    const font_change *found = remembers_next_font(pair[0])   ? &pair[0]
                               : remembers_next_font(pair[1]) ? &pair[1]
                                                              : nullptr;
    if (!found)
        return learn_font_change(pair);
    *found->best_used = 1;
    f.currentfamily = f.nextfamily;
    f.currentfont = f.nextfont;
    f.currentsize = f.nextsize;
    return *found;
}

// The row of a tag of `len` characters at `tag`, without marking it used.
const char_format *find_char_format(const char *tag, size_t len)
{
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (is_tag(c->tag, tag, len))
            return c;
    return nullptr;
}

void register_tag(const char *tag)
{
    if (const para_format *para = get_para_format(tag))
        register_para(para);
}

void register_para(const para_format *para)
{
    format_state &f = run.formats;
    // A marker's text starts no paragraph.
    if (f.marker_depth > 0)
        return;
    f.paratag = f.prevtag = para->tag;
    const char_format *chr = get_char_format(para);
    if (!chr)
        return;
    f.nextfont = f.currentfont = chr->font;
    f.nextfamily = f.currentfamily = chr->family;
    f.nextsize = f.currentsize = chr->size;
}

namespace {

// The paragraph ends, and the next begins in the environment's tag.
void paragraph_ends(const char *tag, bool next_in_tag)
{
    out().paragraph_end();
    if (!next_in_tag)
        return;
    if (const para_format *para = get_para_format(tag))
        out().paragraph(para);
}

}  // namespace

void end_line()
{
    const line_kind held = out().line_end();
    if (held == LINE_APART)
        return;
    if (held == LINE_OWN) {
        run.formats.blank_lines = 0;
        out().paragraph_end();
        return;
    }
    const env_entry *env = current_env();
    if (held == LINE_TEXT) {
        run.formats.blank_lines = 0;
        if (env->blank_code == 'P')
            paragraph_ends(env->paratag, true);
        return;
    }
    if (run.formats.blank_lines++ == 0)
        paragraph_ends(env->paratag, !pending_tag() && env->blank_code == 'N');
}

void end_last_line()
{
    if (out().line_open())
        end_line();
}

void hold_formats(held_line &held)
{
    const format_state &f = run.formats;
    held.blank_lines = f.blank_lines;
    held.currentfamily = f.currentfamily;
    held.currentfont = f.currentfont;
    held.currentsize = f.currentsize;
    held.nextfamily = f.nextfamily;
    held.nextfont = f.nextfont;
    held.nextsize = f.nextsize;
    held.paratag = f.paratag;
    held.prevtag = f.prevtag;
}

void resume_formats(const held_line &held)
{
    format_state &f = run.formats;
    f.blank_lines = held.blank_lines;
    f.currentfamily = held.currentfamily;
    f.currentfont = held.currentfont;
    f.currentsize = held.currentsize;
    f.nextfamily = held.nextfamily;
    f.nextfont = held.nextfont;
    f.nextsize = held.nextsize;
    f.paratag = held.paratag;
    f.prevtag = held.prevtag;
}

void write_note_mark(writer &w, int number)
{
    char mark[16];
    const int n = snprintf(mark, sizeof mark, "%d", number);
    const int16_t font = next_font();
    set_next_font(static_cast<int16_t>((font & ~0x03) + 0x01));
    w.text(mark, static_cast<size_t>(n));
    set_next_font(font);
}
