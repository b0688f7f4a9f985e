// The MIF writer's strings: what of the escapes is not inline, the length
// of a UTF-8 sequence and a name as a MIF string.
#include "mif_strings.h"

namespace mif {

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

// `name` as a MIF string, delimiters included.
std::string mif_string(const char *name)
{
    mif_buffer s;
    s.put("`");
    s.put_escaped(name, strlen(name));
    s.put("'");
    return std::string(s.data(), s.size);
}

}  // namespace mif
