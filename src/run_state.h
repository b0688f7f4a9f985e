// The state of one run: one struct per subsystem, a comment on every field,
// and the run_state that owns them all.  A run starts from a fresh
// run_state (renew_run_state), so nothing of an earlier run can be seen,
// the caches built from the tables included; the tables themselves stay
// const.  This header holds data only: the code of each subsystem is in its
// own files, which reach the fields through the struct (run.source.ch) or
// through references declared in the subsystem's header or file; other
// subsystems go through the owner's functions.
#ifndef PAXDOC_RUN_STATE_H
#define PAXDOC_RUN_STATE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "name_table.h"
#include "tables.h"

struct instream;
struct read_ahead;
struct block_writer;
struct writer;

// ---- diag ----------------------------------------------------------------------

struct diag_state {
    unsigned char filenameprinted = 0;    // the current file's "File" line is written
    unsigned long file_lines_written = 0;  // "File" lines so far: did an included file write one?
    void (*fatal_cleanup)() = nullptr;     // what OOPS does before the process exits
};

// ---- source --------------------------------------------------------------------

// Line numbers count in 64 bits: a source may have more than 2^31 lines.
typedef long long line_number;

// One piece of pushed text and what it covers.
struct pushed_piece {
    instream *stream;
    unsigned char *saved_pos;  // where the stream was when the piece came
    unsigned char *saved_end;
    // The bytes, and zeros past them: scans may look a block ahead.  The
    // buffer stays with its slot for the next piece at the same depth.
    std::unique_ptr<unsigned char[]> bytes;
    size_t room;  // of `bytes`
    bool lookahead;  // the one character that was `ch` when text came
    void (*done)(int);
    int arg;
    unsigned long long serial;  // which piece it is, as slots are used again
};

// The pieces of text pushed back before the rest of the sources.
struct pushback_state {
    std::vector<pushed_piece> slots;  // pieces[0 .. depth), the innermost last
    size_t depth = 0;                 // pieces being read
    unsigned long long pieces_made = 0;  // the serial of the last
};

struct source_state {
    instream *f = nullptr;               // the source being read
    int ch = '\n';                       // the lookahead character, -1 at the end of input
    const char *filename = "";           // of the source being read, for diagnostics
    line_number linenum = 0;             // of the lookahead character
    unsigned long long input_bytes = 0;  // read from all sources in this run
    // A source could not be read to its end, or could not be opened for
    // want of resources: the run then ends with status 1.
    bool source_incomplete = false;
    std::vector<instream *> open_streams;  // the sources open, included ones among them
    pushback_state pushed;                 // the text read before the rest of them
};

// ---- lexer ---------------------------------------------------------------------

// A token's text, zero-terminated; it keeps at most 255 characters, and
// eight bytes more let a name's end be zeroed in one store.
constexpr size_t TOKEN_BUFFER_SIZE = 256 + 8;

// A slot of the command table: the name's length and its first eight bytes,
// so that most probes compare no text.
struct cmd_slot {
    const cmd_entry *cmd;  // null: empty
    size_t length;
    uint64_t head;
};
// Well over twice the vocabulary, with the rows of -x.
constexpr unsigned CMD_HASH_BITS = 11;
constexpr size_t CMD_SLOTS = size_t(1) << CMD_HASH_BITS;

// What the command line asks of the conversion.
struct run_options {
    // -x: the vocabulary of today's LaTeX, verbatim packages, UTF-8 sources.
    unsigned char extended = 0;
};

// A bit for each name that the reader above the tokeniser wants to see
// before it is looked up, by a hash of its length and its first and last
// letters, so that most control words are passed over without a lookup.
constexpr size_t NAME_BITS = 1 << 16;

// A control sequence that the tokeniser read under -x and left to be looked
// up: its name is in the token buffer.
struct name_read {
    size_t length = 0;       // of the name, with its backslash
    bool word = false;       // a control word, not a control symbol
    bool ends_text = false;  // the name ended with the pushed text it was in
};

