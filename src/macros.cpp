// The document's own macros.
//
// Definitions are read from the raw input as TeX forms tokens: comments
// dropped, a blank line a paragraph end, blanks after a control word not a
// token of their own.  A use reads its arguments the same way and hands the
// body, arguments put in, to the source as pushed text, so that it is
// converted as if it stood there.  Line feeds read become CRs in the text,
// which convert as line ends and count no line: diagnostics keep the line
// of the use.
#include "macros.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "diag.h"
#include "lexer.h"
#include "pushback.h"
#include "source.h"

namespace {

constexpr int MAX_EXPANSION_DEPTH = 1000;
// What one expansion costs besides its text, towards the bound on text.
constexpr unsigned long long EXPANSION_COST = 32;

// The commands that define, and those that act on definitions.
enum definer {
    NEWCOMMAND,
    PROVIDECOMMAND,
    NEWENVIRONMENT,
    DEF,
    GDEF,
    EDEF,
    XDEF,
    LET,
    GLOBAL,
    LONG,
    MAKEATLETTER,
    MAKEATOTHER,
    BEGIN,
    END,
    BEGINGROUP,
    ENDGROUP,
};

const struct {
    const char *name;
    definer kind;
} definers[] = {
    {"\\newcommand",          NEWCOMMAND},
    {"\\renewcommand",        NEWCOMMAND},
    {"\\DeclareRobustCommand", NEWCOMMAND},
    {"\\providecommand",      PROVIDECOMMAND},
    {"\\newenvironment",      NEWENVIRONMENT},
    {"\\renewenvironment",    NEWENVIRONMENT},
    {"\\def",                 DEF},
    {"\\gdef",                GDEF},
    {"\\edef",                EDEF},
    {"\\xdef",                XDEF},
    {"\\let",                 LET},
    {"\\global",              GLOBAL},
    {"\\long",                LONG},
    {"\\outer",               LONG},
    {"\\protected",           LONG},
    {"\\makeatletter",        MAKEATLETTER},
    {"\\makeatother",         MAKEATOTHER},
    {"\\begin",               BEGIN},
    {"\\end",                 END},
    {"\\begingroup",          BEGINGROUP},
    {"\\endgroup",            ENDGROUP},
};

// Commands whose effect cannot be had by putting text in place: a
// definition that uses one is not expanded.  Names that begin with \if are
// conditionals too (\iff is a relation).
const char *const primitives[] = {
    "\\afterassignment", "\\aftergroup",  "\\advance",    "\\catcode",      "\\char",       "\\chardef",
    "\\count",           "\\countdef",    "\\csname",     "\\detokenize",   "\\dimen",      "\\dimendef",
    "\\divide",          "\\else",        "\\endcsname",  "\\expandafter",  "\\fi",         "\\futurelet",
    "\\lccode",          "\\loop",        "\\lowercase",  "\\makeatletter", "\\makeatother", "\\mathchar",
    "\\mathchardef",     "\\mathcode",    "\\meaning",    "\\multiply",     "\\newif",      "\\noexpand",
    "\\number",          "\\or",          "\\repeat",     "\\romannumeral", "\\scantokens", "\\sfcode",
    "\\skip",            "\\string",      "\\the",        "\\toks",         "\\uccode",     "\\unexpanded",
    "\\unless",          "\\uppercase",
};

macro_state &macros = run.macros;

// Names have a backslash and at least one character more.  Single bytes
// are read, which come straight from the tokeniser's recent stores.
size_t name_bit(std::string_view name)
{
    const uint64_t key = uint64_t(static_cast<unsigned char>(name[1])) << 16 |
                         uint64_t(static_cast<unsigned char>(name.back())) << 8 | (name.size() & 0xff);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 48);
}

bool has_bit(size_t bit)
{
    return macros.named[bit / 64] >> (bit % 64) & 1;
}

meaning *find_meaning(std::string_view name)
{
    if (!has_bit(name_bit(name)))
        return nullptr;
    auto it = macros.meanings.find(name);
    return it == macros.meanings.end() ? nullptr : &it->second;
}

