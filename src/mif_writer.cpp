// The MIF writer: the document as FrameMaker's interchange format, MIF 8.00
// with UTF-8 strings.  The preamble holds the catalogs of the formats used,
// one body page and the opening of the text flow; the body is the flow's
// paragraphs, written through the body sink as the MML is, each line of the
// source a part of its paragraph's line.  Paragraphs begin where the MML
// would write a tag line or an empty line: at a pending tag, and after an
// empty line.  Footnotes' text is gathered in a file of its own and goes
// before the flow's paragraphs; tables' Tbls likewise, row by row, and
// imported graphics' anchored frames, before the page.  Converted by name,
// the body's tail may be written into the output first, after room for
// what they will hold, estimated as they grow; what they leave of it is
// blank lines after a comment.  While output is suppressed the calls go to
// the MML writer, which notes the text left unconverted as for MML.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "body_sink.h"
#include "diag.h"
#include "diversions.h"
#include "formats.h"
#include "linebuf.h"
#include "matcher.h"
#include "mml-defs.h"
#include "name_table.h"
#include "paths.h"
#include "textrun.h"
#include "writer.h"

namespace {

// The characters of FrameMaker's character set from 0x80 on, which is
// Mac Roman but for some twenty codes (0xDB the currency sign, 0xF5 the
// euro, 0xB0 the multiplication sign, ...); 0xFF has none.
constexpr unsigned short frame_roman[128] = {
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

// The characters of the Symbol font's codes from 0x80 on; 0 where the
// font has none.
constexpr unsigned short symbol_font[128] = {
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x80
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x88
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x90
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x98
    0x20ac, 0x03d2, 0x2032, 0x2264, 0x2044, 0x221e, 0x0192, 0x2663,  // 0xa0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xa8
    0x00b0, 0x00b1, 0x2033, 0x2265, 0x00d7, 0x221d, 0x2202, 0x2022,  // 0xb0
    0x00f7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23d0, 0x23af, 0x21b5,  // 0xb8
    0x2135, 0x2111, 0x211c, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // 0xc0
    0x222a, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // 0xc8
    0x2220, 0x2207, 0x00ae, 0x00a9, 0x2122, 0x220f, 0x221a, 0x22c5,  // 0xd0
    0x00ac, 0x2227, 0x2228, 0x21d4, 0x21d0, 0x21d1, 0x21d2, 0x21d3,  // 0xd8
    0x25ca, 0x2329, 0x00ae, 0x00a9, 0x2122, 0x2211, 0x239b, 0x239c,  // 0xe0
    0x239d, 0x23a1, 0x23a2, 0x23a3, 0x23a7, 0x23a8, 0x23a9, 0x23aa,  // 0xe8
    0,      0x232a, 0x222b, 0x2320, 0x23ae, 0x2321, 0x239e, 0x239f,  // 0xf0
    0x23a0, 0x23a4, 0x23a5, 0x23a6, 0x23ab, 0x23ac, 0x23ad, 0,       // 0xf8
};

// The control codes of the character set that MIF names as Char statements.
constexpr struct {
    int code;
    const char *name;
} named_chars[] = {
    {0x04, "DiscHyphen"}, {0x05, "NoHyphen"},  {0x08, "Tab"},     {0x09, "HardReturn"}, {0x10, "NumberSpace"},
    {0x11, "HardSpace"},  {0x12, "ThinSpace"}, {0x13, "EnSpace"}, {0x14, "EmSpace"},    {0x15, "HardHyphen"},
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

// Each code of the character set as MIF writes it: a Char statement's
// name, or else the character's UTF-8.
struct special_chars {
    const char *name[256] = {};
    char utf8[256][3] = {};
    unsigned char length[256] = {};
    constexpr special_chars()
    {
        for (int c = 0; c < 256; ++c)
            length[c] = static_cast<unsigned char>(
                put_utf8(utf8[c], c >= 0x80 ? frame_roman[c - 0x80] : static_cast<unsigned>(c)));
        for (const auto &named : named_chars)
            name[named.code] = named.name;
    }
};
constexpr special_chars special_char;

// The length of the UTF-8 sequence at `s` (`n` bytes), 0 if it is none:
// overlong forms, surrogates and codes past U+10FFFF are none.
size_t utf8_length(const unsigned char *s, size_t n)
{
    const unsigned char c = s[0];
    const size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (len == 0 || len > n)
        return 0;
    for (size_t i = 1; i < len; ++i)
        if ((s[i] & 0xc0) != 0x80)
            return 0;
    // The second byte's range where the first allows less than all.
    const unsigned char second = s[1];
    if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f) || (c == 0xf0 && second < 0x90) ||
        (c == 0xf4 && second > 0x8f))
        return 0;
    return len;
}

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
constexpr string_escapes string_escape;

// Whether a MIF string holds byte `c` as it stands.
inline bool stands(unsigned char c)
{
    return string_escape.length[c] == 0;
}

// How many of the `n` bytes at `s`, from the first, lie from the blank to
// the tilde: eight at a time, by the carries of their sums, the first
// byte outside told by the lowest mark (a carry only runs on from a byte
// marked itself).  Up to 7 bytes past `n` are read, as the text path's
// copy allows past what it copied.
size_t printable_prefix(const unsigned char *s, size_t n)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t w;
        memcpy(&w, s + i, 8);
        const uint64_t below_blank = (w - ones * 0x20) & ~w & highs;
        const uint64_t above_tilde = ((w + ones) | w) & highs;
        if (const uint64_t outside = below_blank | above_tilde) {
            const int first = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? __builtin_ctzll(outside) / 8
                                                                          : __builtin_clzll(outside) / 8;
            return std::min(n, i + static_cast<size_t>(first));
        }
    }
    return n;
}

// One of 2^`bits` slots (64 by default) for `key`.
inline size_t slot_of(uintptr_t key, int bits = 6)
{
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9e3779b97f4a7c15u) >> (64 - bits));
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
        size += ::put_utf8(end(), code);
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

// `name` as a MIF string, delimiters included.
std::string mif_string(const char *name)
{
    mif_buffer s;
    s.put("`");
    s.put_escaped(name, strlen(name));
    s.put("'");
    return std::string(s.data(), s.size);
}

// The properties of font `to` that differ from those of `from` (all of
// them without one), each with a blank before it.
void add_font_properties(mif_buffer &s, const text_font &to, const text_font *from)
{
    if (to.family && (!from || from->family != to.family)) {
        const char *name = to.family;
        size_t len = strlen(name);
        if (const char *blank = strchr(name, ' '); blank && len > static_cast<size_t>(blank - name) + 2) {
            len -= static_cast<size_t>(blank - name) + 2;
            name = blank + 1;
        }
        s.put(" <FFamily `");
        s.put_escaped(name, len);
        s.put("'>");
    }
    if (!from || from->size != to.size) {
        s.put(" <FSize ");
        s.put_number(to.size);
        s.put("pt>");
    }
    const int changed = from ? from->style ^ to.style : 0x7f;
    const int font = to.style;
    if (changed & 0x20)
        s.put_str(font & 0x20 ? " <FWeight `Bold'>" : " <FWeight `Regular'>");
    if (changed & 0x44)
        s.put_str(font & 0x40 ? " <FAngle `Italic'>" : font & 0x04 ? " <FAngle `Oblique'>" : " <FAngle `Regular'>");
    if (changed & 0x10)
        s.put_str(font & 0x10 ? " <FUnderlining FSingle>" : " <FUnderlining FNoUnderlining>");
    if (changed & 0x08)
        s.put_str(font & 0x08 ? " <FStrike Yes>" : " <FStrike No>");
    if (changed & 0x03)
        s.put_str(font & 0x02 ? " <FPosition FSubscript>" : font & 0x01 ? " <FPosition FSuperscript>" : " <FPosition FNormal>");
}

// A Font statement in text to font `to`, the shorter of two: what differs
// from `from` (all of it without one), or, where the paragraph's font
// `para` is known, a return to it (FTag `') and what differs from that.
void add_font_statement(mif_buffer &s, const text_font &to, const text_font *from, const text_font *para)
{
    const size_t start = s.size;
    s.put("  <Font");
    add_font_properties(s, to, from);
    s.put(">\n");
    const size_t change = s.size - start;
    // A return alone is as long as "  <Font <FTag `'>>\n"; without a
    // family, `to` keeps the one written last, which a return drops.
    if (!para || !to.family || change <= 19)
        return;
    s.put("  <Font <FTag `'>");
    add_font_properties(s, to, para);
    s.put(">\n");
    const size_t back = s.size - start - change;
    if (back < change)
        memmove(s.end() - back - change, s.end() - back, back);
    s.size = start + std::min(change, back);
}

std::string font_properties(const char *family, int size, int font)
{
    mif_buffer s;
    add_font_properties(s, {family, static_cast<int16_t>(font), static_cast<int16_t>(size)}, nullptr);
    return std::string(s.data(), s.size);
}

// A paragraph format's font: its character format's, or the character
// format of the same name.
const char_format *char_format_of(const para_format &p)
{
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (p.char_tag ? c->tag == p.char_tag : strcmp(c->tag, p.tag) == 0)
            return c;
    return nullptr;
}

// The building block of the tables' notation at `p` ("<n>", "<R+\\>",
// "<a=1>", "< >": a kind, a step or a reset, the ">" escaped or not) as
// MIF writes it, unescaped; returns its length in `p`, 0 if there is none.
size_t number_block(const char *p, std::string &s)
{
    if (p[0] != '<' || !p[1] || !strchr("nAaRr ", p[1]))
        return 0;
    size_t i = 2;
    if (p[i] == '+')
        ++i;
    else if (p[i] == '=')
        i += 1 + strspn(p + i + 1, "0123456789");
    const size_t close = p[i] == '\\' && p[i + 1] == '>' ? i + 1 : i;
    if (p[close] != '>')
        return 0;
    s += '<';
    s.append(p + 1, i - 1);
    s += '>';
    return close + 1;
}

