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

namespace {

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
    while (run.lexer.cmdhashtab[i].cmd && !same_name(run.lexer.cmdhashtab[i], name, length, head))
        i = (i + 1) % CMD_SLOTS;
    if (!run.lexer.cmdhashtab[i].cmd && run.lexer.cmd_slots_used + 1 == CMD_SLOTS) {
        report<MSG_COMMAND_TABLE_FULL>(name);
        return;
    }
    run.lexer.cmd_slots_used += !run.lexer.cmdhashtab[i].cmd;
    run.lexer.cmdhashtab[i] = {cmd, length, head};
}

void enter_cmds(const cmd_entry *table)
{
    for (; table->name; ++table)
        enter_cmd_hash(table->name, table);
}

void enter_chars(const cmd_entry *table)
{
    for (; table->name; ++table)
        run.lexer.chartab[static_cast<unsigned char>(table->name[0])] = table;
}

void enter_slashchars(const cmd_entry *table)
{
    for (; table->name; ++table) {
        if (table->name[0] != '\\')
            OOPS<MSG_BAD_SLASH_CHAR_ROW>();
        run.lexer.slashchartab[static_cast<unsigned char>(table->name[1])] = table;
    }
}

// A later record of the same name hides an earlier one.
void enter_env(const env_entry *env)
{
    run.lexer.env_table[env->name] = env;
}

void init_env_hash_tab()
{
    for (const env_entry *e = environments; e->name; ++e)
        enter_env(e);
    if (run.lexer.options.extended)
        for (const env_entry *e = extended_environments; e->name; ++e)
            enter_env(e);
    run.lexer.math_env = lookup_env("math");
    run.lexer.displaymath_env = lookup_env("displaymath");
    run.lexer.tabbing_env = lookup_env("tabbing");
}

const cmd_entry *lookup_in(const cmd_entry *const *table, int c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    run.lexer.tokenbuffer[0] = static_cast<char>(byte);
    run.lexer.tokenbuffer[1] = '\0';
    if (table[byte])
        return table[byte];
    if (byte >= 0x80)
        run.lexer.tokenbuffer[0] = ' ';
    return &other;
}

// Looks a German shorthand's command up; null when the table lacks it.
const cmd_entry *german_command(const char *name)
{
    const cmd_entry *cmd = lookup_cmd(name, strlen(name));
    if (cmd) {
        strcpy(run.lexer.tokenbuffer, name);
        return cmd;
    }
    report<MSG_MISSING_DEFINITION>(name);
    return nullptr;
}

// Adds the characters of a class that follow in the input to a token text
// of `len` characters, straight from the input buffer; at most 255 are kept.
// A name ends with the pushed text it stands in, as pushed text is made
// of whole tokens.
template <bool in_class(int), bool name>
size_t scan_class(size_t len)
{
    instream *const f = input_stream();
    for (;;) {
        unsigned char *p = f->pos;
        unsigned char *const end = f->end;
        while (p != end && in_class(*p)) {
            if (len < 255)
                run.lexer.tokenbuffer[len++] = static_cast<char>(*p);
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
    instream *const f = input_stream();
    unsigned char *const p = f->pos;
    if (fast_paths.simd && p != f->end && len + 16 <= 255) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const __m128i from_a = _mm_add_epi8(folded, _mm_set1_epi8(static_cast<char>(128 - 'a')));
        const __m128i letters = _mm_cmplt_epi8(from_a, _mm_set1_epi8(static_cast<char>(-128 + 26)));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(letters)) & 0xffffu;
        const size_t n = others ? static_cast<size_t>(__builtin_ctz(others)) : 16;
        if (n < 16 && p + n != f->end) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(run.lexer.tokenbuffer + len), bytes);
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
        const cmd_entry *cmd = run.lexer.chartab[c];
        // A UTF-8 source's bytes above 127 are the tokeniser's to decode.
        const bool decoded = run.lexer.utf8_input && c >= 0x80;
        const bool alone =
            cmd && c != 0 && !is_tokeniser_special(c) && !is_word_char(c) && c != ' ' && c != '\t' && !decoded;
        run.lexer.standalone_token[c] = alone ? cmd : nullptr;
    }
}

}  // namespace

void initialize_lexer()
{
    run.lexer.created_envs.clear();
    run.lexer.created_names.clear();
    run.lexer.placeholders.clear();
    memset(run.lexer.cmdhashtab, 0, sizeof run.lexer.cmdhashtab);
    memset(run.lexer.chartab, 0, sizeof run.lexer.chartab);
    memset(run.lexer.slashchartab, 0, sizeof run.lexer.slashchartab);
    memset(run.lexer.short_verb, 0, sizeof run.lexer.short_verb);
    run.lexer.env_table.clear();
    run.lexer.german = 0;
    run.lexer.utf8_input = 0;
    run.lexer.utf8_table.clear();
    run.lexer.unknown_chars.clear();
    run.lexer.broken_sequences.clear();
    run.lexer.tokenbuffer[0] = '\0';

    enter_cmds(commands);
    if (run.lexer.options.extended)
        enter_cmds(extended_commands);
    enter_chars(special_chars);
    enter_slashchars(slash_chars);
    if (run.lexer.options.extended)
        enter_slashchars(extended_slash_chars);
    init_env_hash_tab();
    enter_standalone_tokens();
}


