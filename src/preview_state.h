// The state of one preview: one struct per unit, a comment on every field,
// and the preview_run that owns them all. preview_convert makes a fresh
// preview_run for each page, so nothing of an earlier page can be seen.
// This header holds data only: the code of each unit is in its own files.
#ifndef PAXDOC_PREVIEW_STATE_H
#define PAXDOC_PREVIEW_STATE_H

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "preview_tables.h"

constexpr int END = -1;           // the character value at the end of the input
constexpr size_t MAX_TABS = 40;   // the importer's tab-stop buffer

// ---- problems ------------------------------------------------------------------

struct problem {
    long line;
    std::string text;
};

struct problem_state {
    bool list = false;                    // -l: each problem also goes to stderr
    const char *source_name = "";         // names the input in that listing
    std::vector<problem> listed;          // the first MAX_LISTED
    unsigned long long count = 0;         // all of them
    bool file_line_written = false;       // the listing's "File" line is out
};

// ---- reader --------------------------------------------------------------------

// How the importer classes a character it reads.
enum char_type { REGULAR, SPACER, CHAR_DEFFED, STARTS, ENDS, BACKSLASH, REGULAR2 };

// A macro, character definition or pushed-back word being read.
struct expansion {
    size_t body;  // index into reader_state::bodies
    size_t pos;   // next byte
};

struct reader_state {
    FILE *file = nullptr;                 // the input
    bool one_at_a_time = false;           // no fast path for plain text
    std::vector<unsigned char> buf;       // the block being read
    size_t pos = 0, len = 0;              // next byte and bytes in buf
    bool at_end = false;                  // the input has ended
    int read_error = 0;                   // errno of a failed read
    long line = 1;                        // line of the next input byte
    unsigned long long consumed = 0;      // input bytes read so far
    std::vector<std::string> bodies;      // macro, character and pushed-back texts
    std::vector<expansion> stack;         // texts being read, innermost last
    unsigned long long expanded = 0;      // bytes of texts pushed so far
    bool budget_reported = false;         // the expansion limit was reported
    long char_def[256];                   // body of a defined character, or -1
    bool any_char_def = false;            // some character is defined
    bool has_back = false;                // a character was pushed back
    int back_c = 0;
    char_type back_t = REGULAR;
    bool back_esc = false;
    int c = END;                          // the current character
    char_type t = REGULAR;                // and its class
    bool esc = false;                     // it came from an escape
    bool in_marker = false;               // reading a marker's body
    bool caption = false;                 // the paragraph tag in force is a caption's, where
                                          // raw commands may stand
    double default_unit = 1.0;            // points per unit of a bare number
    std::string stmt;                     // the name of the statement just read
    long stmt_line = 0;                   // its line
};

// ---- statements ----------------------------------------------------------------

struct font_state {
    std::string family = "Times";  // as the file spells it
    double size = 12;              // points
    int style = 0;                 // FS_ bits
};

struct par_state {
    double measure[PM_COUNT] = {0, 0, 0, 0, 0, 2};  // points, PM_ order
    int alignment = 6;                              // index into preview_par_alignments
    bool flag[PB_COUNT] = {false, true, false, false, true};  // PB_ order
    std::string number_format;                      // escapes read, as the importer keeps it
    size_t tab_count = 0;                           // tab stops
    double tabs[MAX_TABS];                          // points from the column's edge
};

// A paragraph format: the paragraph properties and its font.
struct par_format {
    par_state par;
    font_state font;
    int css_class;   // the class of both, once a paragraph has used it
};

enum name_kind { NK_PRIMITIVE, NK_PREDEFINED, NK_MACRO, NK_FONT, NK_PARAGRAPH, NK_SKIPPED };

struct name_entry {
    name_kind kind;
    std::string spelled;  // as first written
    long line;            // where it was defined (0: the importer's own)
    size_t index;         // primitive row, character code, body, font or format
};

enum block_kind { BK_FONT, BK_PAR, BK_TABS, BK_HEADERFONT };

// A definition block not closed yet.
struct open_block {
    block_kind kind;
    size_t index;         // the font or format it defines
    long line;            // where it began
    bool text_reported;   // text inside it was reported once
    font_state saved;     // the font before a header font block
};

struct statement_state {
    std::unordered_map<std::string, name_entry> names;  // by lower-case name
    std::vector<font_state> fonts;        // defined fonts
    std::vector<par_format> pars;         // defined paragraph formats
    font_state font;                      // the current font
    par_state par;                        // the current paragraph properties
    std::vector<open_block> blocks;       // definition blocks open, innermost last
    int tab_blocks = 0;                   // <TabStops> blocks among them
    std::vector<double> tabs;             // stops of the innermost <TabStops>
    std::string tag;                      // the paragraph tag in force
    bool stopped = false;                 // <EndOfInput> or an unclosed definition
};