// An autonumber format of the tables, its notation read: "+" steps the
// counter, a number resets it unseen, building blocks (number_block) go
// as they are, "\t" is a tab, hex escapes their characters; the MIF
// string's escapes are added when it is written.
std::string number_format(const char *format)
{
    std::string s;
    const char *p = format;
    // The series letter and its colon.
    if (p[0] && p[1] == ':') {
        s.append(p, 2);
        p += 2;
    }
    for (; *p; ++p) {
        if (const size_t block = number_block(p, s)) {
            p += block - 1;
        } else if (*p == '+') {
            s += "<n+>";
        } else if (*p >= '0' && *p <= '9') {
            const size_t digits = strspn(p, "0123456789");
            s += "< =";
            s.append(p, digits);
            s += '>';
            p += digits - 1;
        } else if (p[0] == '\\' && p[1] == 'x' && hex_digit(p[2]) >= 0 && hex_digit(p[3]) >= 0 && p[4] == ' ') {
            const int code = hex_digit(p[2]) * 16 + hex_digit(p[3]);
            char bytes[3];
            s.append(bytes, put_utf8(bytes, code >= 0x80 ? frame_roman[code - 0x80] : static_cast<unsigned>(code)));
            p += 4;
        } else if (p[0] == '\\' && p[1]) {
            // The table's escapes: "\t" a tab, "\>" and the others their character.
            s += p[1] == 't' ? '\t' : p[1];
            ++p;
        } else {
            s += *p;
        }
    }
    return s;
}

// Tab stops of the tables: positions in inches, a letter setting the kind
// of the stops after it.
std::string tab_stops(const char *stops)
{
    std::string list;
    const char *kind = "Left";
    int count = 0;
    for (const char *p = stops; *p;) {
        const char c = *p;
        if (c == ' ') {
            ++p;
        } else if (c >= '0' && c <= '9') {
            const size_t run = strspn(p, "0123456789.");
            list += " <TabStop <TSX " + std::string(p, run) + "\"> <TSType " + kind + ">>";
            ++count;
            p += run;
        } else {
            kind = c == 'C' ? "Center" : c == 'R' ? "Right" : c == 'D' ? "Decimal" : "Left";
            ++p;
        }
    }
    return "\n  <PgfNumTabs " + std::to_string(count) + ">" + list;
}

void write_pgf(FILE *file, const para_format &p)
{
    fprintf(file, " <Pgf <PgfTag %s>\n", mif_string(strip_angle_brackets(p.tag)).c_str());
    if (const char_format *c = char_format_of(p))
        fprintf(file, "  <PgfFont <FTag `'>%s>\n", font_properties(c->family, c->size, c->font).c_str());
    fprintf(file, "  <PgfAlignment %s> <PgfLIndent %.2f\"> <PgfFIndent %.2f\"> <PgfRIndent %.2f\">\n",
            p.alignment, p.left_indent, p.first_indent, p.right_indent);
    fprintf(file, "  <PgfLeading %dpt> <PgfSpBefore %dpt> <PgfSpAfter %dpt> <PgfHyphenate %s>\n", p.leading,
            p.space_before, p.space_after, p.hyphenate ? "Yes" : "No");
    if (p.number_format)
        fprintf(file, "  <PgfNumbering Yes> <PgfNumFormat %s>\n", mif_string(number_format(p.number_format).c_str()).c_str());
    else
        fputs("  <PgfNumbering No>\n", file);
    if (p.tab_stops)
        fprintf(file, "%s\n", tab_stops(p.tab_stops).c_str() + 1);
    fputs(" >\n", file);
}

// The paragraph of footnotes' text: the table's row, in the notes' size.
const para_format &footnote_para = paratable[BUILT_IN_PARA_ROWS];

// The formats of cross-references, by xref_format.
const char xref_formats[] = "<XRefFormats\n"
                            " <XRefFormat <XRefName `Number'> <XRefDef `<$paranumonly\\>'>>\n"
                            " <XRefFormat <XRefName `Page'> <XRefDef `<$pagenum\\>'>>\n"
                            " <XRefFormat <XRefName `Equation'> <XRefDef `(<$paranumonly\\>)'>>\n"
                            " <XRefFormat <XRefName `Title'> <XRefDef `<$paratext\\>'>>\n"
                            " <XRefFormat <XRefName `Citation'> <XRefDef `<$paranumonly\\>'>>\n"
                            ">\n";

// Footnotes' IDs, past the page's.
constexpr int NOTE_IDS = 1000;

// Frames' IDs, past the page's.
constexpr int FRAME_IDS = 100;

// What the MIF has for a label: its Cross-Ref marker, or a promise of one
// at the end of the flow, where an XRef went ahead of it.
enum : unsigned char { LABEL_MARKED = 1, LABEL_PROMISED = 2 };

// The page: US letter, one-inch margins; the text's width and height, in
// points, which a graphic's size may be given in shares of, and which
// table columns without a width of their own share.
const char body_page[] = "<Page <PageType BodyPage>\n"
                         " <TextRect <ID 10> <ShapeRect 72pt 72pt 468pt 648pt> <TRNumColumns 1>>\n"
                         ">\n";
// The text flow's opening, after the page.
const char flow_opening[] = "<TextFlow <TFTag `A'> <TFAutoConnect Yes>\n";

// What precedes the flow may be given more room than it takes, when the
// flow is written first: what it leaves is lines of blanks, of at most
// PADDING_LINE bytes, after this note.
const char padding_note[] = "# Room left for what precedes the text flow, which was written first\n";
constexpr long PADDING_LINE = 128;

// The room left for the parts gathered before the flow: what they would
// hold at the rate so far, and a margin of 1/ROOM_MARGIN of that, and
// ROOM_SLACK bytes for the catalogs, which may still grow a little.
constexpr long ROOM_MARGIN = 8;
constexpr long ROOM_SLACK = 1 << 14;

constexpr double TEXT_WIDTH = 468;
constexpr double TEXT_HEIGHT = 648;

// What a paragraph being written needs to go on: the flow's while a
// footnote's text is written, and the other way round.
struct para_state {
    bool in_para = false;      // a Para is open
    bool first_para = true;    // the next Para is the first of its piece of output
    bool line_content = false; // the current line of the source gave content
    bool new_para_due = false; // an empty line came: the next content begins a Para
    bool space_due = false;    // a line ended within the paragraph: a blank before more text
    const char *tag = nullptr; // of the open Para
    // The font written last in the open Para, if known.
    bool family_known = false;
    const char *family = nullptr;
    int16_t font = 0;
    int16_t size = 0;
    // The font of the open Para's format, if known.
    bool para_font_known = false;
    text_font para_font = {};
    size_t string_start = 0;  // where the open String's characters begin in `line`; 0: none open
    size_t line_start = 0;    // where the source line being converted begins in `line`
    size_t carried_start = 0; // string_start as that line began: a String goes on from the line before
    mif_buffer line;          // the current line's statements, not yet emitted
    // Marks of notes in the open Para whose text may still come
    // (\footnotemark): while there are any, its lines wait in
    // `marked_lines`, where each mark's statements lie from `start` to
    // `end`, so that the note can be anchored in its place.
    struct waiting_mark {
        int number;
        size_t start, end;
    };
    std::vector<waiting_mark> marks;
    std::string marked_lines;
};

// A graphic's size where its file's own is unknown: 3in by 2in.
constexpr double GRAPHIC_WIDTH = 216;
constexpr double GRAPHIC_HEIGHT = 144;
constexpr double GRAPHIC_LIMIT = 216 * 72;

double points_of(const graphic_length &length)
{
    return length.points + length.text_widths * TEXT_WIDTH + length.text_heights * TEXT_HEIGHT;
}

// The size of a graphic's frame: the default size, or what the width and
// height ask for (one of them alone keeps the default's proportions, both
// with keepaspectratio fit it within them), times the scale.
void graphic_size(const imported_graphic &graphic, double &width, double &height)
{
    const double asked_width = graphic.width.given ? points_of(graphic.width) : 0;
    const double asked_height = graphic.height.given ? points_of(graphic.height) : 0;
    double factor = 1;
    width = GRAPHIC_WIDTH;
    height = GRAPHIC_HEIGHT;
    if (asked_width > 0 && asked_height > 0 && !graphic.keep_aspect) {
        width = asked_width;
        height = asked_height;
    } else if (asked_width > 0 && asked_height > 0) {
        factor = std::min(asked_width / GRAPHIC_WIDTH, asked_height / GRAPHIC_HEIGHT);
    } else if (asked_width > 0) {
        factor = asked_width / GRAPHIC_WIDTH;
    } else if (asked_height > 0) {
        factor = asked_height / GRAPHIC_HEIGHT;
    }
    // Within what a page of FrameMaker's holds: 216 inches.
    width = std::clamp(width * factor * graphic.scale, 1.0, GRAPHIC_LIMIT);
    height = std::clamp(height * factor * graphic.scale, 1.0, GRAPHIC_LIMIT);
}

// A path as MIF names it, device-independent: "<c\>figs<c\>plot.png",
// "<u\>" a folder up, "<r\>" the root first; without the string's escapes.
std::string device_independent(const std::string &path)
{
    std::string named = path[0] == '/' ? "<r>" : "";
    for (size_t start = 0; start < path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..")
            named += "<u>";
        else if (!part.empty() && part != ".")
            named += "<c>" + part;
        start = slash + 1;
    }
    return named;
}

// A file for a part of the output gathered before the flow's paragraphs
// (notes, tables, frames), with `buffer` for its stream: they come a
// statement or a row at a time, which would each be a write of their own.
FILE *open_gathering_file(std::unique_ptr<char[]> &buffer)
{
    FILE *file = open_tempfile();
    if (!file)
        return nullptr;
    constexpr size_t GATHERING_BUFFER = 1 << 16;
    if (!buffer)
        buffer.reset(new char[GATHERING_BUFFER]);
    setvbuf(file, buffer.get(), _IOFBF, GATHERING_BUFFER);
    return file;
}

// Writes what was gathered in `gathered` as the statement `name` holds,
// and closes it.  The kernel copies the file where it can; where it fails,
// the rest goes through the streams, whose failure the output's stream
// keeps for the check of the whole output.
void write_gathered(FILE *file, FILE *&gathered, const char *name)
{
    if (!gathered)
        return;
    fprintf(file, "<%s\n", name);
    const int from = fileno(gathered);
    if (fflush(file) != 0 || fflush(gathered) != 0 || lseek(from, 0, SEEK_SET) != 0 ||
        copy_body(from, fileno(file)) != 0) {
        fseek(gathered, lseek(from, 0, SEEK_CUR), SEEK_SET);
        char block[1 << 16];
        size_t got;
        while ((got = fread(block, 1, sizeof block, gathered)) > 0)
            fwrite(block, 1, got, file);
    }
    fputs(">\n", file);
    fclose(gathered);
    gathered = nullptr;
}

