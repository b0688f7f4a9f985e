// The fast text path: runs of words, blanks, punctuation and characters of
// fixed text converted straight from the input buffer into the line, as
// their tokens' templates would, with the byte classes that say where a run
// goes on and the copies, sixteen bytes at a time where the processor
// allows, of the bytes that go into the line as they stand.
#include "textrun.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "formats.h"
#include "lexer.h"
#include "linebuf.h"
#include "matcher.h"
#include "mml_writer.h"
#include "source.h"
#include "writer.h"

namespace {

// The bytes that end a run copied as it stands, in the form of a lookup by
// nibbles: byte 16h+l stops a run when stop_by_high[h] & stop_by_low[l] is
// not zero.  Each distinct set of low nibbles that stop a run under some
// high nibble gets one bit; with more than eight such sets the table cannot
// be built and the scan goes byte by byte.

void build_nibble_tables()
{
    memset(run.textrun.stop_by_low, 0, sizeof run.textrun.stop_by_low);
    memset(run.textrun.stop_by_high, 0, sizeof run.textrun.stop_by_high);
    unsigned sets[8];
    int nsets = 0;
    run.textrun.nibble_tables_built = false;
    for (int high = 0; high < 16; ++high) {
        unsigned lows = 0;
        for (int low = 0; low < 16; ++low)
            if (!run.textrun.copied_as_is[high * 16 + low])
                lows |= 1u << low;
        if (!lows)
            continue;
        int k = 0;
        while (k < nsets && sets[k] != lows)
            ++k;
        if (k == nsets) {
            if (nsets == 8)
                return;
            sets[nsets++] = lows;
        }
        run.textrun.stop_by_high[high] |= static_cast<unsigned char>(1u << k);
    }
    for (int k = 0; k < nsets; ++k)
        for (int low = 0; low < 16; ++low)
            if (sets[k] & (1u << low))
                run.textrun.stop_by_low[low] |= static_cast<unsigned char>(1u << k);
    run.textrun.nibble_tables_built = true;
}

size_t copy_bytewise(char *dst, const unsigned char *src, const unsigned char *limit)
{
    const unsigned char *p = src;
    while (limit - p >= 4 && (run.textrun.copied_as_is[p[0]] & run.textrun.copied_as_is[p[1]] &
                              run.textrun.copied_as_is[p[2]] & run.textrun.copied_as_is[p[3]]))
        p += 4;
    while (p != limit && run.textrun.copied_as_is[*p])
        ++p;
    const size_t n = static_cast<size_t>(p - src);
    memcpy(dst, src, n);
    return n;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen bytes at a time, through two table lookups by nibble; each block
// is stored whole before its stopping byte is looked for.
__attribute__((target("ssse3"))) size_t copy_by_nibbles(char *dst, const unsigned char *src,
                                                         const unsigned char *limit)
{
    const __m128i by_low = _mm_load_si128(reinterpret_cast<const __m128i *>(run.textrun.stop_by_low));
    const __m128i by_high = _mm_load_si128(reinterpret_cast<const __m128i *>(run.textrun.stop_by_high));
    const __m128i nibble = _mm_set1_epi8(0x0f);
    const size_t most = static_cast<size_t>(limit - src);
    for (size_t done = 0; done < most; done += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + done));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + done), bytes);
        const __m128i low = _mm_shuffle_epi8(by_low, _mm_and_si128(bytes, nibble));
        const __m128i high = _mm_shuffle_epi8(by_high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
        const __m128i copied = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
        const unsigned stops = ~static_cast<unsigned>(_mm_movemask_epi8(copied)) & 0xffff;
        if (stops) {
            const size_t n = done + static_cast<size_t>(__builtin_ctz(stops));
            return n < most ? n : most;
        }
    }
    return most;
}

bool has_ssse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

