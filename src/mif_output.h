// The MIF writer's parts (mif_writer, mif_catalogs, mif_markers,
// mif_notes, mif_tables, mif_frames) share this: the writer's class, with
// the calls that text goes through inline, and what its state is made of.
// Nothing else includes it; the program reaches the writer by
// mif_writer() (writer.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "body_sink.h"
#include "diag.h"
#include "diversions.h"
#include "formats.h"
#include "linebuf.h"
#include "matcher.h"
#include "mif_strings.h"
#include "name_table.h"
#include "textrun.h"
#include "writer.h"

namespace mif {

// One of 2^`bits` slots (64 by default) for `key`.
inline size_t slot_of(uintptr_t key, int bits = 6)
{
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9e3779b97f4a7c15u) >> (64 - bits));
}

// A Font statement in text (mif_writer).
void add_font_statement(mif_buffer &s, const text_font &to, const text_font *from, const text_font *para);
// A format's font properties, each with a blank before it (mif_writer).
std::string font_properties(const char *family, int size, int font);
// A paragraph format's font (mif_catalogs).
const char_format *char_format_of(const para_format &p);

// The text's width and height on the page (body_page), in points, which a
// graphic's size may be given in shares of, and which table columns
// without a width of their own share.
constexpr double TEXT_WIDTH = 468;
constexpr double TEXT_HEIGHT = 648;

// What a paragraph being written needs to go on: the flow's while a
// footnote's text is written, and the other way round.
struct para_state {
    bool in_para = false;      // a Para is open
    bool first_para = true;    // the next Para is the first of its piece of output
    bool line_content = false; // the current line of the source gave content
    bool new_para_due = false; // an empty line came: the next content begins a Para
    bool space_due = false;    // a line ended within the paragraph: a blank before more text
    const char *tag = nullptr; // of the open Para
    // The font written last in the open Para, if known.
    bool family_known = false;
    const char *family = nullptr;
    int16_t font = 0;
    int16_t size = 0;
    // The font of the open Para's format, if known.
    bool para_font_known = false;
    text_font para_font = {};
    size_t string_start = 0;  // where the open String's characters begin in `line`; 0: none open
    size_t line_start = 0;    // where the source line being converted begins in `line`
    size_t carried_start = 0; // string_start as that line began: a String goes on from the line before
    mif_buffer line;          // the current line's statements, not yet emitted
    // Marks of notes in the open Para whose text may still come
    // (\footnotemark): while there are any, its lines wait in
    // `marked_lines`, where each mark's statements lie from `start` to
    // `end`, so that the note can be anchored in its place.
    struct waiting_mark {
        int number;
        size_t start, end;
    };
    std::vector<waiting_mark> marks;
    std::string marked_lines;
};

// The files of the parts gathered before the flow (mif_catalogs).
FILE *open_gathering_file(std::unique_ptr<char[]> &buffer);
void write_gathered(FILE *file, FILE *&gathered, const char *name);
long gathered_length(FILE *gathered, const char *name);

// A cell of a table: the paragraphs written in it and the notes of their
// footnotes, and what it spans.
struct table_cell {
    int columns = 1;
    int rows = 1;
    bool title = false;  // a caption: the table's title, not a cell
    std::vector<std::string> labels;  // written in it as Cross-Ref markers
    std::string notes;
    std::string paras;
};

// The buffer of the floats, inserted once where the float ends: a table
// anchored there is anchored once.
constexpr int FLOAT_BUFFER = 9;

// The table being written as a Tbl.  Its rows go out to the tables' file
// as soon as they can: held while they may be its heading, or while a cell
// above spans rows into them.
struct table_being_written {
    bool open = false;
    bool in_cell = false;
    int id = 0;
    table_format format;
    int columns = 0;        // of the Tbl, once its header is written; 0 before
    const char *cell_tag = nullptr;  // of empty cells' paragraphs
    std::string empty_para;          // an empty cell's paragraph, made once
    std::vector<table_cell> row;     // the row being written
    bool row_pending = false;        // `last_row` holds the row ended last
    std::vector<table_cell> last_row;
    std::deque<std::vector<table_cell>> held;  // rows ended and not yet written
    bool parts_open = true;      // the rows held may still be the heading or the footing
    bool first_heading = false;  // the heading held is the first page's
    std::deque<std::vector<table_cell>> heading;  // its rows, written once the parts close
    std::string footing;         // the footing's rows, written after the body
    std::vector<std::string> footing_labels;
    const char *section = nullptr;  // TblH or TblBody, open in the file
    int body_rows = 0;
    std::vector<int> rows_below;  // per column: rows still under a cell above
    table_cell title;             // the caption's paragraphs
    para_state flow;              // of the paragraph the table stands in
    bool anchor_held = false;     // its anchor is held in a float's text
    size_t anchor_at = 0;         // where the anchor begins in flow's line
};