// The length of what write_gathered writes of `gathered`: 0 for none, -1
// where its file fails.
long gathered_length(FILE *gathered, const char *name)
{
    if (!gathered)
        return 0;
    const long held = ftell(gathered);
    return held < 0 ? -1 : static_cast<long>(strlen("<\n") + strlen(name) + strlen(">\n")) + held;
}

// A cell of a table: the paragraphs written in it and the notes of their
// footnotes, and what it spans.
struct table_cell {
    int columns = 1;
    int rows = 1;
    bool title = false;  // a caption: the table's title, not a cell
    std::vector<std::string> labels;  // written in it as Cross-Ref markers
    std::string notes;
    std::string paras;
};

// Rows of a table's beginning are held until it is known whether they are
// its heading; at most this many.
constexpr size_t HELD_HEADING_ROWS = 16;

// The buffer of the floats, inserted once where the float ends: a table
// anchored there is anchored once.
constexpr int FLOAT_BUFFER = 9;

// The table being written as a Tbl.  Its rows go out to the tables' file
// as soon as they can: held while they may be its heading, or while a cell
// above spans rows into them.
struct table_being_written {
    bool open = false;
    bool in_cell = false;
    int id = 0;
    table_format format;
    int columns = 0;        // of the Tbl, once its header is written; 0 before
    const char *cell_tag = nullptr;  // of empty cells' paragraphs
    std::string empty_para;          // an empty cell's paragraph, made once
    std::vector<table_cell> row;     // the row being written
    bool row_pending = false;        // `last_row` holds the row ended last
    std::vector<table_cell> last_row;
    std::deque<std::vector<table_cell>> held;  // rows ended and not yet written
    bool parts_open = true;      // the rows held may still be the heading or the footing
    bool first_heading = false;  // the heading held is the first page's
    std::deque<std::vector<table_cell>> heading;  // its rows, written once the parts close
    std::string footing;         // the footing's rows, written after the body
    std::vector<std::string> footing_labels;
    const char *section = nullptr;  // TblH or TblBody, open in the file
    int body_rows = 0;
    std::vector<int> rows_below;  // per column: rows still under a cell above
    table_cell title;             // the caption's paragraphs
    para_state flow;              // of the paragraph the table stands in
    bool anchor_held = false;     // its anchor is held in a float's text
    size_t anchor_at = 0;         // where the anchor begins in flow's line
};

// The opening of a String in text.
constexpr size_t STRING_OPENING = 11;

// The most of a String's statement that goes on from one source line to
// the next: FrameMaker itself writes a String for each line it lays out.
constexpr size_t CARRIED_STRING = 255;

// The Font statements remembered: 1024 slots, as a document changes among
// some dozen fonts in each of some dozen paragraph formats.
constexpr int FONT_STATEMENT_BITS = 10;

struct mif_output final : writer, para_state {
    text_font next = {nullptr, 0, 0};  // the next font, as taken last
    // The openings of the Paras' tags, with their fonts, worked out once
    // for each tag: a slot by where the tag lies, its characters deciding.
    struct para_opening {
        const char *where = nullptr;
        std::string tag;
        std::string opening;
        bool font_known = false;
        text_font font = {};
        bool numbered = false;  // the format's autonumber steps a counter
    } openings[64];
    // The Font statements written, by the font they change from, the
    // font they change to and the paragraph's; with fast_paths.font_memo.
    // The three fonts as five words: the families, then the styles and
    // sizes with whether `from` and `para` are known, so that a lookup
    // compares words; all zero where the slot is free.
    struct font_key {
        uint64_t word[5];
        bool operator==(const font_key &k) const
        {
            return ((word[0] ^ k.word[0]) | (word[1] ^ k.word[1]) | (word[2] ^ k.word[2]) | (word[3] ^ k.word[3]) |
                    (word[4] ^ k.word[4])) == 0;
        }
    };
    struct font_statement {
        font_key key = {};
        unsigned char length = 0;
        char text[119] = {};
    } font_statements[1 << FONT_STATEMENT_BITS];
    mif_buffer marker;     // the text of the open marker's MText
    int marker_parts = 0;  // parts of the open marker's text begun and not ended
    // Index entries begun and not ended: one begun in another's text is
    // dropped with its text, as the MML's marker text holds text only.
    int entries_open = 0;
    int marker_type = 0;  // of the open index entry
    mif_buffer kept;       // the text of a statement of the importer's markup
    signed char as_is_bytes_stand = -1;  // see blocks_stand; -1: not yet known
    // Footnotes: their text goes to a file of its own, written before the
    // flow's paragraphs.  While a note is written, the flow's paragraph
    // waits in `flow`.
    FILE *notes = nullptr;
    std::unique_ptr<char[]> notes_buffer;
    int note_count = 0;
    int note_depth = 0;  // notes begun and not ended: those inside a note are text
    bool diverted_note = false;  // the note was begun in a diversion: it is text
    bool in_note = false;
    para_state flow;
    // The tags and fonts of the flow while a note's text (-x) registers
    // those of its own paragraphs.
    held_line flow_formats;
    // Tables: each written as a Tbl to a file of its own, before the flow;
    // one at a time: a table in a cell, in a note, or in text that may be
    // placed more than once or never is written as text.
    FILE *tables = nullptr;
    std::unique_ptr<char[]> tables_buffer;
    int table_count = 0;
    int text_tables = 0;  // tables being written as text, open
    // Per table written as text: a tabbing environment's, whose tab stops
    // write their tabs themselves.
    std::vector<bool> text_tab_stops;
    bool tabbing_tables = false;  // a tabbing environment's table was written as a Tbl
    table_being_written table;
    // Tables anchored in a float's text, with the float buffer's filling,
    // until that text is placed; those whose text is lost are anchored at
    // the end of the flow.
    // A table's caption in a float, before any table: its paragraph is
    // held until a table begins, whose title it is, or until another
    // paragraph does, before which it goes where it stood.
    enum { NO_CAPTION, CAPTION_DUE, CAPTION_HELD } caption_state = NO_CAPTION;
    std::string held_caption;
    size_t caption_opening = 0;       // the length of its Para's opening
    bool caption_first = false;       // it is the first Para of its piece of output
    const char *tag_before_caption = nullptr;
    void release_caption()
    {
        if (caption_state == CAPTION_HELD) {
            close_para();
            caption_state = NO_CAPTION;
            if (caption_first) {
                put(held_caption.data(), caption_opening);
                put(" <TextRectID 10>", 16);
                put(held_caption.data() + caption_opening, held_caption.size() - caption_opening);
                first_para = false;
            } else {
                put(held_caption.data(), held_caption.size());
            }
            held_caption.clear();
        }
        caption_state = NO_CAPTION;
    }
    std::vector<std::pair<int, unsigned long>> anchors_held;
    std::vector<int> anchors_lost;
    __attribute__((cold)) void follow_held_anchors()
    {
        for (auto held = anchors_held.begin(); held != anchors_held.end();) {
            const filling_fate fate = fate_of_filling(FLOAT_BUFFER, held->second);
            if (fate == FILLING_LOST)
                anchors_lost.push_back(held->first);
            if (fate == FILLING_HELD)
                ++held;
            else
                held = anchors_held.erase(held);
        }
    }

    // Output moves within a table whose anchor waits in a float's text:
    // the float's buffer may now be begun anew, or put into itself, and
    // its text placed more than once or never.  The paragraph the table
    // stands in ends there, whole, without the anchor, which goes to the
    // end of the flow.
    __attribute__((cold)) void release_table_anchor()
    {
        table.anchor_held = false;
        for (auto held = anchors_held.begin(); held != anchors_held.end(); ++held)
            if (held->first == table.id) {
                anchors_held.erase(held);
                break;
            }
        anchors_lost.push_back(table.id);
        para_state &flow = table.flow;
        flow.line.size = table.anchor_at;
        emit(flow.marked_lines.data(), flow.marked_lines.size());
        flow.marks.clear();
        flow.marked_lines.clear();
        emit(flow.line.data(), flow.line.size);
        flow.line.clear();
        emit(" >\n>\n", 5);
        flow.in_para = false;
        flow.first_para = true;
    }

    void put_table_anchor(int id)
    {
        line.put("  <ATbl ");
        line.put_number(id);
        line.put(">\n");
    }

    // Cross-references: the Cross-Ref markers written, each once; the
    // targets referred to ahead of their markers; whether any XRef was
    // written, for which the formats are defined.
    // Per note open: how it is written.
    enum note_form : unsigned char { NOTE_ANCHORED, NOTE_AS_TEXT, NOTE_AS_PARA };
    std::vector<note_form> note_forms;
    // A note's text without a mark to anchor it at (\footnotetext) is a
    // Para of the notes' format where it stands; the format state around
    // it waits meanwhile.
    bool in_note_para = false;
    bool note_paras_written = false;
    held_line before_note_para;
    // The labels by number among `label_names`: LABEL_MARKED, LABEL_PROMISED.
    name_table label_names;
    std::vector<unsigned char> label_marks;
    std::vector<uint32_t> promised;  // each label promised, in no order, some perhaps no longer
    bool xrefs_written = false;
    // Imported graphics: their frames go to a file of their own, written
    // before the page.  While a graphic's name comes, its text is the name.
    FILE *frames = nullptr;
    std::unique_ptr<char[]> frames_buffer;
    int frame_count = 0;
    long padding = 0;  // bytes of white space the preamble ends with
    bool in_graphic = false;
    bool graphic_as_text = false;  // the graphic is written as text
    imported_graphic graphic;          // of the graphic whose name comes, but its name:
    std::string graphic_name;      // the name the call gave
    std::string graphic_text;      // the text that came as its name
    name_table missing_graphics;  // reported once each

    // Writes into the note being written, or else where output goes.
    void put(const char *s, size_t n)
    {
        if (table.open)
            put_in_table(s, n);
        else if (in_note)
            fwrite(s, 1, n, notes);
        else if (caption_state == CAPTION_HELD)
            held_caption.append(s, n);
        else
            emit(s, n);
    }
    // Into the cell being written, or its notes; between rows nothing goes.
    __attribute__((cold)) void put_in_table(const char *s, size_t n)
    {
        if (table.in_cell)
            (in_note ? table.row.back().notes : table.row.back().paras).append(s, n);
    }

