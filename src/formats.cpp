// The format state: the next font, the paragraph tags (register_tag) and
// where a line's end ends a paragraph (end_line), and the used marks of the
// formats.
#include "formats.h"

#include <charconv>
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

namespace {

// get_para_format() of a tag not found last where its text is.
__attribute__((noinline)) const para_format *look_up_para_format(const char *tag, found_para &last)
{
    if (last.tag == tag && last.row && strcmp(last.row->tag, tag) == 0) {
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

}  // namespace

const para_format *get_para_format(const char *tag)
{
    if (!tag)
        return nullptr;
    // The same tags come back again and again, mostly from the same
    // strings: the rows last found are kept by where their tag text was.
    found_para &last = run.formats.recent[(reinterpret_cast<uintptr_t>(tag) >> 3) & 15];
    if (last.tag == tag && last.row && last.row->tag == tag) {
        *last.used = 1;
        return last.row;
    }
    return look_up_para_format(tag, last);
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
    const char_format *&row = run.formats.char_row[para - paratable];
    if (row) {
        used_mark(row) = 1;
        return row;
    }
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (c->tag == para->char_tag) {
            used_mark(c) = 1;
            row = c;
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

}  // namespace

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
        out().paragraph(para);
}

bool register_para(const para_format *para)
{
    format_state &f = run.formats;
    // A marker's text starts no paragraph.
    if (f.marker_depth > 0)
        return false;
    f.paratag = f.prevtag = para->tag;
    const char_format *chr = get_char_format(para);
    if (!chr)
        return false;
    f.nextfont = chr->font;
    f.nextfamily = chr->family;
    f.nextsize = chr->size;
    f.next_font_set = true;
    return true;
}

namespace {

// The paragraph ends, and the next begins in the environment's tag.
__attribute__((noinline)) void paragraph_ends(const char *tag, bool next_in_tag)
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
    f.nextfamily = held.nextfamily;
    f.nextfont = held.nextfont;
    f.nextsize = held.nextsize;
    // The writer's font may have changed meanwhile: it compares its own
    // with the next font before the next text.
    f.next_font_set = true;
    f.paratag = held.paratag;
    f.prevtag = held.prevtag;
}

void write_note_mark(writer &w, int number)
{
    char mark[16];
    const size_t n = static_cast<size_t>(std::to_chars(mark, mark + sizeof mark, number).ptr - mark);
    const int16_t font = next_font();
    set_next_font(static_cast<int16_t>((font & ~0x03) + 0x01));
    w.text(mark, n);
    set_next_font(font);
}
