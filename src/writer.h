// The writer: what the conversion says the document holds, and the one
// thing that decides the bytes of the output.  The conversion calls the
// active writer (run.out); each output format is a writer whose file alone
// knows its syntax.  Calls come in the order of the document.
//
// The font of text is the format state's next font when the text comes:
// where it has been set since, a writer takes it (next_font_set() and
// take_next_font() in formats.h) and compares it with the font it wrote
// last.  While output is suppressed (output_suppressed) calls
// still come: a writer drops them, noting text for the report of text left
// unconverted.
#ifndef PAXDOC_WRITER_H
#define PAXDOC_WRITER_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "run_state.h"
#include "tables.h"

// What a line held when it ended, as the writer saw it.
enum line_kind : int {
    LINE_APART,  // a line of no paragraph's: in a marker's text or in verbatim text, or dropped
    LINE_EMPTY,  // nothing but white space
    LINE_TEXT,   // something
    LINE_OWN,    // a paragraph of its own, as the writer makes each line of verbatim text
};

// A length of a table's column format: points, plus a share of the
// line's width (0.5\linewidth is 0.5 of it).
struct table_length {
    float points = 0;
    float line_widths = 0;
    bool given() const { return points != 0 || line_widths != 0; }
};

// A column of a table: its kind ('l', 'c', 'r'; 'p', 'm', 'b' of a given
// width; 'X' a share of what the given widths leave of the total).
struct table_column {
    char kind;
    table_length width;
};

// What a table's column format says: its columns (none where the format
// could not be read ahead), and the total width where the environment
// gives one.
struct table_format {
    std::vector<table_column> columns;
    table_length total;
    // A tabbing environment's: its cells are the pieces between its tab
    // stops (\= and \>), which the text shows as it does without a table.
    bool tab_stops = false;
};

// What a reference to a label shows.
enum reference_kind : int {
    REF_NUMBER,    // the number of what the label marks (\ref)
    REF_PAGE,      // the page it is on (\pageref)
    REF_EQUATION,  // its equation number, in parentheses (\eqref)
};

// A length of an imported graphic: points (1/72 inch) and shares of the
// text's width and height, which the page the writer lays out decides.
struct graphic_length {
    bool given = false;
    double points = 0;
    double text_widths = 0;   // \textwidth, \linewidth, \columnwidth
    double text_heights = 0;  // \textheight
};

// What the source says of an imported graphic: its file's name as the
// source has it (empty where that is more than plain characters) and the
// size its options ask for.
struct imported_graphic {
    std::string_view name;
    graphic_length width;
    graphic_length height;
    double scale = 1;
    bool keep_aspect = false;  // keepaspectratio: fit within width and height
    // The characters between the calls are the command's argument as the
    // source has it (\epsfig{file=plot.eps,width=3cm}), which an output
    // without frames writes as text and one with frames drops where it
    // imports the graphic; `size_alone`: they set the size of the graphic
    // to come (\epsfxsize=3cm) and name none.
    bool argument_shown = false;
    bool size_alone = false;
};

// What a frame holds, which the text anchors where it stands.
enum frame_kind : int {
    FRAME_FIGURE,       // a figure float (figure, figure*)
    FRAME_TABLE,        // a table float (table, table*)
    FRAME_MARGIN_NOTE,  // a note in the margin (\marginpar)
    FRAME_PICTURE,      // a drawing (picture), whose content is dropped
};

// What the text of a reference to a label stands for, where the output can
// keep it up to date (-x).
enum xref_format : int {
    XREF_NUMBER,    // the number of what the label marks
    XREF_PAGE,      // its page
    XREF_EQUATION,  // its equation number, in parentheses
    XREF_TITLE,     // its title
    XREF_CITATION,  // a bibliography entry's label
};