    // Characters go into a String, opened at the first of them.
    __attribute__((always_inline)) void add_to_string(const char *s, size_t n)
    {
        open_string();
        line.put_escaped(s, n);
    }
    __attribute__((always_inline)) void open_string()
    {
        if (!string_start) {
            line.put("  <String `", STRING_OPENING);
            string_start = line.size;
        }
    }

    void flush_text()
    {
        if (!string_start)
            return;
        line.put("'>\n");
        string_start = 0;
    }

    // Statements of the line that are done: held with the lines a mark
    // waits in, else out.
    void pass_line(const char *s, size_t n)
    {
        if (marks.empty())
            put(s, n);
        else
            marked_lines.append(s, n);
    }

    void emit_line()
    {
        flush_text();
        if (!line.empty())
            pass_line(line.data(), line.size);
        line.clear();
        line_start = carried_start = 0;
    }

    // The end of a source line with text: the line's statements go out,
    // but for a String still open, which goes on with the next line's
    // text while it holds at most CARRIED_STRING bytes.
    void end_source_line()
    {
        const size_t opening = string_start ? string_start - STRING_OPENING : 0;
        if (!string_start || line.size - opening > CARRIED_STRING) {
            emit_line();
            return;
        }
        if (opening > 0) {
            pass_line(line.data(), opening);
            memmove(&line.bytes[0], line.data() + opening, line.size - opening);
            line.size -= opening;
            string_start = STRING_OPENING;
        }
        line_start = line.size;
        carried_start = string_start;
    }

    void close_para()
    {
        if (!in_para)
            return;
        emit_line();
        if (!marks.empty())
            release_marks();
        put(" >\n>\n", 5);
        in_para = false;
    }

    void open_para(const char *para_tag)
    {
        close_para();
        if (caption_state == CAPTION_HELD && !table.open && !in_note)
            release_caption();
        const bool caption = caption_state == CAPTION_DUE && !table.open && !in_note;
        tag = para_tag;
        const para_opening &opened = opening_of(para_tag);
        if (caption) {
            caption_state = CAPTION_HELD;
            caption_opening = opened.opening.size();
            caption_first = first_para;
        }
        put(opened.opening.data(), opened.opening.size());
        if (first_para && !in_note && !table.open && !caption)
            put(" <TextRectID 10>\n", 17);
        else
            put("\n", 1);
        if (!caption)
            first_para = false;
        in_para = true;
        new_para_due = false;
        space_due = false;
        family_known = opened.font_known;
        para_font_known = opened.font_known;
        para_font = opened.font;
        if (family_known) {
            family = opened.font.family;
            font = opened.font.style;
            size = opened.font.size;
        }
    }

    const para_opening &opening_of(const char *para_tag)
    {
        para_opening &made = openings[slot_of(reinterpret_cast<uintptr_t>(para_tag))];
        if (made.where == para_tag && made.tag == para_tag)
            return made;
        made.where = para_tag;
        made.tag = para_tag;
        made.opening = "<Para <PgfTag " + mif_string(strip_angle_brackets(para_tag)) + ">\n <ParaLine";
        const para_format *p = find_para_format(para_tag, strlen(para_tag));
        const char_format *c = p ? char_format_of(*p) : nullptr;
        made.numbered = p && p->number_format && strchr(p->number_format, '+');
        made.font_known = c != nullptr;
        if (c)
            made.font = {c->family, static_cast<int16_t>(c->font), static_cast<int16_t>(c->size)};
        return made;
    }

    // The tag of the Para the next content begins, where it begins one.
    const char *next_tag() const
    {
        return pending_tag() ? pending_tag() : last_tag() ? last_tag() : tag ? tag : "<B1Text>";
    }

    // Before content: the Para it goes in, and the font it is in (in
    // family `instead` where one is given).  Mostly the content goes on in
    // the open Para in the font written last, which is checked inline.
    __attribute__((always_inline)) void begin_content(const char *instead = nullptr)
    {
        if (in_para && !new_para_due && !space_due && !instead && !pending_tag() && !next_font_set() &&
            next.family == family && next.style == font && next.size == size) {
            line_content = true;
            return;
        }
        begin_new_content(instead);
    }
    __attribute__((noinline)) void begin_new_content(const char *instead)
    {
        if (in_note) {
            if (!in_para || new_para_due)
                open_para("<Footnote>");
        } else if (pending_tag()) {
            open_para(pending_tag());
            pending_tag_written();
        } else if (!in_para || new_para_due) {
            open_para(next_tag());
        }
        line_content = true;
        if (space_due) {
            add_to_string(" ", 1);
            space_due = false;
        }
        if (next_font_set())
            next = take_next_font();
        const char *wanted = instead ? instead : next.family;
        if (wanted != family || next.style != font || next.size != size) {
            // Only what changed: a Font statement keeps the other properties.
            flush_text();
            const text_font written = {family, font, size};
            family = wanted;
            font = next.style;
            size = next.size;
            put_font_statement({family, font, size}, family_known ? &written : nullptr,
                               para_font_known ? &para_font : nullptr);
            family_known = true;
        }
    }

    // A Font statement to font `to` (add_font_statement), remembered: the
    // lookup inline, the making of one not seen before out of line.
    __attribute__((always_inline)) void put_font_statement(const text_font &to, const text_font *from, const text_font *para)
    {
        if (!fast_paths.font_memo) {
            add_font_statement(line, to, from, para);
            return;
        }
        const auto style_size = [](const text_font &f) {
            return static_cast<uint64_t>(static_cast<uint16_t>(f.style)) |
                   static_cast<uint64_t>(static_cast<uint16_t>(f.size)) << 16;
        };
        const text_font none = {};
        const text_font &f = from ? *from : none, &p = para ? *para : none;
        const font_key key = {{reinterpret_cast<uintptr_t>(to.family), reinterpret_cast<uintptr_t>(f.family),
                               reinterpret_cast<uintptr_t>(p.family), style_size(to) | style_size(f) << 32,
                               style_size(p) | uint64_t{from != nullptr} << 32 | uint64_t{para != nullptr} << 33}};
        constexpr uint64_t mix = 0x9e3779b97f4a7c15u;
        font_statement &slot = font_statements[slot_of(
            ((key.word[0] * 31 + key.word[3]) * mix ^ (key.word[1] * 31 + key.word[4])) * mix ^ key.word[2],
            FONT_STATEMENT_BITS)];
        if (to.family && slot.key == key) {
            line.put(slot.text, slot.length);
            return;
        }
        make_font_statement(slot, key, to, from, para);
    }
    __attribute__((noinline)) void make_font_statement(font_statement &slot, const font_key &key, const text_font &to,
                                                      const text_font *from, const text_font *para)
    {
        const size_t start = line.size;
        add_font_statement(line, to, from, para);
        const size_t length = line.size - start;
        if (!to.family || length > sizeof slot.text)
            return;
        slot.key = key;
        slot.length = static_cast<unsigned char>(length);
        memcpy(slot.text, line.data() + start, length);
    }

    // Characters of the document, in a marker's text or in the flow (in
    // family `instead` where one is given).
    void add_text(const char *s, size_t n, const char *instead = nullptr)
    {
        if (in_marker_text()) {
            if (entries_open <= 1)
                marker.put_escaped(s, n);
            return;
        }
        if (in_graphic) {
            graphic_text.append(s, n);
            return;
        }
        // No line begins with a blank.
        if (!line_content && matching_mode() != VERBATIM_MODE)
            while (n > 0 && *s == ' ')
                ++s, --n;
        if (n == 0)
            return;
        begin_content(instead);
        add_to_string(s, n);
    }

    void add_char_statement(const char *name)
    {
        if (in_marker_text() || in_graphic)
            return;
        begin_content();
        flush_text();
        line.put("  <Char ");
        line.put_str(name);
        line.put(">\n");
    }

