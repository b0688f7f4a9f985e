// The MML writer: the document as the importer's markup.  The line buffer
// (linebuf) is its line, with the escaping and the blank rules; its font
// (mml_font) brings in the font markup.  What MML cannot hold (footnotes,
// references, citations) goes in as bracketed text.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "diversions.h"
#include "formats.h"
#include "linebuf.h"
#include "matcher.h"
#include "mml-defs.h"
#include "mml_writer.h"
#include "textrun.h"
#include "writer.h"

namespace {

// The hex escape "\xNN " of each special character, made once.
struct special_escape_table {
    char of[256][5];
    constexpr special_escape_table() : of()
    {
        const char hex[] = "0123456789abcdef";
        for (int code = 0; code < 256; ++code) {
            of[code][0] = '\\';
            of[code][1] = 'x';
            of[code][2] = hex[code >> 4];
            of[code][3] = hex[code & 15];
            of[code][4] = ' ';
        }
    }
};
constexpr special_escape_table special_escapes;

struct mml_output final : writer {
    void paragraph(const para_format *para) override
    {
        if (register_para(para))
            mml_font_is_next();
    }
    line_kind line_end() override
    {
        // Notes' text goes out before the paragraph after the one with their
        // marks, whose own first line may be this one.
        auto &notes = run.mml_notes;
        if (notes.waiting && notes.depth == 0 && line_begins_paragraph()) {
            if (notes.mark_paragraph_due)
                notes.mark_paragraph_due = false;
            else
                insert_notes();
        }
        return newline();
    }
    // The importer ends a paragraph at an empty line, and the next tag
    // goes before the next line with text.
    void paragraph_end() override {}
    bool line_open() const override { return ::line_open(); }
    void trim_white_space() override { backup_white_space(); }
    void drop_line() override { ::drop_line(); }
    // The last line has ended as a line end; notes still waiting go after it.
    void finish() override
    {
        if (run.mml_notes.waiting && run.mml_notes.depth == 0)
            insert_notes();
    }
    // A line goes where output goes when it ends.
    void output_moves() override {}
    void write_preamble(FILE *file, unsigned char all) override
    {
        write_header(file);
        write_defs(file, all);
    }
    long preamble_length(unsigned char all) override { return ::preamble_length(all); }
    // The formats the body's head uses are mostly all it uses.
    long preamble_room(unsigned char all, double) override { return ::preamble_length(all); }
    bool pad_preamble(long) override { return false; }
    const char *suffix() const override { return ".mml"; }
    void caption(bool figure, bool appendix) override
    {
        if (figure)
            register_tag(appendix ? "<CAFigure>" : "<CMFigure>");
        else
            register_tag(appendix ? "<CATable>" : "<CMTable>");
    }

    void text(const char *s, size_t n) override
    {
        if (output_suppressed()) {
            note_quiet_text(s, n);
            return;
        }
        mml_text_calls line;
        line.text(s, n);
        line.release();
    }
    size_t source_text(int first, const unsigned char *in, const unsigned char *limit,
                       const bool *text_bytes) override
    {
        if (!output_suppressed()) {
            mml_text_calls line;
            const size_t n = line.source_text(first, in, limit, text_bytes);
            line.release();
            return n;
        }
        const unsigned char *p = in;
        while (p != limit && text_bytes[*p])
            ++p;
        const char c = static_cast<char>(first);
        note_quiet_text(&c, 1);
        note_quiet_text(reinterpret_cast<const char *>(in), static_cast<size_t>(p - in));
        return static_cast<size_t>(p - in);
    }
    void source_char(int c) override { copychar(c); }
    void literal_text(const char *s) override { append_text(s); }
    void statement(const char *s, size_t n) override { append_raw(s, n); }
    void special(int code) override { append_raw(special_escapes.of[code & 0xff], 5); }
    void tab() override { append_raw("\\t", 2); }
    void hard_space() override { append_raw("\\x11 ", 5); }
    // The forced return, and the line ends in the markup.
    void line_break() override { append_raw("\\x09 \n", 6); }

    void index_begin(int mtype, int emphasis) override
    {
        char opening[96] = "<Marker <MType ";
        char *mtype_end = std::to_chars(opening + strlen(opening), opening + 32, mtype).ptr;
        strcpy(mtype_end, "> <MText `");
        strcat(mtype_end, emphasis == 'b' ? "\\<Bold\\>" : emphasis == 'i' ? "\\<Italic\\>" : "");
        appendstring(opening);
    }
    void marker_text_begin() override { run.line.marker_starts.push_back(begin_marker_text()); }
    void marker_text_end() override
    {
        const size_t start = run.line.marker_starts.back();
        run.line.marker_starts.pop_back();
        end_marker_text(start);
    }
    void index_link(int kind) override
    {
        switch (kind) {
        case 'a': appendstring("\\<Italic\\>see also\\<Default Para Font\\> "); break;
        case 'n': appendstring("\\<Italic\\> ("); break;
        case 's': appendstring(", \\<Italic\\>see \\<Default Para Font\\> "); break;
        default: break;
        }
    }
    void index_end(int kind) override { appendstring(kind == 'n' ? ")'> >" : "'> >"); }

