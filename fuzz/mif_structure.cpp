// The check of what the MIF writer always writes (mif_structure.h).
#include "mif_structure.h"

#include <cstring>

namespace {

// The main statements, in the order a file holds them; those marked may
// come more than once in a row.
const struct {
    const char *name;
    bool repeats;
} main_statements[] = {
    {"MIFFile", false},
    {"Units", false},
    {"ColorCatalog", false},
    {"ConditionCatalog", false},
    {"PgfCatalog", false},
    {"FontCatalog", false},
    {"RulingCatalog", false},
    {"TblCatalog", false},
    {"Views", false},
    {"VariableFormats", false},
    {"MarkerTypeCatalog", false},
    {"XRefFormats", false},
    {"Document", false},
    {"BookComponent", true},
    {"InitialAutoNums", false},
    {"Dictionary", false},
    {"AFrames", false},
    {"Tbls", false},
    {"Page", true},
    {"InlineComponentsInfo", false},
    {"TextFlow", true},
};
// Index of the last entry, 20 with this table, used both as the loop bound in main_rank and as the
// final check's TextFlow. TextFlow must therefore stay last when statements are added.
constexpr int TEXT_FLOW = sizeof main_statements / sizeof main_statements[0] - 1;

// The place of main statement `name` (`n` characters) in the order, or -1.
int main_rank(const unsigned char *name, size_t n)
{
    // The lengths are compared first, so memcmp stays inside both names and a mere prefix, such as
    // Pag for Page, does not match.
    for (int i = 0; i <= TEXT_FLOW; ++i)
        if (strlen(main_statements[i].name) == n && memcmp(main_statements[i].name, name, n) == 0)
            return i;
    return -1;
}

bool is_letter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_hex(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// The length of the UTF-8 sequence at `s` (`n` bytes), no overlong form, no
// surrogate and nothing past U+10FFFF; 0 if it is none.
size_t utf8_sequence(const unsigned char *s, size_t n)
{
    const unsigned char c = s[0];
    size_t len = 0;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    // C0 and C1 could only start overlong two-byte forms, so they are left out and keep len at 0,
    // as stray continuation bytes do.
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        // After E0 a second byte below A0 would encode something under U+0800, an overlong form.
        low = c == 0xe0 ? 0xa0 : 0x80;
        // ED A0 would start the surrogates at U+D800, so after ED the second byte ends at 9F.
        high = c == 0xed ? 0x9f : 0xbf;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        // F0 needs at least 90 to reach U+10000, and F4 90 would already be U+110000.
        low = c == 0xf0 ? 0x90 : 0x80;
        high = c == 0xf4 ? 0x8f : 0xbf;
    }
    // The length is tested before s[1] is read, so a sequence cut off by the end of the data is
    // refused without reading past it.
    if (len == 0 || len > n || s[1] < low || s[1] > high)
        return 0;
    for (size_t i = 2; i < len; ++i)
        if (s[i] < 0x80 || s[i] > 0xbf)
            return 0;
    return len;
}

}  // namespace

std::string mif_structure_error(const char *mif, size_t n)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(mif);
    size_t line = 1;
    // Captures line by reference, so the message carries the line reached at the moment of the
    // failure.
    const auto fail = [&line](const char *what) { return "line " + std::to_string(line) + ": " + what; };
    if (n < 9 || memcmp(mif, "<MIFFile ", 9) != 0)
        return fail("the file does not begin with its <MIFFile> line");
    int depth = 0;
    int last_rank = -1;
    // Each branch leaves i on the last byte it consumed, since the loop's own increment then steps
    // past it.
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        if (c == '\n') {
            ++line;
        } else if (is_control(c)) {
            return fail("a raw control code");
        } else if (c >= 0x80) {
            return fail("a byte above 0x7F outside a string");
        } else if (c == '#') {
            // Stops in front of the line feed, so the main loop still counts the line. Brackets
            // and quotes in a comment are skipped and do not touch depth.
            for (; i + 1 < n && s[i + 1] != '\n'; ++i)
                if (is_control(s[i + 1]) || s[i + 1] >= 0x80)
                    return fail("a comment holds a byte other than printable ASCII");
        } else if (c == '`') {
            for (++i;; ++i) {
                if (i == n || s[i] == '\n')
                    return fail("a string not closed on its line");
                const unsigned char d = s[i];
                if (d == '\'')
                    break;
                if (d == '>' || d == '`')
                    return fail("a raw > or backtick in a string");
                if (is_control(d))
                    return fail("a raw control code in a string");
                if (d == '\\') {
                    const unsigned char e = i + 1 < n ? s[i + 1] : 0;
                    // strchr also finds the terminating null of its list, so e must be nonzero
                    // before it is asked.
                    if (e && strchr("t>qQ\\", e)) {
                        ++i;
                    } else if (e == 'x' && i + 4 < n && is_hex(s[i + 2]) && is_hex(s[i + 3]) && s[i + 4] == ' ') {
                        // A hex escape is five characters, as in \x41 with its closing blank.
                        // Adding 4 moves from the backslash to that blank.
                        i += 4;
                    } else {
                        return fail("an escape that strings do not have");
                    }
                } else if (d >= 0x80) {
                    const size_t len = utf8_sequence(s + i, n - i);
                    if (!len)
                        return fail("a string holds bytes that are no UTF-8");
                    // Leaves i on the sequence's last byte, so its continuation bytes are not
                    // examined again as lead bytes.
                    i += len - 1;
                }
            }
        } else if (c == '<') {
            size_t end = i + 1;
            while (end < n && is_letter(s[end]))
                ++end;
            if (end == i + 1 || end == n || (s[end] != ' ' && s[end] != '\n' && s[end] != '>'))
                return fail("a statement name that is no run of letters");
            const int rank = main_rank(s + i + 1, end - i - 1);
            if (depth == 0) {
                if (rank < 0)
                    return fail("a statement other than a main statement outside every statement");
                // Ranks may skip ahead, as absent statements are accepted, but not fall back:
                // Page, Page, TextFlow gives 18, 18, 20 and passes, while a Page after TextFlow
                // fails, as does a second Units.
                if (rank < last_rank || (rank == last_rank && !main_statements[rank].repeats))
                    return fail("a main statement out of order");
                last_rank = rank;
            } else if (rank >= 0) {
                return fail("a main statement inside another statement");
            }
            ++depth;
            // The delimiter after the name is left to the main loop, so a line feed there is
            // counted and a > closes the statement just opened.
            i = end - 1;
        } else if (c == '>') {
            if (depth == 0)
                return fail("a > that closes no statement");
            --depth;
        } else if (c == '\'') {
            return fail("a quote outside a string");
        } else if (depth == 0 && c != ' ') {
            return fail("data outside every statement");
        }
    }
    if (depth > 0)
        return fail("statements still open at the end");
    // Balanced brackets alone would let a file pass that ends early, between two main statements.
    if (last_rank != TEXT_FLOW)
        return fail("the text flow is not the last main statement");
    return std::string();
}