    void paragraph(const para_format *para) override { register_para(para); }
    line_kind line_end() override
    {
        if (in_marker_text()) {
            if (!output_suppressed() && entries_open <= 1)
                marker.put_char(' ');
            return LINE_APART;
        }
        if (output_suppressed() || (table.open && !table.in_cell))
            return LINE_APART;
        line_kind held = LINE_APART;
        if (matching_mode() == VERBATIM_MODE) {
            // Each line its own paragraph, empty ones kept.
            if (!line_content)
                begin_content();
            close_para();
            held = LINE_OWN;
        } else if (line_content) {
            end_source_line();
            space_due = true;
            held = LINE_TEXT;
        } else {
            held = LINE_EMPTY;
        }
        line_content = false;
        return held;
    }
    void paragraph_end() override { new_para_due = true; }
    // The last line ends with the Para.
    bool line_open() const override { return false; }
    void trim_white_space() override
    {
        if (output_suppressed())
            return;
        if (string_start) {
            // The blank that ends a hex escape stays; what the lines before
            // gave stays too.
            const char *s = line.data();
            const size_t limit = std::max(string_start, line_start);
            while (line.size > limit && s[line.size - 1] == ' ' &&
                   !(line.size >= string_start + 5 && memcmp(s + line.size - 5, "\\x", 2) == 0))
                --line.size;
            if (line.size == string_start) {
                line.size = string_start - STRING_OPENING;
                string_start = 0;
            }
        }
        space_due = false;
    }
    void drop_line() override
    {
        if (output_suppressed())
            return;
        if (in_marker_text()) {
            marker.clear();
            return;
        }
        if (in_cell() && text_tables == 0 && table.format.tab_stops) {
            drop_tabbing_row();
            return;
        }
        string_start = carried_start;
        line.size = line_start;
        while (!marks.empty() && marks.back().start >= marked_lines.size() + line_start)
            marks.pop_back();
    }
    void finish() override
    {
        release_caption();
        follow_held_anchors();
        for (const auto &held : anchors_held)
            anchors_lost.push_back(held.first);
        anchors_held.clear();
        for (const int id : anchors_lost) {
            begin_content();
            flush_text();
            put_table_anchor(id);
        }
        mark_promised_targets();
        close_para();
        static const char end[] = ">\n";
        emit(end, sizeof end - 1);
    }
    // The open Para, and what its line holds so far, end where they are,
    // so that every place output goes holds whole Paras.  Which piece comes
    // first in the flow is known only once diversions are inserted: the
    // first Para of each names the page's text rectangle.
    void output_moves() override
    {
        if (table.anchor_held)
            release_table_anchor();
        if (!anchors_held.empty())
            follow_held_anchors();
        release_caption();
        close_para();
        first_para = true;
    }
    void write_preamble(FILE *file, unsigned char all) override
    {
        write_catalogs(file, all);
        write_gathered(file, frames, "AFrames");
        write_tables(file);
        fputs(body_page, file);
        write_padding(file, padding);
        fputs(flow_opening, file);
        write_notes(file);
    }
    void write_notes(FILE *file) { write_gathered(file, notes, "Notes"); }
    // Fills `n` bytes with lines of blanks, after a comment that says why
    // where they have room for it.
    void write_padding(FILE *file, long n)
    {
        const long note = static_cast<long>(strlen(padding_note));
        if (n >= note) {
            fputs(padding_note, file);
            n -= note;
        }
        static const std::string blanks(PADDING_LINE - 1, ' ');
        for (long line; n > 0; n -= line) {
            line = std::min<long>(n, PADDING_LINE);
            fwrite(blanks.data(), 1, static_cast<size_t>(line - 1), file);
            fputc('\n', file);
        }
    }
    // The catalogs of what the document uses, with the first line.
    void write_catalogs(FILE *file, unsigned char all)
    {
        fputs("<MIFFile 8.00> # created by paxdoc\n<Units Upt>\n<PgfCatalog\n", file);
        // The notes' format is written where there are notes.
        for (const para_format *p = paratable; p < paratable + BUILT_IN_PARA_ROWS; ++p)
            if (all || used_mark(p))
                write_pgf(file, *p);
        if (note_count > 0 || note_paras_written)
            write_pgf(file, footnote_para);
        fputs(">\n<FontCatalog\n", file);
        for (const char_format *c = chfmttable; c->tag; ++c)
            if (all || used_mark(c))
                fprintf(file, " <Font <FTag %s>%s>\n", mif_string(strip_angle_brackets(c->tag)).c_str(),
                        font_properties(c->family, c->size, c->font).c_str());
        fputs(">\n", file);
        if (all || table_count > 0) {
            fputs("<TblCatalog\n <TblFormat <TblTag `Format A'> <TblTitlePlacement InHeader>>\n", file);
            // A tabbing environment's table, without rules.
            if (all || tabbing_tables)
                fputs(" <TblFormat <TblTag `Tabbing'> <TblTitlePlacement InHeader>\n"
                      "  <TblLRuling `'> <TblRRuling `'> <TblTRuling `'> <TblBRuling `'> <TblColumnRuling `'>\n"
                      "  <TblBodyRowRuling `'> <TblHFRowRuling `'> <TblSeparatorRuling `'>>\n",
                      file);
            fputs(">\n", file);
        }
        if (xrefs_written)
            fputs(xref_formats, file);
    }
    // The preamble's length, the padding left out: the catalogs as written
    // now and what the parts gathered hold.
    long preamble_length(unsigned char all) override
    {
        char *text = nullptr;
        size_t len = 0;
        FILE *measure = open_memstream(&text, &len);
        if (!measure)
            return -1;
        write_catalogs(measure, all);
        const bool failed = fclose(measure) != 0;
        free(text);
        const long gathered = gathered_parts_length();
        if (failed || gathered < 0)
            return -1;
        return static_cast<long>(len + strlen(body_page) + strlen(flow_opening)) + gathered;
    }
    // The parts gathered before the flow grow as the source is converted:
    // the room left for them is what they would hold at the same rate to the
    // end of the source, and a margin.  The catalogs hardly grow once the
    // body's head is written.
    long preamble_room(unsigned char all, double read) override
    {
        if (read <= 0)
            return -1;
        const long now = preamble_length(all);
        if (now < 0)
            return -1;
        const long gathered = gathered_parts_length();
        const double total = gathered / read;
        return now + static_cast<long>(total - gathered + total / ROOM_MARGIN) + ROOM_SLACK;
    }
    // What the parts gathered before the flow take, as write_gathered
    // writes them; -1 where a file of theirs fails.
    long gathered_parts_length()
    {
        long total = 0;
        for (const auto &part : {std::make_pair(frames, "AFrames"), std::make_pair(tables, "Tbls"),
                                 std::make_pair(notes, "Notes")}) {
            const long length = gathered_length(part.first, part.second);
            if (length < 0)
                return -1;
            total += length;
        }
        return total;
    }
    bool pad_preamble(long n) override
    {
        padding = n;
        return true;
    }
    const char *suffix() const override { return ".mif"; }
    // The caption's paragraph tag, as the MML has it.  The first caption
    // among a table's first rows (longtable's) is the table's title.
    void caption(bool figure, bool appendix) override
    {
        const char *tag_before = last_tag();
        mml_writer().caption(figure, appendix);
        if (in_cell() && text_tables == 0 && !figure && !table.columns && table.title.paras.empty()) {
            table.row.back().title = true;
        } else if (!figure && !table.open && !in_note && !output_suppressed() && !in_marker_text() &&
                   output_buffer() == FLOAT_BUFFER) {
            release_caption();
            caption_state = CAPTION_DUE;
            tag_before_caption = tag_before;
        }
    }

    void text(const char *s, size_t n) override
    {
        if (output_suppressed())
            mml_writer().text(s, n);
        else
            add_text(s, n);
    }
    size_t source_text(int first, const unsigned char *in, const unsigned char *limit,
                       const bool *text_bytes) override
    {
        if (output_suppressed())
            return mml_writer().source_text(first, in, limit, text_bytes);
        const char c = static_cast<char>(first);
        if (in_marker_text() || in_graphic || (!line_content && c == ' ')) {
            // In a marker's text or a graphic's name, or with blanks to
            // drop at the line's start: as any text.
            const unsigned char *p = in;
            while (p != limit && text_bytes[*p])
                ++p;
            const size_t n = static_cast<size_t>(p - in);
            add_text(&c, 1);
            if (n)
                add_text(reinterpret_cast<const char *>(in), n);
            return n;
        }
        begin_content();
        open_string();
        if (stands(first))
            line.put_char(c);
        else
            line.put_escaped(&c, 1);
        // The bytes that stand in the string go in as they are, by the text
        // path's copy where what it copies stands but for control codes
        // and bytes above 0x7E, which end the copy; the first byte that
        // needs an escape goes in with the rest of the run.
        const size_t most = static_cast<size_t>(limit - in);
        line.reserve(most + 16);
        char *to = line.end();
        size_t n = blocks_stand() ? printable_prefix(in, copy_while_as_is(to, in, limit)) : 0;
        while (n < most && text_bytes[in[n]] && stands(in[n])) {
            to[n] = static_cast<char>(in[n]);
            ++n;
        }
        line.size += n;
        if (n == most || !text_bytes[in[n]])
            return n;
        const size_t plain = n;
        while (n < most && text_bytes[in[n]])
            ++n;
        line.put_escaped(reinterpret_cast<const char *>(in) + plain, n - plain);
        return n;
    }
    // Whether every byte from the blank to the tilde that the text path
    // copies as it stands also stands in a MIF string.  The byte classes are built before the body's text
    // comes and stay for the run: this is worked out at its first text.
    bool blocks_stand()
    {
        if (as_is_bytes_stand < 0) {
            as_is_bytes_stand = 1;
            for (int c = 0x20; c < 0x7f; ++c)
                if (copied_as_is(static_cast<unsigned char>(c)) && !stands(static_cast<unsigned char>(c)))
                    as_is_bytes_stand = 0;
        }
        return as_is_bytes_stand;
    }
    void source_char(int c) override
    {
        if (output_suppressed()) {
            mml_writer().source_char(c);
            return;
        }
        if (c == '\t') {
            add_char_statement("Tab");
            return;
        }
        const char ch = static_cast<char>(c);
        add_text(&ch, 1);
    }
    void literal_text(const char *s) override
    {
        if (output_suppressed())
            mml_writer().literal_text(s);
        else
            add_text(s, strlen(s));
    }
    // Statements of the importer's markup have no place in MIF: only the
    // text between them stays.
    void statement(const char *s, size_t n) override
    {
        if (output_suppressed()) {
            mml_writer().statement(s, n);
            return;
        }
        kept.clear();
        int depth = 0;
        for (size_t i = 0; i < n; ++i) {
            if (s[i] == '\\' && i + 1 < n) {
                if (depth == 0)
                    kept.put_char(s[i + 1]);
                ++i;
            } else if (s[i] == '<') {
                ++depth;
            } else if (s[i] == '>' && depth > 0) {
                --depth;
            } else if (depth == 0) {
                kept.put_char(s[i]);
            }
        }
        if (!kept.empty())
            add_text(kept.data(), kept.size);
    }
    void special(int code) override
    {
        if (output_suppressed()) {
            mml_writer().special(code);
            return;
        }
        const int c = code & 0xff;
        if (special_char.name[c]) {
            add_char_statement(special_char.name[c]);
            return;
        }
        const char *s = special_char.utf8[c];
        size_t n = special_char.length[c];
        const char *family_instead = nullptr;
        char symbol[3];
        if (c >= 0x80 && next_family() == SYMBOLFAMILY && symbol_font[c - 0x80]) {
            s = symbol;
            n = symbol_char(c, symbol, family_instead);
        }
        add_text(s, n, family_instead);
    }
    // A code of the Symbol font from 0x80 on: the character it stands for,
    // put at `bytes`; returns its length.  One that Latin-1 has at another
    // code would read as the Symbol font's character of that code, so it
    // goes in the text font (`family_instead`).
    static size_t symbol_char(int c, char *bytes, const char *&family_instead)
    {
        const unsigned code = symbol_font[c - 0x80];
        if (code < 0x100 && code != static_cast<unsigned>(c))
            family_instead = TIMESFAMILY;
        return put_utf8(bytes, code);
    }
    // In a tabbing environment's Tbl the cells stand for the tab stops.
    void tab() override
    {
        if (!(in_cell() && text_tables == 0 && table.format.tab_stops))
            special(0x08);
    }
    void hard_space() override { special(0x11); }
    // A forced return, and the line feed that the MML has after it.
    void line_break() override
    {
        special(0x09);
        statement("\n", 1);
    }

