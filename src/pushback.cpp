// Text read before the rest of a source.
#include "pushback.h"

#include <cstring>
#include <memory>
#include <vector>

#include "source.h"

namespace {

constexpr size_t PADDING = instream::BUFFER_SIZE - instream::READ_SIZE;

// A buffer larger than this is not kept for later pieces.
constexpr size_t KEPT_ROOM = 1 << 16;

pushback_state &pushback = run.pushback;

pushed_piece &top()
{
    return pushback.slots[pushback.depth - 1];
}

void add_piece(const char *text, size_t length, bool lookahead, void (*done)(int), int arg)
{
    if (pushback.depth == pushback.slots.size())
        pushback.slots.push_back(pushed_piece{});
    pushed_piece &piece = pushback.slots[pushback.depth++];
    if (!piece.bytes || piece.room < length + PADDING) {
        piece.room = length + PADDING;
        piece.bytes.reset(new unsigned char[piece.room]);
    }
    piece.stream = f;
    piece.saved_pos = f->pos;
    piece.saved_end = f->end;
    piece.lookahead = lookahead;
    piece.done = done;
    piece.arg = arg;
    memcpy(piece.bytes.get(), text, length);
    memset(piece.bytes.get() + length, 0, PADDING);
    f->pos = piece.bytes.get();
    f->end = f->pos + length;
}

bool on_top(const instream *s)
{
    return pushback.depth > 0 && top().stream == s;
}

void release_top()
{
    pushed_piece &piece = top();
    if (piece.room > KEPT_ROOM)
        piece.bytes.reset();
    --pushback.depth;
}

// Puts the stream of the innermost piece back where it was; then tells
// whoever waited for the piece's end.
void pop_piece()
{
    pushed_piece &piece = top();
    piece.stream->pos = piece.saved_pos;
    piece.stream->end = piece.saved_end;
    void (*done)(int) = piece.done;
    const int arg = piece.arg;
    release_top();
    if (done)
        done(arg);
}

}  // namespace

void push_text(const std::string &text, void (*done)(int), int arg)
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
        add_piece(&lookahead, 1, true, done, arg);
        done = nullptr;
    }
    add_piece(text.data(), text.size(), false, done, arg);
    // A line end as the last byte would join a line feed that follows.
    if (f->end[-1] == '\r')
        f->end[-1] = ' ';
    ch = 0;  // the line feed it may have been is in the lookahead piece
    readch();
}

int pushed_depth()
{
    return static_cast<int>(pushback.depth);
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
    const std::vector<pushed_piece> &pieces = pushback.slots;
    size_t first = pushback.depth;
    while (first > 0 && pieces[first - 1].stream == f)
        --first;
    if (first == pushback.depth)
        return;
    const size_t keep = pieces[first].lookahead ? first + 1 : first;
    // The braces of the text dropped stay, innermost piece first, so that
    // the groups it opened are closed.
    std::string braces;
    if (pushback.depth > keep && (ch == '{' || ch == '}'))
        braces += static_cast<char>(ch);  // read from the text dropped
    const unsigned char *from = f->pos;
    for (size_t i = pushback.depth; i-- > keep;) {
        const pushed_piece &piece = pieces[i];
        const unsigned char *end = i + 1 < pushback.depth ? pieces[i + 1].saved_end : f->end;
        for (const unsigned char *p = from; p < end; ++p) {
            if (*p == '\\')
                ++p;
            else if (*p == '{' || *p == '}')
                braces += static_cast<char>(*p);
        }
        from = piece.saved_pos;
    }
    while (pushback.depth > keep)
        pop_piece();
    // The lookahead may be `ch` already: it is read again.
    if (keep > first)
        f->pos = top().bytes.get();
    ch = 0;
    readch();
    push_text(braces);
}

void forget_pushed_text(const instream *s)
{
    while (on_top(s))
        release_top();
}