// Gives `name` the meaning `m`, in the group open unless `global`; the
// meaning it had comes back when the group ends.
void define(std::string_view name, meaning m, bool global)
{
    auto it = macros.meanings.find(name);
    if (it == macros.meanings.end()) {
        macros.names.emplace_back(name);
        it = macros.meanings.emplace(macros.names.back(), meaning()).first;
        const size_t bit = name_bit(name);
        macros.named[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    meaning &now = it->second;
    if (global || macros.level == 0) {
        m.level = 0;
    } else {
        if (now.level != macros.level)
            macros.saved.push_back({macros.level, it->first, now});
        m.level = macros.level;
    }
    now = std::move(m);
}

// Ends the groups deeper than `level`: their local meanings go, global
// ones stay.
void end_groups_to(int level)
{
    while (!macros.saved.empty() && macros.saved.back().level > level) {
        saved_meaning &s = macros.saved.back();
        meaning &now = *find_meaning(s.name);
        if (now.level != 0)
            now = std::move(s.old);
        macros.saved.pop_back();
    }
    while (!macros.environments.empty() && macros.environments.back().level > level)
        macros.environments.pop_back();
    while (!macros.begingroups.empty() && macros.begingroups.back() > level)
        macros.begingroups.pop_back();
    if (level < macros.level)
        macros.level = level;
}

void end_environment_group(int level)
{
    end_groups_to(level - 1);
}

// `what` is "macro \name" or "environment name".
void report_not_expanded(const std::string &what, const std::string &why)
{
    if (macros.reported.insert(what).second)
        report<MSG_NOT_EXPANDED>(what.c_str(), why.c_str());
}

bool is_space_char(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

enum raw_kind { RAW_END, RAW_SPACE, RAW_PAR, RAW_OPEN, RAW_CLOSE, RAW_CS, RAW_CHAR };

struct raw_token {
    raw_kind kind;
    bool ignorable;    // a blank after a control word or a comment
    std::string name;  // as tokens compare: "\name", the character, " ", "\par"
};

// Reads the input as TeX forms tokens, keeping the text read.
struct raw_reader {
    std::string text;       // comments dropped, line feeds as CRs
    bool skipping = false;  // blanks here follow a control word or a comment
    bool ran_out = false;   // the input ended within a group
    const line_number line = linenum;  // where reading began

    bool name_char(int c) const { return is_letter(c) || (macros.at_letter && c == '@'); }

    void take()
    {
        text += static_cast<char>(ch == '\n' ? '\r' : ch);
        readch();
    }

    void skip_comment()
    {
        while (ch != '\n' && ch != -1)
            readch();
        if (ch == '\n')
            readch();
        skipping = true;
    }

    raw_kind next(raw_token &t)
    {
        t.name.clear();
        t.ignorable = false;
        while (ch == '%')
            skip_comment();
        if (ch == -1)
            return t.kind = RAW_END;
        if (is_space_char(ch)) {
            int line_ends = 0;
            while (is_space_char(ch)) {
                line_ends += ch == '\n' || ch == '\r';
                take();
            }
            if (line_ends >= 2) {
                t.name = "\\par";
                skipping = true;
                return t.kind = RAW_PAR;
            }
            t.name = " ";
            t.ignorable = skipping;
            return t.kind = RAW_SPACE;
        }
        const int c = ch;
        take();
        t.name = static_cast<char>(c);
        if (c == '\\' && name_char(ch)) {
            while (name_char(ch)) {
                t.name += static_cast<char>(ch);
                take();
            }
            skipping = true;
            return t.kind = RAW_CS;
        }
        skipping = false;
        if (c == '\\' && ch != -1) {
            // A backslash before a line end is a control space.
            if (ch == '\n' || ch == '\r') {
                readch();
                text += ' ';
                t.name += ' ';
            } else {
                t.name += static_cast<char>(ch);
                take();
            }
            return t.kind = RAW_CS;
        }
        return t.kind = c == '{' ? RAW_OPEN : c == '}' ? RAW_CLOSE : RAW_CHAR;
    }

    // Blanks, line ends and comments.
    void skip_spaces()
    {
        raw_token t;
        while (is_space_char(ch) || ch == '%') {
            if (ch == '%')
                skip_comment();
            else
                next(t);
        }
    }

    raw_kind next_nonspace(raw_token &t)
    {
        while (next(t) == RAW_SPACE) {
        }
        return t.kind;
    }

    // The rest of a group whose "{" was read, up to its "}"; its text goes
    // to `inner`.
    bool group(std::string *inner)
    {
        const size_t start = text.size();
        raw_token t;
        for (int depth = 1;;) {
            const size_t before = text.size();
            switch (next(t)) {
            case RAW_END:
                ran_out = true;
                return false;
            case RAW_OPEN:
                ++depth;
                break;
            case RAW_CLOSE:
                if (--depth == 0) {
                    if (inner)
                        *inner = text.substr(start, before - start);
                    return true;
                }
                break;
            default:
                break;
            }
        }
    }

    // One token or a braced group, after blanks.
    bool argument(std::string &arg)
    {
        skip_spaces();
        const size_t before = text.size();
        raw_token t;
        switch (next(t)) {
        case RAW_OPEN:
            return group(&arg);
        case RAW_CS:
        case RAW_CHAR:
            arg = text.substr(before);
            return true;
        default:
            return false;
        }
    }

    // After blanks, an argument in brackets, if one follows; brackets
    // within braces do not end it.
    bool optional(std::string &arg, bool &given)
    {
        skip_spaces();
        given = ch == '[';
        if (!given)
            return true;
        take();
        const size_t start = text.size();
        raw_token t;
        for (;;) {
            const size_t before = text.size();
            switch (next(t)) {
            case RAW_END:
            case RAW_CLOSE:
                return false;
            case RAW_OPEN:
                if (!group(nullptr))
                    return false;
                break;
            case RAW_CHAR:
                if (t.name == "]") {
                    arg = text.substr(start, before - start);
                    return true;
                }
                break;
            default:
                break;
            }
        }
    }

    // The tokens up to `delimiter`, at brace depth 0; a paragraph end that
    // is not the delimiter ends the search.  An argument that is one braced
    // group loses its braces.
    bool delimited(const std::vector<std::string> &delimiter, std::string &arg)
    {
        size_t start = text.size();
        std::vector<std::string> units;  // tokens at depth 0, a group as one
        std::vector<size_t> offsets;     // where each begins in `text`
        raw_token t;
        for (;;) {
            const size_t before = text.size();
            const raw_kind kind = next(t);
            if (kind == RAW_SPACE && t.ignorable) {
                if (units.empty())
                    start = text.size();
                continue;
            }
            if (kind == RAW_END || kind == RAW_CLOSE)
                return false;
            if (kind == RAW_OPEN) {
                if (!group(nullptr))
                    return false;
                t.name = "{}";
            }
            units.push_back(t.name);
            offsets.push_back(before);
            const size_t n = delimiter.size();
            if (units.size() >= n &&
                std::equal(delimiter.begin(), delimiter.end(), units.end() - static_cast<long>(n))) {
                const size_t end = offsets[units.size() - n];
                arg = text.substr(start, end - start);
                if (units.size() == n + 1 && units[0] == "{}")
                    arg = arg.substr(1, arg.size() - 2);
                // The line end before a blank line is a blank of its own.
                if (units[units.size() - n] == "\\par" && text[end] != '\\')
                    arg += ' ';
                return true;
            }
            if (kind == RAW_PAR)
                return false;
        }
    }
};

bool within_bounds(size_t length, const std::string &what);

// Puts what was read back before the input, to be converted as it would
// have been.  What a use read in vain counts as expanded text, so that
// uses that read far and fail again and again stop.
macro_outcome give_back(raw_reader &r, const std::string &what = std::string())
{
    if (!what.empty())
        within_bounds(r.text.size(), what);
    push_text(r.text);
    return MACRO_NONE;
}

// A definition whose body the input ends in is dropped with it, as the
// conversion without -x drops it.
macro_outcome give_back_or_drop(raw_reader &r)
{
    if (!r.ran_out)
        return give_back(r);
    const line_number now = linenum;
    linenum = r.line;
    report<MSG_UNCLOSED_AT_EOF>();
    linenum = now;
    return MACRO_EXPANDED;
}

// The reason a definition is not expanded, or nothing.  An \edef read as
// \def cannot use the meaning its name had.
std::string refusal(const std::string &name, const std::string &text, bool edef)
{
    if (name.find('@') != std::string::npos)
        return "uses \\makeatletter";
    for (size_t i = 0; i < text.size(); ++i) {
        // A character code, as in \char`\{, is a number to TeX.
        if (text[i] == '`' && i + 1 < text.size() && text[i + 1] == '\\')
            return "uses " + text.substr(i, 3);
        if (text[i] != '\\')
            continue;
        // Names with @ are the internal commands of packages, meant to be
        // used under \makeatletter.
        size_t j = i + 1;
        while (j < text.size() && (is_letter(static_cast<unsigned char>(text[j])) || text[j] == '@'))
            ++j;
        if (j == i + 1) {
            ++i;  // a control symbol
            continue;
        }
        const std::string word = text.substr(i, j - i);
        bool primitive = (word.size() > 2 && word.find('@') != std::string::npos) ||
                         (word.compare(0, 3, "\\if") == 0 && word != "\\iff");
        for (const char *p : primitives)
            primitive = primitive || word == p;
        if (primitive)
            return "uses " + word;
        if (edef && word == name)
            return "\\edef uses " + word;
        i = j - 1;
    }
    return std::string();
}

// The text that converts as the printable ASCII character `c` alone, or
// nothing where there is none.
std::string character_text(int c)
{
    if (c == '\\')
        return "\\textbackslash{}";
    if (strchr("{}#$%&_", c))
        return std::string("\\") + static_cast<char>(c);
    if (c > ' ' && c < 0x7f && c != '~' && c != '^')
        return std::string(1, static_cast<char>(c));
    return std::string();
}

// \char with a character code (`\c, `c, "hex, 'octal, decimal), the way
// documents print a backslash or a brace, becomes that character; other
// uses of \char stay, and refuse the definition.  So does one in the
// definition of the very command that would print the character.
void put_characters_for_codes(std::string &text, const std::string &name)
{
    static const char CHAR[] = "\\char";
    for (size_t at = text.find(CHAR); at != std::string::npos; at = text.find(CHAR, at + 1)) {
        size_t i = at + 5;
        if (i < text.size() && is_letter(static_cast<unsigned char>(text[i])))
            continue;  // a longer name
        while (i < text.size() && text[i] == ' ')
            ++i;
        int code = -1;
        if (i + 1 < text.size() && text[i] == '`') {
            i += text[i + 1] == '\\' && i + 2 < text.size() ? 2 : 1;
            code = static_cast<unsigned char>(text[i++]);
        } else if (i < text.size() && (text[i] == '"' || text[i] == '\'' || is_digit(static_cast<unsigned char>(text[i])))) {
            const int base = text[i] == '"' ? 16 : text[i] == '\'' ? 8 : 10;
            i += base != 10;
            const size_t digits = i;
            code = 0;
            while (i < text.size() && code < 256 && isxdigit(static_cast<unsigned char>(text[i])) &&
                   (base == 16 || (text[i] >= '0' && text[i] - '0' < base))) {
                code = code * base + (is_digit(static_cast<unsigned char>(text[i])) ? text[i] - '0'
                                                                                      : (text[i] | 0x20) - 'a' + 10);
                ++i;
            }
            if (i == digits)
                code = -1;
        }
        const std::string character = code >= 0 && code < 256 ? character_text(code) : std::string();
        const bool ends_group = character.size() > 2 && character.compare(character.size() - 2, 2, "{}") == 0;
        if (character.empty() || character.substr(0, character.size() - (ends_group ? 2 : 0)) == name)
            continue;
        // A blank that ends the number belongs to it.
        if (i < text.size() && text[i] == ' ' && text[i - 1] != '`')
            ++i;
        text.replace(at, i - at, character);
    }
}

// A body's text in pieces: "#n" a parameter up to `params`, "##" a "#".
std::vector<body_piece> parse_body(const std::string &text, int params)
{
    std::vector<body_piece> pieces(1, body_piece{std::string(), 0});
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            pieces.back().text += text.substr(i, 2);
            ++i;
        } else if (c == '#' && i + 1 < text.size() && text[i + 1] == '#') {
            pieces.back().text += '#';
            ++i;
        } else if (c == '#' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] - '0' <= params) {
            pieces.back().param = text[i + 1] - '0';
            pieces.push_back(body_piece{std::string(), 0});
            ++i;
        } else {
            pieces.back().text += c;
        }
    }
    return pieces;
}