namespace {

const cmd_entry *find_cmd_quietly(const char *name, size_t length, uint64_t head)
{
    for (unsigned i = cmdhash(head, length); run.lexer.cmdhashtab[i].cmd; i = (i + 1) % CMD_SLOTS)
        if (same_name(run.lexer.cmdhashtab[i], name, length, head))
            return run.lexer.cmdhashtab[i].cmd;
    return nullptr;
}

const cmd_entry *find_cmd(const char *name, size_t length, uint64_t head)
{
    if (const cmd_entry *cmd = find_cmd_quietly(name, length, head))
        return cmd;
    // Under -x \the and a name may be a counter's text: the template of an
    // unknown command reports it where it is none.
    if (!(run.lexer.options.extended && length > 4 && memcmp(name, "\\the", 4) == 0))
        report_unknown_command(name);
    return nullptr;
}

// Ends the control word of `length` characters in the token buffer with
// zero bytes, so that its head is read in one piece, and looks it up.
const cmd_entry *lookup_control_word(size_t length)
{
    const uint64_t zero = 0;
    memcpy(run.lexer.tokenbuffer + length, &zero, 8);
    uint64_t head;
    memcpy(&head, run.lexer.tokenbuffer, 8);
    return find_cmd(run.lexer.tokenbuffer, length, head);
}

}  // namespace

void report_unknown_command(const char *name)
{
    if (run.lexer.unknowns)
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

const cmd_entry *row_before_short_verb(int c)
{
    const cmd_entry *row = run.lexer.row_before_short_verb[static_cast<unsigned char>(c)];
    return row ? row : &other;
}

bool set_short_verb(int c, bool on)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c <= ' ' || byte >= 0x80 || is_word_char(c) || strchr("\\{}%", c))
        return false;
    bool &verbatim = run.lexer.short_verb[byte];
    if (on == verbatim)
        return true;
    if (on) {
        run.lexer.row_before_short_verb[byte] = run.lexer.chartab[byte];
        run.lexer.chartab[byte] = &extended_short_verb;
    } else {
        run.lexer.chartab[byte] = run.lexer.row_before_short_verb[byte];
    }
    verbatim = on;
    enter_standalone_tokens();
    return true;
}

bool is_tokeniser_special(int c)
{
    return c != 0 && strchr("%\\-`'$\"", c);
}

const cmd_entry *char_descriptor(int c)
{
    return run.lexer.chartab[static_cast<unsigned char>(c)];
}

const cmd_entry *lookup_char(int c)
{
    return lookup_in(run.lexer.chartab, c);
}

const cmd_entry *lookup_slash_char(int c)
{
    return lookup_in(run.lexer.slashchartab, c);
}

const env_entry *lookup_env(const char *name)
{
    auto known = run.lexer.env_table.find(name);
    if (known != run.lexer.env_table.end())
        return known->second;
    run.lexer.created_names.emplace_back(name);
    run.lexer.created_envs.push_back(run.lexer.bad_env);
    run.lexer.created_envs.back().name = run.lexer.created_names.back().c_str();
    enter_env(&run.lexer.created_envs.back());
    return &run.lexer.created_envs.back();
}

void define_env_like(std::string_view name, const char *like)
{
    const env_entry *row = lookup_env(like);
    run.lexer.created_names.emplace_back(name);
    run.lexer.created_envs.push_back(*row);
    run.lexer.created_envs.back().name = run.lexer.created_names.back().c_str();
    enter_env(&run.lexer.created_envs.back());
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
    auto &made = run.lexer.broken_sequences[key];
    if (!made.second.tmpl) {
        for (int i = 0; i < n; ++i) {
            const cmd_entry *row = run.lexer.chartab[bytes[i]];
            made.first += row ? row->tmpl : " ";
        }
        made.second = {"", made.first.c_str()};
    }
    memcpy(run.lexer.tokenbuffer, bytes, static_cast<size_t>(n));
    run.lexer.tokenbuffer[n] = '\0';
    return &made.second;
}