// ---- css -----------------------------------------------------------------------

struct css_state {
    std::unordered_map<std::string, int> classes;  // CSS declarations to class numbers
    std::vector<const std::string *> class_css;    // and back
    std::map<std::tuple<std::string, double, int>, std::pair<int, bool>> font_classes;  // font to class, Symbol
    bool font_dirty = true;               // font changed since its class was found
    bool par_dirty = true;                // paragraph properties or font changed
    bool par_is_format = false;           // the paragraph properties are those of a format
    size_t par_format_index = 0;          // which one
    int par_class = -1;                   // class of the current paragraph properties
    int font_class = -1;                  // class of the current font
    bool symbol = false;                  // the current font is the Symbol font
};

// ---- autonumbers ---------------------------------------------------------------

struct autonumber_state {
    std::vector<long> counters[256];      // autonumber counters by series letter
};

// ---- body ----------------------------------------------------------------------

// Output gathered in large pieces; the first failed write is kept.
struct writer {
    FILE *file = nullptr;
    std::string buf;
    int error = 0;
};

struct body_state {
    writer out;                           // the scratch file that holds the body
    bool paragraph_mode = false;          // a paragraph is open
    bool para_has_text = false;           // it holds text
    bool text_started = false;            // the document's text has begun
    unsigned long long paragraphs = 0;    // paragraphs written
    int par_font_class = -1;              // class of the open paragraph's own font
    int span_class = -1;                  // class of the open font span, -1 none
};

// ---- MIF -----------------------------------------------------------------------

enum mif_token { MT_OPEN, MT_CLOSE, MT_STRING, MT_WORD, MT_END };

// A character format of the FontCatalog: the properties it sets (MF_ bits)
// and their values.
struct mif_font {
    font_state font;
    int set;
};

// A footnote: its paragraphs as HTML, and where the page numbered it.
struct mif_note {
    std::string html;
    long line;                            // where it was defined
    int number = 0;                       // 0 until its anchor is read
};

// A table or an anchored frame kept as HTML until its anchor.
struct mif_object {
    std::string html;
    long line;                            // where it was defined
    bool placed = false;                  // its anchor was read
};

// What the body saves while it gathers a table, a note or a frame in memory.
struct body_capture {
    writer out;
    bool paragraph_mode;
    bool para_has_text;
    int par_font_class;
    int span_class;
};

struct mif_state {
    bool read = false;                    // the input is MIF, not MML
    bool utf8 = true;                     // strings are UTF-8 (MIF 8.00 on), else FrameRoman
    double unit = 72;                     // points per unit of a bare number (inches until <Units>)
    mif_token tok = MT_END;               // the token just read
    std::string text;                     // its name, word or string (escapes read)
    long tok_line = 0;                    // its line
    bool cut = false;                     // it is a string the end of its line cut short
    bool has_peek = false;                // a token was given back, to be read again
    bool ended = false;                   // the end of the file inside a statement was reported
    std::unordered_map<std::string, size_t> pgf_tags;   // PgfCatalog tag to index into statements.pars
    std::unordered_map<std::string, mif_font> font_tags; // FontCatalog tag to its format
    std::unordered_set<std::string> xref_formats;        // XRefFormats names
    font_state par_font;                  // the font of the paragraph's format: <FTag `'> returns to it
    long par_format = -1;                 // the format the paragraph properties are, -1 after overrides
    int captures = 0;                     // tables, notes or frames being gathered in memory
    std::map<long, mif_note> notes;       // FNotes by ID
    std::vector<long> note_order;         // IDs of the notes numbered, in page order
    std::map<long, mif_object> tables;    // Tbls by TblID
    std::map<long, mif_object> frames;    // Frames by ID
    std::vector<long> after_par;          // tables anchored in the open paragraph, shown after it:
                                          // each its TblID, then the anchor's line
    std::unordered_map<std::string, int> targets;        // Cross-Ref marker texts to link numbers
    std::vector<std::string> target_text; // by link number: the marker text
    std::vector<bool> target_marked;      // by link number: a marker with the text was read
    std::vector<long> target_line;        // by link number: the first reference to it, 0 if none
    bool in_xref = false;                 // between <XRef> and <XRefEnd>
    std::string xref_html;                // the reference's link, its text gathered after it
    long xref_line = 0;                   // where it began
};

// ---- the run -------------------------------------------------------------------

struct preview_run {
    problem_state problems;               // preview_problems
    reader_state in;                      // preview_reader
    statement_state statements;           // preview_statements
    css_state css;                        // preview_css
    autonumber_state numbers;             // preview_autonumber
    body_state body;                      // preview_body
    mif_state mif;                        // preview_mif and its preview_mif_* files
};

#endif