std::string substitute(const std::vector<body_piece> &body, const std::vector<std::string> &args)
{
    std::string text;
    for (const body_piece &piece : body) {
        text += piece.text;
        if (piece.param)
            text += args[static_cast<size_t>(piece.param - 1)];
    }
    return text;
}

// Records a definition; one that uses primitives is reported once and
// leaves its uses as they were converted without it.
void record(const std::string &key, const std::string &name, macro_def def, std::string body,
            std::string end_body, bool environment, bool global, bool edef = false)
{
    put_characters_for_codes(body, name);
    put_characters_for_codes(end_body, name);
    std::string why = refusal(name, body, edef);
    if (why.empty())
        why = refusal(name, end_body, false);
    meaning m;
    if (!why.empty()) {
        report_not_expanded(environment ? "environment " + name : "macro " + name, why);
        m.kind = meaning::REFUSED;
    } else {
        def.body = parse_body(body, def.params);
        if (environment)
            def.end_body = parse_body(end_body, 0);
        m.kind = environment ? meaning::ENVIRONMENT : meaning::MACRO;
        m.def = std::make_shared<const macro_def>(std::move(def));
    }
    define(key, std::move(m), global);
}

// What a control sequence means now, for \let.
meaning meaning_of(const std::string &name)
{
    if (const meaning *now = find_meaning(name))
        if (now->kind != meaning::NONE)
            return *now;
    meaning m;
    if (name.size() > 2 || is_letter(static_cast<unsigned char>(name[1]))) {
        m.builtin = find_command(name.c_str(), name.size());
        m.kind = m.builtin ? meaning::BUILTIN : meaning::UNKNOWN;
        m.text = name;
    } else {
        m.builtin = lookup_slash_char(static_cast<unsigned char>(name[1]));
        m.kind = meaning::BUILTIN;
        m.text = tokenbuffer;
    }
    return m;
}