void initialize_text_runs()
{
    for (int c = 0; c < 256; ++c)
        run.textrun.plain_punctuation[c] =
            c > 0 && c < 0x80 && !char_descriptor(c) && !is_word_char(c) && !is_white(c) && !is_tokeniser_special(c);
    const cmd_entry *line_feed = char_descriptor('\n');
    run.textrun.plain_line_feed = line_feed && strcmp(line_feed->tmpl, "%n") == 0;
    for (int c = 0; c < 256; ++c) {
        // Characters taken alone, whatever follows them.
        const cmd_entry *cmd = standalone_token(c);
        const bool alone = cmd != nullptr;
        run.textrun.char_text[c] = {nullptr, 0};
        unsigned char kind = TEXT_STOP;
        if (is_word_char(c)) {
            kind = TEXT_WORD;
        } else if (c == ' ' || c == '\t') {
            kind = TEXT_BLANK;
        } else if (run.textrun.plain_punctuation[c]) {
            kind = TEXT_PUNCT;
        } else if (c == '\n' && run.textrun.plain_line_feed) {
            kind = TEXT_LINE_END;
        } else if (alone && !is_white(c) && !strchr(cmd->tmpl, '%')) {
            // A template without codes only adds its text.
            kind = TEXT_FIXED;
            run.textrun.char_text[c] = {cmd->tmpl, strlen(cmd->tmpl)};
        }
        run.textrun.text_class[c + 1] = kind;
        run.textrun.copied_as_is[c] = kind == TEXT_WORD || c == ' ' || (kind == TEXT_PUNCT && c != '<' && c != '>');
        run.textrun.text_start[c] = kind != TEXT_STOP;
    }
    run.textrun.text_class[0] = TEXT_STOP;
    // On the plain path, no run begins: every character is a token.
    if (!fast_paths.text_runs)
        memset(run.textrun.text_start, 0, sizeof run.textrun.text_start);
    // Alone, a character that pairs with its kind is a token of its own:
    // its descriptor's text, or the character itself when it has none.  As
    // what follows decides, such a character begins no run.
    static const char lone_plain[][2] = {"-", "`", "'"};
    for (const char *pairing : lone_plain) {
        const unsigned char c = static_cast<unsigned char>(pairing[0]);
        const cmd_entry *cmd = char_descriptor(c);
        if (!cmd)
            run.textrun.char_text[c] = {pairing, 1};
        else if (!strchr(cmd->tmpl, '%'))
            run.textrun.char_text[c] = {cmd->tmpl, strlen(cmd->tmpl)};
        if (run.textrun.char_text[c].text)
            run.textrun.text_class[c + 1] = TEXT_LONE;
    }
    for (int c = 0; c < 256; ++c) {
        const literal_text &fixed = run.textrun.char_text[c];
        const notation_piece piece = fixed.length ? notation_at(fixed.text, fixed.length) : notation_piece{};
        run.textrun.char_special[c] = static_cast<short>(
            fixed.length && piece.kind == notation_piece::SPECIAL && piece.length == fixed.length ? piece.code : -1);
        run.textrun.formula_stretch[c] = c == ' ' || run.textrun.text_class[c + 1] == TEXT_PUNCT;
        run.textrun.in_stretch[c] = run.textrun.formula_stretch[c] || run.textrun.text_class[c + 1] == TEXT_WORD;
    }
    build_nibble_tables();
    run.textrun.copy_while_as_is = fast_paths.simd ? copy_by_blocks() : copy_byte_by_byte();
}

void make_short_verb(int c, bool on)
{
    if (set_short_verb(c, on))
        initialize_text_runs();
}

copy_fn copy_byte_by_byte()
{
    return copy_bytewise;
}

copy_fn copy_by_blocks()
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (run.textrun.nibble_tables_built && has_ssse3())
        return copy_by_nibbles;
#endif
    return copy_bytewise;
}

namespace {

// The input buffer read by a run of text.  Copies of its pointers stay in
// locals while characters go into the line, which could alias them.
struct input_cursor {
    unsigned char *in;
    unsigned char *end;

    input_cursor() : in(input_stream()->pos), end(input_stream()->end) {}

    int refill()
    {
        input_stream()->pos = in;
        if (!instream_refill(input_stream()))
            return -1;
        in = input_stream()->pos;
        end = input_stream()->end;
        return *in++;
    }

    // Ends a run read up to `at`, with `c`, which ended it, as the
    // lookahead, as readch would.
    void finish(unsigned char *at, int c)
    {
        in = at;
        input_stream()->pos = in;
        set_lookahead(fold_cr_lf(c));
    }
};

// The next input byte, or -1 at the end of the input.
inline int next_input_byte(unsigned char *&in, unsigned char *&end, input_cursor &input)
{
    if (in != end)
        return *in++;
    input.in = in;
    const int c = input.refill();
    in = input.in;
    end = input.end;
    return c;
}

// The class of byte `c` in a run, followed by the input at `in`: a
// character that pairs with its kind is taken alone only when the buffer
// shows that the next byte differs.
inline unsigned char run_class(int c, const unsigned char *in, const unsigned char *end)
{
    const unsigned char kind = run.textrun.text_class[c + 1];
    if (kind == TEXT_LONE && (in == end || *in == c))
        return TEXT_STOP;
    return kind;
}

// A run's text calls made straight to the writer, whichever it is; other
// calls go to the writer that release() returns.
struct writer_text_calls {
    writer &w;

