// The source being read: buffered input with a read-ahead thread, the
// lookahead character, and the file name and line number that diagnostics
// name; the text pushed back before the rest of a source.
#include "source.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// Reads blocks of a source on a thread of its own, one at a time.
struct read_ahead {
    FILE *fp;
    std::mutex lock;
    std::condition_variable changed;
    unsigned char *into = nullptr;  // the buffer of the read under way
    bool stopping = false;
    size_t got = 0;
    int error = 0;  // errno of a failed read
    std::thread thread;

    explicit read_ahead(FILE *source) : fp(source), thread([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return into || stopping; });
            if (!into)
                return;
            unsigned char *const buffer = into;
            held.unlock();
            const size_t n = fread(buffer, 1, instream::READ_SIZE, fp);
            const int why = n == 0 && ferror(fp) ? (errno ? errno : EIO) : 0;
            held.lock();
            got = n;
            error = why;
            into = nullptr;
            changed.notify_all();
        }
    }
    void start(unsigned char *buffer)
    {
        std::lock_guard<std::mutex> held(lock);
        into = buffer;
        changed.notify_all();
    }
    // The outcome of the read started last.
    size_t finish(int &why)
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return !into; });
        why = error;
        return got;
    }
    ~read_ahead()
    {
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [this] { return !into; });
            stopping = true;
            changed.notify_all();
        }
        thread.join();
    }
};

// ---- pushed-back text ----

