// The MIF writer: the document as FrameMaker's interchange format, MIF 8.00
// with UTF-8 strings.  The preamble holds the catalogs of the formats used,
// one body page and the opening of the text flow; the body is the flow's
// paragraphs, written through the body sink as the MML is, each line of the
// source a part of its paragraph's line.  Paragraphs begin where the MML
// would write a tag line or an empty line: at a pending tag, and after an
// empty line.  Footnotes' text is gathered in a file of its own and goes
// before the flow's paragraphs; tables' Tbls likewise, row by row, and
// imported graphics' anchored frames, before the page.  Converted by name,
// the body's tail may be written into the output first, after room for
// what they will hold, estimated as they grow; what they leave of it is
// blank lines after a comment.  While output is suppressed the calls go to
// the MML writer, which notes the text left unconverted as for MML.
// This file holds the class's core: the text path, paragraphs and lines,
// fonts, and the writer's entry points; the other parts are mif_strings,
// mif_catalogs, mif_markers, mif_notes, mif_tables and mif_frames, which
// share the class through mif_output.h.
#include <algorithm>
#include <cstring>

#include "mif_output.h"
#include "mml-defs.h"

namespace mif {

namespace {

// The characters of the Symbol font's codes from 0x80 on; 0 where the
// font has none.
constexpr unsigned short symbol_font[128] = {
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x80
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x88
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x90
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x98
    0x20ac, 0x03d2, 0x2032, 0x2264, 0x2044, 0x221e, 0x0192, 0x2663,  // 0xa0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xa8
    0x00b0, 0x00b1, 0x2033, 0x2265, 0x00d7, 0x221d, 0x2202, 0x2022,  // 0xb0
    0x00f7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23d0, 0x23af, 0x21b5,  // 0xb8
    0x2135, 0x2111, 0x211c, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // 0xc0
    0x222a, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // 0xc8
    0x2220, 0x2207, 0x00ae, 0x00a9, 0x2122, 0x220f, 0x221a, 0x22c5,  // 0xd0
    0x00ac, 0x2227, 0x2228, 0x21d4, 0x21d0, 0x21d1, 0x21d2, 0x21d3,  // 0xd8
    0x25ca, 0x2329, 0x00ae, 0x00a9, 0x2122, 0x2211, 0x239b, 0x239c,  // 0xe0
    0x239d, 0x23a1, 0x23a2, 0x23a3, 0x23a7, 0x23a8, 0x23a9, 0x23aa,  // 0xe8
    0,      0x232a, 0x222b, 0x2320, 0x23ae, 0x2321, 0x239e, 0x239f,  // 0xf0
    0x23a0, 0x23a4, 0x23a5, 0x23a6, 0x23ab, 0x23ac, 0x23ad, 0,       // 0xf8
};

// The control codes of the character set that MIF names as Char statements.
constexpr struct {
    int code;
    const char *name;
} named_chars[] = {
    {0x04, "DiscHyphen"}, {0x05, "NoHyphen"},  {0x08, "Tab"},     {0x09, "HardReturn"}, {0x10, "NumberSpace"},
    {0x11, "HardSpace"},  {0x12, "ThinSpace"}, {0x13, "EnSpace"}, {0x14, "EmSpace"},    {0x15, "HardHyphen"},
};

// Each code of the character set as MIF writes it: a Char statement's
// name, or else the character's UTF-8.
struct special_chars {
    const char *name[256] = {};
    char utf8[256][3] = {};
    unsigned char length[256] = {};
    constexpr special_chars()
    {
        for (int c = 0; c < 256; ++c)
            length[c] = static_cast<unsigned char>(
                put_utf8(utf8[c], c >= 0x80 ? frame_roman[c - 0x80] : static_cast<unsigned>(c)));
        for (const auto &named : named_chars)
            name[named.code] = named.name;
    }
};
constexpr special_chars special_char;

// How many of the `n` bytes at `s`, from the first, lie from the blank to
// the tilde: eight at a time, by the carries of their sums, the first
// byte outside told by the lowest mark (a carry only runs on from a byte
// marked itself).  Up to 7 bytes past `n` are read, as the text path's
// copy allows past what it copied.
size_t printable_prefix(const unsigned char *s, size_t n)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t w;
        memcpy(&w, s + i, 8);
        const uint64_t below_blank = (w - ones * 0x20) & ~w & highs;
        const uint64_t above_tilde = ((w + ones) | w) & highs;
        if (const uint64_t outside = below_blank | above_tilde) {
            const int first = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? __builtin_ctzll(outside) / 8
                                                                          : __builtin_clzll(outside) / 8;
            return std::min(n, i + static_cast<size_t>(first));
        }
    }
    return n;
}

