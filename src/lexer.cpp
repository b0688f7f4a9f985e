// The lookup tables and the tokeniser, which turns input characters into
// descriptors.
#include "lexer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "diag.h"
#include "macros.h"
#include "pushback.h"

namespace {

// The fields of run.lexer that only this file uses.
constexpr auto &cmdhashtab = run.lexer.cmdhashtab;
constexpr auto &chartab = run.lexer.chartab;
constexpr auto &slashchartab = run.lexer.slashchartab;
constexpr auto &env_table = run.lexer.env_table;
constexpr auto &created_envs = run.lexer.created_envs;
constexpr auto &created_names = run.lexer.created_names;
constexpr auto &utf8_table = run.lexer.utf8_table;
constexpr auto &unknown_chars = run.lexer.unknown_chars;
constexpr auto &placeholders = run.lexer.placeholders;
constexpr auto &broken_sequences = run.lexer.broken_sequences;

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
    return static_cast<unsigned>(((head ^ length) * 0x9E3779B97F4A7C15u) >> (64 - CMD_HASH_BITS));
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
    if (!cmdhashtab[i].cmd && run.lexer.cmd_slots_used + 1 == CMD_SLOTS) {
        report<MSG_COMMAND_TABLE_FULL>(name);
        return;
    }
    run.lexer.cmd_slots_used += !cmdhashtab[i].cmd;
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
            OOPS<MSG_BAD_SLASH_CHAR_ROW>();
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
    if (options.extended)
        for (const env_entry *e = extended_environments; e->name; ++e)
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
    report<MSG_MISSING_DEFINITION>(name);
    return nullptr;
}

// Adds the characters of a class that follow in the input to a token text
// of `len` characters, straight from the input buffer; at most 255 are kept.
// A name ends with the pushed text it stands in, as a macro's body is
// made of whole tokens.
template <bool in_class(int), bool name>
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
        if (p != end || (name && reading_pushed_text(f)) || !instream_refill(f))
            return len;
    }
}

size_t scan_word(size_t len)
{
    return scan_class<is_word_char, false>(len);
}

size_t scan_letters(size_t len)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Most control words end within the next 16 bytes, which are looked at
    // at once; the bytes past a read are zeros, which are not letters.
    unsigned char *const p = f->pos;
    if (fast_paths.simd && p != f->end && len + 16 <= 255) {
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
    return scan_class<is_letter, true>(len);
}

void enter_standalone_tokens()
{
    for (int c = 0; c < 256; ++c) {
        const cmd_entry *cmd = chartab[c];
        // A UTF-8 source's bytes above 127 are the tokeniser's to decode.
        const bool decoded = utf8_input && c >= 0x80;
        const bool alone =
            cmd && c != 0 && !is_tokeniser_special(c) && !is_word_char(c) && c != ' ' && c != '\t' && !decoded;
        standalone_token[c] = alone ? cmd : nullptr;
    }
}

}  // namespace

void initialize_lexer()
{
    created_envs.clear();
    created_names.clear();
    placeholders.clear();
    memset(cmdhashtab, 0, sizeof cmdhashtab);
    memset(chartab, 0, sizeof chartab);
    memset(slashchartab, 0, sizeof slashchartab);
    env_table.clear();
    german = 0;
    utf8_input = 0;
    utf8_table.clear();
    unknown_chars.clear();
    broken_sequences.clear();
    tokenbuffer[0] = '\0';

    enter_cmds(commands);
    if (options.extended)
        enter_cmds(extended_commands);
    enter_chars(special_chars);
    enter_slashchars(slash_chars);
    if (options.extended)
        enter_slashchars(extended_slash_chars);
    init_env_hash_tab();
    enter_standalone_tokens();
}