struct lexer_state {
    char tokenbuffer[TOKEN_BUFFER_SIZE] = {};  // the text of the last token
    name_read name;                            // the control sequence read last under -x
    // Under -x, the names marked (see NAME_BITS) that the tokeniser leaves to
    // be looked up by the reader above it.
    std::vector<uint64_t> marked_names = std::vector<uint64_t>(NAME_BITS / 64);
    unsigned char german = 0;                  // class option german: "a and friends
    unsigned char unknowns = 0;                // -U: report commands without a conversion
    run_options options;                       // from the command line
    unsigned char utf8_input = 0;              // the source is read as UTF-8 (-x), else as Latin-1
    cmd_slot cmdhashtab[CMD_SLOTS] = {};       // commands by name, in open addressing
    size_t cmd_slots_used = 0;                 // at most CMD_SLOTS - 1: one stays empty
    const cmd_entry *chartab[256] = {};        // special_chars by byte
    const cmd_entry *slashchartab[256] = {};   // slash_chars by the byte after the backslash
    // The descriptors of the characters taken alone, whatever follows them.
    const cmd_entry *standalone_token[256] = {};
    // Environments by name; documents may name any number of their own.
    std::unordered_map<std::string_view, const env_entry *> env_table;
    std::deque<env_entry> created_envs;     // the records made for unlisted names
    std::deque<std::string> created_names;  // and their names
    // The characters of a UTF-8 source by code point, and the placeholders
    // of those without a conversion, made when first met.
    std::unordered_map<uint32_t, const cmd_entry *> utf8_table;
    std::unordered_map<uint32_t, cmd_entry> unknown_chars;
    std::deque<std::string> placeholders;
    // The bytes of a broken sequence, each read as a Latin-1 character; made
    // once per distinct sequence, as templates are known by where they are.
    std::unordered_map<uint32_t, std::pair<std::string, cmd_entry>> broken_sequences;
    // The prototype of those records, and the outermost level: the driver
    // adjusts it once the first paragraph is registered.
    env_entry bad_env = bad_env_initial;
    const env_entry *math_env = nullptr;  // environments the matcher opens itself
    const env_entry *displaymath_env = nullptr;
    const env_entry *tabbing_env = nullptr;  // where accents \= \` \' are tab codes
    // Under -x, the characters that begin and end a verbatim piece of text
    // (\MakeShortVerb), and the rows they had before.
    bool short_verb[256] = {};
    const cmd_entry *row_before_short_verb[256] = {};
};

// ---- textrun -------------------------------------------------------------------

// The fixed text of a character whose descriptor adds only that text (a
// Latin-1 letter's hex escape, say), or of a character that the tokeniser
// pairs with another of its kind ("--", "``", "''") for when one stands
// alone; else null.  With its length.
struct literal_text {
    const char *text;
    size_t length;
};

typedef size_t (*copy_fn)(char *dst, const unsigned char *src, const unsigned char *limit);

struct textrun_state {
    // Word characters, the blank and plain punctuation other than '<' and
    // '>': bytes that go into the line as they stand.
    bool copied_as_is[256] = {};
    literal_text char_text[256] = {};  // by byte, see literal_text
    // The special character that a byte's fixed text is alone, or -1.
    short char_special[256] = {};
    unsigned char text_class[257] = {};  // TEXT_ classes by byte plus one
    bool text_start[256] = {};           // bytes that begin a run of text
    // Bytes of a run that go to the writer as they are: words, the blank
    // and plain punctuation (which copied_as_is bytes all are); in
    // formulas, the blank and plain punctuation apart from words.
    bool in_stretch[256] = {};
    bool formula_stretch[256] = {};
    // Characters that make a token of their own, `other` with the character
    // as its text, whatever follows them: punctuation without a descriptor.
    bool plain_punctuation[256] = {};
    bool plain_line_feed = false;  // a line feed is a token that only ends the line
    copy_fn copy_while_as_is = nullptr;  // the copy chosen for the processor
    // The bytes that end a copy, as a lookup by nibbles: byte 16h+l stops
    // when stop_by_high[h] & stop_by_low[l] is not zero.
    alignas(16) unsigned char stop_by_low[16] = {};
    alignas(16) unsigned char stop_by_high[16] = {};
    bool nibble_tables_built = false;  // false: too many sets, the copy goes byte by byte
};

// ---- body_sink -----------------------------------------------------------------

// Lines reach the files through buffers of ours, as a stream call per line
// costs more than the copy: one for the diversion file and one for the file
// written otherwise, so that moving between them costs nothing.
constexpr size_t SINK_BLOCK = 1 << 18;
struct line_sink {
    FILE *file;  // where the lines held go, null before the first
    size_t len;  // bytes held
    char *buf;   // the block they are held in
};