    void index_begin(int mtype, int emphasis) override
    {
        if (output_suppressed()) {
            mml_writer().index_begin(mtype, emphasis);
            return;
        }
        if (entries_open++ > 0)
            return;
        begin_content();
        flush_text();
        marker_type = mtype;
        marker.clear();
        if (emphasis == 'b')
            marker.put("<Bold\\>");
        else if (emphasis == 'i')
            marker.put("<Italic\\>");
    }
    void marker_text_begin() override
    {
        enter_marker_text();
        ++marker_parts;
    }
    void marker_text_end() override
    {
        leave_marker_text();
        --marker_parts;
    }
    void index_link(int kind) override
    {
        if (output_suppressed()) {
            mml_writer().index_link(kind);
            return;
        }
        if (entries_open > 1)
            return;
        switch (kind) {
        case 'a': marker.put("<Italic\\>see also<Default Para Font\\> "); break;
        case 'n': marker.put("<Italic\\> ("); break;
        case 's': marker.put(", <Italic\\>see <Default Para Font\\> "); break;
        default: break;
        }
    }
    void index_end(int kind) override
    {
        if (output_suppressed()) {
            mml_writer().index_end(kind);
            return;
        }
        if (entries_open == 0 || --entries_open > 0)
            return;
        if (kind == 'n')
            marker.put_char(')');
        // The marker goes in whole once its text is known: text of the
        // flow that came between its parts, a paragraph's end among it,
        // stays before it.
        if (!in_para || string_start) {
            begin_content();
            flush_text();
        }
        line.put("  <Marker <MType ");
        line.put_number(marker_type);
        line.put("> <MTypeName `Index'> <MText `");
        line.put(marker.data(), marker.size);
        line.put("'>>\n");
        marker.clear();
    }

    // A footnote: its anchor where it stands, its text in a Para of its own
    // in the notes' file.
    void footnote_begin() override
    {
        if (output_suppressed()) {
            mml_writer().footnote_begin();
            return;
        }
        if (note_depth++ > 0 || in_marker_text())
            return;
        // A diversion may be inserted more than once, or never, and a note
        // has one anchor: in one, the note stays text, as in MML.
        if (output_diverted() && !in_cell()) {
            add_text("[Footnote: ", 11);
            diverted_note = true;
            return;
        }
        open_notes_file();
        begin_content();
        flush_text();
        const int id = NOTE_IDS + ++note_count;
        line.put("  <FNote ");
        line.put_number(id);
        line.put(">\n");
        begin_note_text(id);
    }
    // The notes' file, with its buffer, at the first note outside a cell
    // (a cell's notes go with its row).
    void open_notes_file()
    {
        if (!in_cell() && !notes && !(notes = open_gathering_file(notes_buffer)))
            OOPS<MSG_TEMP_NOT_CREATED>();
    }
    // The note's text goes to its FNote while the flow's Para waits.
    void begin_note_text(int id)
    {
        flow = std::move(static_cast<para_state &>(*this));  // the line moves, not copied
        static_cast<para_state &>(*this) = para_state();
        in_note = true;
        mif_buffer opening;
        opening.put("<FNote <ID ");
        opening.put_number(id);
        opening.put(">\n");
        put(opening.data(), opening.size);
    }
    void footnote_end() override
    {
        if (output_suppressed()) {
            mml_writer().footnote_end();
            return;
        }
        if (note_depth == 0)
            return;
        if (--note_depth > 0)
            return;
        if (diverted_note) {
            diverted_note = false;
            add_text("]", 1);
            return;
        }
        if (!in_note)
            return;
        if (!in_para)
            begin_content();  // a note holds at least a paragraph
        close_para();
        put(">\n", 2);
        in_note = false;
        static_cast<para_state &>(*this) = std::move(flow);
    }

    // References, citations and graphics as the MML has them, as text.
    void reference_begin(reference_kind kind) override
    {
        if (output_suppressed())
            mml_writer().reference_begin(kind);
        else
            add_text(kind == REF_PAGE ? "[Pageref: " : "[Ref: ", kind == REF_PAGE ? 10 : 6);
    }
    void reference_end() override { literal_or_quiet("]", &writer::reference_end); }
    // A label: a Cross-Ref marker in the paragraph it stands in, for a
    // reference to find.
    void label(const char *name, size_t n) override
    {
        if (output_suppressed() || in_marker_text() || n == 0)
            return;
        // A marker's text names one place: a label met again marks nothing.
        const std::string_view target(name, n);
        unsigned char &marks = label_marks[label_number(target)];
        if (marks & LABEL_MARKED)
            return;
        marks = LABEL_MARKED;
        place_label();
        write_marker(target);
        if (in_cell())
            table.row.back().labels.emplace_back(target);
    }
    // The labels of table rows dropped (a heading that another one makes
    // superfluous) are marked again at the end of the flow.
    void forget_labels(std::vector<std::string> &labels)
    {
        for (const std::string &label : labels) {
            const uint32_t number = label_number(label);
            label_marks[number] &= ~LABEL_MARKED;
            promise_label(number);
        }
        labels.clear();
    }
    uint32_t label_number(std::string_view label) { return add_name(label_names, label_marks, label); }
    bool label_marked(std::string_view label) const
    {
        const uint32_t number = find_name(label_names, label);
        return number != NO_NAME && label_marks[number] & LABEL_MARKED;
    }
    void promise_label(uint32_t number)
    {
        if (label_marks[number] & LABEL_PROMISED)
            return;
        label_marks[number] |= LABEL_PROMISED;
        promised.push_back(number);
    }
    void forget_rows(std::deque<std::vector<table_cell>> &rows)
    {
        for (auto &row : rows)
            for (table_cell &cell : row)
                forget_labels(cell.labels);
        rows.clear();
    }
    void write_marker(std::string_view target)
    {
        flush_text();
        line.put("  <Marker <MType 9> <MTypeName `Cross-Ref'> <MText `");
        line.put_escaped(target.data(), target.size());
        line.put("'>>\n");
    }
    // A label goes in the Para it stands in, or, where it comes after a
    // Para that steps a counter (a heading, a caption) and before the text
    // of one that steps none, in the numbered one, which it labels.  It is
    // no content of the line: a line of a label alone stays empty.
    void place_label()
    {
        if (in_para && !in_note && (pending_tag() || new_para_due) && opening_of(tag).numbered &&
            !opening_of(next_tag()).numbered)
            return;
        const bool had_content = line_content;
        begin_content();
        line_content = had_content;
    }
    void citation_begin() override { literal_or_quiet("cite{", &writer::citation_begin); }
    void citation_end() override { literal_or_quiet("}", &writer::citation_end); }

    // An imported graphic: an anchored frame below the line it stands in,
    // importing its file by reference.  A frame has one anchor: where the
    // text that holds it may be inserted more than once, in a diversion
    // within a diversion (a float within a float), the graphic is text, as
    // it is in a marker's text.  Graphics are rare: their calls are built
    // as such (cold), so as not to crowd out the inlining of the text's.
    __attribute__((cold)) void graphic_begin(const imported_graphic &asked) override
    {
        if (output_suppressed()) {
            mml_writer().graphic_begin(asked);
        } else if (in_marker_text() || output_buffer() < 0) {
            graphic.argument_shown = asked.argument_shown;
            if (!asked.argument_shown)
                add_text("[Graphics: ", 11);
            graphic_as_text = true;
        } else {
            graphic = asked;
            graphic_name.assign(asked.name);
            graphic.name = {};
            graphic_text.clear();
            in_graphic = true;
        }
    }
    __attribute__((cold)) void graphic_end() override
    {
        if (output_suppressed()) {
            mml_writer().graphic_end();
        } else if (graphic_as_text) {
            if (!graphic.argument_shown)
                add_text("]", 1);
            graphic_as_text = false;
        } else if (in_graphic && graphic.argument_shown) {
            // The command's argument: a graphic it names is imported, else
            // it is the text it was.
            in_graphic = false;
            if (graphic.size_alone)
                return;
            if (!graphic_name.empty())
                add_frame();
            else
                add_text(graphic_text.data(), graphic_text.size());
        } else if (in_graphic) {
            // The name as the source has it, or else as it came; without
            // one, the graphic is text as in the MML.
            if (graphic_name.empty())
                graphic_name = graphic_text;
            in_graphic = false;
            if (graphic_name.empty())
                add_text("[Graphics: ]", 12);
            else
                add_frame();
        }
    }
    void add_frame()
    {
        std::string path = find_graphic(graphic_name);
        if (path.empty()) {
            if (add_new_name(missing_graphics, graphic_name))
                report<MSG_GRAPHIC_NOT_FOUND>(graphic_name.c_str());
            path = graphic_name;
        } else {
            path = path_from_output(path);
        }
        if (!frames && !(frames = open_gathering_file(frames_buffer)))
            OOPS<MSG_TEMP_NOT_CREATED>();
        double width, height;
        graphic_size(graphic, width, height);
        const int id = FRAME_IDS + ++frame_count;
        char size[64];
        snprintf(size, sizeof size, "<ShapeRect 0pt 0pt %.2fpt %.2fpt>", width, height);
        const std::string file = mif_string(device_independent(path).c_str());
        mif_buffer frame;
        frame.put(" <Frame <ID ");
        frame.put_number(id);
        frame.put("> <FrameType Below> <AnchorAlign Center>\n  ");
        frame.put_str(size);
        frame.put("\n  <ImportObject <ImportObFileDI ");
        frame.put(file.data(), file.size());
        frame.put(">\n   ");
        frame.put_str(size);
        frame.put(">\n >\n");
        fwrite(frame.data(), 1, frame.size, frames);
        begin_content();
        flush_text();
        line.put("  <AFrame ");
        line.put_number(id);
        line.put(">\n");
    }

    // A float holds its place with a hard space, as in the MML.  A picture
    // gets no frame yet: the two line feeds that stand around the MML's
    // frame go in as text, as they did when its statement was dropped.
    void frame_begin(frame_kind kind) override
    {
        if (output_suppressed()) {
            mml_writer().frame_begin(kind);
            return;
        }
        if (kind == FRAME_FIGURE || kind == FRAME_TABLE)
            hard_space();
        else if (kind == FRAME_PICTURE)
            add_text("\n\n", 2);
    }
    void frame_end(frame_kind) override {}