    void footnote_begin() override { appendstring("[Footnote: "); }
    void footnote_end() override { appendchar(']'); }
    void reference_begin(reference_kind kind) override { appendstring(kind == REF_PAGE ? "[Pageref: " : "[Ref: "); }
    void reference_end() override { appendchar(']'); }
    // A label leaves no mark in the markup.
    void label(const char *, size_t) override {}
    void citation_begin() override { appendstring("cite{"); }
    void citation_end() override { appendchar('}'); }
    void graphic_begin(const imported_graphic &graphic) override
    {
        run.mml_constructs.graphic_argument = graphic.argument_shown;
        if (!graphic.argument_shown)
            appendstring("[Graphics: ");
    }
    void graphic_end() override
    {
        if (!run.mml_constructs.graphic_argument)
            appendchar(']');
        run.mml_constructs.graphic_argument = false;
    }
    // A float holds its place with space before it and a hard space; a
    // picture is an empty frame, on lines of its own.  A margin note is
    // its paragraphs where it stands.
    void frame_begin(frame_kind kind) override
    {
        switch (kind) {
        case FRAME_FIGURE:
        case FRAME_TABLE: appendstring("<SpaceBefore 36pt>\\x11 "); break;
        case FRAME_PICTURE: appendstring("\n<AFrame <BRect 0 0 6\" 1\">>\n"); break;
        case FRAME_MARGIN_NOTE: break;
        }
    }
    void frame_end(frame_kind) override {}

    // A table is its rows as paragraphs, its cells separated by tabs; a
    // tabbing environment's cells are separated by what its tab stops
    // write themselves.
    void table_begin(const table_format &format) override { run.mml_constructs.tab_stops.push_back(format.tab_stops); }
    void table_end() override
    {
        if (!run.mml_constructs.tab_stops.empty())
            run.mml_constructs.tab_stops.pop_back();
    }
    void row_begin() override {}
    void row_end() override {}
    void cell_begin(int column) override
    {
        if (column > 0 && !in_tabbing())
            tab_stop();
    }
    void cell_end() override {}
    // The columns a cell spans are tab stops passed; no row has more
    // columns than the table format has tab stops.
    void cell_columns(int n) override
    {
        for (int i = 1; i < n && i < 64 && !in_tabbing(); ++i)
            tab_stop();
    }
    static bool in_tabbing()
    {
        const std::vector<bool> &open = run.mml_constructs.tab_stops;
        return !open.empty() && open.back();
    }
    void cell_rows(int) override {}
    void heading_end(bool) override {}
    void footing_end(bool) override {}

    void tab_stop()
    {
        backup_white_space();
        tab();
    }

    // References and notes as the document prints them: the text, and each
    // note's text a paragraph of its own after the one holding its mark.
    void cross_reference(xref_format, const std::string &, bool, const std::string &shown) override
    {
        text(shown.data(), shown.size());
    }
    void note_begin(int number, bool marked) override
    {
        if (marked)
            write_note_mark(*this, number);
        auto &notes = run.mml_notes;
        // A note within a note, or within a marker's text, stays where it is.
        if (notes.depth++ > 0 || in_marker_text() || output_suppressed())
            return;
        // A mark on the first line of the next paragraph: the notes before
        // go out ahead of it.
        const bool begins = line_begins_paragraph();
        if (notes.waiting && !notes.mark_paragraph_due && begins)
            insert_notes();
        notes.mark_paragraph_due = begins;
        hold_line(notes.held);
        divert_to_buffer(NOTE_BUFFER, notes.waiting);
        notes.waiting = true;
        static const para_format *const note_para = get_para_format("<Footnote>");
        used_mark(note_para) = 1;
        paragraph(note_para);
    }
    void note_end() override
    {
        auto &notes = run.mml_notes;
        if (notes.depth == 0 || --notes.depth > 0 || in_marker_text() || output_suppressed())
            return;
        // The note's last line ends in its buffer, as no paragraph's end.
        if (line_open())
            newline();
        divert_to_buffer(0, false);
        resume_line(notes.held);
    }
    void note_mark(int number) override { write_note_mark(*this, number); }
    void insert_notes()
    {
        run.mml_notes.waiting = false;
        insert_from_buffer(NOTE_BUFFER);
    }
    // The buffer that notes' text waits in; the tables' templates use the others.
    static constexpr int NOTE_BUFFER = 8;
};

mml_output the_mml_output;

}  // namespace

writer &the_mml_writer = the_mml_output;

writer &mml_writer()
{
    return the_mml_writer;
}