// The most of a String's statement that goes on from one source line to
// the next: FrameMaker itself writes a String for each line it lays out.
constexpr size_t CARRIED_STRING = 255;

}  // namespace

// The properties of font `to` that differ from those of `from` (all of
// them without one), each with a blank before it.
void add_font_properties(mif_buffer &s, const text_font &to, const text_font *from)
{
    if (to.family && (!from || from->family != to.family)) {
        const char *name = to.family;
        size_t len = strlen(name);
        if (const char *blank = strchr(name, ' '); blank && len > static_cast<size_t>(blank - name) + 2) {
            len -= static_cast<size_t>(blank - name) + 2;
            name = blank + 1;
        }
        s.put(" <FFamily `");
        s.put_escaped(name, len);
        s.put("'>");
    }
    if (!from || from->size != to.size) {
        s.put(" <FSize ");
        s.put_number(to.size);
        s.put("pt>");
    }
    const int changed = from ? from->style ^ to.style : 0x7f;
    const int font = to.style;
    if (changed & 0x20)
        s.put_str(font & 0x20 ? " <FWeight `Bold'>" : " <FWeight `Regular'>");
    if (changed & 0x44)
        s.put_str(font & 0x40 ? " <FAngle `Italic'>" : font & 0x04 ? " <FAngle `Oblique'>" : " <FAngle `Regular'>");
    if (changed & 0x10)
        s.put_str(font & 0x10 ? " <FUnderlining FSingle>" : " <FUnderlining FNoUnderlining>");
    if (changed & 0x08)
        s.put_str(font & 0x08 ? " <FStrike Yes>" : " <FStrike No>");
    if (changed & 0x03)
        s.put_str(font & 0x02 ? " <FPosition FSubscript>" : font & 0x01 ? " <FPosition FSuperscript>" : " <FPosition FNormal>");
}

// A Font statement in text to font `to`, the shorter of two: what differs
// from `from` (all of it without one), or, where the paragraph's font
// `para` is known, a return to it (FTag `') and what differs from that.
void add_font_statement(mif_buffer &s, const text_font &to, const text_font *from, const text_font *para)
{
    const size_t start = s.size;
    s.put("  <Font");
    add_font_properties(s, to, from);
    s.put(">\n");
    const size_t change = s.size - start;
    // A return alone is as long as "  <Font <FTag `'>>\n"; without a
    // family, `to` keeps the one written last, which a return drops.
    if (!para || !to.family || change <= 19)
        return;
    s.put("  <Font <FTag `'>");
    add_font_properties(s, to, para);
    s.put(">\n");
    const size_t back = s.size - start - change;
    if (back < change)
        memmove(s.end() - back - change, s.end() - back, back);
    s.size = start + std::min(change, back);
}

std::string font_properties(const char *family, int size, int font)
{
    mif_buffer s;
    add_font_properties(s, {family, static_cast<int16_t>(font), static_cast<int16_t>(size)}, nullptr);
    return std::string(s.data(), s.size);
}

// The end of a source line with text: the line's statements go out,
// but for a String still open, which goes on with the next line's
// text while it holds at most CARRIED_STRING bytes.
void mif_output::end_source_line()
{
    const size_t opening = string_start ? string_start - STRING_OPENING : 0;
    if (!string_start || line.size - opening > CARRIED_STRING) {
        emit_line();
        return;
    }
    if (opening > 0) {
        pass_line(line.data(), opening);
        memmove(&line.bytes[0], line.data() + opening, line.size - opening);
        line.size -= opening;
        string_start = STRING_OPENING;
    }
    line_start = line.size;
    carried_start = string_start;
}