namespace {

constexpr size_t PADDING = instream::BUFFER_SIZE - instream::READ_SIZE;

// A buffer larger than this is not kept for later pieces.
constexpr size_t KEPT_ROOM = 1 << 16;

pushed_piece &top()
{
    pushback_state &pushback = run.source.pushed;
    return pushback.slots[pushback.depth - 1];
}

void add_piece(const char *text, size_t length, bool lookahead, void (*done)(int), int arg, size_t room_before = 0)
{
    pushback_state &pushback = run.source.pushed;
    instream *const f = run.source.f;
    if (pushback.depth == pushback.slots.size())
        pushback.slots.push_back(pushed_piece{});
    pushed_piece &piece = pushback.slots[pushback.depth++];
    if (!piece.bytes || piece.room < room_before + length + PADDING) {
        piece.room = room_before + length + PADDING;
        piece.bytes.reset(new unsigned char[piece.room]);
    }
    piece.stream = f;
    piece.saved_pos = f->pos;
    piece.saved_end = f->end;
    piece.lookahead = lookahead;
    piece.done = done;
    piece.arg = arg;
    piece.serial = ++pushback.pieces_made;
    unsigned char *const start = piece.bytes.get() + room_before;
    memcpy(start, text, length);
    memset(start + length, 0, PADDING);
    f->pos = start;
    f->end = f->pos + length;
}

void release_top()
{
    pushed_piece &piece = top();
    if (piece.room > KEPT_ROOM)
        piece.bytes.reset();
    --run.source.pushed.depth;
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

// Called when `s` has read its buffer: goes back to the text under the
// piece that ended.  False when `s` reads its file again, whose buffer is
// used up.
bool pop_pushed_text(instream *s)
{
    while (reading_pushed_text(s)) {
        pop_piece();
        if (s->pos != s->end)
            return true;
    }
    return false;
}

// Forgets the pushed text of `s`, whose reading ends.
void forget_pushed_text(const instream *s)
{
    while (reading_pushed_text(s))
        release_top();
}

// push_text, the text's piece keeping `room_before` bytes before it.
void push_piece(const std::string &text, void (*done)(int), int arg, size_t room_before)
{
    source_state &src = run.source;
    instream *const f = src.f;
    if (text.empty()) {
        if (done)
            done(arg);
        return;
    }
    // Pieces read to their end go first, so that an expansion that ends
    // in another one does not nest deeper.
    while (reading_pushed_text(f) && f->pos == f->end)
        pop_piece();
    // Whoever waits for the text's end is told once its last token has been
    // taken, when the lookahead after it is read past.
    if (src.ch != -1) {
        const char lookahead = static_cast<char>(src.ch);
        add_piece(&lookahead, 1, true, done, arg);
        done = nullptr;
    }
    add_piece(text.data(), text.size(), false, done, arg, room_before);
    // A line end as the last byte would join a line feed that follows.
    if (f->end[-1] == '\r')
        f->end[-1] = ' ';
    src.ch = 0;  // the line feed it may have been is in the lookahead piece
    readch();
}

}  // namespace

void push_text(const std::string &text, void (*done)(int), int arg)
{
    push_piece(text, done, arg, 0);
}

unsigned long long push_text_with_room(const std::string &text)
{
    push_piece(text, nullptr, 0, text.size());
    return text.empty() ? 0 : top().serial;
}

bool give_back_before_lookahead(const std::string &text)
{
    instream *const f = run.source.f;
    unsigned char *const lookahead_byte = f->pos - 1;
    if (static_cast<size_t>(lookahead_byte - top().bytes.get()) < text.size())
        return false;
    unsigned char *const start = lookahead_byte - text.size();
    memcpy(start, text.data(), text.size());
    f->pos = start;
    run.source.ch = 0;  // the lookahead is read again, and was no line feed
    readch();
    return true;
}

void drop_pushed_text()
{
    source_state &src = run.source;
    instream *const f = src.f;
    const pushback_state &pushback = src.pushed;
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
    if (pushback.depth > keep && (src.ch == '{' || src.ch == '}'))
        braces += static_cast<char>(src.ch);  // read from the text dropped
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
    read_after_scan();
    push_text(braces);
}

// ---- the files ----

unsigned long long input_bytes_taken()
{
    const instream *s = run.source.f;
    if (!s)
        return run.source.input_bytes;
    // Pushed text is read through the stream's pointers: the first piece
    // pushed on the stream keeps where the stream itself was.
    const unsigned char *pos = s->pos, *end = s->end;
    for (size_t i = 0; i < run.source.pushed.depth; ++i)
        if (run.source.pushed.slots[i].stream == s) {
            pos = run.source.pushed.slots[i].saved_pos;
            end = run.source.pushed.slots[i].saved_end;
            break;
        }
    const unsigned long long left = static_cast<unsigned long long>(end - pos);
    return run.source.input_bytes > left ? run.source.input_bytes - left : 0;
}

instream *instream_open(FILE *fp)
{
    instream *s = new instream;
    s->fp = fp;
    s->buf = s->first;
    s->next = nullptr;
    s->reader = nullptr;
    s->reading_ahead = false;
    s->pos = s->end = s->buf;
    s->at_eof = false;
    s->error = 0;
    s->control_bytes = 0;
    s->first_control_line = 0;
    s->block_read = false;
    run.source.open_streams.push_back(s);
    return s;
}

void instream_close(instream *s)
{
    forget_pushed_text(s);
    std::vector<instream *> &open = run.source.open_streams;
    open.erase(std::find(open.begin(), open.end(), s));
    delete s->reader;
    // The buffers take turns: the second is whichever is not the first.
    delete[] (s->buf == s->first ? s->next : s->buf);
    if (s->fp != stdin)
        fclose(s->fp);
    delete s;
}

void stop_reading_ahead()
{
    for (instream *s : run.source.open_streams) {
        delete s->reader;
        s->reader = nullptr;
        s->reading_ahead = false;
    }
}

namespace {

// The control characters below the blank but tab, line feed, vertical tab,
// form feed and carriage return: no text holds them.
inline bool control_byte(unsigned char c)
{
    return (c < '\t') | (static_cast<unsigned char>(c - 0x0e) < 0x20 - 0x0e);
}

// Counts the control bytes of `n` bytes at `p`.
unsigned long long count_control_bytewise(const unsigned char *p, size_t n)
{
    // Counted in pieces of a size that a byte's count holds and that the
    // compiler counts many bytes of at once.
    constexpr size_t PIECE = 240;
    unsigned long long found = 0;
    size_t at = 0;
    for (; at + PIECE <= n; at += PIECE) {
        unsigned char piece = 0;
        for (size_t i = 0; i < PIECE; ++i)
            piece += control_byte(p[at + i]);
        found += piece;
    }
    for (; at < n; ++at)
        found += control_byte(p[at]);
    return found;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The control bytes of 32 bytes, as bytes of all ones.  Compared as signed
// bytes once 0x80 is added, c < '\t' and c - 0x0e < 0x12 are single
// comparisons.
__attribute__((target("avx2"), always_inline)) inline __m256i control_bytes_of(const unsigned char *p)
{
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i below_tab = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>('\t' + 0x80)),
                                                _mm256_xor_si256(c, _mm256_set1_epi8(static_cast<char>(0x80))));
    const __m256i below_blank = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0x20 - 0x0e + 0x80)),
                                                  _mm256_add_epi8(c, _mm256_set1_epi8(static_cast<char>(0x80 - 0x0e))));
    return _mm256_or_si256(below_tab, below_blank);
}