    // ---- tables ----
    bool in_cell() const { return table.open && table.in_cell; }
    // The calls of a table written as text, not as a Tbl.
    bool text_table() const { return text_tables > 0 || !table.open; }
    void table_begin(const table_format &format) override;
    void table_end() override;
    void row_begin() override;
    void row_end() override;
    void cell_begin(int column) override;
    void cell_end() override;
    void cell_columns(int n) override;
    void cell_rows(int n) override;
    void heading_end(bool first) override;
    void footing_end(bool last) override;
    void end_row_with_content();
    void close_parts();
    void tab_stop()
    {
        trim_white_space();
        tab();
    }
    bool in_text_tabbing() const { return !text_tab_stops.empty() && text_tab_stops.back(); }
    void drop_tabbing_row();
    void write_table_header();
    void write_rows(bool section_end, std::string *into = nullptr);
    void write_row(std::vector<table_cell> &cells, size_t rows_left_in_section, std::string &to);
    void open_section(const char *section);
    void close_section();
    void write_tables(FILE *file);

    // A reference: an XRef to its label's marker, written or to come, with
    // the text it shows now; one to no marker is its text.
    void cross_reference(xref_format format, const std::string &target, bool ahead,
                         const std::string &shown) override
    {
        if (output_suppressed()) {
            mml_writer().cross_reference(format, target, ahead, shown);
            return;
        }
        const bool linked = !target.empty() && !in_marker_text() && (ahead || label_marked(target));
        if (!linked) {
            add_text(shown.data(), shown.size());
            return;
        }
        static const char *const names[] = {"Number", "Page", "Equation", "Title", "Citation"};
        begin_content();
        flush_text();
        line.put("  <XRef <XRefName `");
        line.put(names[format], strlen(names[format]));
        line.put("'> <XRefSrcText `");
        line.put_escaped(target.data(), target.size());
        line.put("'> <XRefSrcFile `'>>\n");
        add_text(shown.data(), shown.size());
        flush_text();
        line.put("  <XRefEnd>\n");
        xrefs_written = true;
        const uint32_t number = label_number(target);
        if (!(label_marks[number] & LABEL_MARKED))
            promise_label(number);
    }
    // Targets referred to ahead whose label never came out (a label in
    // text left unconverted, say) get their markers at the end of the
    // flow, so that every XRef finds one.
    void mark_promised_targets()
    {
        if (promised.empty() || in_note)
            return;
        // Those promised still, each once, in the order of their names.
        size_t kept = 0;
        for (uint32_t number : promised)
            if (label_marks[number] & LABEL_PROMISED) {
                label_marks[number] &= ~LABEL_PROMISED;
                promised[kept++] = number;
            }
        promised.resize(kept);
        std::sort(promised.begin(), promised.end(), [this](uint32_t a, uint32_t b) {
            return name_at(label_names, a) < name_at(label_names, b);
        });
        if (!promised.empty())
            begin_content();
        for (uint32_t number : promised)
            write_marker(name_at(label_names, number));
        promised.clear();
    }
    // A note as an FNote, which FrameMaker numbers itself; one that cannot
    // be (within a note or a marker's text, or in a diversion, which may be
    // inserted more than once or never) is its mark and its text in
    // parentheses.  A note's text that comes alone is anchored where its
    // mark waits in the open Para, and is else a Para of its own.
    void note_begin(int number, bool marked) override
    {
        if (output_suppressed()) {
            mml_writer().note_begin(number, marked);
            return;
        }
        const bool nested = note_depth > 0 || in_marker_text() || in_note_para;
        const bool diverted = output_diverted() && !in_cell();
        if (!marked && !nested) {
            note_forms.push_back(diverted || !anchor_at_mark(number) ? NOTE_AS_PARA : NOTE_ANCHORED);
            if (note_forms.back() == NOTE_AS_PARA)
                begin_note_para(number);
            return;
        }
        const bool as_text = nested || diverted;
        note_forms.push_back(as_text ? NOTE_AS_TEXT : NOTE_ANCHORED);
        if (!as_text) {
            hold_formats(flow_formats);
            footnote_begin();
            return;
        }
        if (marked)
            write_note_mark(*this, number);
        add_text(" (", 2);
        ++note_depth;
    }
    void note_end() override
    {
        if (output_suppressed()) {
            mml_writer().note_end();
            return;
        }
        if (note_forms.empty())
            return;
        const note_form form = note_forms.back();
        note_forms.pop_back();
        if (form == NOTE_ANCHORED) {
            footnote_end();
            resume_formats(flow_formats);
            return;
        }
        if (form == NOTE_AS_PARA) {
            // What follows begins a Para, as after a table.
            close_para();
            line_content = false;
            in_note_para = false;
            resume_formats(before_note_para);
            return;
        }
        add_text(")", 1);
        --note_depth;
    }
    // A mark whose text may come later: in the font around, raised, by
    // statements that leave that font as they found it, so that an FNote
    // can take their place.  Where no note could be anchored, as the text
    // of the mark.
    void note_mark(int number) override
    {
        if (output_suppressed()) {
            mml_writer().note_mark(number);
            return;
        }
        if (note_depth > 0 || in_marker_text() || in_graphic || in_note_para || (output_diverted() && !in_cell())) {
            write_note_mark(*this, number);
            return;
        }
        begin_content();
        flush_text();
        const size_t start = marked_lines.size() + line.size;
        const text_font around = {family, font, size};
        const text_font raised = {family, static_cast<int16_t>((font & ~0x03) + 0x01), size};
        put_font_statement(raised, family_known ? &around : nullptr, nullptr);
        open_string();
        line.put_number(number);
        flush_text();
        put_font_statement(around, &raised, nullptr);
        family_known = true;
        marks.push_back({number, start, marked_lines.size() + line.size});
    }
    // The FNote of the note numbered `number` in the place of its mark, if
    // the open Para holds it; its text follows.
    bool anchor_at_mark(int number)
    {
        auto mark = std::find_if(marks.rbegin(), marks.rend(), [number](const waiting_mark &m) { return m.number == number; });
        if (mark == marks.rend())
            return false;
        open_notes_file();
        hold_formats(flow_formats);
        ++note_depth;
        emit_line();
        const int id = NOTE_IDS + ++note_count;
        const std::string anchor = "  <FNote " + std::to_string(id) + ">\n";
        const size_t start = mark->start, length = mark->end - mark->start;
        marked_lines.replace(start, length, anchor);
        marks.erase(std::next(mark).base());
        for (waiting_mark &later : marks)
            if (later.start > start) {
                later.start = later.start - length + anchor.size();
                later.end = later.end - length + anchor.size();
            }
        if (marks.empty())
            release_marks();
        begin_note_text(id);
        return true;
    }
    // The lines held for marks go out, the marks as they stand.
    void release_marks()
    {
        put(marked_lines.data(), marked_lines.size());
        marked_lines.clear();
        marks.clear();
    }
    // It begins with the note's number, raised, as the note at the foot of
    // LaTeX's page does.
    void begin_note_para(int number)
    {
        hold_formats(before_note_para);
        close_para();
        in_note_para = true;
        note_paras_written = true;
        paragraph(get_para_format("<Footnote>"));
        write_note_mark(*this, number);
    }

    void literal_or_quiet(const char *s, void (writer::*call)())
    {
        if (output_suppressed())
            (mml_writer().*call)();
        else
            add_text(s, strlen(s));
    }
};

// The tables' calls are few beside those of text: they are marked cold, so
// that the compiler keeps its inlining for the path of text.

// A table begins: a Tbl, anchored in the paragraph where it stands, unless
// it has to be text.
__attribute__((cold)) void mif_output::table_begin(const table_format &format)
{
    if (table.open || text_tables > 0 || output_suppressed() || in_marker_text() || in_note ||
        (output_buffer() != 0 && output_buffer() != FLOAT_BUFFER)) {
        ++text_tables;
        text_tab_stops.push_back(format.tab_stops);
        return;
    }
    if (!tables && !(tables = open_gathering_file(tables_buffer)))
        OOPS<MSG_TEMP_NOT_CREATED>();
    table = table_being_written();
    if (caption_state == CAPTION_HELD) {
        // The caption above the table is its title; the anchor stands in a
        // paragraph of the text around.
        close_para();
        table.title.paras = std::move(held_caption);
        held_caption.clear();
        caption_state = NO_CAPTION;
        open_para(tag_before_caption ? tag_before_caption : "<B1Text>");
    }
    caption_state = NO_CAPTION;
    begin_content();
    flush_text();
    table.open = true;
    table.id = ++table_count;
    table.format = format;
    tabbing_tables = tabbing_tables || format.tab_stops;
    table.cell_tag = current_env()->paratag ? current_env()->paratag : "<ETable>";
    get_para_format(table.cell_tag);  // in the catalog, for empty cells
    table.anchor_at = line.size;
    put_table_anchor(table.id);
    if (output_buffer() == FLOAT_BUFFER) {
        anchors_held.emplace_back(table.id, buffer_filling(FLOAT_BUFFER));
        table.anchor_held = true;
    }
    table.flow = std::move(static_cast<para_state &>(*this));
    static_cast<para_state &>(*this) = para_state();
}

__attribute__((cold)) void mif_output::table_end()
{
    if (text_table()) {
        if (text_tables > 0) {
            --text_tables;
            text_tab_stops.pop_back();
        }
        return;
    }
    // The row begun after the last row's end holds nothing.
    if (table.row_pending) {
        const std::vector<table_cell> &last = table.last_row;
        if (!(last.size() == 1 && last[0].paras.empty() && last[0].notes.empty()))
            table.held.push_back(std::move(table.last_row));
        table.row_pending = false;
    }
    if (table.parts_open || !table.section)
        close_parts();
    write_rows(true);
    if (table.body_rows == 0) {
        std::vector<table_cell> empty(1);
        std::string row;
        write_row(empty, 1, row);
        fwrite(row.data(), 1, row.size(), tables);
    }
    close_section();
    if (!table.footing.empty())
        fprintf(tables, "  <TblF\n%s  >\n", table.footing.c_str());
    fputs(" >\n", tables);
    table.open = false;
    // Text after the table begins a paragraph, as after its rows in MML,
    // and the line it ends in holds nothing more.
    static_cast<para_state &>(*this) = std::move(table.flow);
    new_para_due = true;
    line_content = false;
    table = table_being_written();
}

__attribute__((cold)) void mif_output::row_begin()
{
    if (!text_table())
        table.row.clear();
}