// The opening of a String in text.
constexpr size_t STRING_OPENING = 11;

// The Font statements remembered: 1024 slots, as a document changes among
// some dozen fonts in each of some dozen paragraph formats.
constexpr int FONT_STATEMENT_BITS = 10;

// The MIF writer, one for the run (mif_writer()).
struct mif_output final : writer, para_state {
    text_font next = {nullptr, 0, 0};  // the next font, as taken last
    // The openings of the Paras' tags, with their fonts, worked out once
    // for each tag: a slot by where the tag lies, its characters deciding.
    struct para_opening {
        const char *where = nullptr;
        std::string tag;
        std::string opening;
        bool font_known = false;
        text_font font = {};
        bool numbered = false;  // the format's autonumber steps a counter
    } openings[64];
    // The Font statements written, by the font they change from, the
    // font they change to and the paragraph's; with fast_paths.font_memo.
    // The three fonts as five words: the families, then the styles and
    // sizes with whether `from` and `para` are known, so that a lookup
    // compares words; all zero where the slot is free.
    struct font_key {
        uint64_t word[5];
        bool operator==(const font_key &k) const
        {
            return ((word[0] ^ k.word[0]) | (word[1] ^ k.word[1]) | (word[2] ^ k.word[2]) | (word[3] ^ k.word[3]) |
                    (word[4] ^ k.word[4])) == 0;
        }
    };
    struct font_statement {
        font_key key = {};
        unsigned char length = 0;
        char text[119] = {};
    } font_statements[1 << FONT_STATEMENT_BITS];
    mif_buffer marker;     // the text of the open marker's MText
    int marker_parts = 0;  // parts of the open marker's text begun and not ended
    // Index entries begun and not ended: one begun in another's text is
    // dropped with its text, as the MML's marker text holds text only.
    int entries_open = 0;
    int marker_type = 0;  // of the open index entry
    mif_buffer kept;       // the text of a statement of the importer's markup
    signed char as_is_bytes_stand = -1;  // see blocks_stand; -1: not yet known
    // Footnotes: their text goes to a file of its own, written before the
    // flow's paragraphs.  While a note is written, the flow's paragraph
    // waits in `flow`.
    FILE *notes = nullptr;
    std::unique_ptr<char[]> notes_buffer;
    int note_count = 0;
    int note_depth = 0;  // notes begun and not ended: those inside a note are text
    bool diverted_note = false;  // the note was begun in a diversion: it is text
    bool in_note = false;
    para_state flow;
    // The tags and fonts of the flow while a note's text (-x) registers
    // those of its own paragraphs.
    held_line flow_formats;
    // Tables: each written as a Tbl to a file of its own, before the flow;
    // one at a time: a table in a cell, in a note, or in text that may be
    // placed more than once or never is written as text.
    FILE *tables = nullptr;
    std::unique_ptr<char[]> tables_buffer;
    int table_count = 0;
    int text_tables = 0;  // tables being written as text, open
    // Per table written as text: a tabbing environment's, whose tab stops
    // write their tabs themselves.
    std::vector<bool> text_tab_stops;
    bool tabbing_tables = false;  // a tabbing environment's table was written as a Tbl
    table_being_written table;
    // Tables anchored in a float's text, with the float buffer's filling,
    // until that text is placed; those whose text is lost are anchored at
    // the end of the flow.
    // A table's caption in a float, before any table: its paragraph is
    // held until a table begins, whose title it is, or until another
    // paragraph does, before which it goes where it stood.
    enum { NO_CAPTION, CAPTION_DUE, CAPTION_HELD } caption_state = NO_CAPTION;
    std::string held_caption;
    size_t caption_opening = 0;       // the length of its Para's opening
    bool caption_first = false;       // it is the first Para of its piece of output
    const char *tag_before_caption = nullptr;
    void release_caption();
    std::vector<std::pair<int, unsigned long>> anchors_held;
    std::vector<int> anchors_lost;
    __attribute__((cold)) void follow_held_anchors();
    __attribute__((cold)) void release_table_anchor();
    void put_table_anchor(int id);

