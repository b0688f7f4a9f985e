// The lookup tables and the tokeniser, which turns input characters into
// descriptors.
#include "lexer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "diag.h"

char tokenbuffer[TOKEN_BUFFER_SIZE];
unsigned char german;
unsigned char unknowns;

const cmd_entry *standalone_token[256];

const env_entry *math_env;
const env_entry *displaymath_env;
const env_entry *tabbing_env;

namespace {

// Commands by name, in open addressing: a slot keeps the name's length and
// its first eight bytes, so that most probes compare no text.
struct cmd_slot {
    const cmd_entry *cmd;  // null: empty
    size_t length;
    uint64_t head;
};
constexpr size_t CMD_SLOTS = 1024;  // well over twice the vocabulary
cmd_slot cmdhashtab[CMD_SLOTS];
const cmd_entry *chartab[256];
const cmd_entry *slashchartab[256];
// Environments by name; documents may name any number of their own.
std::unordered_map<std::string_view, const env_entry *> env_table;

// The records made for unlisted environment names live until the next run
// starts.
std::deque<env_entry> created_envs;
std::deque<std::string> created_names;

// The first eight bytes of a name, zero past its end.
uint64_t name_head(const char *name, size_t length)
{
    char bytes[8] = {};
    memcpy(bytes, name, length < 8 ? length : 8);
    uint64_t head;
    memcpy(&head, bytes, 8);
    return head;
}

unsigned cmdhash(uint64_t head, size_t length)
{
    return static_cast<unsigned>(((head ^ length) * 0x9E3779B97F4A7C15u) >> 54);
}

bool same_name(const cmd_slot &slot, const char *name, size_t length, uint64_t head)
{
    return slot.length == length && slot.head == head &&
           (length <= 8 || memcmp(slot.cmd->name + 8, name + 8, length - 8) == 0);
}

// A later row of the same name takes the place of an earlier one.
void enter_cmd_hash(const char *name, const cmd_entry *cmd)
{
    const size_t length = strlen(name);
    const uint64_t head = name_head(name, length);
    unsigned i = cmdhash(head, length);
    while (cmdhashtab[i].cmd && !same_name(cmdhashtab[i], name, length, head))
        i = (i + 1) % CMD_SLOTS;
    cmdhashtab[i] = {cmd, length, head};
}

void enter_cmds(const cmd_entry *table)
{
    for (; table->name; ++table)
        enter_cmd_hash(table->name, table);
}

void enter_chars(const cmd_entry *table)
{
    for (; table->name; ++table)
        chartab[static_cast<unsigned char>(table->name[0])] = table;
}

void enter_slashchars(const cmd_entry *table)
{
    for (; table->name; ++table) {
        if (table->name[0] != '\\')
            OOPS("bad slash-char table entry");
        slashchartab[static_cast<unsigned char>(table->name[1])] = table;
    }
}

// A later record of the same name hides an earlier one.
void enter_env(const env_entry *env)
{
    env_table[env->name] = env;
}

void init_env_hash_tab()
{
    for (const env_entry *e = environments; e->name; ++e)
        enter_env(e);
    math_env = lookup_env("math");
    displaymath_env = lookup_env("displaymath");
    tabbing_env = lookup_env("tabbing");
}

const cmd_entry *lookup_in(const cmd_entry *const *table, int c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    tokenbuffer[0] = static_cast<char>(byte);
    tokenbuffer[1] = '\0';
    if (table[byte])
        return table[byte];
    if (byte >= 0x80)
        tokenbuffer[0] = ' ';
    return &other;
}

// Looks a German shorthand's command up; null when the table lacks it.
const cmd_entry *german_command(const char *name)
{
    const cmd_entry *cmd = lookup_cmd(name, strlen(name));
    if (cmd) {
        strcpy(tokenbuffer, name);
        return cmd;
    }
    report("missing definition for %s", name);
    return nullptr;
}

// Adds the characters of a class that follow in the input to a token text
// of `len` characters, straight from the input buffer; at most 255 are kept.
template <bool in_class(int)>
size_t scan_class(size_t len)
{
    for (;;) {
        unsigned char *p = f->pos;
        unsigned char *const end = f->end;
        while (p != end && in_class(*p)) {
            if (len < 255)
                tokenbuffer[len++] = static_cast<char>(*p);
            ++p;
        }
        f->pos = p;
        if (p != end || !instream_refill(f))
            return len;
    }
}

size_t scan_word(size_t len)
{
    return scan_class<is_word_char>(len);
}

size_t scan_letters(size_t len)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Most control words end within the next 16 bytes, which are looked at
    // at once; the bytes past a read are zeros, which are not letters.
    unsigned char *const p = f->pos;
    if (p != f->end && len + 16 <= 255) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const __m128i from_a = _mm_add_epi8(folded, _mm_set1_epi8(static_cast<char>(128 - 'a')));
        const __m128i letters = _mm_cmplt_epi8(from_a, _mm_set1_epi8(static_cast<char>(-128 + 26)));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(letters)) & 0xffffu;
        const size_t n = others ? static_cast<size_t>(__builtin_ctz(others)) : 16;
        if (n < 16 && p + n != f->end) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(tokenbuffer + len), bytes);
            f->pos = p + n;
            return len + n;
        }
    }
#endif
    return scan_class<is_letter>(len);
}

}  // namespace