// [n] and [default] of the LaTeX forms.
bool read_param_count(raw_reader &r, macro_def &def)
{
    std::string count;
    bool given;
    if (!r.optional(count, given))
        return false;
    if (!given)
        return true;
    while (!count.empty() && is_space_char(static_cast<unsigned char>(count.back())))
        count.pop_back();
    if (count.size() != 1 || !is_digit(static_cast<unsigned char>(count[0])))
        return false;
    def.params = count[0] - '0';
    if (def.params > 0 && !r.optional(def.default_arg, def.has_default))
        return false;
    return true;
}

// \newcommand, \renewcommand, \providecommand, \DeclareRobustCommand.
macro_outcome define_command(raw_reader &r, bool provide)
{
    r.skip_spaces();
    if (ch == '*')
        r.take();
    r.skip_spaces();
    raw_token t;
    const bool braced = ch == '{';
    if (braced)
        r.next(t);
    if (r.next_nonspace(t) != RAW_CS)
        return give_back(r);
    const std::string name = t.name;
    if (braced && r.next_nonspace(t) != RAW_CLOSE)
        return give_back(r);
    macro_def def;
    std::string body;
    if (!read_param_count(r, def) || !r.argument(body))
        return give_back_or_drop(r);
    const meaning *now = find_meaning(name);
    const bool defined = (now && now->kind != meaning::NONE) || meaning_of(name).kind != meaning::UNKNOWN;
    if (!(provide && defined))
        record(name, name, std::move(def), body, std::string(), false, true);
    return MACRO_EXPANDED;
}