void mif_output::close_para()
{
    if (!in_para)
        return;
    emit_line();
    if (!marks.empty())
        release_marks();
    put(" >\n>\n", 5);
    in_para = false;
}

void mif_output::open_para(const char *para_tag)
{
    close_para();
    if (caption_state == CAPTION_HELD && !table.open && !in_note)
        release_caption();
    const bool caption = caption_state == CAPTION_DUE && !table.open && !in_note;
    tag = para_tag;
    const para_opening &opened = opening_of(para_tag);
    if (caption) {
        caption_state = CAPTION_HELD;
        caption_opening = opened.opening.size();
        caption_first = first_para;
    }
    put(opened.opening.data(), opened.opening.size());
    if (first_para && !in_note && !table.open && !caption)
        put(" <TextRectID 10>\n", 17);
    else
        put("\n", 1);
    if (!caption)
        first_para = false;
    in_para = true;
    new_para_due = false;
    space_due = false;
    family_known = opened.font_known;
    para_font_known = opened.font_known;
    para_font = opened.font;
    if (family_known) {
        family = opened.font.family;
        font = opened.font.style;
        size = opened.font.size;
    }
}

const mif_output::para_opening &mif_output::opening_of(const char *para_tag)
{
    para_opening &made = openings[slot_of(reinterpret_cast<uintptr_t>(para_tag))];
    if (made.where == para_tag && made.tag == para_tag)
        return made;
    made.where = para_tag;
    made.tag = para_tag;
    made.opening = "<Para <PgfTag " + mif_string(strip_angle_brackets(para_tag)) + ">\n <ParaLine";
    const para_format *p = find_para_format(para_tag, strlen(para_tag));
    const char_format *c = p ? char_format_of(*p) : nullptr;
    made.numbered = p && p->number_format && strchr(p->number_format, '+');
    made.font_known = c != nullptr;
    if (c)
        made.font = {c->family, static_cast<int16_t>(c->font), static_cast<int16_t>(c->size)};
    return made;
}

__attribute__((noinline)) void mif_output::begin_new_content(const char *instead)
{
    if (in_note) {
        if (!in_para || new_para_due)
            open_para("<Footnote>");
    } else if (pending_tag()) {
        open_para(pending_tag());
        pending_tag_written();
    } else if (!in_para || new_para_due) {
        open_para(next_tag());
    }
    line_content = true;
    if (space_due) {
        add_to_string(" ", 1);
        space_due = false;
    }
    if (next_font_set())
        next = take_next_font();
    const char *wanted = instead ? instead : next.family;
    if (wanted != family || next.style != font || next.size != size) {
        // Only what changed: a Font statement keeps the other properties.
        flush_text();
        const text_font written = {family, font, size};
        family = wanted;
        font = next.style;
        size = next.size;
        put_font_statement({family, font, size}, family_known ? &written : nullptr,
                           para_font_known ? &para_font : nullptr);
        family_known = true;
    }
}

__attribute__((noinline)) void mif_output::make_font_statement(font_statement &slot, const font_key &key,
                                                               const text_font &to, const text_font *from,
                                                               const text_font *para)
{
    const size_t start = line.size;
    add_font_statement(line, to, from, para);
    const size_t length = line.size - start;
    if (!to.family || length > sizeof slot.text)
        return;
    slot.key = key;
    slot.length = static_cast<unsigned char>(length);
    memcpy(slot.text, line.data() + start, length);
}

void mif_output::add_char_statement(const char *name)
{
    if (in_marker_text() || in_graphic)
        return;
    begin_content();
    flush_text();
    line.put("  <Char ");
    line.put_str(name);
    line.put(">\n");
}

line_kind mif_output::line_end()
{
    if (in_marker_text()) {
        if (!output_suppressed() && entries_open <= 1)
            marker.put_char(' ');
        return LINE_APART;
    }
    if (output_suppressed() || (table.open && !table.in_cell))
        return LINE_APART;
    line_kind held = LINE_APART;
    if (matching_mode() == VERBATIM_MODE) {
        // Each line its own paragraph, empty ones kept.
        if (!line_content)
            begin_content();
        close_para();
        held = LINE_OWN;
    } else if (line_content) {
        end_source_line();
        space_due = true;
        held = LINE_TEXT;
    } else {
        held = LINE_EMPTY;
    }
    line_content = false;
    return held;
}

