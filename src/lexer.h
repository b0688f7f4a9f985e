// Lookup tables and the tokeniser.
#ifndef PAXDOC_LEXER_H
#define PAXDOC_LEXER_H

#include <cstddef>
#include <cstdio>

#include "paxdoc.h"
#include "tables.h"

struct read_ahead;

// A buffered source file.  Reading folds each CR LF pair into one line feed.
struct instream {
    FILE *fp;
    unsigned char *pos;
    unsigned char *end;
    bool at_eof;
    int error;  // errno of a failed read, else 0
    // Reads fill READ_SIZE bytes; the bytes past them let a scan load
    // whole blocks up to the end of what was read.
    static constexpr size_t READ_SIZE = 1 << 18;
    static constexpr size_t BUFFER_SIZE = READ_SIZE + 32;
    unsigned char *buf;  // the block being converted
    // A source longer than a block has the next one read meanwhile, into
    // a second buffer, by a reader of its own.
    unsigned char *next;
    read_ahead *reader;
    bool reading_ahead;  // the reader is reading the next block
    unsigned char first[BUFFER_SIZE];
};

instream *instream_open(FILE *fp);
// Closes the stream's file too, unless it is the standard input.
void instream_close(instream *s);
bool instream_refill(instream *s);

extern instream *f;  // the source being read
extern int ch;       // lookahead character, -1 at the end of input
// A token's text, zero-terminated; it keeps at most 255 characters, and
// eight bytes more let a name's end be zeroed in one store.
constexpr size_t TOKEN_BUFFER_SIZE = 256 + 8;
extern char tokenbuffer[TOKEN_BUFFER_SIZE];
extern unsigned char german;
// The source is read as UTF-8 (-x), else as Latin-1.
extern unsigned char utf8_input;
extern unsigned long long input_bytes;  // read from all sources in this run

inline int instream_get(instream *s)
{
    if (s->pos == s->end && !instream_refill(s))
        return -1;
    return *s->pos++;
}

inline void readch()
{
    if (ch == '\n')
        ++linenum;
    int c = instream_get(f);
    if (c == '\r' && (f->pos != f->end || instream_refill(f)) && *f->pos == '\n')
        c = *f->pos++;
    ch = c;
}

// Character classes of the ASCII letters, digits and white space; bytes
// 0x80 and above are none of them.
enum : unsigned char { CLASS_LETTER = 1, CLASS_DIGIT = 2, CLASS_WHITE = 4 };
// Indexed by the byte value plus one: the end of input, -1, has no class.
struct char_class_table {
    unsigned char of[257];
    constexpr char_class_table() : of()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            of[c + 1] = of[c - 'a' + 'A' + 1] = CLASS_LETTER;
        for (int c = '0'; c <= '9'; ++c)
            of[c + 1] = CLASS_DIGIT;
        const unsigned char white[] = {' ', '\t', '\n', '\v', '\f', '\r'};
        for (unsigned char c : white)
            of[c + 1] = CLASS_WHITE;
    }
};
constexpr char_class_table char_classes;

// `c` is a byte value or -1 (end of input).
inline bool in_class(int c, unsigned char classes)
{
    return char_classes.of[c + 1] & classes;
}

inline bool is_white(int c)
{
    return in_class(c, CLASS_WHITE);
}

inline bool is_letter(int c)
{
    return in_class(c, CLASS_LETTER);
}

inline bool is_digit(int c)
{
    return in_class(c, CLASS_DIGIT);
}

inline bool is_word_char(int c)
{
    return in_class(c, CLASS_LETTER | CLASS_DIGIT);
}

extern const env_entry *math_env;
extern const env_entry *displaymath_env;
extern const env_entry *tabbing_env;

// Characters that make a token of their own, `other` with the character as
// its text, whatever follows them: punctuation without a descriptor.
extern bool plain_punctuation[256];

// True when a line feed is a token of its own that only ends the line.
extern bool plain_line_feed;

// Word characters, the blank and plain punctuation other than '<' and '>':
// bytes that go into the line as they stand.
extern bool copied_as_is[256];

// Copies to `dst` the bytes from `src` on, up to `limit`, that go into the
// line as they stand, and returns how many they are.  Blocks of the input
// may be read, and stored to `dst`, up to 15 bytes past the count and past
// `limit`, which must lie within an instream buffer.
// Chosen for the processor when the tables are built.
extern size_t (*copy_while_as_is)(char *dst, const unsigned char *src, const unsigned char *limit);

// The fixed text of a character whose descriptor adds only that text (a
// Latin-1 letter's hex escape, say), or of a character that the tokeniser
// pairs with another of its kind ("--", "``", "''") for when one stands
// alone; else null.  With its length.
struct literal_text {
    const char *text;
    size_t length;
};
extern literal_text char_text[256];

// How a byte converts within a run of text; indexed by the byte plus one,
// the end of input having no class of its own.
enum : unsigned char {
    TEXT_STOP,      // ends the run: a token follows
    TEXT_WORD,      // a letter or digit
    TEXT_BLANK,     // a blank or tab
    TEXT_PUNCT,     // plain punctuation
    TEXT_LINE_END,  // a line feed or CR that only ends the line
    TEXT_FIXED,     // a character of fixed text (`char_text`)
    TEXT_LONE,      // a character that may pair with its kind (`char_text`)
};
extern unsigned char text_class[257];

// True for the bytes that begin text converted without a token: words,
// blanks, plain punctuation, characters of fixed text and a line feed that
// only ends the line.
extern bool text_start[256];

inline bool starts_text(int c)
{
    return c >= 0 && c < 256 && text_start[c];
}

void initialize_lexer();
const cmd_entry *lookup_cmd(const char *name, size_t length);
const cmd_entry *lookup_char(int c);
const cmd_entry *lookup_slash_char(int c);
const env_entry *lookup_env(const char *name);
// With -x: reads the first block of the main source and, when it declares
// UTF-8 or is UTF-8 without declaring an encoding, reads every source of
// the run as UTF-8 from then on.
void choose_input_encoding(instream *s);
// The descriptor of the UTF-8 character that `lead` begins, its other bytes
// read from the input; a broken sequence is reported and read as Latin-1.
const cmd_entry *utf8_char(int lead);
// The same for the character that begins at `ch`.
inline const cmd_entry *read_utf8_char()
{
    const int lead = ch;
    readch();
    return utf8_char(lead);
}
// The tokeniser's cases other than those of `standalone_token`.
const cmd_entry *scan_token();

// The descriptors of the characters that the tokeniser takes alone,
// whatever follows them (braces among them, the most frequent tokens).
extern const cmd_entry *standalone_token[256];

inline const cmd_entry *get_token()
{
    if (static_cast<unsigned>(ch) < 256) {
        if (const cmd_entry *token = standalone_token[ch]) {
            tokenbuffer[0] = static_cast<char>(ch);
            tokenbuffer[1] = '\0';
            readch();
            return token;
        }
    }
    return scan_token();
}

#endif