struct writer {
    // ---- paragraphs ------------------------------------------------------------
    // A paragraph in format `para` begins with the next text; a later call
    // before any text replaces it.  The format's font becomes the next
    // font (register_para), whatever the writer, and text in it needs no
    // font of its own.
    virtual void paragraph(const para_format *para) = 0;
    // A line of the source ends; returns what it held.  Lines with text go
    // on the paragraph.
    virtual line_kind line_end() = 0;
    // The paragraph ends (an empty line came, or the environment makes a
    // paragraph of each line): the next content begins another.
    virtual void paragraph_end() = 0;
    // Whether the writer holds a line not yet ended, which the end of the
    // input ends as a line end would.
    virtual bool line_open() const = 0;
    // The white space at the end of the paragraph so far is taken back.
    virtual void trim_white_space() = 0;
    // What the current line holds since the last line end is dropped
    // (within an index marker's text, what that text holds).
    virtual void drop_line() = 0;
    // The input has ended: what is still open goes out.
    virtual void finish() = 0;
    // Output is about to go to another place: into a diversion, back out of
    // one, or a diversion's text is inserted where output goes.  A writer
    // whose units span lines ends the open one where it stands.
    virtual void output_moves() = 0;
    // What the output holds before the body (the definitions of the
    // formats used, or of all of them: `all`), and its length, or -1 where
    // it cannot be known before it is written.
    virtual void write_preamble(FILE *file, unsigned char all) = 0;
    virtual long preamble_length(unsigned char all) = 0;
    // The room to leave before the body's tail, written into the output
    // before the preamble is, once the body's head is written and `read` of
    // the source converted (a share: 0 where the source's size is unknown);
    // -1 where the tail is to wait for the preamble, for now.
    virtual long preamble_room(unsigned char all, double read) = 0;
    // The preamble is to take `n` bytes more than preamble_length says, so
    // as to fill the room left for it, with what the format reads as
    // nothing; false where the writer cannot (the tail then moves).
    virtual bool pad_preamble(long n) = 0;
    // The suffix of the output's name, ".mml" say.
    virtual const char *suffix() const = 0;

    // ---- text ------------------------------------------------------------------
    // Characters of the document as the source has them: blanks between
    // words fold as white space does (none at the start of a line).
    virtual void text(const char *s, size_t n) = 0;
    // Text straight from the input: `first`, the character read last, then
    // the bytes of the input buffer from `in` on that `text_bytes` marks,
    // up to `limit` at most; returns how many of those it took.  The
    // buffer's bytes past `limit` may be read (and copied by blocks), and
    // `text_bytes` marks every byte that copied_as_is does.
    virtual size_t source_text(int first, const unsigned char *in, const unsigned char *limit,
                               const bool *text_bytes) = 0;
    // A character of the source whatever it is, verbatim text's included:
    // a byte above 0x7F stands for the character the input encoding gives.
    virtual void source_char(int c) = 0;
    // Characters of the document taken literally: a command's name shown
    // as text, say.  No folding of blanks.
    virtual void literal_text(const char *s) = 0;
    // Text the tables give in the importer's own notation, taken as it
    // stands: words, escapes and statements (`<SpaceBefore 36pt>`); a
    // writer of another format reads it or drops it.
    virtual void statement(const char *s, size_t n) = 0;
    // A character of the importer's character set by its code (0xd2 is a
    // left double quotation mark).
    virtual void special(int code) = 0;
    // A tab stop is reached.
    virtual void tab() = 0;
    // A space that is no line break point.
    virtual void hard_space() = 0;
    // The line breaks within the paragraph (a forced return, `\\`).
    virtual void line_break() = 0;

    // ---- markers ---------------------------------------------------------------
    // An index entry in a marker of FrameMaker's marker type `mtype` begins;
    // `emphasis` is 'b' or 'i' for its page number in bold or italic, else
    // 0.  Its text follows in parts (marker_text_begin, marker_text_end).
    virtual void index_begin(int mtype, int emphasis) = 0;
    // A part of the entry's text begins and ends: text only, in no
    // paragraph and no font of its own.
    virtual void marker_text_begin() = 0;
    virtual void marker_text_end() = 0;
    // Between an entry's two parts: 'a' the second is a "see also"
    // reference, 'n' a note to the first, 's' a "see" reference.
    virtual void index_link(int kind) = 0;
    // The entry ends; `kind` as for index_link, 0 for an entry of one part.
    virtual void index_end(int kind) = 0;

    // ---- constructs ------------------------------------------------------------
    // A footnote's text begins and ends; the text in between is the note's.
    virtual void footnote_begin() = 0;
    virtual void footnote_end() = 0;
    // A reference to a label begins and ends; the text in between is the
    // label's name as converted.
    virtual void reference_begin(reference_kind kind) = 0;
    virtual void reference_end() = 0;
    // A label stands here, named `name` (`n` characters) as the source has
    // it; without -x the name is empty where the source's is more than
    // plain characters.  The name is no text of the document.
    virtual void label(const char *name, size_t n) = 0;
    // A citation of bibliography keys begins and ends; the text in between
    // is the keys as converted.
    virtual void citation_begin() = 0;
    virtual void citation_end() = 0;
    // An imported graphic begins and ends; the characters in between are
    // its file's name as the source has it, which `graphic` also holds
    // where it is plain characters.
    virtual void graphic_begin(const imported_graphic &graphic) = 0;
    virtual void graphic_end() = 0;
    // A frame of kind `kind` begins and ends; what comes in between is its
    // content (for a picture nothing: it is dropped), anchored here.
    virtual void frame_begin(frame_kind kind) = 0;
    virtual void frame_end(frame_kind kind) = 0;
    // A figure's or a table's caption begins; its text follows, up to the
    // next paragraph.
    virtual void caption(bool figure, bool appendix) = 0;