// Where the body goes: the body file for its head, and past HEAD_BYTES
// (body_sink.cpp), perhaps the final output itself.
struct body_placement {
    FILE *body = nullptr;        // the body file
    int output = -1;             // the final output's descriptor, or -1
    unsigned char all = 0;       // whether every definition is written
    long long head_len = 0;      // bytes sent to the body file
    bool placing = false;        // the tail is going into the final output
    long long room = 0;          // left for the header and the definitions
    long long tail_len = 0;      // bytes sent to the final output
    int body_error = 0;          // of the first write to the body file that failed
    int error = 0;               // of the first write to the final output that failed
    int move_error = 0;          // of a failure while the tail was moved into place
};

struct body_sink_state {
    FILE *outputfile = nullptr;  // where emitted lines go: the body or the diversion file
    // Two blocks take turns for the body, so that one is filled while the
    // other is written; the third serves the diversion file.
    char sink_blocks[3][SINK_BLOCK];
    line_sink sinks[2] = {{nullptr, 0, sink_blocks[0]}, {nullptr, 0, sink_blocks[2]}};  // [1]: diversions
    FILE *diversion_file = nullptr;  // whose lines go through sinks[1]
    // Its length, lines still held included: it is only ever written at its end.
    long diversion_size = 0;
    body_placement placement;
    block_writer *body_writer = nullptr;  // the writer thread, while the body is written
    FILE *body = nullptr;                 // the body file, until the output is written
    unsigned char all_definitions = 0;    // -A: every definition is written
    bool stdout_closed = false;           // standard output was closed: its output is lost
    std::string output_name = "<<stdout>>";  // of the output, for reports
    struct stat source_stat = {};            // of the source, which the output may not replace
    std::string source_name;                 // and its name; empty: standard output is written
    // The final output: a file of our own in the destination's directory,
    // unnamed where the file system allows, which takes the destination's
    // name once complete; or the destination itself when that is a pipe or
    // a device.
    FILE *output_stream = nullptr;
    bool output_unnamed = false;
    // A named file of ours beside the destination, which a signal that ends
    // the run removes: the directory and the name.
    volatile sig_atomic_t partial_dir = -1;
    char partial_name[NAME_MAX + 1] = {};
};

// ---- paths ---------------------------------------------------------------------

// Where the final output goes.
struct destination {
    std::string shown;     // the output's name as typed, for reports
    int dir = -1;          // the directory that holds it, held open
    std::string name;      // its name there
    mode_t mode = 0;       // for the file that takes its place
    bool exists = false;   // a regular file is there, to be replaced
    dev_t dev = 0;         // and which
    ino_t ino = 0;
    int in_place = -1;     // a FIFO or device, open to be written as it is
};

struct paths_state {
    destination output_place;  // of this run's output, once found
    // Where the files a document names are looked for and written from:
    // the source's folder ("." for standard input) and the output's.
    std::string source_folder = ".";
    std::string output_folder = ".";
    std::vector<std::string> graphics_folders;  // of \graphicspath, in its order
};

// ---- diversions ----------------------------------------------------------------

// A piece of a buffer: bytes start to end of the diversion file.
struct buffer_segment {
    long start;
    long end;
    buffer_segment *next;  // the buffer's next piece, or null
    int buffer;            // the buffer it was made for
    bool linked;           // still in that buffer's chain
};

struct diversion_state {
    std::deque<buffer_segment> segments;  // every piece, where it stays
    std::vector<buffer_segment *> spare_segments;  // pieces out of every chain, to serve again
    buffer_segment *diversion[10] = {};   // buffers 1 to 9 by number
    // Per buffer, the last segment of its chain and the bytes its segments
    // hold, so that neither an insertion nor its bound needs a walk.
    buffer_segment *last_segment[10] = {};
    long held_bytes[10] = {};
    // Per buffer, how often it has been begun afresh, and that count when
    // it was inserted last.
    unsigned long fillings[10] = {};
    unsigned long inserted_filling[10] = {};
    FILE *tempfile = nullptr;             // the diversion file, opened on the first "%D"
    FILE *savedOF = nullptr;              // the output file before the first diversion
    buffer_segment *currbuffptr = nullptr;  // the piece being written, if diverting
    buffer_segment *outbuffstack[16] = {};  // the pieces that "%D0" goes back to
    int divlevel = 0;                       // their number
    unsigned long long inserted_bytes = 0;  // copied by "%I" in this run
    bool insertion_bound_reported = false;  // the bound on them is reported once
    bool tempfile_failed = false;           // a write to the diversion file failed
};

// ---- formats -------------------------------------------------------------------

// A font: family, style flags, point size.
struct text_font {
    const char *family;
    int16_t style;
    int16_t size;
};
inline bool operator==(const text_font &a, const text_font &b)
{
    return a.family == b.family && a.style == b.style && a.size == b.size;
}

