// The document's definitions: \newcommand and its kin, \def and its kin,
// \let, \newenvironment and \renewenvironment, read with the raw reader;
// a definition that cannot be had by putting text in place is refused.
#include "macro_definitions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag.h"
#include "macro_scopes.h"
#include "paths.h"
#include "raw_reader.h"
#include "textrun.h"

namespace {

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
    {"\\char",                CHAR},
    {"\\catcode",             CATCODE},
    {"\\lstnewenvironment",   LSTNEWENVIRONMENT},
    {"\\DefineVerbatimEnvironment", DEFINEVERBATIMENVIRONMENT},
    {"\\newminted",           NEWMINTED},
    {"\\newtcblisting",       NEWTCBLISTING},
    {"\\DeclareTCBListing",   DECLARETCBLISTING},
    {"\\NewDocumentEnvironment", NEWDOCUMENTENVIRONMENT},
    {"\\RenewDocumentEnvironment", NEWDOCUMENTENVIRONMENT},
    {"\\ProvideDocumentEnvironment", NEWDOCUMENTENVIRONMENT},
    {"\\DeclareDocumentEnvironment", NEWDOCUMENTENVIRONMENT},
    {"\\usepackage",          USEPACKAGE},
    {"\\RequirePackage",      USEPACKAGE},
    {"\\documentclass",       DOCUMENTCLASS},
    {"\\LoadClass",           DOCUMENTCLASS},
    {"\\documentstyle",       DOCUMENTSTYLE},
};

// What begins the content of verbatim environments, in the code that
// begins an environment: one of them makes that environment verbatim.
const char *const verbatim_starts[] = {
    "\\verbatim",         "\\Verbatim",         "\\BVerbatim",         "\\LVerbatim",
    "\\VerbatimEnvironment", "\\lstlisting",     "\\minted",           "\\begin{verbatim}",
    "\\begin{verbatim*}", "\\begin{Verbatim}",  "\\begin{BVerbatim}",  "\\begin{LVerbatim}",
    "\\begin{lstlisting}", "\\begin{minted}",    "\\begin{tcblisting}", "\\tcblisting",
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

}  // namespace

void report_not_expanded(const std::string &what, const std::string &why)
{
    if (run.macros.reported.insert(what).second)
        report<MSG_NOT_EXPANDED>(what.c_str(), why.c_str());
}