// The character of code point `cp`, written as the bytes of the source.
const cmd_entry *character(uint32_t cp, const unsigned char *bytes, int n)
{
    memcpy(run.lexer.tokenbuffer, bytes, static_cast<size_t>(n));
    run.lexer.tokenbuffer[n] = '\0';
    if (cp <= 0xff) {
        // As the Latin-1 byte of the same character.
        const cmd_entry *row = lookup_char(static_cast<int>(cp));
        return row;
    }
    auto known = run.lexer.utf8_table.find(cp);
    if (known != run.lexer.utf8_table.end())
        return known->second;
    auto &made = run.lexer.unknown_chars[cp];
    if (!made.tmpl) {
        report<MSG_UNKNOWN_CHARACTER>(cp);
        char text[16];
        snprintf(text, sizeof text, "[U+%04X]", cp);
        run.lexer.placeholders.emplace_back(text);
        made = {"", run.lexer.placeholders.back().c_str()};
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
        if (lookahead() < (i ? 0x80 : low) || lookahead() > (i ? 0xbf : high)) {
            char shown[16] = "";
            for (int k = 0; k < got; ++k)
                snprintf(shown + 3 * k, sizeof shown - 3 * k, " %02x", bytes[k]);
            report<MSG_INVALID_UTF8_SEQUENCE>(shown);
            return latin1_bytes(bytes, got);
        }
        bytes[got++] = static_cast<unsigned char>(lookahead());
        cp = cp << 6 | (static_cast<uint32_t>(lookahead()) & 0x3f);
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
    if (s->pos == s->end && !instream_refill(s))
        return;
    const bool more = s->end - s->buf == static_cast<ptrdiff_t>(instream::READ_SIZE);
    const int declared = declared_encoding(s->pos, s->end);
    if (declared == 0 || (declared < 0 && !reads_as_utf8(s->pos, s->end, more)))
        return;
    run.lexer.utf8_input = 1;
    for (const cmd_entry *row = utf8_chars; row->name; ++row)
        run.lexer.utf8_table[code_point_of(row->name)] = row;
    enter_standalone_tokens();
}

const cmd_entry control_sequence = {"", ""};

namespace {

// Under -x a control sequence of `length` characters in the token buffer
// is left for the reader above to look up.
const cmd_entry *leave_control_sequence(size_t length, bool word, bool ends_text)
{
    run.lexer.name = {length, word, ends_text};
    return &control_sequence;
}

// The command of the control word of `len` characters in the token
// buffer, a starred form taking the star that follows.
const cmd_entry *control_word(size_t len)
{
    char *const tokenbuffer = run.lexer.tokenbuffer;
    bool starred = lookahead() == '*' && len < 255;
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
    return run.lexer.options.extended ? &extended_untranslated : &untranslated;
}

}  // namespace

const cmd_entry *look_up_control_sequence()
{
    const name_read &name = run.lexer.name;
    if (name.word)
        return control_word(name.length);
    return lookup_slash_char(static_cast<unsigned char>(run.lexer.tokenbuffer[1]));
}

const cmd_entry *scan_token()
{
    char *const tokenbuffer = run.lexer.tokenbuffer;
    tokenbuffer[0] = '\0';
    for (;;) {
        if (lookahead() == -1)
            return &endoffile;
        int c = lookahead();
        readch();
        switch (c) {
        case ' ':
        case '\t':
            tokenbuffer[0] = ' ';
            tokenbuffer[1] = '\0';
            return &other;
        case '%':
            skip_comment();
            continue;
        case '\\': {
            if (!is_letter(lookahead()))
                break;
            // A control word: at most 254 letters are kept.
            size_t len = 1;
            tokenbuffer[0] = '\\';
            tokenbuffer[len++] = static_cast<char>(lookahead());
            len = scan_letters(len);
            // Whether the name ended with the pushed text it was in, for the
            // reader above.
            const instream *const f = input_stream();
            const bool ends_text = run.lexer.options.extended && f->pos == f->end && reading_pushed_text(f);
            read_after_scan();
            if (run.lexer.options.extended && name_marked(std::string_view(tokenbuffer, len)))
                return leave_control_sequence(len, true, ends_text);
            return control_word(len);
        }
        case '-':
            if (lookahead() != '-')
                return lookup_char('-');
            readch();
            if (lookahead() != '-')
                return &dashdash;
            readch();
            return &dashdashdash;
        case '`':
            if (lookahead() != '`')
                return lookup_char('`');
            readch();
            return &leftdquote;
        case '\'':
            if (lookahead() != '\'')
                return lookup_char('\'');
            readch();
            return &rightdquote;
        case '$':
            if (lookahead() != '$')
                return lookup_char('$');
            readch();
            return &dollardollar;
        case '"': {
            if (!run.lexer.german)
                return lookup_char('"');
            const char *shorthand = nullptr;
            switch (lookahead()) {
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
                if (is_letter(lookahead()))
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
            int d = lookahead();
            if (d == -1) {
                tokenbuffer[0] = ' ';
                tokenbuffer[1] = '\0';
                return &other;
            }
            readch();
            if (run.lexer.utf8_input && d >= 0x80)
                return utf8_char(d);
            if (run.lexer.options.extended) {
                const char name[2] = {'\\', static_cast<char>(d)};
                if (name_marked(std::string_view(name, 2))) {
                    memcpy(tokenbuffer, name, 2);
                    return leave_control_sequence(2, false, false);
                }
            }
            return lookup_slash_char(d);
        }
        if (is_letter(c) || is_digit(c)) {
            size_t len = 0;
            tokenbuffer[len++] = static_cast<char>(c);
            if (is_letter(lookahead()) || is_digit(lookahead())) {
                tokenbuffer[len++] = static_cast<char>(lookahead());
                len = scan_word(len);
                read_after_scan();
            }
            tokenbuffer[len] = '\0';
            return &other;
        }
        if (run.lexer.utf8_input && c >= 0x80)
            return utf8_char(c);
        return lookup_char(c);
    }
}
