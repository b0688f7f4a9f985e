// The lookup tables and the tokeniser, which turns input characters into
// descriptors.
#ifndef PAXDOC_LEXER_H
#define PAXDOC_LEXER_H

#include <cstddef>
#include <cstdio>

#include "source.h"
#include "tables.h"

// The fields of run.lexer that other files use.
inline constexpr auto &tokenbuffer = run.lexer.tokenbuffer;
inline constexpr auto &german = run.lexer.german;
inline constexpr auto &unknowns = run.lexer.unknowns;
inline constexpr auto &options = run.lexer.options;
inline constexpr auto &utf8_input = run.lexer.utf8_input;
inline constexpr auto &bad_env = run.lexer.bad_env;
inline constexpr auto &math_env = run.lexer.math_env;
inline constexpr auto &displaymath_env = run.lexer.displaymath_env;
inline constexpr auto &tabbing_env = run.lexer.tabbing_env;
inline constexpr auto &standalone_token = run.lexer.standalone_token;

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
// From now on the command of `row`'s name is `row`.
void replace_cmd(const cmd_entry *row);
const cmd_entry *lookup_char(int c);
// The row of `special_chars` for byte `c`, or null; the token text stays.
const cmd_entry *char_descriptor(int c);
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

// The standalone_token descriptors: characters that the tokeniser takes
// alone, whatever follows them (braces among them, the most frequent tokens).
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