void mif_output::trim_white_space()
{
    if (output_suppressed())
        return;
    if (string_start) {
        // The blank that ends a hex escape stays; what the lines before
        // gave stays too.
        const char *s = line.data();
        const size_t limit = std::max(string_start, line_start);
        while (line.size > limit && s[line.size - 1] == ' ' &&
               !(line.size >= string_start + 5 && memcmp(s + line.size - 5, "\\x", 2) == 0))
            --line.size;
        if (line.size == string_start) {
            line.size = string_start - STRING_OPENING;
            string_start = 0;
        }
    }
    space_due = false;
}

void mif_output::drop_line()
{
    if (output_suppressed())
        return;
    if (in_marker_text()) {
        marker.clear();
        return;
    }
    if (in_cell() && text_tables == 0 && table.format.tab_stops) {
        drop_tabbing_row();
        return;
    }
    string_start = carried_start;
    line.size = line_start;
    while (!marks.empty() && marks.back().start >= marked_lines.size() + line_start)
        marks.pop_back();
}

void mif_output::finish()
{
    release_caption();
    follow_held_anchors();
    for (const auto &held : anchors_held)
        anchors_lost.push_back(held.first);
    anchors_held.clear();
    for (const int id : anchors_lost) {
        begin_content();
        flush_text();
        put_table_anchor(id);
    }
    mark_promised_targets();
    close_para();
    static const char end[] = ">\n";
    emit(end, sizeof end - 1);
}

// The open Para, and what its line holds so far, end where they are,
// so that every place output goes holds whole Paras.  Which piece comes
// first in the flow is known only once diversions are inserted: the
// first Para of each names the page's text rectangle.
void mif_output::output_moves()
{
    if (table.anchor_held)
        release_table_anchor();
    if (!anchors_held.empty())
        follow_held_anchors();
    release_caption();
    close_para();
    first_para = true;
}

// The caption's paragraph tag, as the MML has it.  The first caption
// among a table's first rows (longtable's) is the table's title.
void mif_output::caption(bool figure, bool appendix)
{
    const char *tag_before = last_tag();
    mml_writer().caption(figure, appendix);
    if (in_cell() && text_tables == 0 && !figure && !table.columns && table.title.paras.empty()) {
        table.row.back().title = true;
    } else if (!figure && !table.open && !in_note && !output_suppressed() && !in_marker_text() &&
               output_buffer() == FLOAT_BUFFER) {
        release_caption();
        caption_state = CAPTION_DUE;
        tag_before_caption = tag_before;
    }
}

void mif_output::text(const char *s, size_t n)
{
    if (output_suppressed())
        mml_writer().text(s, n);
    else
        add_text(s, n);
}

size_t mif_output::source_text(int first, const unsigned char *in, const unsigned char *limit,
                               const bool *text_bytes)
{
    if (output_suppressed())
        return mml_writer().source_text(first, in, limit, text_bytes);
    const char c = static_cast<char>(first);
    if (in_marker_text() || in_graphic || (!line_content && c == ' ')) {
        // In a marker's text or a graphic's name, or with blanks to
        // drop at the line's start: as any text.
        const unsigned char *p = in;
        while (p != limit && text_bytes[*p])
            ++p;
        const size_t n = static_cast<size_t>(p - in);
        add_text(&c, 1);
        if (n)
            add_text(reinterpret_cast<const char *>(in), n);
        return n;
    }
    begin_content();
    open_string();
    if (stands(first))
        line.put_char(c);
    else
        line.put_escaped(&c, 1);
    // The bytes that stand in the string go in as they are, by the text
    // path's copy where what it copies stands but for control codes
    // and bytes above 0x7E, which end the copy; the first byte that
    // needs an escape goes in with the rest of the run.
    const size_t most = static_cast<size_t>(limit - in);
    line.reserve(most + 16);
    char *to = line.end();
    size_t n = blocks_stand() ? printable_prefix(in, copy_while_as_is(to, in, limit)) : 0;
    while (n < most && text_bytes[in[n]] && stands(in[n])) {
        to[n] = static_cast<char>(in[n]);
        ++n;
    }
    line.size += n;
    if (n == most || !text_bytes[in[n]])
        return n;
    const size_t plain = n;
    while (n < most && text_bytes[in[n]])
        ++n;
    line.put_escaped(reinterpret_cast<const char *>(in) + plain, n - plain);
    return n;
}

