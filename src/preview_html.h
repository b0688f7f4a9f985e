// The bytes of the page: output gathered in large pieces, UTF-8, text
// made safe for HTML, the HTML of each character code and the bytes the
// importer drops from text.
#ifndef PAXDOC_PREVIEW_HTML_H
#define PAXDOC_PREVIEW_HTML_H

#include <cstring>
#include <string>

#include "preview_state.h"

constexpr size_t WRITE_SIZE = 256 * 1024;   // bytes gathered before a write

// Writes what is gathered; a failed write is kept in w.error and later
// ones are not tried.
void flush(writer &w);

// Gathers bytes, writing them once there are enough.
inline void put(writer &w, const char *s, size_t n)
{
    w.buf.append(s, n);
    if (w.buf.size() >= WRITE_SIZE)
        flush(w);
}

inline void put(writer &w, const std::string &s) { put(w, s.data(), s.size()); }
inline void put(writer &w, const char *s) { put(w, s, strlen(s)); }

// Appends a code point below 0x10000 in UTF-8.
void put_utf8(std::string &out, unsigned cp);

// Bytes the importer drops from text: control codes without a meaning of
// their own, DEL and 0xFF.
inline bool dropped(int c)
{
    if (c == 0x7f || c == 0xff)
        return true;
    if (c >= 0x20)
        return false;
    return !(c == 4 || c == 5 || c == 6 || c == 9 || c == 13 || (c >= 0x10 && c <= 0x15));
}

// The HTML of each character code in a text font and in the Symbol font.
struct char_pages {
    std::string text[256];
    std::string symbol[256];
    char_pages();
};
extern const char_pages pages;  // built before main, read-only after

// Text from the file (8-bit, Latin-1 where it is no MML character) made
// safe for HTML text and attributes.
void html_text(std::string &out, const std::string &s, size_t limit = 200);

// Text of a MIF string made safe for HTML: UTF-8 when `utf8` (a byte of
// no valid sequence shows as U+FFFD, and false is returned), otherwise
// the importer's character set; control codes as in MML text. In the
// Symbol font (`symbol`) codes up to 0xFF show the font's characters.
bool mif_text_html(std::string &out, const std::string &s, bool utf8, bool symbol = false);

// The importer's names are case-insensitive: they are compared in lower case.
std::string lower(const std::string &s);

#endif