// The paragraph formats by tag text, the first row of a tag winning: an
// open-addressing table that always keeps a slot empty, so that every probe
// ends.
struct para_index {
    static constexpr unsigned SLOTS = 256;
    const para_format *slot[SLOTS] = {};
    explicit para_index(const para_format *table = paratable);
    const para_format *find(const char *tag) const;
};

// A paragraph format found by get_para_format, kept by where its tag text was.
struct found_para {
    const char *tag;
    const para_format *row;
    unsigned char *used;  // the row's used mark
};

struct format_state {
    // The font that text added from now on is to be in: family, style
    // flags, point size.  Templates and procedures change it.
    const char *nextfamily = nullptr;
    int16_t nextfont = 0;
    int16_t nextsize = 0;
    // Raised when the next font is set, lowered when the writer takes it.
    bool next_font_set = false;
    const char *paratag = nullptr;  // the tag the next line written begins with, or null
    const char *prevtag = nullptr;  // the tag registered last
    int blank_lines = 0;            // empty lines since the last line with text
    // Above 0 while the text of an index marker goes into the line: it holds
    // text only, so no paragraph tag is registered and the font stays as it is.
    int marker_depth = 0;
    // The formats used, by row: only their definitions are written.
    unsigned char char_used[CHAR_FORMAT_ROWS] = {};
    unsigned char para_used[PARA_FORMAT_ROWS] = {};
    para_index paragraphs;        // the paragraph formats by tag
    found_para recent[16] = {};   // the rows found last, by their tag's address
    // The character format of each paragraph format, by row, once found.
    const char_format *char_row[PARA_FORMAT_ROWS] = {};
};

// ---- mml_font ------------------------------------------------------------------

// The markup that brings the MML line's font to a next font.
struct font_change {
    const char *family;
    int16_t font;
    int16_t size;
    const char_format *best;  // the row it starts from; null: nothing remembered
    unsigned char *best_used;  // that row's used mark, where it is in the run state
    size_t length;
    char markup[160];
};

struct mml_font_state {
    // The font that the MML line is in at its end; when no change of the
    // next font waits (next_font_set), it is the next font.
    text_font line = {nullptr, 0, 0};
    // Markup remembered per next font where a format row fits, in pairs of
    // slots; the markup worked out last where none fits.
    font_change font_changes[1024] = {};
    font_change unremembered = {};
};

// ---- linebuf -------------------------------------------------------------------

// The line: text and markup copied in blocks may be stored up to 32 bytes
// past its end.
constexpr size_t BUFSIZE = 8192;

// Where output was last suppressed, for the report of text that stays
// unconverted to the end of the input.
struct suppression_note {
    line_number line = 0;          // the line on which it began
    unsigned long count = 0;       // how often output has been suppressed so far
    bool text_after = false;       // output other than white space was asked for since
    bool by_end_document = false;  // it began with the end of the document
};

struct linebuf_state {
    int discard_output = 0;         // output operations do nothing while above 0
    suppression_note quiet;         // where it last became suppressed
    char outputbuf[BUFSIZE + 32];   // the line
    size_t obpos = 0;               // its length
    bool overflow = false;          // characters were lost since the last line
    int lastch = 0;                 // the last text character copied, 0 after markup
    bool nul_in_line = false;       // a NUL byte may be in the line, which ends there
    size_t marker_start = 0;        // where the outermost marker's text began in the line
    std::vector<size_t> marker_starts;  // where each marker text open began, the innermost last
    // A part of the line has been written out: the rest goes on in the
    // same paragraph.
    bool line_continued = false;
};

// -x: the MML writer's footnotes.  The line of the paragraph that holds a
// note's mark is set aside, with its font and tag, while the note's text
// goes into a buffer of its own, which goes out before the next paragraph.
struct held_line {
    // The line's own (linebuf)
    std::string text;  // the line's bytes
    int lastch = 0;
    bool line_continued = false;
    bool nul_in_line = false;
    text_font font = {nullptr, 0, 0};  // the font the line is in (mml_font)
    // The format state's (formats)
    int blank_lines = 0;
    const char *nextfamily = nullptr;
    int16_t nextfont = 0;
    int16_t nextsize = 0;
    const char *paratag = nullptr;
    const char *prevtag = nullptr;
};