    // ---- tables ----------------------------------------------------------------
    // A table begins and ends where it stands in the text; its rows come in
    // between, each row's cells in between its row_begin and row_end.  A
    // row begins as the one before it ends, so the last row of a table may
    // hold one empty cell.  Lines, paragraphs and their text inside a cell
    // are the cell's.
    virtual void table_begin(const table_format &format) = 0;
    virtual void table_end() = 0;
    virtual void row_begin() = 0;
    virtual void row_end() = 0;
    // A cell begins in column `column` of its row (counting from 0, the
    // columns spanned by the cells before it included), and ends.
    virtual void cell_begin(int column) = 0;
    virtual void cell_end() = 0;
    // The cell being written spans `n` columns (\multicolumn): said where
    // the spanning text stands; outside a table too.
    virtual void cell_columns(int n) = 0;
    // The cell being written spans `n` rows (\multirow), the cells below
    // it in those rows included.
    virtual void cell_rows(int n) = 0;
    // The rows of the table so far are its heading, repeated on each page;
    // `first` for the heading of the first page alone (longtable's
    // \endfirsthead), whose rows win over the heading of the others.
    virtual void heading_end(bool first) = 0;
    // The rows since the heading are the table's footing, repeated at the
    // foot of each page; `last` for the footing of the last page alone
    // (longtable's \endlastfoot), whose rows win over the others'.
    virtual void footing_end(bool last) = 0;

    // ---- references and notes as the document prints them (-x) ---------------
    // A reference whose text is known: `text` is what it prints now ("2.1",
    // "(3)", "??"), `target` the label it refers to, empty where there is
    // none; `ahead`: that label is not met yet but known to come.
    virtual void cross_reference(xref_format format, const std::string &target, bool ahead,
                                 const std::string &text) = 0;
    // A footnote numbered `number`: its mark where it stands (unless
    // `marked` is false: \footnotetext), and its text, between the two
    // calls, as a note of its own.
    virtual void note_begin(int number, bool marked) = 0;
    virtual void note_end() = 0;
    // The mark alone of a footnote numbered `number` (\footnotemark): its
    // text may come later, unmarked (note_begin), or never.
    virtual void note_mark(int number) = 0;

  protected:
    ~writer() = default;
};

// The active writer.
inline writer &out()
{
    return *run.out;
}

// The tables' notation for text, the importer's own, read piece by piece:
// a hex escape "\xNN " names a special character ("\x11 " the hard
// space), "\t" is a tab, and the rest goes to the writer as it stands.
struct notation_piece {
    enum kind_t { STATEMENT, SPECIAL, TAB, HARD_SPACE } kind;
    int code;       // of SPECIAL
    size_t length;  // of the piece
};

inline int hex_digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The piece that `s` (`n` characters) begins with.
inline notation_piece notation_at(const char *s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        if (s[i] != '\\' || i + 1 >= n) {
            ++i;
            continue;
        }
        const bool tab = s[i + 1] == 't';
        const bool special = s[i + 1] == 'x' && i + 4 < n && hex_digit(s[i + 2]) >= 0 && hex_digit(s[i + 3]) >= 0 &&
                             s[i + 4] == ' ';
        if (!tab && !special) {
            i += 2;  // an escaped character
            continue;
        }
        if (i > 0)
            return {notation_piece::STATEMENT, 0, i};
        if (tab)
            return {notation_piece::TAB, 0, 2};
        const int code = hex_digit(s[2]) * 16 + hex_digit(s[3]);
        return {code == 0x11 ? notation_piece::HARD_SPACE : notation_piece::SPECIAL, code, 5};
    }
    return {notation_piece::STATEMENT, 0, n};
}

// Writes text in the tables' notation as the calls it holds.
inline void write_notation(const char *s, size_t n)
{
    while (n > 0) {
        const notation_piece piece = notation_at(s, n);
        switch (piece.kind) {
        case notation_piece::STATEMENT: out().statement(s, piece.length); break;
        case notation_piece::SPECIAL: out().special(piece.code); break;
        case notation_piece::TAB: out().tab(); break;
        case notation_piece::HARD_SPACE: out().hard_space(); break;
        }
        s += piece.length;
        n -= piece.length;
    }
}

// The writers there are: MML, the importer's markup, which is the output;
// MIF, FrameMaker's interchange format (-m); and one that writes each call
// as a line of text, for tests.
writer &mml_writer();
writer &mif_writer();
writer &record_writer();

#endif