    // Cross-references: the Cross-Ref markers written, each once; the
    // targets referred to ahead of their markers; whether any XRef was
    // written, for which the formats are defined.
    // Per note open: how it is written.
    enum note_form : unsigned char { NOTE_ANCHORED, NOTE_AS_TEXT, NOTE_AS_PARA };
    std::vector<note_form> note_forms;
    // A note's text without a mark to anchor it at (\footnotetext) is a
    // Para of the notes' format where it stands; the format state around
    // it waits meanwhile.
    bool in_note_para = false;
    bool note_paras_written = false;
    held_line before_note_para;
    // The labels by number among `label_names`: LABEL_MARKED, LABEL_PROMISED.
    name_table label_names;
    std::vector<unsigned char> label_marks;
    std::vector<uint32_t> promised;  // each label promised, in no order, some perhaps no longer
    bool xrefs_written = false;
    // Imported graphics: their frames go to a file of their own, written
    // before the page.  While a graphic's name comes, its text is the name.
    FILE *frames = nullptr;
    std::unique_ptr<char[]> frames_buffer;
    int frame_count = 0;
    long padding = 0;  // bytes of white space the preamble ends with
    bool in_graphic = false;
    bool graphic_as_text = false;  // the graphic is written as text
    imported_graphic graphic;          // of the graphic whose name comes, but its name:
    std::string graphic_name;      // the name the call gave
    std::string graphic_text;      // the text that came as its name
    name_table missing_graphics;  // reported once each

    // Writes into the note being written, or else where output goes.
    void put(const char *s, size_t n)
    {
        if (table.open)
            put_in_table(s, n);
        else if (in_note)
            fwrite(s, 1, n, notes);
        else if (caption_state == CAPTION_HELD)
            held_caption.append(s, n);
        else
            emit(s, n);
    }
    __attribute__((cold)) void put_in_table(const char *s, size_t n);

    // Characters go into a String, opened at the first of them.
    __attribute__((always_inline)) void add_to_string(const char *s, size_t n)
    {
        open_string();
        line.put_escaped(s, n);
    }
    __attribute__((always_inline)) void open_string()
    {
        if (!string_start) {
            line.put("  <String `", STRING_OPENING);
            string_start = line.size;
        }
    }

    void flush_text()
    {
        if (!string_start)
            return;
        line.put("'>\n");
        string_start = 0;
    }

    // Statements of the line that are done: held with the lines a mark
    // waits in, else out.
    void pass_line(const char *s, size_t n)
    {
        if (marks.empty())
            put(s, n);
        else
            marked_lines.append(s, n);
    }

    void emit_line()
    {
        flush_text();
        if (!line.empty())
            pass_line(line.data(), line.size);
        line.clear();
        line_start = carried_start = 0;
    }

    void end_source_line();
    void close_para();
    void open_para(const char *para_tag);
    const para_opening &opening_of(const char *para_tag);

    // The tag of the Para the next content begins, where it begins one.
    const char *next_tag() const
    {
        return pending_tag() ? pending_tag() : last_tag() ? last_tag() : tag ? tag : "<B1Text>";
    }

    // Before content: the Para it goes in, and the font it is in (in
    // family `instead` where one is given).  Mostly the content goes on in
    // the open Para in the font written last, which is checked inline.
    __attribute__((always_inline)) void begin_content(const char *instead = nullptr)
    {
        if (in_para && !new_para_due && !space_due && !instead && !pending_tag() && !next_font_set() &&
            next.family == family && next.style == font && next.size == size) {
            line_content = true;
            return;
        }
        begin_new_content(instead);
    }
    __attribute__((noinline)) void begin_new_content(const char *instead);

    // A Font statement to font `to` (add_font_statement), remembered: the
    // lookup inline, the making of one not seen before out of line.
    __attribute__((always_inline)) void put_font_statement(const text_font &to, const text_font *from, const text_font *para)
    {
        if (!fast_paths.font_memo) {
            add_font_statement(line, to, from, para);
            return;
        }
        const auto style_size = [](const text_font &f) {
            return static_cast<uint64_t>(static_cast<uint16_t>(f.style)) |
                   static_cast<uint64_t>(static_cast<uint16_t>(f.size)) << 16;
        };
        const text_font none = {};
        const text_font &f = from ? *from : none, &p = para ? *para : none;
        const font_key key = {{reinterpret_cast<uintptr_t>(to.family), reinterpret_cast<uintptr_t>(f.family),
                               reinterpret_cast<uintptr_t>(p.family), style_size(to) | style_size(f) << 32,
                               style_size(p) | uint64_t{from != nullptr} << 32 | uint64_t{para != nullptr} << 33}};
        constexpr uint64_t mix = 0x9e3779b97f4a7c15u;
        font_statement &slot = font_statements[slot_of(
            ((key.word[0] * 31 + key.word[3]) * mix ^ (key.word[1] * 31 + key.word[4])) * mix ^ key.word[2],
            FONT_STATEMENT_BITS)];
        if (to.family && slot.key == key) {
            line.put(slot.text, slot.length);
            return;
        }
        make_font_statement(slot, key, to, from, para);
    }
    __attribute__((noinline)) void make_font_statement(font_statement &slot, const font_key &key, const text_font &to,
                                                      const text_font *from, const text_font *para);