struct mml_note_state {
    int depth = 0;         // notes open, one within another
    bool waiting = false;  // notes' text waits in its buffer for the next paragraph
    bool mark_paragraph_due = false;  // the paragraph with the marks has not begun to go out
    held_line held;        // the line the outermost note's mark stands in
};

// The MML writer's constructs: per table open, innermost last, whether it
// is a tabbing environment's, whose tab stops write what the source's do;
// whether the imported graphic open shows the command's argument as text.
struct mml_construct_state {
    std::vector<bool> tab_stops;
    bool graphic_argument = false;
};

// ---- template ------------------------------------------------------------------

// A template read into steps, in the order that the interpreter meets them;
// a template ends with a step that stops.  A step is a code of the template
// language, or one of these.
enum : uint16_t {
    STEP_TEXT = 256,  // text to add, in the importer's notation
    STEP_SPECIAL,     // a hex escape "\\xNN ": the special character NN
    STEP_TAB,         // "\\t"
    STEP_HARD_SPACE,  // "\\x11 "
    STEP_PARA_TAG,    // "%<...>"
    STEP_SIZE_TAG,    // "%P<...>"
    STEP_BAD_PARA_TAG,  // a tag without a format
    STEP_BAD_SIZE_TAG,
    STEP_PROC,        // "%(x)": the procedure ends the template
    STEP_BAD_CODE,    // a code cut short, which ends the template
    STEP_END,
};
struct template_step {
    uint16_t op;
    unsigned char second;  // of a code that takes one; the letter of PROC
    bool plus;             // "%D+"
    uint32_t length;       // of the text
    union {
        const char *text;          // TEXT, unknown tags: the text; PROC: its argument
        const para_format *para;   // PARA_TAG
        const char_format *chr;    // SIZE_TAG
    };
};

// The templates read this run, by where their text is.
struct template_cache {
    static constexpr size_t SLOTS = 2048;
    struct entry {
        const char *key;              // the template's text, null: empty
        const template_step *steps;   // its steps
    };
    entry slots[SLOTS] = {};
    size_t used = 0;  // slots taken, at most half of them
    // The steps of all templates read, each template's in one piece, in
    // blocks that stay where they are.
    static constexpr size_t BLOCK = 4096;
    std::vector<std::unique_ptr<template_step[]>> blocks;
    size_t block_size = 0;  // of the last block
    size_t block_used = 0;  // steps in it

    // The steps of `tmpl`, read now if need be; null when the cache is full.
    const template_step *find(const char *tmpl);
    const template_step *learn(const char *tmpl, size_t i);
};

struct template_state {
    template_cache templates;
    bool epoch_reported = false;  // a SOURCE_DATE_EPOCH that is no time is reported once
    // The lengths that \epsfxsize and \epsfysize set, as the source gives
    // them, for the next \epsffile alone.
    std::string epsf_width;
    std::string epsf_height;
};

// ---- matcher -------------------------------------------------------------------

// Result codes of templates and procedures go up to this one (recursion.h).
constexpr int LAST_RESULT_CODE = 15;
// Deepest nesting of open constructs (groups, math, environments); deeper
// openers are converted in place.
constexpr int MAX_NESTING = 10000;

// Constructs open since the current file began, or since its innermost open
// document did: a closer may end the constructs within the one it matches,
// but never reaches past a file or a document.
struct open_constructs {
    int by_closer[LAST_RESULT_CODE + 1] = {};  // open matcher calls by the closer they wait for
    // Environments opened by \begin, innermost last, with the line of the \begin.
    std::vector<std::pair<const env_entry *, line_number>> envs;
    std::unordered_map<const env_entry *, int> env_count;  // the same, by environment
};

// A token read that the matcher takes next, with its result code: a closer
// that ended the constructs within the one it matches, on its way out to
// that one (for \end, with the environment it names), or a closer that a
// reader of arguments took up but does not own.
struct pending_token {
    const cmd_entry *tok = nullptr;  // null: none
    unsigned code = 0;
    const env_entry *env = nullptr;
};