// Whether every byte from the blank to the tilde that the text path
// copies as it stands also stands in a MIF string.  The byte classes are built before the body's text
// comes and stay for the run: this is worked out at its first text.
bool mif_output::blocks_stand()
{
    if (as_is_bytes_stand < 0) {
        as_is_bytes_stand = 1;
        for (int c = 0x20; c < 0x7f; ++c)
            if (copied_as_is(static_cast<unsigned char>(c)) && !stands(static_cast<unsigned char>(c)))
                as_is_bytes_stand = 0;
    }
    return as_is_bytes_stand;
}

void mif_output::source_char(int c)
{
    if (output_suppressed()) {
        mml_writer().source_char(c);
        return;
    }
    if (c == '\t') {
        add_char_statement("Tab");
        return;
    }
    const char ch = static_cast<char>(c);
    add_text(&ch, 1);
}

void mif_output::literal_text(const char *s)
{
    if (output_suppressed())
        mml_writer().literal_text(s);
    else
        add_text(s, strlen(s));
}

// Statements of the importer's markup have no place in MIF: only the
// text between them stays.
void mif_output::statement(const char *s, size_t n)
{
    if (output_suppressed()) {
        mml_writer().statement(s, n);
        return;
    }
    kept.clear();
    int depth = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '\\' && i + 1 < n) {
            if (depth == 0)
                kept.put_char(s[i + 1]);
            ++i;
        } else if (s[i] == '<') {
            ++depth;
        } else if (s[i] == '>' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            kept.put_char(s[i]);
        }
    }
    if (!kept.empty())
        add_text(kept.data(), kept.size);
}

void mif_output::special(int code)
{
    if (output_suppressed()) {
        mml_writer().special(code);
        return;
    }
    const int c = code & 0xff;
    if (special_char.name[c]) {
        add_char_statement(special_char.name[c]);
        return;
    }
    const char *s = special_char.utf8[c];
    size_t n = special_char.length[c];
    const char *family_instead = nullptr;
    char symbol[3];
    if (c >= 0x80 && next_family() == SYMBOLFAMILY && symbol_font[c - 0x80]) {
        s = symbol;
        n = symbol_char(c, symbol, family_instead);
    }
    add_text(s, n, family_instead);
}

// A code of the Symbol font from 0x80 on: the character it stands for,
// put at `bytes`; returns its length.  One that Latin-1 has at another
// code would read as the Symbol font's character of that code, so it
// goes in the text font (`family_instead`).
size_t mif_output::symbol_char(int c, char *bytes, const char *&family_instead)
{
    const unsigned code = symbol_font[c - 0x80];
    if (code < 0x100 && code != static_cast<unsigned>(c))
        family_instead = TIMESFAMILY;
    return put_utf8(bytes, code);
}

// In a tabbing environment's Tbl the cells stand for the tab stops.
void mif_output::tab()
{
    if (!(in_cell() && text_tables == 0 && table.format.tab_stops))
        special(0x08);
}

// A forced return, and the line feed that the MML has after it.
void mif_output::line_break()
{
    special(0x09);
    statement("\n", 1);
}

void mif_output::literal_or_quiet(const char *s, void (writer::*call)())
{
    if (output_suppressed())
        (mml_writer().*call)();
    else
        add_text(s, strlen(s));
}

}  // namespace mif

namespace {

mif::mif_output the_mif_writer;

}  // namespace

writer &mif_writer()
{
    if (the_mif_writer.tables)
        fclose(the_mif_writer.tables);
    if (the_mif_writer.notes)
        fclose(the_mif_writer.notes);
    if (the_mif_writer.frames)
        fclose(the_mif_writer.frames);
    the_mif_writer = mif::mif_output();
    return the_mif_writer;
}