// The braced name of an environment: a word of at most 255 characters,
// read no further, as every \begin and \end is looked at.
bool environment_name(raw_reader &r, std::string &name)
{
    r.skip_spaces();
    if (ch != '{')
        return false;
    r.take();
    r.skip_spaces();
    while (ch != -1 && ch != '}' && ch != '{' && ch != '%' && ch != '\\' && !is_space_char(ch) && name.size() < 255) {
        name += static_cast<char>(ch);
        r.take();
    }
    r.skip_spaces();
    if (ch != '}' || name.empty())
        return false;
    r.take();
    r.skipping = false;
    return true;
}

// \newenvironment and \renewenvironment.
macro_outcome define_environment(raw_reader &r)
{
    r.skip_spaces();
    if (ch == '*')
        r.take();
    std::string name;
    macro_def def;
    std::string begin_code, end_code;
    if (!environment_name(r, name) || !read_param_count(r, def) || !r.argument(begin_code) ||
        !r.argument(end_code))
        return give_back_or_drop(r);
    record("{" + name, name, std::move(def), begin_code, end_code, true, true);
    macros.environments_defined = true;
    return MACRO_EXPANDED;
}

// \def and its kin: the name, the parameter text, the body.
macro_outcome define_def(raw_reader &r, bool global, bool edef)
{
    raw_token t;
    if (r.next_nonspace(t) != RAW_CS)
        return give_back(r);
    const std::string name = t.name;
    macro_def def;
    // A parameter text is short; a long one is no definition to take.
    for (int tokens = 0; tokens < 64; ++tokens) {
        switch (r.next(t)) {
        case RAW_END:
        case RAW_CLOSE:
            return give_back(r);
        case RAW_OPEN: {
            std::string body;
            if (!r.group(&body))
                return give_back_or_drop(r);
            record(name, name, std::move(def), body, std::string(), false, global, edef);
            return MACRO_EXPANDED;
        }
        case RAW_SPACE:
            if (t.ignorable)
                continue;
            break;
        case RAW_CHAR:
            if (t.name == "#") {
                // Parameters are numbered in order; "#{" is not taken.
                if (ch != '1' + def.params || def.params == 9)
                    return give_back(r);
                r.take();
                ++def.params;
                def.delimiters.emplace_back();
                continue;
            }
            break;
        default:
            break;
        }
        def.delimiters.back().push_back(t.name);
    }
    return give_back(r);
}

