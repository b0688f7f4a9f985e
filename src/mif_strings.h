// The MIF writer's strings: FrameMaker's character set, the escapes of a
// MIF string and the buffer of MIF bytes that the writer's parts add to,
// with the primitives that text goes through, inline.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace mif {

// The characters of FrameMaker's character set from 0x80 on, which is
// Mac Roman but for some twenty codes (0xDB the currency sign, 0xF5 the
// euro, 0xB0 the multiplication sign, ...); 0xFF has none.
inline constexpr unsigned short frame_roman[128] = {
    0x00c4, 0x00c5, 0x00c7, 0x00c9, 0x00d1, 0x00d6, 0x00dc, 0x00e1,  // 0x80
    0x00e0, 0x00e2, 0x00e4, 0x00e3, 0x00e5, 0x00e7, 0x00e9, 0x00e8,  // 0x88
    0x00ea, 0x00eb, 0x00ed, 0x00ec, 0x00ee, 0x00ef, 0x00f1, 0x00f3,  // 0x90
    0x00f2, 0x00f4, 0x00f6, 0x00f5, 0x00fa, 0x00f9, 0x00fb, 0x00fc,  // 0x98
    0x2020, 0x00b0, 0x00a2, 0x00a3, 0x00a7, 0x2022, 0x00b6, 0x00df,  // 0xa0
    0x00ae, 0x00a9, 0x2122, 0x00b4, 0x00a8, 0x00a6, 0x00c6, 0x00d8,  // 0xa8
    0x00d7, 0x00b1, 0x00f0, 0x0160, 0x00a5, 0x00b5, 0x00b9, 0x00b2,  // 0xb0
    0x00b3, 0x00bc, 0x00bd, 0x00aa, 0x00ba, 0x00be, 0x00e6, 0x00f8,  // 0xb8
    0x00bf, 0x00a1, 0x00ac, 0x00d0, 0x0192, 0x00dd, 0x00fd, 0x00ab,  // 0xc0
    0x00bb, 0x2026, 0x00fe, 0x00c0, 0x00c3, 0x00d5, 0x0152, 0x0153,  // 0xc8
    0x2013, 0x2014, 0x201c, 0x201d, 0x2018, 0x2019, 0x00f7, 0x00de,  // 0xd0
    0x00ff, 0x0178, 0x2044, 0x00a4, 0x2039, 0x203a, 0xfb01, 0xfb02,  // 0xd8
    0x2021, 0x00b7, 0x201a, 0x201e, 0x2030, 0x00c2, 0x00ca, 0x00c1,  // 0xe0
    0x00cb, 0x00c8, 0x00cd, 0x00ce, 0x00cf, 0x00cc, 0x00d3, 0x00d4,  // 0xe8
    0x0161, 0x00d2, 0x00da, 0x00db, 0x00d9, 0x20ac, 0x02c6, 0x02dc,  // 0xf0
    0x00af, 0x02c7, 0x017d, 0x02da, 0x00b8, 0x02dd, 0x017e, 0xfffd,  // 0xf8
};

// Writes character `code` (below 0x10000) as UTF-8 at `out`; returns its length.
constexpr size_t put_utf8(char *out, unsigned code)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xc0 | code >> 6);
        out[1] = static_cast<char>(0x80 | (code & 0x3f));
        return 2;
    }
    out[0] = static_cast<char>(0xe0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out[2] = static_cast<char>(0x80 | (code & 0x3f));
    return 3;
}

// The length of the UTF-8 sequence at `s`, 0 if it is none.
size_t utf8_length(const unsigned char *s, size_t n);

// How each byte goes into a MIF string: as it stands (length 0), as the
// escape of `length` characters in `text` (its delimiters, tabs and
// backslashes by their own escapes, other control codes as hex escapes),
// or, from 0x80 on (length 0xff), as UTF-8 where it begins a sequence and
// otherwise as the Latin-1 character it is.
struct string_escapes {
    unsigned char length[256] = {};
    char text[256][6] = {};
    constexpr string_escapes()
    {
        constexpr char hex[] = "0123456789abcdef";
        for (int c = 0; c < 0x20; ++c)
            set(c, {'\\', 'x', hex[c >> 4], hex[c & 15], ' '});
        set(0x7f, {'\\', 'x', '7', 'f', ' '});
        set('\t', {'\\', 't'});
        set('>', {'\\', '>'});
        set('\'', {'\\', 'q'});
        set('`', {'\\', 'Q'});
        set('\\', {'\\', '\\'});
        for (int c = 0x80; c < 0x100; ++c)
            length[c] = 0xff;
    }
    constexpr void set(int c, std::initializer_list<char> escape)
    {
        length[c] = static_cast<unsigned char>(escape.size());
        int i = 0;
        for (char e : escape)
            text[c][i++] = e;
    }
};
inline constexpr string_escapes string_escape;

// Whether a MIF string holds byte `c` as it stands.
inline bool stands(unsigned char c)
{
    return string_escape.length[c] == 0;
}

// A growing buffer of MIF bytes and the primitives that add to it.  Its
// storage is a string that only grows; `size` says how much of it is
// written, so that an addition is a copy and a length, without a check
// of the string's own.  The primitives that text goes through are always
// inlined: in a file this size the compiler would otherwise call them.
struct mif_buffer {
    std::string bytes;
    size_t size = 0;

    // Room for `n` more bytes at end().
    __attribute__((always_inline)) void reserve(size_t n)
    {
        if (size + n > bytes.size())
            bytes.resize(std::max(2 * bytes.size(), size + n + 256));
    }
    char *end() { return &bytes[0] + size; }
    const char *data() const { return bytes.data(); }
    bool empty() const { return size == 0; }
    void clear() { size = 0; }

    __attribute__((always_inline)) void put(const char *s, size_t n)
    {
        reserve(n);
        memcpy(end(), s, n);
        size += n;
    }
    // A literal, its length known where it is written.
    template <size_t N>
    void put(const char (&s)[N])
    {
        put(s, N - 1);
    }
    void put_str(const char *s) { put(s, strlen(s)); }
    __attribute__((always_inline)) void put_char(char c)
    {
        reserve(1);
        bytes[size++] = c;
    }
    void put_number(int n)
    {
        reserve(12);
        size = static_cast<size_t>(std::to_chars(end(), end() + 12, n).ptr - data());
    }
    // Character `code` (below 0x10000) as UTF-8.
    void put_utf8(unsigned code)
    {
        reserve(3);
        size += mif::put_utf8(end(), code);
    }

    // `n` bytes at `s` as a MIF string holds them (string_escapes): the
    // bytes that stand go in by runs.
    __attribute__((always_inline)) void put_escaped(const char *s, size_t n)
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
        size_t i = 0;
        while (i < n) {
            size_t plain = i;
            while (plain < n && stands(p[plain]))
                ++plain;
            if (plain > i) {
                put(s + i, plain - i);
                i = plain;
                if (i == n)
                    break;
            }
            const unsigned char c = p[i];
            const unsigned char len = string_escape.length[c];
            if (len != 0xff) {
                put(string_escape.text[c], len);
                ++i;
            } else if (const size_t utf8 = utf8_length(p + i, n - i)) {
                put(s + i, utf8);
                i += utf8;
            } else {
                put_utf8(c);
                ++i;
            }
        }
    }
};

// `name` as a MIF string.
std::string mif_string(const char *name);

}  // namespace mif