struct matcher_state {
    const env_entry *curr_env;  // the environment being converted, first the outermost
    int curr_matching_mode = PARA_OR_LR_MODE;
    int nesting = 0;                 // open constructs: groups, arguments, environments
    int nesting_limit = MAX_NESTING;  // how deep they may nest with the stack there is
    bool nesting_reported = false;   // the bound on them is reported once
    // The nesting at which match_one_unit runs the token it read as one
    // argument, or -1: such a token takes no arguments of its own beyond
    // what its template reads.
    int unit_nesting = -1;
    // Openers met at the deepest level and converted in place, by the
    // result code of their closer; their closers are then taken in place too.
    int flattened[LAST_RESULT_CODE + 1] = {};
    int file_depth = 0;          // files being converted: the source and the includes within it
    bool input_ended = false;    // the end of the source has been seen
    open_constructs open;        // see open_constructs
    pending_token pending;       // see pending_token
    bool own_end_seen = false;   // the innermost environment's content ended at its own \end
    // The text that skip_delimited read in vain and gave back last, while
    // it is being read: its piece, the closer it looked for, and for each
    // count k of its last bytes, the braces they open less those they
    // close (balance[k]), the last entry the depth the reading ended at.
    struct {
        unsigned long long piece = 0;
        int close = 0;
        std::vector<int> balance;
    } given_back;
};

// ---- table structure -----------------------------------------------------------

// A table environment being converted.
struct open_table {
    int depth;       // of the constructs where its cells' text is converted
    int column;      // where the cell being converted begins
    int rows;        // rows ended so far
    bool headed;     // a heading has ended
    bool own_heading;  // a longtable, whose heading ends at \endhead and its kin alone
    bool tabbing = false;  // a tabbing environment, whose tab stops end cells
};

struct table_structure_state {
    std::vector<open_table> open;  // innermost last
};

// ---- procs_arguments -----------------------------------------------------------

struct procs_arguments_state {
    char arg_buffer[256] = {};      // the last string argument read
};

// ---- procs_structure -----------------------------------------------------------

struct document_structure_state {
    unsigned char in_appendix = 0;  // \appendix was met
    int list_level = 0;             // open lists
    const char *docstyle = "";      // the class: -a, -b, -r, else \documentclass
    std::string class_name;         // the text of \documentclass's argument
    bool class_line_read = false;   // a class line was read: a later one changes nothing it set up
    // The heading rows that \appendix rewrote, which the lexer finds in
    // place of the table's, and their templates.
    std::deque<cmd_entry> rewritten_rows;
    std::deque<std::string> rewritten_templates;
};

// ---- procs_language ------------------------------------------------------------

struct procs_language_state {
    bool letter_date = false;       // -x: a letter's \date is held in buffer 4 for its opening
};

// ---- procs_accents -------------------------------------------------------------

// The rows of accent_tab by letter and accent, the first row of a pair
// winning: an open-addressing table that always keeps a slot empty, so
// that every probe ends.
struct accent_index {
    static constexpr unsigned SLOTS = 128;
    unsigned key[SLOTS] = {};
    const cmd_entry *row[SLOTS] = {};
    accent_index();
};

// ---- procs_files ---------------------------------------------------------------

struct inclusion_state {
    int inclusion_depth = 0;        // files being included
    // The files being read, the source first, by device and inode: a file
    // that includes itself, directly or through others, is not read again.
    std::vector<std::pair<dev_t, ino_t>> files_being_read;
};

// ---- language --------------------------------------------------------------------

// The languages whose dates and labels -x writes.
enum document_language : unsigned char {
    LANGUAGE_ENGLISH,
    LANGUAGE_GERMAN,
    LANGUAGE_FRENCH,
};

struct language_state {
    // The language the class and package options or \selectlanguage named last.
    document_language language = LANGUAGE_ENGLISH;
};

// ---- driver --------------------------------------------------------------------

struct driver_state {
    const char *pgmname = "paxdoc";  // for the usage text
};

// ---- macros --------------------------------------------------------------------

// A body: pieces of text, each followed by a parameter (1 to 9) or none.
struct body_piece {
    std::string text;
    int param;
};

struct macro_def {
    int params = 0;
    bool has_default = false;  // the first parameter is optional
    std::string default_arg;
    // delimiters[0]: the tokens that must follow the name; delimiters[i]:
    // those that end parameter i (none: one token or a braced group).
    std::vector<std::vector<std::string>> delimiters{1};
    std::vector<body_piece> body;
    std::vector<body_piece> end_body;  // an environment's end code
};

// What a name means to the document.
struct meaning {
    enum kind_t : unsigned char {
        NONE,         // nothing of the document's
        MACRO,        // a macro: `def`
        ENVIRONMENT,  // an environment: `def` (keys begin with '{')
        BUILTIN,      // a token of the vocabulary, by \let: `builtin`, `text`
        UNKNOWN,      // a command without conversion, by \let
        CHARACTER,    // a character, by \let: `text`
        REFUSED,      // a definition that is not expanded
        DEFINER,      // one of `definers`: `definer`
    };
    kind_t kind = NONE;
    int level = 0;  // of the group that made it; 0 for a global one
    std::shared_ptr<const macro_def> def;
    const cmd_entry *builtin = nullptr;
    std::string text;
    unsigned char what = 0;  // the command, of `definer`, for DEFINER
};