// \let\a\b, \let\a=\b, \let\a=c.
macro_outcome define_let(raw_reader &r, bool global)
{
    raw_token t;
    if (r.next_nonspace(t) != RAW_CS)
        return give_back(r);
    const std::string name = t.name;
    while (is_space_char(ch))
        r.take();
    if (ch == '=') {
        r.take();
        if (ch == ' ')
            r.take();
    }
    meaning m;
    switch (r.next(t)) {
    case RAW_END:
        return give_back(r);
    case RAW_CS:
    case RAW_PAR:
        m = meaning_of(t.name);
        break;
    default:
        m.kind = meaning::CHARACTER;
        m.text = t.name;
        break;
    }
    define(name, std::move(m), global);
    return MACRO_EXPANDED;
}

// \global, \long and the like before a definition.
macro_outcome define_with_prefix(raw_reader &r, bool global)
{
    raw_token t;
    for (;;) {
        if (r.next_nonspace(t) != RAW_CS)
            return give_back(r);
        const meaning *m = find_meaning(t.name);
        if (!m || m->kind != meaning::DEFINER)
            return give_back(r);
        switch (m->what) {
        case GLOBAL:
            global = true;
            continue;
        case LONG:
            continue;
        case DEF:
        case GDEF:
        case EDEF:
        case XDEF:
            return define_def(r, global || m->what == GDEF || m->what == XDEF, m->what == EDEF || m->what == XDEF);
        case LET:
            return define_let(r, global);
        default:
            return give_back(r);
        }
    }
}

// Within the bounds on expanded text: that of the run, which is the bound
// on inserted text, and that of one use with the expansions within it,
// which stops a macro that runs away long before.  `what` names the macro.
bool within_bounds(size_t length, const std::string &what)
{
    const unsigned long long cost = length + EXPANSION_COST;
    if (pushed_depth() == 0) {
        macros.use_bytes = 0;
        macros.use_bound = (1ull << 20) + 16 * cost;
    }
    const unsigned long long run_bound = (4ull << 20) + 16 * input_bytes;
    if (macros.expanded_bytes + cost > run_bound) {
        if (!macros.exhausted)
            report<MSG_EXPANSION_TOO_LONG>(what.c_str(), run_bound);
        macros.exhausted = true;
        return false;
    }
    if (macros.use_bytes + cost > macros.use_bound) {
        report_not_expanded(what, "expanded text would pass " + std::to_string(macros.use_bound) + " bytes");
        return false;
    }
    macros.expanded_bytes += cost;
    macros.use_bytes += cost;
    return true;
}

