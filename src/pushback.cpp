// Text read before the rest of a source.
#include "pushback.h"

#include <cstring>
#include <memory>
#include <vector>

#include "source.h"

namespace {

// One piece of pushed text and what it covers.
struct pushed_piece {
    instream *stream;
    unsigned char *saved_pos;  // where the stream was when the piece came
    unsigned char *saved_end;
    // The bytes, and zeros past them: scans may look a block ahead.
    std::unique_ptr<unsigned char[]> bytes;
    bool expansion;
    bool lookahead;  // the one character that was `ch` when text came
    void (*done)(int);
    int arg;
};

constexpr size_t PADDING = instream::BUFFER_SIZE - instream::READ_SIZE;

struct pushback_state {
    std::vector<pushed_piece> pieces;  // the innermost last
    int expansions = 0;                // pieces that are expansions
};
pushback_state pushback;

void add_piece(const char *text, size_t length, bool expansion, bool lookahead, void (*done)(int), int arg)
{
    pushed_piece piece{f, f->pos, f->end, std::unique_ptr<unsigned char[]>(new unsigned char[length + PADDING]),
                       expansion, lookahead, done, arg};
    memcpy(piece.bytes.get(), text, length);
    memset(piece.bytes.get() + length, 0, PADDING);
    f->pos = piece.bytes.get();
    f->end = f->pos + length;
    pushback.expansions += expansion;
    pushback.pieces.push_back(std::move(piece));
}

bool on_top(const instream *s)
{
    return !pushback.pieces.empty() && pushback.pieces.back().stream == s;
}

// Puts the stream of the innermost piece back where it was; then tells
// whoever waited for the piece's end.
void pop_piece()
{
    pushed_piece &piece = pushback.pieces.back();
    piece.stream->pos = piece.saved_pos;
    piece.stream->end = piece.saved_end;
    pushback.expansions -= piece.expansion;
    void (*done)(int) = piece.done;
    const int arg = piece.arg;
    pushback.pieces.pop_back();
    if (done)
        done(arg);
}

}  // namespace

void push_text(const std::string &text, bool expansion, void (*done)(int), int arg)
{
    if (text.empty()) {
        if (done)
            done(arg);
        return;
    }
    // Pieces read to their end go first, so that an expansion that ends
    // in another one does not nest deeper.
    while (on_top(f) && f->pos == f->end)
        pop_piece();
    // Whoever waits for the text's end is told once its last token has been
    // taken, when the lookahead after it is read past.
    if (ch != -1) {
        const char lookahead = static_cast<char>(ch);
        add_piece(&lookahead, 1, false, true, done, arg);
        done = nullptr;
    }
    add_piece(text.data(), text.size(), expansion, false, done, arg);
    // A line end as the last byte would join a line feed that follows.
    if (f->end[-1] == '\r')
        f->end[-1] = ' ';
    ch = 0;  // the line feed it may have been is in the lookahead piece
    readch();
}

int expansion_depth()
{
    return pushback.expansions;
}

int pushed_depth()
{
    return static_cast<int>(pushback.pieces.size());
}

bool reading_pushed_text(const instream *s)
{
    return on_top(s);
}

bool pop_pushed_text(instream *s)
{
    while (on_top(s)) {
        pop_piece();
        if (s->pos != s->end)
            return true;
    }
    return false;
}

void drop_pushed_text()
{
    size_t first = pushback.pieces.size();
    while (first > 0 && pushback.pieces[first - 1].stream == f)
        --first;
    if (first == pushback.pieces.size())
        return;
    const size_t keep = pushback.pieces[first].lookahead ? first + 1 : first;
    // The braces of the text dropped stay, innermost piece first, so that
    // the groups it opened are closed.
    std::string braces;
    if (pushback.pieces.size() > keep && (ch == '{' || ch == '}'))
        braces += static_cast<char>(ch);  // read from the text dropped
    const unsigned char *from = f->pos;
    for (size_t i = pushback.pieces.size(); i-- > keep;) {
        const pushed_piece &piece = pushback.pieces[i];
        const unsigned char *end = i + 1 < pushback.pieces.size() ? pushback.pieces[i + 1].saved_end : f->end;
        for (const unsigned char *p = from; p < end; ++p) {
            if (*p == '\\')
                ++p;
            else if (*p == '{' || *p == '}')
                braces += static_cast<char>(*p);
        }
        from = piece.saved_pos;
    }
    while (pushback.pieces.size() > keep)
        pop_piece();
    // The lookahead may be `ch` already: it is read again.
    if (keep > first)
        f->pos = pushback.pieces.back().bytes.get();
    ch = 0;
    readch();
    push_text(braces, false);
}

void forget_pushed_text(const instream *s)
{
    while (on_top(s))
        pushback.pieces.pop_back();
    pushback.expansions = 0;
    for (const pushed_piece &piece : pushback.pieces)
        pushback.expansions += piece.expansion;
}

void reset_pushback_state()
{
    pushback = pushback_state();
}
