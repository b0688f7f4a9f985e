// The lookup tables and the tokeniser, which turns input characters into
// descriptors.
#ifndef PAXDOC_LEXER_H
#define PAXDOC_LEXER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "source.h"
#include "tables.h"

// What other files read of run.lexer, and set from the command line.
inline char *token_text()
{
    return run.lexer.tokenbuffer;
}

inline bool extended_run()
{
    return run.lexer.options.extended;
}

inline void set_extended_run()
{
    run.lexer.options.extended = 1;
}

inline void set_unknowns_reported()
{
    run.lexer.unknowns = 1;
}

// The class option german: "a and its kin are shorthands from now on.
inline void set_german()
{
    run.lexer.german = 1;
}

inline bool reading_utf8()
{
    return run.lexer.utf8_input;
}

// The record of environments without one of their own, which is also the
// outermost level.
inline env_entry &bad_env()
{
    return run.lexer.bad_env;
}

inline const env_entry *math_env()
{
    return run.lexer.math_env;
}

inline const env_entry *displaymath_env()
{
    return run.lexer.displaymath_env;
}

inline const env_entry *tabbing_env()
{
    return run.lexer.tabbing_env;
}

// The descriptor of byte `c` when the tokeniser takes it alone, else null.
inline const cmd_entry *standalone_token(unsigned char c)
{
    return run.lexer.standalone_token[c];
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

// True for the characters whose token depends on what follows them, or
// that the tokeniser treats apart: '%', '\\', '-', '`', '\'', '$', '"'.
bool is_tokeniser_special(int c);

// Builds the lookup tables of a fresh run from the static tables.
void initialize_lexer();
const cmd_entry *lookup_cmd(const char *name, size_t length);
// The same without reporting a name that the vocabulary lacks.
const cmd_entry *find_command(const char *name, size_t length);
// With -U, reports a command that has no conversion.
void report_unknown_command(const char *name);
// Turns the reports of report_unknown_command on or off (-U asks for them);
// gives whether they were on.
inline bool report_unknown_commands(bool on)
{
    const bool was = run.lexer.unknowns;
    run.lexer.unknowns = on;
    return was;
}
// From now on the command of `row`'s name is `row`.
void replace_cmd(const cmd_entry *row);
// From now on character `c` begins and ends a verbatim piece of text, or,
// `on` false, is what it was before; false when it cannot be one (a letter,
// a digit, a blank, a brace, the backslash or '%').  The text runs are the
// caller's to build again.
bool set_short_verb(int c, bool on);
// The row a short verbatim character had before it was made one.
const cmd_entry *row_before_short_verb(int c);
inline bool is_short_verb(int c)
{
    return run.lexer.short_verb[static_cast<unsigned char>(c)];
}
const cmd_entry *lookup_char(int c);
// The row of `special_chars` for byte `c`, or null; the token text stays.
const cmd_entry *char_descriptor(int c);
const cmd_entry *lookup_slash_char(int c);
const env_entry *lookup_env(const char *name);
// From now on the environment `name` converts as `like` does.
void define_env_like(std::string_view name, const char *like);
// With -x: reads the first block of the main source and, when it declares
// UTF-8 or is UTF-8 without declaring an encoding, reads every source of
// the run as UTF-8 from then on.
void choose_input_encoding(instream *s);
// The descriptor of the UTF-8 character that `lead` begins, its other bytes
// read from the input; a broken sequence is reported and read as Latin-1.
const cmd_entry *utf8_char(int lead);
// The same for the character that begins at the lookahead.
inline const cmd_entry *read_utf8_char()
{
    const int lead = lookahead();
    readch();
    return utf8_char(lead);
}
// The tokeniser's cases other than those of `standalone_token`.
const cmd_entry *scan_token();

// The standalone_token descriptors: characters that the tokeniser takes
// alone, whatever follows them (braces among them, the most frequent
// tokens).  The token of such a character, read; else null.
inline const cmd_entry *take_standalone_token()
{
    lexer_state &lexer = run.lexer;
    const int c = lookahead();
    if (static_cast<unsigned>(c) < 256) {
        if (const cmd_entry *token = lexer.standalone_token[c]) {
            lexer.tokenbuffer[0] = static_cast<char>(c);
            lexer.tokenbuffer[1] = '\0';
            readch();
            return token;
        }
    }
    return nullptr;
}

// The next token.
inline const cmd_entry *get_token()
{
    if (const cmd_entry *token = take_standalone_token())
        return token;
    return scan_token();
}

// ---- control sequences under -x ----

// Under -x a control sequence whose name is marked is not looked up as it
// is read: get_token gives this descriptor, and the reader above it decides
// what the name means before look_up_control_sequence takes the
// vocabulary's.
extern const cmd_entry control_sequence;

// The bit of a name (with its backslash) among the marked ones.  Single
// bytes are read, which come straight from the tokeniser's recent stores.
inline size_t name_bit(std::string_view name)
{
    const uint64_t key = uint64_t(static_cast<unsigned char>(name[1])) << 16 |
                         uint64_t(static_cast<unsigned char>(name.back())) << 8 | (name.size() & 0xff);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 48);
}

// False for a name that was not marked; names that share its bit are true.
inline bool name_marked(std::string_view name)
{
    const size_t bit = name_bit(name);
    return run.lexer.marked_names[bit / 64] >> (bit % 64) & 1;
}

inline void mark_name(std::string_view name)
{
    const size_t bit = name_bit(name);
    run.lexer.marked_names[bit / 64] |= uint64_t(1) << (bit % 64);
}

// The name of the control sequence read, with its backslash.
inline std::string_view control_sequence_name()
{
    return std::string_view(run.lexer.tokenbuffer, run.lexer.name.length);
}

// The name was the end of pushed text: the lookahead is not in the same
// text.
inline bool control_sequence_ends_text()
{
    return run.lexer.name.ends_text;
}

// The vocabulary's token for the control sequence read, a starred form
// taking the star that follows.
const cmd_entry *look_up_control_sequence();

// ---- characters, for readers that form tokens their own way ----

inline int peek_char()
{
    return lookahead();
}

inline void pass_char()
{
    readch();
}

// Passes a comment: the rest of its line and the line feed.
inline void skip_comment()
{
    while (lookahead() != '\n' && lookahead() != -1)
        readch();
    if (lookahead() == '\n')
        readch();
}

// The characters after the lookahead that the input's buffer holds, which a
// reader may look at before it reads them.
inline std::string_view buffered_chars()
{
    const instream *const s = input_stream();
    return std::string_view(reinterpret_cast<const char *>(s->pos), static_cast<size_t>(s->end - s->pos));
}

// The lookahead and the first `most` characters the buffer holds after it,
// as text to read ahead in; empty at the end of the input.
inline std::string chars_ahead(size_t most)
{
    std::string ahead;
    if (lookahead() < 0)
        return ahead;
    ahead += static_cast<char>(lookahead());
    ahead += buffered_chars().substr(0, most);
    return ahead;
}

// Passes the blanks before an argument and one line end among them, as
// LaTeX does.  A blank line ends a paragraph and stays, and so does a line
// end whose next line the buffer does not hold yet.
inline void skip_blanks_before_argument()
{
    while (lookahead() == ' ' || lookahead() == '\t')
        readch();
    if (lookahead() != '\n')
        return;
    const std::string_view next = buffered_chars();
    const size_t text = next.find_first_not_of(" \t");
    if (text == std::string_view::npos || next[text] == '\n' || next[text] == '\r')
        return;
    readch();
    while (lookahead() == ' ' || lookahead() == '\t')
        readch();
}

#endif