    // Characters of the document, in a marker's text or in the flow (in
    // family `instead` where one is given).
    void add_text(const char *s, size_t n, const char *instead = nullptr)
    {
        if (in_marker_text()) {
            if (entries_open <= 1)
                marker.put_escaped(s, n);
            return;
        }
        if (in_graphic) {
            graphic_text.append(s, n);
            return;
        }
        // No line begins with a blank.
        if (!line_content && matching_mode() != VERBATIM_MODE)
            while (n > 0 && *s == ' ')
                ++s, --n;
        if (n == 0)
            return;
        begin_content(instead);
        add_to_string(s, n);
    }

    void add_char_statement(const char *name);

    void paragraph(const para_format *para) override { register_para(para); }
    line_kind line_end() override;
    void paragraph_end() override { new_para_due = true; }
    // The last line ends with the Para.
    bool line_open() const override { return false; }
    void trim_white_space() override;
    void drop_line() override;
    void finish() override;
    void output_moves() override;
    void write_preamble(FILE *file, unsigned char all) override;
    void write_notes(FILE *file) { write_gathered(file, notes, "Notes"); }
    void write_padding(FILE *file, long n);
    void write_catalogs(FILE *file, unsigned char all);
    long preamble_length(unsigned char all) override;
    long preamble_room(unsigned char all, double read) override;
    long gathered_parts_length();
    bool pad_preamble(long n) override;
    const char *suffix() const override { return ".mif"; }
    void caption(bool figure, bool appendix) override;
    void text(const char *s, size_t n) override;
    size_t source_text(int first, const unsigned char *in, const unsigned char *limit,
                       const bool *text_bytes) override;
    bool blocks_stand();
    void source_char(int c) override;
    void literal_text(const char *s) override;
    void statement(const char *s, size_t n) override;
    void special(int code) override;
    static size_t symbol_char(int c, char *bytes, const char *&family_instead);
    void tab() override;
    void hard_space() override { special(0x11); }
    void line_break() override;
    void index_begin(int mtype, int emphasis) override;
    void marker_text_begin() override;
    void marker_text_end() override;
    void index_link(int kind) override;
    void index_end(int kind) override;
    void footnote_begin() override;
    void open_notes_file();
    void begin_note_text(int id);
    void footnote_end() override;
    void reference_begin(reference_kind kind) override;
    void reference_end() override { literal_or_quiet("]", &writer::reference_end); }
    void label(const char *name, size_t n) override;
    void forget_labels(std::vector<std::string> &labels);
    uint32_t label_number(std::string_view label) { return add_name(label_names, label_marks, label); }
    bool label_marked(std::string_view label) const;
    void promise_label(uint32_t number);
    void forget_rows(std::deque<std::vector<table_cell>> &rows);
    void write_marker(std::string_view target);
    void place_label();
    void citation_begin() override { literal_or_quiet("cite{", &writer::citation_begin); }
    void citation_end() override { literal_or_quiet("}", &writer::citation_end); }

    __attribute__((cold)) void graphic_begin(const imported_graphic &asked) override;
    __attribute__((cold)) void graphic_end() override;
    void add_frame();
    void frame_begin(frame_kind kind) override;
    void frame_end(frame_kind) override {}

    // ---- tables ----
    bool in_cell() const { return table.open && table.in_cell; }
    // The calls of a table written as text, not as a Tbl.
    bool text_table() const { return text_tables > 0 || !table.open; }
    void table_begin(const table_format &format) override;
    void table_end() override;
    void row_begin() override;
    void row_end() override;
    void cell_begin(int column) override;
    void cell_end() override;
    void cell_columns(int n) override;
    void cell_rows(int n) override;
    void heading_end(bool first) override;
    void footing_end(bool last) override;
    void end_row_with_content();
    void close_parts();
    void tab_stop();
    bool in_text_tabbing() const { return !text_tab_stops.empty() && text_tab_stops.back(); }
    void drop_tabbing_row();
    void write_table_header();
    void write_rows(bool section_end, std::string *into = nullptr);
    void write_row(std::vector<table_cell> &cells, size_t rows_left_in_section, std::string &to);
    void open_section(const char *section);
    void close_section();
    void write_tables(FILE *file);

    void cross_reference(xref_format format, const std::string &target, bool ahead,
                         const std::string &shown) override;
    void mark_promised_targets();
    void note_begin(int number, bool marked) override;
    void note_end() override;
    void note_mark(int number) override;
    bool anchor_at_mark(int number);
    void release_marks();
    void begin_note_para(int number);
    void literal_or_quiet(const char *s, void (writer::*call)());
};


}  // namespace mif