// Reads the arguments of a use of `def`.
bool read_arguments(raw_reader &r, const macro_def &def, std::vector<std::string> &args)
{
    raw_token t;
    for (const std::string &token : def.delimiters[0]) {
        do
            r.next(t);
        while (t.kind == RAW_SPACE && t.ignorable);
        if (t.kind == RAW_END || t.name != token)
            return false;
    }
    args.assign(static_cast<size_t>(def.params), std::string());
    for (int i = 1; i <= def.params; ++i) {
        std::string &arg = args[static_cast<size_t>(i - 1)];
        bool given = false;
        if (i == 1 && def.has_default) {
            if (!r.optional(arg, given))
                return false;
            if (!given)
                arg = def.default_arg;
        } else if (static_cast<size_t>(i) < def.delimiters.size() && !def.delimiters[static_cast<size_t>(i)].empty()) {
            if (!r.delimited(def.delimiters[static_cast<size_t>(i)], arg))
                return false;
        } else if (!r.argument(arg)) {
            return false;
        }
    }
    return true;
}

// Puts `text` in place of a use of the macro `what` names, within the
// bound.  A runaway expansion is dropped whole.
macro_outcome put_in_place(raw_reader &r, const std::string &what, const std::string &text,
                           void (*done)(int) = nullptr, int arg = 0)
{
    // A use within expanded text is part of the expansion that ran away.
    const bool within_expansion = pushed_depth() > 0 && macros.use_bytes > 0;
    if (!within_bounds(text.size(), what)) {
        if (within_expansion) {
            drop_pushed_text();
            return MACRO_EXPANDED;
        }
        return give_back(r);
    }
    push_text(text, done, arg);
    return MACRO_EXPANDED;
}

// True, after the expansion under way is dropped, when one more would
// nest too deep: each brings its text and the lookahead after it.
bool too_deep(const std::string &what)
{
    if (pushed_depth() < 2 * MAX_EXPANSION_DEPTH)
        return false;
    report_not_expanded(what, "expansion nested more than " + std::to_string(MAX_EXPANSION_DEPTH) + " deep");
    drop_pushed_text();
    return true;
}

macro_outcome expand_macro(const std::string &name, const macro_def &def, bool name_ends_text)
{
    const bool word = !name_ends_text && (is_letter(static_cast<unsigned char>(name[1])) || name[1] == '@');
    raw_reader r;
    r.skipping = word;
    if (word && def.params == 0 && def.delimiters[0].empty())
        while (ch == ' ' || ch == '\t')
            readch();
    std::vector<std::string> args;
    if (!read_arguments(r, def, args)) {
        report<MSG_USE_MISMATCH>(name.c_str());
        return give_back(r, "macro " + name);
    }
    return put_in_place(r, "macro " + name, substitute(def.body, args));
}

// \begin and \end of the document's environments; any other is given back.
// True when the braced name that follows, seen whole in the input buffer,
// is not a document environment: nothing needs to be read.
bool names_other_environment()
{
    if (ch != '{')
        return false;
    const unsigned char *p = f->pos;
    while (p != f->end && (is_word_char(*p) || *p == '*'))
        ++p;
    if (p == f->end || *p != '}')
        return false;
    std::string key = "{";
    key.append(reinterpret_cast<const char *>(f->pos), static_cast<size_t>(p - f->pos));
    const meaning *m = find_meaning(key);
    return !m || m->kind != meaning::ENVIRONMENT;
}

macro_outcome expand_environment(raw_reader &r, bool begin)
{
    std::string name;
    if (!environment_name(r, name))
        return give_back(r);
    const meaning *m = find_meaning("{" + name);
    if (!m || m->kind != meaning::ENVIRONMENT)
        return give_back(r);
    const std::shared_ptr<const macro_def> def = m->def;
    const std::string shown = (begin ? "\\begin{" : "\\end{") + name + "}";
    const std::string what = "environment " + name;
    if (too_deep(what))
        return MACRO_EXPANDED;
    if (begin) {
        std::vector<std::string> args;
        if (!read_arguments(r, *def, args)) {
            report<MSG_USE_MISMATCH>(shown.c_str());
            return give_back(r, what);
        }
        const int level = ++macros.level;
        macros.environments.push_back({name, level});
        return put_in_place(r, what, substitute(def->body, args));
    }
    if (!macros.environments.empty() && macros.environments.back().name == name) {
        const int level = macros.environments.back().level;
        macros.environments.pop_back();
        return put_in_place(r, what, substitute(def->end_body, {}), end_environment_group, level);
    }
    return put_in_place(r, what, substitute(def->end_body, {}));
}