void initialize_lexer()
{
    created_envs.clear();
    created_names.clear();
    memset(cmdhashtab, 0, sizeof cmdhashtab);
    memset(chartab, 0, sizeof chartab);
    memset(slashchartab, 0, sizeof slashchartab);
    env_table.clear();
    german = 0;
    tokenbuffer[0] = '\0';

    enter_cmds(commands);
    enter_chars(special_chars);
    enter_slashchars(slash_chars);
    init_env_hash_tab();

    for (int c = 0; c < 256; ++c) {
        const cmd_entry *cmd = chartab[c];
        const bool alone = cmd && c != 0 && !is_tokeniser_special(c) && !is_word_char(c) && c != ' ' && c != '\t';
        standalone_token[c] = alone ? cmd : nullptr;
    }
}

namespace {

const cmd_entry *find_cmd(const char *name, size_t length, uint64_t head)
{
    for (unsigned i = cmdhash(head, length); cmdhashtab[i].cmd; i = (i + 1) % CMD_SLOTS)
        if (same_name(cmdhashtab[i], name, length, head))
            return cmdhashtab[i].cmd;
    if (unknowns)
        report("unknown command: %s", name);
    return nullptr;
}

// Ends the control word of `length` characters in the token buffer with
// zero bytes, so that its head is read in one piece, and looks it up.
const cmd_entry *lookup_control_word(size_t length)
{
    const uint64_t zero = 0;
    memcpy(tokenbuffer + length, &zero, 8);
    uint64_t head;
    memcpy(&head, tokenbuffer, 8);
    return find_cmd(tokenbuffer, length, head);
}

}  // namespace

const cmd_entry *lookup_cmd(const char *name, size_t length)
{
    return find_cmd(name, length, name_head(name, length));
}

bool is_tokeniser_special(int c)
{
    return c != 0 && strchr("%\\-`'$\"", c);
}

const cmd_entry *char_descriptor(int c)
{
    return chartab[static_cast<unsigned char>(c)];
}

const cmd_entry *lookup_char(int c)
{
    return lookup_in(chartab, c);
}

const cmd_entry *lookup_slash_char(int c)
{
    return lookup_in(slashchartab, c);
}

const env_entry *lookup_env(const char *name)
{
    auto known = env_table.find(name);
    if (known != env_table.end())
        return known->second;
    created_names.emplace_back(name);
    created_envs.push_back(bad_env);
    created_envs.back().name = created_names.back().c_str();
    enter_env(&created_envs.back());
    return &created_envs.back();
}

const cmd_entry *scan_token()
{
    tokenbuffer[0] = '\0';
    for (;;) {
        if (ch == -1)
            return &endoffile;
        int c = ch;
        readch();
        switch (c) {
        case ' ':
        case '\t':
            tokenbuffer[0] = ' ';
            tokenbuffer[1] = '\0';
            return &other;
        case '%':
            while (ch != '\n' && ch != -1)
                readch();
            if (ch == '\n')
                readch();
            continue;
        case '\\': {
            if (!is_letter(ch))
                break;
            // A control word: at most 254 letters are kept.
            size_t len = 1;
            tokenbuffer[0] = '\\';
            tokenbuffer[len++] = static_cast<char>(ch);
            len = scan_letters(len);
            ch = 0;  // no line feed was passed
            readch();
            bool starred = ch == '*' && len < 255;
            if (starred)
                tokenbuffer[len++] = '*';
            if (const cmd_entry *cmd = lookup_control_word(len)) {
                if (starred)
                    readch();
                return cmd;
            }
            if (starred) {
                if (const cmd_entry *cmd = lookup_control_word(--len))
                    return cmd;
            }
            return &untranslated;
        }
        case '-':
            if (ch != '-')
                return lookup_char('-');
            readch();
            if (ch != '-')
                return &dashdash;
            readch();
            return &dashdashdash;
        case '`':
            if (ch != '`')
                return lookup_char('`');
            readch();
            return &leftdquote;
        case '\'':
            if (ch != '\'')
                return lookup_char('\'');
            readch();
            return &rightdquote;
        case '$':
            if (ch != '$')
                return lookup_char('$');
            readch();
            return &dollardollar;
        case '"': {
            if (!german)
                return lookup_char('"');
            const char *shorthand = nullptr;
            switch (ch) {
            case 'A': case 'O': case 'U': case 'a': case 'i': case 'o': case 'u':
                return lookup_slash_char('"');
            case 's': shorthand = "\\ss"; break;
            case '`': shorthand = "\\glqq"; break;
            case '\'': shorthand = "\\grqq"; break;
            case '<': shorthand = "\\flqq"; break;
            case '>': shorthand = "\\frqq"; break;
            case '-':
            case '|':
                readch();
                continue;
            default:
                if (is_letter(ch))
                    continue;  // the quote is dropped, the letter stays
                return lookup_char('"');
            }
            readch();
            if (const cmd_entry *cmd = german_command(shorthand))
                return cmd;
            continue;
        }
        default:
            break;
        }
        if (c == '\\') {
            // A control symbol; a backslash at the end of input gives a blank.
            int d = ch;
            if (d == -1) {
                tokenbuffer[0] = ' ';
                tokenbuffer[1] = '\0';
                return &other;
            }
            readch();
            return lookup_slash_char(d);
        }
        if (is_letter(c) || is_digit(c)) {
            size_t len = 0;
            tokenbuffer[len++] = static_cast<char>(c);
            if (is_letter(ch) || is_digit(ch)) {
                tokenbuffer[len++] = static_cast<char>(ch);
                len = scan_word(len);
                ch = 0;  // no line feed was passed
                readch();
            }
            tokenbuffer[len] = '\0';
            return &other;
        }
        return lookup_char(c);
    }
}
