// The expansion of the document's macros under -x: the uses of macros and
// environments read with their arguments, the bodies with the arguments
// put in handed to the source as pushed text, so that they convert as if
// they stood there.
#include "macro_expansion.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diag.h"
#include "macro_definitions.h"
#include "macro_scopes.h"
#include "raw_reader.h"

namespace {

constexpr int MAX_EXPANSION_DEPTH = 1000;
// What one expansion costs besides its text, towards the bound on text.
constexpr unsigned long long EXPANSION_COST = 32;

enum macro_outcome {
    MACRO_NONE,      // not the document's: the vocabulary decides
    MACRO_EXPANDED,  // its expansion, or nothing (a definition), takes its place
    MACRO_TOKEN,     // it stands for a token of the vocabulary
};

// Within the bounds on expanded text: that of the run, which is the bound
// on inserted text, and that of one use with the expansions within it,
// which stops a macro that runs away long before.  `what` names the macro.
bool within_bounds(size_t length, const std::string &what)
{
    macro_state &macros = run.macros;
    const unsigned long long cost = length + EXPANSION_COST;
    if (pushed_depth() == 0) {
        macros.use_bytes = 0;
        macros.use_bound = (1ull << 20) + 16 * cost;
    }
    const unsigned long long run_bound = (4ull << 20) + 16 * input_bytes_read();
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

// Puts what was read back before the input, to be converted as it would
// have been.  What a use read in vain counts as expanded text, so that
// uses that read far and fail again and again stop.
macro_outcome give_back(raw_reader &r, const std::string &what = std::string())
{
    if (!what.empty())
        within_bounds(r.text.size(), what);
    r.give_back();
    return MACRO_NONE;
}

std::string substitute(const std::vector<body_piece> &body, const std::vector<std::string> &args)
{
    size_t length = 0;
    for (const body_piece &piece : body)
        length += piece.text.size() + (piece.param ? args[static_cast<size_t>(piece.param - 1)].size() : 0);
    std::string text;
    text.reserve(length);
    for (const body_piece &piece : body) {
        text += piece.text;
        if (piece.param)
            text += args[static_cast<size_t>(piece.param - 1)];
    }
    return text;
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
    const bool within_expansion = pushed_depth() > 0 && run.macros.use_bytes > 0;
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
        while (peek_char() == ' ' || peek_char() == '\t')
            pass_char();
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
    if (peek_char() != '{')
        return false;
    const std::string_view ahead = buffered_chars();
    size_t n = 0;
    while (n != ahead.size() && (is_word_char(static_cast<unsigned char>(ahead[n])) || ahead[n] == '*'))
        ++n;
    if (n == ahead.size() || ahead[n] != '}')
        return false;
    std::string key = "{";
    key.append(ahead.data(), n);
    const meaning *m = find_meaning(key);
    return !m || m->kind != meaning::ENVIRONMENT;
}

macro_outcome expand_environment(raw_reader &r, bool begin)
{
    std::string name;
    if (!r.environment_name(name))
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
        const int level = ++run.macros.level;
        run.macros.environments.push_back({name, level});
        return put_in_place(r, what, substitute(def->body, args));
    }
    if (!run.macros.environments.empty() && run.macros.environments.back().name == name) {
        const int level = run.macros.environments.back().level;
        run.macros.environments.pop_back();
        return put_in_place(r, what, substitute(def->end_body, {}), end_environment_group, level);
    }
    return put_in_place(r, what, substitute(def->end_body, {}));
}

// \begin and \end, when the document has environments of its own.
macro_outcome use_environment(bool begin)
{
    if (!run.macros.environments_defined || run.macros.exhausted || names_other_environment())
        return MACRO_NONE;
    raw_reader r;
    r.skipping = true;
    return expand_environment(r, begin);
}

// For the control sequence `name` (with its backslash) that the tokeniser
// has just read, the lookahead being what follows it.  `name_ends_text`:
// the name was the end of pushed text, and the lookahead is not in the
// same text.  With MACRO_TOKEN, *token is the descriptor and the token
// buffer holds its text.
macro_outcome expand_control_sequence(std::string_view name, bool name_ends_text, const cmd_entry **token)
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
        if (m.what == BEGIN || m.what == END)
            outcome = use_environment(m.what == BEGIN);
        else
            outcome = run_definition(static_cast<definer>(m.what)) ? MACRO_EXPANDED : MACRO_NONE;
        break;
    case meaning::MACRO:
        if (run.macros.exhausted)
            return MACRO_NONE;
        outcome = too_deep("macro " + own) ? MACRO_EXPANDED : expand_macro(own, *m.def, name_ends_text);
        break;
    case meaning::BUILTIN:
        memcpy(token_text(), m.text.c_str(), m.text.size() + 1);
        *token = m.builtin;
        return MACRO_TOKEN;
    case meaning::UNKNOWN:
        memcpy(token_text(), own.c_str(), own.size() + 1);
        report_unknown_command(token_text());
        *token = &extended_untranslated;
        return MACRO_TOKEN;
    case meaning::CHARACTER: {
        if (run.macros.exhausted)
            return MACRO_NONE;
        raw_reader r;
        outcome = too_deep("macro " + own) ? MACRO_EXPANDED : put_in_place(r, "macro " + own, m.text);
        break;
    }
    }
    if (outcome == MACRO_EXPANDED)
        token_text()[0] = '\0';
    return outcome;
}

}  // namespace

const cmd_entry *expand_token()
{
    for (;;) {
        const cmd_entry *meant = nullptr;
        switch (expand_control_sequence(control_sequence_name(), control_sequence_ends_text(), &meant)) {
        case MACRO_TOKEN:
            return meant;
        case MACRO_NONE: {
            const meaning *m = find_meaning(control_sequence_name());
            const cmd_entry *token = look_up_control_sequence();
            // A macro whose use did not match its parameters: what follows is text.
            if (token == &extended_untranslated && m && m->kind == meaning::MACRO)
                return &extended_unmatched;
            return token;
        }
        case MACRO_EXPANDED:
            break;
        }
        // Its text takes its place, or nothing does.
        const cmd_entry *token = get_token();
        if (token != &control_sequence)
            return token;
    }
}