macro_outcome run_definer(definer what)
{
    raw_reader r;
    r.skipping = true;
    switch (what) {
    case NEWCOMMAND:
    case PROVIDECOMMAND:
        return define_command(r, what == PROVIDECOMMAND);
    case NEWENVIRONMENT:
        return define_environment(r);
    case DEF:
    case GDEF:
    case EDEF:
    case XDEF:
        return define_def(r, what == GDEF || what == XDEF, what == EDEF || what == XDEF);
    case LET:
        return define_let(r, false);
    case GLOBAL:
    case LONG:
        return define_with_prefix(r, what == GLOBAL);
    case BEGIN:
    case END:
        if (!macros.environments_defined || macros.exhausted || names_other_environment())
            return MACRO_NONE;
        return expand_environment(r, what == BEGIN);
    case MAKEATLETTER:
    case MAKEATOTHER:
        macros.at_letter = what == MAKEATLETTER;
        break;
    case BEGINGROUP:
        macros.begingroups.push_back(++macros.level);
        break;
    case ENDGROUP:
        if (!macros.begingroups.empty()) {
            const int level = macros.begingroups.back();
            end_groups_to(level - 1);
        }
        break;
    }
    while (ch == ' ' || ch == '\t')
        readch();
    return MACRO_EXPANDED;
}

}  // namespace

namespace {

// A name that has a meaning: kept apart from the bit test, which is all
// that most control words meet.
__attribute__((noinline)) macro_outcome expand_meant(std::string_view name, bool name_ends_text,
                                                     const cmd_entry **token)
{
    const meaning *found = find_meaning(name);
    if (!found)
        return MACRO_NONE;
    const meaning m = *found;  // definitions may change the entry
    const std::string own(name);  // the name may lie in the token buffer
    macro_outcome outcome = MACRO_NONE;
    switch (m.kind) {
    case meaning::NONE:
    case meaning::REFUSED:
    case meaning::ENVIRONMENT:
        return MACRO_NONE;
    case meaning::DEFINER:
        outcome = run_definer(static_cast<definer>(m.what));
        break;
    case meaning::MACRO:
        if (macros.exhausted)
            return MACRO_NONE;
        outcome = too_deep("macro " + own) ? MACRO_EXPANDED : expand_macro(own, *m.def, name_ends_text);
        break;
    case meaning::BUILTIN:
        memcpy(tokenbuffer, m.text.c_str(), m.text.size() + 1);
        *token = m.builtin;
        return MACRO_TOKEN;
    case meaning::UNKNOWN:
        memcpy(tokenbuffer, own.c_str(), own.size() + 1);
        report_unknown_command(tokenbuffer);
        *token = &extended_untranslated;
        return MACRO_TOKEN;
    case meaning::CHARACTER: {
        if (macros.exhausted)
            return MACRO_NONE;
        raw_reader r;
        outcome = too_deep("macro " + own) ? MACRO_EXPANDED : put_in_place(r, "macro " + own, m.text);
        break;
    }
    }
    if (outcome == MACRO_EXPANDED)
        tokenbuffer[0] = '\0';
    return outcome;
}

}  // namespace

macro_outcome expand_control_sequence(std::string_view name, bool name_ends_text, const cmd_entry **token)
{
    if (!has_bit(name_bit(name)))
        return MACRO_NONE;
    return expand_meant(name, name_ends_text, token);
}

bool defines_macro(std::string_view name)
{
    if (!has_bit(name_bit(name)))
        return false;
    const meaning *m = find_meaning(name);
    return m && m->kind == meaning::MACRO;
}

int open_macro_group()
{
    return ++macros.level;
}

void close_macro_group(int level)
{
    end_groups_to(level - 1);
}

void initialize_macros()
{
    for (const auto &d : definers) {
        meaning m;
        m.kind = meaning::DEFINER;
        m.what = d.kind;
        define(d.name, std::move(m), true);
    }
}