__attribute__((cold)) void mif_output::row_end()
{
    if (text_table())
        return;
    // A caption's cell goes to the title; a row of nothing else is none.
    const size_t cells = table.row.size();
    for (auto cell = table.row.begin(); cell != table.row.end();)
        if (cell->title) {
            table.title.paras += cell->paras;
            table.title.notes += cell->notes;
            cell = table.row.erase(cell);
        } else {
            ++cell;
        }
    if (table.row.empty() && cells > 0)
        return;
    if (table.row_pending)
        table.held.push_back(std::move(table.last_row));
    table.last_row = std::move(table.row);
    table.row.clear();
    table.row_pending = true;
    // A tabbing environment's rows are held to its end, which the widest
    // of them gives its columns.
    if (table.parts_open && table.held.size() >= HELD_HEADING_ROWS && !table.format.tab_stops)
        close_parts();
    if (!table.parts_open)
        write_rows(false);
}

__attribute__((cold)) void mif_output::cell_begin(int column)
{
    if (text_table()) {
        if (column > 0 && !in_text_tabbing())
            tab_stop();
        return;
    }
    table.row.emplace_back().paras.reserve(256);
    // A fresh paragraph state, the line's storage kept from cell to cell.
    mif_buffer storage = std::move(line);
    static_cast<para_state &>(*this) = para_state();
    line = std::move(storage);
    line.clear();
    table.in_cell = true;
}

// \kill in a tabbing environment: the row so far sets tab stops and
// shows nothing; its cells go, and the row begins again.
__attribute__((cold)) void mif_output::drop_tabbing_row()
{
    for (table_cell &cell : table.row)
        forget_labels(cell.labels);
    table.row.clear();
    table.in_cell = false;
    cell_begin(0);
}

__attribute__((cold)) void mif_output::cell_end()
{
    if (text_table())
        return;
    trim_white_space();
    close_para();
    table.in_cell = false;
}

__attribute__((cold)) void mif_output::cell_columns(int n)
{
    if (!in_cell() || text_tables > 0) {
        for (int i = 1; i < n && i < 64 && !in_text_tabbing(); ++i)
            tab_stop();
        return;
    }
    table.row.back().columns = std::max(n, 1);
}

__attribute__((cold)) void mif_output::cell_rows(int n)
{
    if (in_cell() && text_tables == 0)
        table.row.back().rows = std::max(n, 1);
}

// longtable's \endhead and its kin end the row they stand in, if it has
// anything in it.
void mif_output::end_row_with_content()
{
    if (table.row.size() > 1 || in_para || (!table.row.empty() && !table.row.back().paras.empty())) {
        cell_end();
        row_end();
        row_begin();
        cell_begin(0);
    }
    if (table.row_pending) {
        table.held.push_back(std::move(table.last_row));
        table.row_pending = false;
    }
}

// The rows held are the heading: the first page's, or the others' (which
// the first page's, when there is one, makes superfluous).
__attribute__((cold)) void mif_output::heading_end(bool first)
{
    if (text_table() || !table.parts_open)
        return;
    end_row_with_content();
    if (first || (!table.first_heading && table.heading.empty())) {
        forget_rows(table.heading);
        table.heading = std::move(table.held);
    }
    table.first_heading = table.first_heading || first;
    forget_rows(table.held);
}

// The rows held are the body's from here on: the heading goes first.
void mif_output::close_parts()
{
    table.parts_open = false;
    if (!table.heading.empty()) {
        std::swap(table.heading, table.held);
        open_section("TblH");
        write_rows(true);
        close_section();
        table.held = std::move(table.heading);
        table.heading.clear();
    }
    open_section("TblBody");
}

// The rows held since the heading are the footing: of every page, or of
// the last (`last`), which wins, as the footing FrameMaker repeats ends
// the table too.
__attribute__((cold)) void mif_output::footing_end(bool last)
{
    if (text_table() || !table.parts_open)
        return;
    end_row_with_content();
    if (!table.columns)
        write_table_header();
    if (last || table.footing.empty()) {
        forget_labels(table.footing_labels);
        for (const auto &row : table.held)
            for (const table_cell &cell : row)
                table.footing_labels.insert(table.footing_labels.end(), cell.labels.begin(), cell.labels.end());
        table.footing.clear();
        write_rows(true, &table.footing);
    }
    forget_rows(table.held);
}

// The Tbl's opening: its columns (as the format gives them, or as many as
// the widest row held has) and their widths.
__attribute__((cold)) void mif_output::write_table_header()
{
    const std::vector<table_column> &columns = table.format.columns;
    int count = static_cast<int>(columns.size());
    if (count == 0)
        for (const auto &row : table.held) {
            int spanned = 0;
            for (const table_cell &cell : row)
                spanned += cell.columns;
            count = std::max(count, spanned);
        }
    table.columns = std::max(count, 1);
    table.rows_below.assign(static_cast<size_t>(table.columns), 0);
    fprintf(tables, " <Tbl <TblID %d> <TblTag `%s'> <TblNumColumns %d>\n", table.id,
            table.format.tab_stops ? "Tabbing" : "Format A", table.columns);
    if (!table.title.paras.empty()) {
        fputs("  <TblTitle <TblTitleContent\n", tables);
        if (!table.title.notes.empty())
            fprintf(tables, "<Notes\n%s>\n", table.title.notes.c_str());
        fputs(table.title.paras.c_str(), tables);
        fputs("  >\n  >\n", tables);
    }
    const table_length &total = table.format.total;
    const float width = total.given() ? total.points + total.line_widths * TEXT_WIDTH : TEXT_WIDTH;
    float fixed = 0;
    int shares = 0;
    for (const table_column &column : columns) {
        if (column.width.given())
            fixed += column.width.points + column.width.line_widths * TEXT_WIDTH;
        else
            ++shares;
    }
    if (columns.empty())
        shares = table.columns;
    // Columns without a width share what the others leave, a little at least.
    const float share = shares > 0 ? std::max((width - fixed) / static_cast<float>(shares), 18.0f) : 0;
    for (int c = 0; c < table.columns; ++c) {
        float w = share;
        if (static_cast<size_t>(c) < columns.size() && columns[static_cast<size_t>(c)].width.given())
            w = columns[static_cast<size_t>(c)].width.points + columns[static_cast<size_t>(c)].width.line_widths * TEXT_WIDTH;
        fprintf(tables, "  <TblColumnWidth %.2fpt>\n", static_cast<double>(std::max(w, 1.0f)));
    }
}

__attribute__((cold)) void mif_output::open_section(const char *section)
{
    if (!table.columns)
        write_table_header();
    if (table.section && strcmp(table.section, section) == 0)
        return;
    close_section();
    fprintf(tables, "  <%s\n", section);
    table.section = section;
}

__attribute__((cold)) void mif_output::close_section()
{
    if (table.section)
        fputs("  >\n", tables);
    table.section = nullptr;
}

// Writes the rows held that can go: all of them at the end of a section,
// else those that no cell above them spans past the rows held.
__attribute__((cold)) void mif_output::write_rows(bool section_end, std::string *into)
{
    std::string rows;
    std::string &to = into ? *into : rows;
    while (!table.held.empty()) {
        std::vector<table_cell> &front = table.held.front();
        size_t reach = 1;
        for (const table_cell &cell : front)
            reach = std::max(reach, static_cast<size_t>(cell.rows));
        if (!section_end && reach > table.held.size())
            break;
        write_row(front, table.held.size(), to);
        table.held.pop_front();
        if (!into && table.section && strcmp(table.section, "TblBody") == 0)
            ++table.body_rows;
    }
    if (!into)
        fwrite(rows.data(), 1, rows.size(), tables);
    if (section_end)
        std::fill(table.rows_below.begin(), table.rows_below.end(), 0);
}

// A row: one Cell per column, a cell spanning columns followed by the
// cells it hides, a cell in a column that a cell above spans a hidden one;
// cells past the last column add their paragraphs to the last cell.
__attribute__((cold)) void mif_output::write_row(std::vector<table_cell> &cells, size_t rows_left_in_section,
                                                 std::string &to)
{
    const size_t columns = static_cast<size_t>(table.columns);
    std::vector<table_cell> slots(columns);
    std::vector<bool> hidden(columns, false);
    for (size_t c = 0; c < columns; ++c)
        hidden[c] = table.rows_below[c] > 0;
    size_t pos = 0;
    for (table_cell &cell : cells) {
        if (pos >= columns) {
            slots[columns - 1].paras += cell.paras;
            slots[columns - 1].notes += cell.notes;
            continue;
        }
        size_t span = std::min(static_cast<size_t>(std::max(cell.columns, 1)), columns - pos);
        if (hidden[pos]) {
            // Under a cell above: the hidden cells it spans, no span of its own.
            cell.columns = cell.rows = 1;
        } else {
            for (size_t c = pos + 1; c < pos + span; ++c)
                if (hidden[c]) {
                    span = c - pos;
                    break;
                }
            cell.columns = static_cast<int>(span);
            cell.rows = static_cast<int>(std::min(static_cast<size_t>(cell.rows), rows_left_in_section));
            for (size_t c = pos; c < pos + span; ++c)
                table.rows_below[c] = std::max(table.rows_below[c], cell.rows);
        }
        slots[pos] = std::move(cell);
        pos += span;
    }
    if (table.empty_para.empty())
        table.empty_para = "<Para <PgfTag " + mif_string(strip_angle_brackets(table.cell_tag)) + "> <ParaLine >>\n";
    to += "   <Row\n";
    for (const table_cell &cell : slots) {
        to += "    <Cell";
        if (cell.columns > 1)
            to += " <CellColumns " + std::to_string(cell.columns) + ">";
        if (cell.rows > 1)
            to += " <CellRows " + std::to_string(cell.rows) + ">";
        to += " <CellContent\n";
        if (!cell.notes.empty()) {
            to += "<Notes\n";
            to += cell.notes;
            to += ">\n";
        }
        to += cell.paras.empty() ? table.empty_para : cell.paras;
        to += "    >\n    >\n";
    }
    to += "   >\n";
    for (int &below : table.rows_below)
        if (below > 0)
            --below;
}

__attribute__((cold)) void mif_output::write_tables(FILE *file)
{
    write_gathered(file, tables, "Tbls");
}

mif_output the_mif_writer;

}  // namespace

writer &mif_writer()
{
    if (the_mif_writer.tables)
        fclose(the_mif_writer.tables);
    if (the_mif_writer.notes)
        fclose(the_mif_writer.notes);
    if (the_mif_writer.frames)
        fclose(the_mif_writer.frames);
    the_mif_writer = mif_output();
    return the_mif_writer;
}