namespace {

// Puts what was read back before the input: no definition is taken.
bool give_back(raw_reader &r)
{
    r.give_back();
    return false;
}

// A definition whose body the input ends in is dropped with it, as the
// conversion without -x drops it.
bool give_back_or_drop(raw_reader &r)
{
    if (!r.ran_out)
        return give_back(r);
    const line_number now = current_line();
    set_current_line(r.line);
    report<MSG_UNCLOSED_AT_EOF>();
    set_current_line(now);
    return true;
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

// The character code that `text` gives \char at `i` (`\c, `c, "hex,
// 'octal, decimal, after blanks), `i` then past it; -1 when there is
// none, or the text ends before the number does.
int character_code(std::string_view text, size_t &i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i + 1 < text.size() && text[i] == '`') {
        i += text[i + 1] == '\\' && i + 2 < text.size() ? 2 : 1;
        return static_cast<unsigned char>(text[i++]);
    }
    if (i == text.size() || !(text[i] == '"' || text[i] == '\'' || is_digit(static_cast<unsigned char>(text[i]))))
        return -1;
    const int base = text[i] == '"' ? 16 : text[i] == '\'' ? 8 : 10;
    i += base != 10;
    const size_t digits = i;
    int code = 0;
    while (i < text.size() && code < 256 && isxdigit(static_cast<unsigned char>(text[i])) &&
           (base == 16 || (text[i] >= '0' && text[i] - '0' < base))) {
        code = code * base + (is_digit(static_cast<unsigned char>(text[i])) ? text[i] - '0'
                                                                              : (text[i] | 0x20) - 'a' + 10);
        ++i;
    }
    return i == digits || i == text.size() ? -1 : code;
}

// The text of \char with the code `code`, or nothing where there is none.
std::string code_text(int code)
{
    return code >= 0 && code < 256 ? character_text(code) : std::string();
}

// \char with a character code, the way documents print a backslash or a
// brace, becomes that character; other uses of \char stay, and refuse the
// definition.  So does one in the definition of the very command that
// would print the character.
void put_characters_for_codes(std::string &text, const std::string &name)
{
    static const char CHAR[] = "\\char";
    for (size_t at = text.find(CHAR); at != std::string::npos; at = text.find(CHAR, at + 1)) {
        size_t i = at + 5;
        if (i < text.size() && is_letter(static_cast<unsigned char>(text[i])))
            continue;  // a longer name
        // The end of the text ends the number too.
        const std::string character = code_text(character_code(text + ' ', i));
        const bool ends_group = character.size() > 2 && character.compare(character.size() - 2, 2, "{}") == 0;
        if (character.empty() || character.substr(0, character.size() - (ends_group ? 2 : 0)) == name)
            continue;
        // A blank that ends the number belongs to it.
        if (i < text.size() && text[i] == ' ' && text[i - 1] != '`')
            ++i;
        text.replace(at, std::min(i, text.size()) - at, character);
    }
}

// True when `body` is the character `name` stands for, as \def\_{\char'137}
// within a definition has it once its code is put in: the name keeps the
// vocabulary's meaning, which is no loop.
bool is_own_character(const std::string &name, const std::string &body)
{
    const std::string own = name == "\\textbackslash" ? character_text('\\')
                            : name.size() == 2      ? character_text(static_cast<unsigned char>(name[1]))
                                                    : std::string();
    return !own.empty() && own.compare(0, name.size(), name) == 0 && body == own;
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


// Records a definition; one that uses primitives is reported once and
// leaves its uses as they were converted without it.
void record(const std::string &key, const std::string &name, macro_def def, std::string body,
            std::string end_body, bool environment, bool global, bool edef = false)
{
    put_characters_for_codes(body, name);
    put_characters_for_codes(end_body, name);
    meaning m;
    if (!environment && def.params == 0 && def.delimiters[0].empty() && is_own_character(name, body)) {
        define(key, std::move(m), global);
        return;
    }
    std::string why = refusal(name, body, edef);
    if (why.empty())
        why = refusal(name, end_body, false);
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
        m.text = token_text();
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
bool define_command(raw_reader &r, bool provide)
{
    r.skip_spaces();
    if (peek_char() == '*')
        r.take();
    r.skip_spaces();
    raw_token t;
    const bool braced = peek_char() == '{';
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
    return true;
}

// True when `begin_code` starts verbatim content.
bool starts_verbatim(const std::string &begin_code)
{
    for (const char *start : verbatim_starts)
        for (size_t at = begin_code.find(start); at != std::string::npos; at = begin_code.find(start, at + 1)) {
            const size_t end = at + strlen(start);
            if (end == begin_code.size() || !is_letter(static_cast<unsigned char>(begin_code[end])))
                return true;
        }
    return false;
}

// The environment `name` is copied as `like`'s content is, up to its own
// end; a meaning the document gave it before goes.
void define_verbatim(const std::string &name, const char *like)
{
    define_env_like(name, like);
    define("{" + name, meaning(), true);
}

// \newenvironment and \renewenvironment.
bool define_environment(raw_reader &r)
{
    r.skip_spaces();
    if (peek_char() == '*')
        r.take();
    std::string name;
    macro_def def;
    std::string begin_code, end_code;
    if (!r.environment_name(name) || !read_param_count(r, def) || !r.argument(begin_code) ||
        !r.argument(end_code))
        return give_back_or_drop(r);
    if (starts_verbatim(begin_code)) {
        define_verbatim(name, def.params ? "lstlisting" : "verbatim");
        return true;
    }
    record("{" + name, name, std::move(def), begin_code, end_code, true, true);
    run.macros.environments_defined = true;
    return true;
}

// True when the input's buffer holds the name, the parameter list
// and the begin code of an xparse environment whole, and that code starts
// verbatim content.  Only then is the definition read: text read and given
// back does not convert as it stood, its line ends no longer ending lines.
bool verbatim_environment_ahead()
{
    const std::string ahead = chars_ahead(4096);
    if (ahead.empty())
        return false;
    size_t i = 0, start = 0;
    for (int group = 0; group < 3; ++group) {
        while (i < ahead.size() && is_space_char(static_cast<unsigned char>(ahead[i])))
            ++i;
        if (i == ahead.size() || ahead[i] != '{')
            return false;
        start = i;
        for (int depth = 0; i < ahead.size(); ++i) {
            if (ahead[i] == '\\')
                ++i;
            else if (ahead[i] == '{')
                ++depth;
            else if (ahead[i] == '}' && --depth == 0)
                break;
        }
        if (i >= ahead.size())
            return false;
        ++i;
    }
    return starts_verbatim(ahead.substr(start, i - start));
}

// The definers of verbatim environments of the listings, fancyvrb, minted
// and tcolorbox packages, and the xparse form of an environment that
// begins a verbatim one; the arguments of a use stand on the line that
// begins it.  Any other xparse environment is left to the vocabulary.
bool define_verbatim_environment(raw_reader &r, definer what)
{
    std::string name, ignored;
    bool given = false;
    macro_def def;
    bool read = true;
    switch (what) {
    case LSTNEWENVIRONMENT:
        read = r.environment_name(name) && read_param_count(r, def) && r.argument(ignored) && r.argument(ignored);
        break;
    case DEFINEVERBATIMENVIRONMENT:
        read = r.environment_name(name) && r.argument(ignored) && r.argument(ignored);
        break;
    case NEWMINTED:
        // [environment]{language}{options}: the name is the language's
        // with "code" unless given.
    {
        std::string language;
        read = r.optional(name, given) && r.argument(language) && r.argument(ignored);
        if (name.empty())
            name = language + "code";
        break;
    }
    case NEWTCBLISTING:
        read = r.optional(ignored, given) && r.environment_name(name) && read_param_count(r, def) &&
               r.argument(ignored);
        break;
    case DECLARETCBLISTING:
        read = r.optional(ignored, given) && r.environment_name(name) && r.argument(ignored) &&
               r.argument(ignored);
        break;
    case NEWDOCUMENTENVIRONMENT:
        if (!verbatim_environment_ahead())
            return false;
        read = r.environment_name(name) && r.argument(ignored) && r.argument(ignored) && r.argument(ignored);
        break;
    default:
        return give_back(r);
    }
    if (!read)
        return give_back_or_drop(r);
    define_verbatim(name, "lstlisting");
    return true;
}

// \def and its kin: the name, the parameter text, the body.
// \def|{\verb|}, | made active before: | begins and ends verbatim text.
bool define_short_verb(raw_reader &r, const std::string &character)
{
    raw_token t;
    std::string body;
    if (character.size() != 1 || r.next_nonspace(t) != RAW_OPEN || !r.group(&body) ||
        body != "\\verb" + character)
        return give_back(r);
    make_short_verb(character[0], true);
    return true;
}

// \catcode`\|=12 (or `|, \other): a short verbatim character is an
// ordinary one until the group ends.  The assignment is read only when it
// is one of those, whole in the input's buffer; any other converts as it
// did.
bool assign_category()
{
    const std::string ahead = chars_ahead(24);
    if (ahead.empty())
        return false;
    size_t n = 0;
    const auto skip_blanks = [&] {
        while (n < ahead.size() && (ahead[n] == ' ' || ahead[n] == '\t'))
            ++n;
    };
    skip_blanks();
    if (n == ahead.size() || ahead[n++] != '`')
        return false;
    if (n < ahead.size() && ahead[n] == '\\')
        ++n;
    if (n == ahead.size() || !is_short_verb(ahead[n]))
        return false;
    const unsigned char character = static_cast<unsigned char>(ahead[n++]);
    skip_blanks();
    if (n < ahead.size() && ahead[n] == '=')
        ++n;
    skip_blanks();
    int code = -1;
    if (ahead.compare(n, 6, "\\other") == 0 && n + 6 < ahead.size() &&
        !is_letter(static_cast<unsigned char>(ahead[n + 6]))) {
        code = 12;
        n += 6;
    } else {
        for (; n < ahead.size() && isdigit(static_cast<unsigned char>(ahead[n])) && code < 100; ++n)
            code = (code < 0 ? 0 : 10 * code) + (ahead[n] - '0');
    }
    if (code < 0 || code > 15 || code == 13 || n == ahead.size())
        return false;
    skip_blanks();  // a blank ends the number or the control word
    while (n-- > 0)
        pass_char();
    suspend_short_verb(character);
    return true;
}

bool define_def(raw_reader &r, bool global, bool edef)
{
    raw_token t;
    const raw_kind kind = r.next_nonspace(t);
    if (kind == RAW_CHAR)
        return define_short_verb(r, t.name);
    if (kind != RAW_CS)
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
            return true;
        }
        case RAW_SPACE:
            if (t.ignorable)
                continue;
            break;
        case RAW_CHAR:
            if (t.name == "#") {
                // Parameters are numbered in order; "#{" is not taken.
                if (peek_char() != '1' + def.params || def.params == 9)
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
bool define_let(raw_reader &r, bool global)
{
    raw_token t;
    if (r.next_nonspace(t) != RAW_CS)
        return give_back(r);
    const std::string name = t.name;
    while (is_space_char(peek_char()))
        r.take();
    if (peek_char() == '=') {
        r.take();
        if (peek_char() == ' ')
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
    return true;
}

// \global, \long and the like before a definition.
bool define_with_prefix(raw_reader &r, bool global)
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

// \char in the text with a code that the input's buffer holds whole: the
// character takes its place.  Any other is the vocabulary's.
bool put_character()
{
    const std::string ahead = chars_ahead(8);
    size_t end = 0;
    const std::string character = ahead.empty() ? std::string() : code_text(character_code(ahead, end));
    if (character.empty())
        return false;
    if (ahead[end] == ' ' && ahead[end - 1] != '`')
        ++end;
    while (end-- > 0)
        pass_char();
    push_text(character);
    return true;
}

// Packages and classes read within one another: more is no real document.
constexpr int MAX_PACKAGE_DEPTH = 32;

// Reads the file `fp`, named `name`, for its definitions: the definers in
// it run, '@' a letter as in any package, and nothing else of it is
// converted.  The input after the command that loads it reads on as it
// would have.
void read_definitions(FILE *fp, const std::string &name)
{
    instream *const outer = input_stream();
    const int ahead = peek_char();
    const line_number line = current_line();
    const char *const outer_name = current_file_name();
    const bool at_letter = run.macros.at_letter;
    const file_reports reports = begin_file_reports();
    set_input_stream(instream_open(fp));
    set_current_file_name(name.c_str());
    set_current_line(0);
    set_lookahead('\n');
    run.macros.at_letter = true;
    // Nothing of it is converted, so no command of it is unknown.
    const bool unknowns = report_unknown_commands(false);
    ++run.macros.package_depth;
    while (peek_char() != -1) {
        const cmd_entry *token = get_token();
        if (token != &control_sequence) {
            if (token && strcmp(token->name, "\\endinput") == 0)
                break;
            continue;
        }
        const meaning *m = find_meaning(control_sequence_name());
        // A package's braces open no group that would end its \catcode.
        if (m && m->kind == meaning::DEFINER && m->what != BEGIN && m->what != END && m->what != CHAR &&
            m->what != CATCODE)
            run_definition(static_cast<definer>(m->what));
    }
    --run.macros.package_depth;
    if (input_stream()->error) {
        system_error(name.c_str(), input_stream()->error);
        mark_source_incomplete();
    }
    instream_close(input_stream());
    run.macros.at_letter = at_letter;
    report_unknown_commands(unknowns);
    end_file_reports(reports);
    set_input_stream(outer);
    set_current_file_name(outer_name);
    set_current_line(line);
    set_lookahead(ahead);
}

// Each of the comma-separated `names` with `suffix` that is found beside
// the source or on the search path, and not read before, is read for its
// definitions; installed packages are not on that path.  True when one
// was read.
bool read_local_files(const std::string &names, const char *suffix)
{
    bool read = false;
    for (size_t from = 0; from <= names.size();) {
        size_t comma = names.find(',', from);
        if (comma == std::string::npos)
            comma = names.size();
        std::string name = names.substr(from, comma - from);
        from = comma + 1;
        name.erase(0, name.find_first_not_of(" \t\r\n"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        if (name.empty() || name.find_first_of("\\{}") != std::string::npos)
            continue;
        name += suffix;
        if (run.macros.packages_read.count(name))
            continue;
        FILE *fp = locateTexFile(name.c_str());
        if (!fp)
            continue;
        // One too deep is reported once, and not read.
        const std::string &kept = *run.macros.packages_read.insert(name).first;
        if (run.macros.package_depth >= MAX_PACKAGE_DEPTH) {
            fclose(fp);
            report<MSG_INCLUDED_TOO_DEEP>(kept.c_str(), MAX_PACKAGE_DEPTH);
            continue;
        }
        read_definitions(fp, kept);
        read = true;
    }
    return read;
}

// \usepackage[options]{names}, \documentclass[options]{name} and
// \documentstyle[options]{name}, whose options name the packages of
// LaTeX 2.09.  The command converts as it did: when files were read, which
// took the tokeniser's name, it comes again, the files then read already.
bool load_packages(raw_reader &r, definer what, const std::string &command)
{
    std::string options, names;
    bool given = false;
    if (!r.optional(options, given) || !r.argument(names) ||
        !read_local_files(what == DOCUMENTSTYLE ? options : names,
                          what == DOCUMENTSTYLE ? ".sty" : what == DOCUMENTCLASS ? ".cls" : ".sty"))
        return give_back(r);
    // A name that ran into a word would be another.
    push_text(command + (is_letter(static_cast<unsigned char>(r.text[0])) ? " " : "") + r.text);
    return true;
}

}  // namespace

bool run_definition(definer what)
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
    case MAKEATLETTER:
    case MAKEATOTHER:
        run.macros.at_letter = what == MAKEATLETTER;
        break;
    case BEGINGROUP:
        begin_group_command();
        break;
    case ENDGROUP:
        end_group_command();
        break;
    case CHAR:
        return put_character();
    case CATCODE:
        return assign_category();
    case LSTNEWENVIRONMENT:
    case DEFINEVERBATIMENVIRONMENT:
    case NEWMINTED:
    case NEWTCBLISTING:
    case DECLARETCBLISTING:
    case NEWDOCUMENTENVIRONMENT:
        return define_verbatim_environment(r, what);
    case USEPACKAGE:
    case DOCUMENTCLASS:
    case DOCUMENTSTYLE:
        return load_packages(r, what, std::string(control_sequence_name()));
    case BEGIN:
    case END:
        return false;  // the uses of environments are no definitions
    }
    while (peek_char() == ' ' || peek_char() == '\t')
        pass_char();
    return true;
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