struct saved_meaning {
    int level;  // of the group whose end restores it
    std::string_view name;
    meaning old;
};

struct open_environment {
    std::string name;
    int level;  // of the group it began
};

struct macro_state {
    std::deque<std::string> names;  // the keys of `meanings`, which stay in place
    std::unordered_map<std::string_view, meaning> meanings;
    std::vector<saved_meaning> saved;          // innermost group last
    int level = 0;                             // groups open
    std::vector<int> begingroups;              // levels opened by \begingroup
    std::vector<open_environment> environments;  // the document's environments open
    // Short verbatim characters made ordinary by \catcode within a group:
    // the group's level and the character, verbatim again when it ends.
    std::vector<std::pair<int, unsigned char>> ordinary_verbs;
    bool environments_defined = false;  // some environment has a meaning of the document's
    bool at_letter = false;  // \makeatletter: '@' is a letter in names
    unsigned long long expanded_bytes = 0;  // in this run
    bool exhausted = false;  // the run's bound on expanded text was passed
    unsigned long long use_bytes = 0;  // expanded for the use under way
    unsigned long long use_bound = 0;  // how much the use under way may expand
    std::unordered_set<std::string> reported;  // macros reported as not expanded
    // The local packages and classes read for their definitions, each once
    // as LaTeX loads them, and how deep such readings nest now.
    std::unordered_set<std::string> packages_read;
    int package_depth = 0;
};

// ---- references ------------------------------------------------------------------

// -x: what the document numbers, as its class counts it.  The conversion
// keeps one; the look ahead for labels not met yet counts a copy of its own.
struct numbering {
    int chapter = 0, section = 0, subsection = 0, subsubsection = 0;
    int figure = 0, table = 0, equation = 0;
    int items[4] = {};          // enumerate's counters, by depth
    int enumerate_depth = 0;    // enumerate environments open
    int bibitem = 0;            // entries of the bibliography so far
    int footnote = 0;           // footnotes so far
    bool appendix = false;      // \appendix was met
    int secnumdepth = INT_MAX;  // headings deeper are not numbered; all are until it is set
    std::unordered_map<std::string, int> counters;  // the document's own (\newcounter) by name
    std::string heading_numbers[5];  // of the heading at each level open, 1 a chapter
    std::unordered_map<std::string, int> theorems;  // theorem-like counters by name
    // What a label takes: the number of the innermost numbered thing open,
    // its kind (what \autoref names it) and its title, where known, as the
    // source has it.
    std::string current;
    unsigned char current_kind = 0;
    std::string current_title;
    std::string current_name;  // of a theorem-like kind: its heading ("Lemma")
    // The current label's value saved where an environment began, restored
    // where it ends, as LaTeX's groups restore it.
    struct saved_current {
        std::string number;
        unsigned char kind;
        std::string title;
        std::string name;
    };
    std::vector<saved_current> saved;
};

// What few labels have: a page, from the .aux, and the heading of a
// theorem-like kind.  Text is by its place in the references' values.
struct label_extra {
    uint32_t page = 0;
    uint32_t kind_name = 0;
};

// What a label names, from the .aux, from the look ahead, or met; by the
// label's number among the names.
struct label_record {
    uint32_t number = 0;
    uint32_t title = 0;   // of a heading or caption, where known, as the source has it
    uint32_t extra = 0;   // 1 + its label_extra's number, 0 for none
    unsigned char kind = 0;
    bool met = false;     // its \label was converted
};

// The labels, of which a document may hold tens of thousands: their names
// in a name table, one small record each by the name's number.  A value
// rewritten leaves its old text behind, so the text grows with the labels
// met, not with the references.
struct label_store {
    name_table names;
    std::deque<label_record> records;
    std::deque<label_extra> extras;
    // The text stored last for each field: labels met in a row mostly share
    // their title and heading, and often their number.
    uint32_t last_number = 0, last_page = 0, last_title = 0, last_kind_name = 0;
};

// A bibliography key's label, from the .aux or from the entries met; text
// by its place in the references' values.
struct citation_record {
    uint32_t label = 0;   // "1", or the optional label of \bibitem
    uint32_t author = 0;  // an author-year .aux's short authors, else empty
    uint32_t year = 0;
    bool entry_met = false;    // its \bibitem was converted
    bool entry_ahead = false;  // the look ahead met its \bibitem
};