    size_t source_text(int first, const unsigned char *in, const unsigned char *limit, const bool *text_bytes)
    {
        return w.source_text(first, in, limit, text_bytes);
    }
    void text(const char *s, size_t n) { w.text(s, n); }
    writer &release() { return w; }
    void resume() {}
    void font_changed() {}
};

// A character of fixed text, as its template would write it.
inline void write_fixed_text(int c)
{
    if (run.textrun.char_special[c] >= 0)
        out().special(run.textrun.char_special[c]);
    else if (run.textrun.char_text[c].length)
        write_notation(run.textrun.char_text[c].text, run.textrun.char_text[c].length);
}

// A line feed, as its "%n" token would: the line feed is passed, then the
// line ends.
void pass_line_end()
{
    pass_line_feed();
    end_line();
}

// Words, blanks, plain punctuation and characters of fixed text outside
// formulas: each stretch of words, blanks and plain punctuation goes to the
// writer at once, a word keeping its first 255 characters.  The text
// calls go through `calls` (writer_text_calls, or the writer's own).
// Inlined always: called apart, the line's position and the input's
// pointers would live in memory.
template <class text_calls>
__attribute__((always_inline)) inline void copy_text_run(input_cursor &input, text_calls &calls)
{
    unsigned char *in = input.in;
    unsigned char *end = input.end;
    size_t length = 0;  // of the current word, which keeps 255 characters
    int c = lookahead();
    for (;;) {
        const unsigned char kind = run_class(c, in, end);
        switch (kind) {
        case TEXT_WORD:
        case TEXT_PUNCT:
        case TEXT_BLANK:
            if (kind != TEXT_WORD) {
                length = 0;
            } else if (length >= 255) {
                break;
            }
            if (c == '\t') {
                calls.text(" ", 1);
            } else {
                // What the writer takes stops where a word reaches 255
                // characters.
                length += kind == TEXT_WORD;
                const unsigned char *limit = in + std::min(255 - length, static_cast<size_t>(end - in));
                const size_t n = calls.source_text(c, in, limit, run.textrun.in_stretch);
                // Only where the limit stopped it can a word go on.
                if (in + n == limit) {
                    size_t tail = 0;
                    while (tail < n && is_word_char(in[n - 1 - tail]))
                        ++tail;
                    length = tail == n ? length + n : tail;
                }
                in += n;
            }
            break;
        case TEXT_LINE_END:
            length = 0;
            calls.release();
            pass_line_end();
            calls.resume();
            break;
        case TEXT_FIXED:
        case TEXT_LONE:
            length = 0;
            calls.release();
            write_fixed_text(c);
            calls.resume();
            break;
        default:
            goto done;
        }
        c = next_input_byte(in, end, input);
    }
done:
    calls.release();
    input.finish(in, c);
}

// The same in formulas, where words that begin with a letter are set in
// Times italic; or, while output is suppressed, only read.
template <class text_calls>
void convert_formula_run(input_cursor &input, text_calls &calls, const char *entry_family, int16_t entry_font)
{
    unsigned char *in = input.in;
    unsigned char *end = input.end;
    const bool copying = !output_suppressed();
    const bool math = in_formula();
    int c = lookahead();
    for (;;) {
        if (is_word_char(c)) {
            if (copying) {
                if (math && is_letter(c)) {
                    set_next_font(static_cast<int16_t>(entry_font | 0x40));
                    set_next_family(TIMESFAMILY);
                    calls.font_changed();
                }
            } else {
                suppression().text_after = true;
            }
            // A word keeps its first 255 characters.
            unsigned char *word_end = in;
            const unsigned char *most = in + std::min<size_t>(254, end - in);
            while (word_end != most && is_word_char(*word_end))
                ++word_end;
            size_t length = 1 + static_cast<size_t>(word_end - in);
            if (copying)
                calls.source_text(c, in, word_end, run.textrun.in_stretch);
            in = word_end;
            // The rest of a word the buffer ends in, or of a long one.
            for (c = next_input_byte(in, end, input); is_word_char(c); c = next_input_byte(in, end, input)) {
                const char more = static_cast<char>(c);
                if (length++ < 255 && copying)
                    calls.text(&more, 1);
            }
            set_next_family(entry_family);
            set_next_font(entry_font);
            calls.font_changed();
            continue;
        }
        const unsigned char kind = run_class(c, in, end);
        switch (kind) {
        case TEXT_BLANK:
        case TEXT_PUNCT:
            if (!copying) {
                suppression().text_after |= kind == TEXT_PUNCT;
            } else if (c == '\t') {
                calls.text(" ", 1);
            } else {
                // Blanks and punctuation up to the next word or token.
                unsigned char *stop = in;
                while (stop != end && run.textrun.formula_stretch[*stop])
                    ++stop;
                calls.source_text(c, in, stop, run.textrun.in_stretch);
                in = stop;
            }
            break;
        case TEXT_FIXED:
        case TEXT_LONE:
            if (copying) {
                calls.release();
                write_fixed_text(c);
                calls.resume();
            } else
                suppression().text_after = true;
            break;
        case TEXT_LINE_END:
            // The line ends even while output is suppressed, and the tag it
            // may register sets the font.
            calls.release();
            pass_line_end();
            calls.resume();
            entry_family = next_family();
            entry_font = next_font();
            break;
        default:
            goto done;
        }
        c = next_input_byte(in, end, input);
    }
done:
    calls.release();
    input.finish(in, c);
}

}  // namespace

void convert_text()
{
    input_cursor input;
    const bool text = !in_formula() && !output_suppressed();
    if (fast_paths.direct_writer && run.out == &the_mml_writer && !output_suppressed()) {
        mml_text_calls calls;
        if (text)
            copy_text_run(input, calls);
        else
            convert_formula_run(input, calls, next_family(), next_font());
    } else {
        writer_text_calls calls{out()};
        if (text)
            copy_text_run(input, calls);
        else
            convert_formula_run(input, calls, next_family(), next_font());
    }
}