// The same count, 64 bytes at a time: the control bytes are counted in the
// bytes of one register, added up every 127 rounds, before a count could
// pass 255.
__attribute__((target("avx2"))) unsigned long long count_control_by_blocks(const unsigned char *p, size_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    unsigned long long found = 0;
    size_t at = 0;
    while (n - at >= 64) {
        __m256i counts = zero;
        for (int rounds = 0; rounds < 127 && n - at >= 64; ++rounds, at += 64) {
            counts = _mm256_sub_epi8(counts, control_bytes_of(p + at));
            counts = _mm256_sub_epi8(counts, control_bytes_of(p + at + 32));
        }
        const __m256i sums = _mm256_sad_epu8(counts, zero);
        found += static_cast<unsigned long long>(_mm256_extract_epi64(sums, 0)) +
                 static_cast<unsigned long long>(_mm256_extract_epi64(sums, 1)) +
                 static_cast<unsigned long long>(_mm256_extract_epi64(sums, 2)) +
                 static_cast<unsigned long long>(_mm256_extract_epi64(sums, 3));
    }
    return found + count_control_bytewise(p + at, n - at);
}

#endif

unsigned long long count_control(const unsigned char *p, size_t n)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (fast_paths.simd && processor_has_avx2())
        return count_control_by_blocks(p, n);
#endif
    return count_control_bytewise(p, n);
}

// Counts the control bytes of the block just read, of `n` bytes, and finds
// the line of the file's first one: the block begins on the line being read
// unless it is the file's first.
void count_control_bytes(instream *s, size_t n)
{
    const unsigned char *const p = s->buf;
    const unsigned long long found = count_control(p, n);
    if (found && !s->control_bytes) {
        const unsigned char *first = p;
        while (!control_byte(*first))
            ++first;
        const line_number begins = s->block_read ? current_line() : 1;
        s->first_control_line = begins + std::count(p, first, '\n');
    }
    s->control_bytes += found;
    s->block_read = true;
}

// Once a read fills a whole block, the source goes on reading meanwhile;
// without a thread or the memory for it, it reads in turn.
void read_next_block_meanwhile(instream *s)
{
    try {
        if (!s->reader) {
            std::unique_ptr<unsigned char[]> next(new unsigned char[instream::BUFFER_SIZE]);
            s->reader = new read_ahead(s->fp);
            s->next = next.release();
        }
    } catch (const std::exception &) {
        return;
    }
    s->reader->start(s->next);
    s->reading_ahead = true;
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
bool processor_has_avx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

bool instream_refill(instream *s)
{
    if (reading_pushed_text(s) && pop_pushed_text(s))
        return true;
    if (s->at_eof)
        return false;
    size_t n;
    int why = 0;
    if (s->reading_ahead) {
        n = s->reader->finish(why);
        s->reading_ahead = false;
        std::swap(s->buf, s->next);
    } else {
        n = fread(s->buf, 1, instream::READ_SIZE, s->fp);
        if (n == 0 && ferror(s->fp))
            why = errno ? errno : EIO;
    }
    // Scans may read a block past what was read: those bytes are defined.
    memset(s->buf + n, 0, instream::BUFFER_SIZE - instream::READ_SIZE);
    if (n == 0) {
        s->error = why;
        s->at_eof = true;
        return false;
    }
    s->pos = s->buf;
    s->end = s->buf + n;
    run.source.input_bytes += n;
    count_control_bytes(s, n);
    if (n == instream::READ_SIZE)
        read_next_block_meanwhile(s);
    return true;
}

bool source_is_binary(instream *s)
{
    if (s->error || (s->pos == s->end && !instream_refill(s)))
        return false;
    const unsigned char *const p = s->pos;
    const size_t n = static_cast<size_t>(s->end - p);
    if (n >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == 0xfe && p[1] == 0xff)))
        return true;
    return memchr(p, 0, n) || s->control_bytes * 2 > n;
}