// What \newtheorem defined: the heading, the counter it counts on (its own
// or a shared one), the heading level its numbers count within (0: none).
struct theorem_kind {
    std::string title;
    std::string counter;
    int within = 0;
};

// What a quick pass over the named source finds before anything is read
// ahead: the hashes of the names its text labels and of the keys of the
// entries it lists, sorted.  A reference to a name outside them reads
// nothing ahead, unless names may come from where the pass cannot see (a
// file the source inputs, a .bbl, the text of a macro).
struct names_ahead {
    bool scanned = false;
    bool any_label = false;
    bool any_key = false;
    std::vector<uint64_t> labels;
    std::vector<uint64_t> keys;
};

struct references_state {
    std::string source;  // the named source, whose NAME.aux is read; empty for standard input
    bool aux_found = false;  // an .aux was read
    bool chapters = false;   // the class numbers chapters
    numbering numbers;
    text_store values;  // the text of the labels' and citations' values
    label_store labels;
    name_table citation_keys;
    std::deque<citation_record> citations;  // by the key's number
    bool looked_ahead = false;  // the sources were read ahead for labels once
    names_ahead ahead;
    name_table reported_labels;  // reported unknown
    name_table reported_keys;    // the same, of bibliography keys
    bool pages_reported = false;  // \pageref without an .aux, reported once
    std::string floats;  // the figures ('f') and tables ('t') open, the innermost last
    std::unordered_map<std::string, theorem_kind> theorem_kinds;  // by environment name
    // The counters \newcounter defined, by name: the counter each is reset
    // by (\newcounter's optional argument), empty for none.
    std::unordered_map<std::string, std::string> counters_within;
    unsigned long long aux_bytes = 0;  // read from .aux files in this run
};

// ---- the run -------------------------------------------------------------------

struct run_state {
    diag_state diag;
    source_state source;
    lexer_state lexer;
    textrun_state textrun;
    paths_state paths;
    body_sink_state sink;
    diversion_state diversions;
    format_state formats;
    mml_font_state mml_font;
    linebuf_state line;
    template_state templ;
    matcher_state matcher;
    table_structure_state table_structure;
    procs_arguments_state proc_arguments;
    document_structure_state structure;
    procs_language_state dates;
    accent_index accents;
    inclusion_state inclusion;
    language_state language;
    driver_state driver;
    macro_state macros;
    references_state references;
    mml_note_state mml_notes;
    mml_construct_state mml_constructs;
    writer *out = nullptr;  // the active writer (writer.h), set as a run begins

    run_state() { matcher.curr_env = &lexer.bad_env; }
    // The sinks and the environment point into the state itself.
    run_state(const run_state &) = delete;
    run_state &operator=(const run_state &) = delete;
};

extern run_state run;

// The fast paths that runs take.  Each restates rules of the plain path
// (escaping, the blank rules, line ends, font markup), which the build with
// PAXDOC_PLAIN_PATH takes alone and the fuzz target compares them with.
// Not part of a run's state: it stays from one run to the next.
struct fast_path_choice {
    bool text_runs;        // text converted straight from the input (textrun)
    bool quick_templates;  // the most frequent templates run without steps
    bool template_cache;   // each table template read into steps once per run
    bool font_memo;        // font markup remembered per font
    bool simd;             // sixteen bytes at a time where the processor allows
    bool direct_writer;    // the text path calls the MML writer's copy directly
};
// All of them, or none.
constexpr fast_path_choice all_fast_paths(bool on)
{
    return {on, on, on, on, on, on};
}
#if defined(PAXDOC_FAST_PATH_SWITCH)
// The fuzz target's build chooses for each run.
extern fast_path_choice fast_paths;
#elif defined(PAXDOC_PLAIN_PATH)
inline constexpr fast_path_choice fast_paths = all_fast_paths(false);
#else
// Fixed, so that choosing costs nothing.
inline constexpr fast_path_choice fast_paths = all_fast_paths(true);
#endif

// Replaces the state with a fresh one.  Whatever the old one held open (a
// writer thread, a diversion file) has to be released before.
void renew_run_state();

// The used mark of a format row.
inline unsigned char &used_mark(const char_format *c)
{
    return run.formats.char_used[c - chfmttable];
}

inline unsigned char &used_mark(const para_format *p)
{
    return run.formats.para_used[p - paratable];
}

#endif
