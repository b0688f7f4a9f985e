// The reader of the document's definitions and of the arguments of their
// uses, on the tokeniser's characters.
#include "raw_reader.h"

#include <algorithm>

#include "source.h"

namespace {

// The "@" joins a name only while run.macros.at_letter is set: \a@b is then one control word, and
// otherwise \a followed by the character "@".
bool name_char(int c)
{
    return is_letter(c) || (run.macros.at_letter && c == '@');
}

}  // namespace

// Callers test for -1 first, since at the end of the input it would be stored in `text` as a byte.
void raw_reader::take()
{
    const int c = peek_char();
    text += static_cast<char>(c == '\n' ? '\r' : c);
    pass_char();
}

// The comment never enters `text`, so an offset into `text` taken before it still holds after it.
void raw_reader::skip_comment()
{
    ::skip_comment();
    skipping = true;
}

raw_kind raw_reader::next(raw_token &t)
{
    t.name.clear();
    t.ignorable = false;
    while (peek_char() == '%')
        skip_comment();
    if (peek_char() == -1)
        return t.kind = RAW_END;
    if (is_space_char(peek_char())) {
        int line_ends = 0;
        while (is_space_char(peek_char())) {
            // A CR counts as a line end too, since text given back holds CRs where the source had
            // line feeds.
            line_ends += peek_char() == '\n' || peek_char() == '\r';
            take();
        }
        if (line_ends >= 2) {
            t.name = "\\par";
            skipping = true;
            return t.kind = RAW_PAR;
        }
        t.name = " ";
        // An ignorable blank is still in `text`; the flag only tells delimited() not to match it
        // as a token.
        t.ignorable = skipping;
        return t.kind = RAW_SPACE;
    }
    const int c = peek_char();
    take();
    t.name.push_back(static_cast<char>(c));
    if (c == '\\' && name_char(peek_char())) {
        while (name_char(peek_char())) {
            t.name += static_cast<char>(peek_char());
            take();
        }
        skipping = true;
        return t.kind = RAW_CS;
    }
    // Set before the control symbols are handled, so a blank after one such as \, is a token of
    // its own, unlike a blank after a control word.
    skipping = false;
    if (c == '\\' && peek_char() != -1) {
        // A backslash before a line end is a control space.
        if (peek_char() == '\n' || peek_char() == '\r') {
            pass_char();
            text += ' ';
            t.name += ' ';
        } else {
            t.name += static_cast<char>(peek_char());
            take();
        }
        return t.kind = RAW_CS;
    }
    return t.kind = c == '{' ? RAW_OPEN : c == '}' ? RAW_CLOSE : RAW_CHAR;
}

// next() is called only with a blank ahead, so it takes the run of blanks and no other token. A
// blank line is passed over too, where next_nonspace() stops at it with RAW_PAR.
void raw_reader::skip_spaces()
{
    raw_token t;
    while (is_space_char(peek_char()) || peek_char() == '%') {
        if (peek_char() == '%')
            skip_comment();
        else
            next(t);
    }
}

raw_kind raw_reader::next_nonspace(raw_token &t)
{
    while (next(t) == RAW_SPACE) {
    }
    return t.kind;
}

// "\{" and "\}" arrive as RAW_CS and leave the depth alone. `before` is the offset of the closing
// brace, so for "{a{b}c}" `inner` gets "a{b}c". On failure `inner` is left as it was.
bool raw_reader::group(std::string *inner)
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

bool raw_reader::argument(std::string &arg)
{
    skip_spaces();
    // Measured after the blanks, so that a single token is returned without them: " \foo x" gives
    // "\foo".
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

// False means a bracket that was opened but not closed; with no bracket the result is true and
// `arg` keeps what it held. "[a{]}b]" gives "a{]}b", as group() reads past the inner bracket.
bool raw_reader::optional(std::string &arg, bool &given)
{
    skip_spaces();
    given = peek_char() == '[';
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

// The delimiter must have at least one token, as `units % n` divides by its length.
bool raw_reader::delimited(const std::vector<std::string> &delimiter, std::string &arg)
{
    size_t start = text.size();
    // A token is known by the first place in the delimiter that it stands
    // at, -1 for none: two tokens are the same where they are known alike.
    const size_t n = delimiter.size();
    const auto known_as = [&](const std::string &name) {
        for (size_t j = 0; j < n; ++j)
            if (delimiter[j] == name)
                return static_cast<long>(j);
        return -1L;
    };
    std::vector<long> wanted(n);
    for (size_t i = 0; i < n; ++i)
        wanted[i] = known_as(delimiter[i]);
    // The last units read at depth 0, a group as one, as many as the
    // delimiter has, in turn: what each is known as, and where it begins
    // in `text`.
    std::vector<long> last(n);
    std::vector<size_t> offsets(n);
    size_t units = 0;
    bool group_first = false;  // the first unit is a group
    raw_token t;
    for (;;) {
        const size_t before = text.size();
        const raw_kind kind = next(t);
        if (kind == RAW_SPACE && t.ignorable) {
            // Ignorable blanks before the first unit are left out of the argument; later ones stay
            // in its text but never break up a delimiter.
            if (units == 0)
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
        if (units == 0)
            group_first = kind == RAW_OPEN;
        last[units % n] = known_as(t.name);
        offsets[units % n] = before;
        ++units;
        // Once `units` is counted up, slot `units % n` holds the oldest unit. With the delimiter
        // "a", "b" and the input "xab", `units` is 3 at the "b": slot 1 holds "a" at offset 1 and
        // slot 0 holds "b", so the argument is "x".
        bool found = units >= n;
        for (size_t i = 0; found && i < n; ++i)
            found = last[(units + i) % n] == wanted[i];
        if (found) {
            const size_t end = offsets[units % n];
            arg = text.substr(start, end - start);
            // A count of n + 1 means one unit stood before the delimiter: "{ab}." gives "ab",
            // while "{ab}{cd}." counts one more and keeps its braces.
            if (units == n + 1 && group_first)
                arg = arg.substr(1, arg.size() - 2);
            // The line end before a blank line is a blank of its own.
            if (delimiter[0] == "\\par" && text[end] != '\\')
                arg += ' ';
            return true;
        }
        // Tested after the match, so that a delimiter which itself contains "\par" can be found.
        if (kind == RAW_PAR)
            return false;
    }
}

// `name` is added to, not cleared, so it has to be empty on entry. "{ foo }" gives "foo"; "{a b}"
// fails, because "b" stands where the brace should be.
bool raw_reader::environment_name(std::string &name)
{
    skip_spaces();
    if (peek_char() != '{')
        return false;
    take();
    skip_spaces();
    for (;;) {
        const int c = peek_char();
        if (c == -1 || c == '}' || c == '{' || c == '%' || c == '\\' || is_space_char(c) || name.size() >= 255)
            break;
        name += static_cast<char>(c);
        take();
    }
    skip_spaces();
    if (peek_char() != '}' || name.empty())
        return false;
    take();
    // The brace was passed with take(), which leaves `skipping` as the control word before it set
    // it; without this a blank after the name would count as ignorable.
    skipping = false;
    return true;
}

// `text` is not cleared, so a second call would put the same text before the input again.
void raw_reader::give_back()
{
    push_text(text);
}