namespace {

const cmd_entry *find_cmd_quietly(const char *name, size_t length, uint64_t head)
{
    for (unsigned i = cmdhash(head, length); cmdhashtab[i].cmd; i = (i + 1) % CMD_SLOTS)
        if (same_name(cmdhashtab[i], name, length, head))
            return cmdhashtab[i].cmd;
    return nullptr;
}

const cmd_entry *find_cmd(const char *name, size_t length, uint64_t head)
{
    if (const cmd_entry *cmd = find_cmd_quietly(name, length, head))
        return cmd;
    report_unknown_command(name);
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

void report_unknown_command(const char *name)
{
    if (unknowns)
        report<MSG_UNKNOWN_COMMAND>(name);
}

const cmd_entry *find_command(const char *name, size_t length)
{
    return find_cmd_quietly(name, length, name_head(name, length));
}

const cmd_entry *lookup_cmd(const char *name, size_t length)
{
    return find_cmd(name, length, name_head(name, length));
}

void replace_cmd(const cmd_entry *row)
{
    enter_cmd_hash(row->name, row);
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

namespace {

// The code point of a row's name, one UTF-8 character.
uint32_t code_point_of(const char *name)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
    const int extra = p[0] >= 0xf0 ? 3 : p[0] >= 0xe0 ? 2 : p[0] >= 0xc0 ? 1 : 0;
    uint32_t cp = p[0] & (0x7f >> extra);
    for (int i = 1; i <= extra; ++i)
        cp = cp << 6 | (p[i] & 0x3f);
    return cp;
}

// How many bytes follow a UTF-8 lead byte, and the range of the first of
// them (overlong forms and surrogates excluded); 0 for a byte that leads
// nothing.
int continuation_bytes(int lead, int &low, int &high)
{
    low = 0x80;
    high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 1;
    if (lead >= 0xe0 && lead <= 0xef) {
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
        return 2;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
        return 3;
    }
    return 0;
}

const cmd_entry *latin1_bytes(const unsigned char *bytes, int n)
{
    if (n == 1)
        return lookup_char(bytes[0]);
    uint32_t key = 0;
    for (int i = 0; i < n; ++i)
        key = key << 8 | bytes[i];
    auto &made = broken_sequences[key];
    if (!made.second.tmpl) {
        for (int i = 0; i < n; ++i) {
            const cmd_entry *row = chartab[bytes[i]];
            made.first += row ? row->tmpl : " ";
        }
        made.second = {"", made.first.c_str()};
    }
    memcpy(tokenbuffer, bytes, static_cast<size_t>(n));
    tokenbuffer[n] = '\0';
    return &made.second;
}

// The character of code point `cp`, written as the bytes of the source.
const cmd_entry *character(uint32_t cp, const unsigned char *bytes, int n)
{
    memcpy(tokenbuffer, bytes, static_cast<size_t>(n));
    tokenbuffer[n] = '\0';
    if (cp <= 0xff) {
        // As the Latin-1 byte of the same character.
        const cmd_entry *row = lookup_char(static_cast<int>(cp));
        return row;
    }
    auto known = utf8_table.find(cp);
    if (known != utf8_table.end())
        return known->second;
    auto &made = unknown_chars[cp];
    if (!made.tmpl) {
        report<MSG_UNKNOWN_CHARACTER>(cp);
        char text[16];
        snprintf(text, sizeof text, "[U+%04X]", cp);
        placeholders.emplace_back(text);
        made = {"", placeholders.back().c_str()};
    }
    return &made;
}

// The declared input encoding in the preamble text `p` to `end`: 1 for
// UTF-8, 0 for another, -1 for none.
int declared_encoding(const unsigned char *p, const unsigned char *end)
{
    const std::string_view text(reinterpret_cast<const char *>(p), static_cast<size_t>(end - p));
    for (size_t at = text.find("{inputen"); at != std::string_view::npos; at = text.find("{inputen", at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        if (rest.substr(0, 9) != "inputenc}" && rest.substr(0, 9) != "inputenx}")
            continue;
        size_t line = text.rfind('\n', at);
        line = line == std::string_view::npos ? 0 : line + 1;
        const std::string_view before = text.substr(line, at - line);
        size_t load = before.rfind("\\usepackage");
        if (load == std::string_view::npos)
            load = before.rfind("\\RequirePackage");
        if (load == std::string_view::npos)
            continue;
        // A comment sign before the command makes it no declaration.
        bool commented = false;
        for (size_t i = 0; i < load; ++i)
            commented |= before[i] == '%' && (i == 0 || before[i - 1] != '\\');
        if (commented)
            continue;
        const size_t open = before.find('[', load);
        const size_t close = before.rfind(']');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return 0;
        return before.substr(open, close - open).find("utf8") != std::string_view::npos ? 1 : 0;
    }
    return -1;
}

// True when `p` to `end` is valid UTF-8 with at least one character of
// more than one byte; a character cut by the end of a block counts as valid
// when more follows.
bool reads_as_utf8(const unsigned char *p, const unsigned char *end, bool more)
{
    bool multibyte = false;
    while (p != end) {
        const int lead = *p++;
        if (lead < 0x80)
            continue;
        int low, high;
        const int n = continuation_bytes(lead, low, high);
        if (n == 0)
            return false;
        for (int i = 0; i < n; ++i, ++p) {
            if (p == end)
                return more && multibyte;
            if (*p < (i ? 0x80 : low) || *p > (i ? 0xbf : high))
                return false;
        }
        multibyte = true;
    }
    return multibyte;
}

}  // namespace

const cmd_entry *utf8_char(int lead)
{
    unsigned char bytes[4] = {static_cast<unsigned char>(lead)};
    int got = 1;
    int low, high;
    const int n = continuation_bytes(lead, low, high);
    uint32_t cp = static_cast<uint32_t>(lead) & (0x7fu >> n);
    for (int i = 0; i < n; ++i) {
        if (ch < (i ? 0x80 : low) || ch > (i ? 0xbf : high)) {
            char shown[16] = "";
            for (int k = 0; k < got; ++k)
                snprintf(shown + 3 * k, sizeof shown - 3 * k, " %02x", bytes[k]);
            report<MSG_INVALID_UTF8_SEQUENCE>(shown);
            return latin1_bytes(bytes, got);
        }
        bytes[got++] = static_cast<unsigned char>(ch);
        cp = cp << 6 | (static_cast<uint32_t>(ch) & 0x3f);
        readch();
    }
    if (n == 0) {
        report<MSG_INVALID_UTF8_BYTE>(lead);
        return lookup_char(lead);
    }
    return character(cp, bytes, got);
}

void choose_input_encoding(instream *s)
{
    if (!instream_refill(s))
        return;
    const bool more = s->end - s->buf == static_cast<ptrdiff_t>(instream::READ_SIZE);
    const int declared = declared_encoding(s->pos, s->end);
    if (declared == 0 || (declared < 0 && !reads_as_utf8(s->pos, s->end, more)))
        return;
    utf8_input = 1;
    for (const cmd_entry *row = utf8_chars; row->name; ++row)
        utf8_table[code_point_of(row->name)] = row;
    enter_standalone_tokens();
}

const cmd_entry *scan_token()
{
    tokenbuffer[0] = '\0';
    // Under -x a macro of the document comes before the vocabulary: its
    // text takes its place, or it stands for a token.
    const cmd_entry *meant = nullptr;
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
            // Blanks after a macro's name are dropped only where it stands.
            const bool name_ends_text = options.extended && f->pos == f->end && reading_pushed_text(f);
            ch = 0;  // no line feed was passed
            readch();
            if (options.extended) {
                switch (expand_control_sequence(std::string_view(tokenbuffer, len), name_ends_text, &meant)) {
                case MACRO_TOKEN: return meant;
                case MACRO_EXPANDED: continue;
                case MACRO_NONE: break;
                }
            }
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
            if (!options.extended)
                return &untranslated;
            // A macro whose use did not match its parameters: what follows is text.
            return defines_macro(std::string_view(tokenbuffer, len)) ? &extended_unmatched : &extended_untranslated;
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
            if (utf8_input && d >= 0x80)
                return utf8_char(d);
            if (options.extended) {
                const char name[2] = {'\\', static_cast<char>(d)};
                switch (expand_control_sequence(std::string_view(name, 2), false, &meant)) {
                case MACRO_TOKEN: return meant;
                case MACRO_EXPANDED: continue;
                case MACRO_NONE: break;
                }
            }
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
        if (utf8_input && c >= 0x80)
            return utf8_char(c);
        return lookup_char(c);
    }
}
