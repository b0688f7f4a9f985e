// The bytes of the page: the writer, UTF-8, HTML text and the HTML of
// each character code.
#include "preview_html.h"

#include <cerrno>
#include <cstdio>

#include "preview_tables.h"

// Gathers the page's bytes and turns characters into HTML. Character codes go through `pages`, two
// tables filled once, while html_text and mif_text_html escape whole strings, the latter taking
// most of its characters from those tables. A writer without a file keeps everything in its
// buffer; with one, the buffer is emptied on each flush even after an error, so memory stays
// bounded while the first error is kept.
void flush(writer &w)
{
    if (!w.file)
        return;  // gathered in memory
    // A short write may leave errno at 0; EIO then keeps the error from looking like success.
    if (!w.buf.empty() && !w.error && fwrite(w.buf.data(), 1, w.buf.size(), w.file) != w.buf.size())
        w.error = errno ? errno : EIO;
    w.buf.clear();
}

void put_utf8(std::string &out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | cp >> 6);
        out += char(0x80 | (cp & 0x3f));
    } else {
        // Three bytes carry 4, 6 and 6 bits: U+2019 becomes E2 80 99.
        out += char(0xe0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

char_pages::char_pages()
{
    for (int c = 0; c < 256; ++c) {
        std::string &s = text[c];
        switch (c) {
        case '<': s = "&lt;"; break;
        case '>': s = "&gt;"; break;
        case '&': s = "&amp;"; break;
        case '`': put_utf8(s, 0x2018); break;   // the importer's left quote
        case '\'': put_utf8(s, 0x2019); break;  // and right quote
        case 9: s = "\t"; break;
        case 13: s = "<br>"; break;
        case 4: put_utf8(s, 0xa0); break;       // hard space
        case 6: s = "&shy;"; break;             // discretionary hyphen
        case 0x10: put_utf8(s, 0x2007); break;  // numeric space
        case 0x11: put_utf8(s, 0xa0); break;    // hard space
        case 0x12: put_utf8(s, 0x2009); break;  // thin space
        case 0x13: put_utf8(s, 0x2002); break;  // en space
        case 0x14: put_utf8(s, 0x2003); break;  // em space
        case 0x15: put_utf8(s, 0x2011); break;  // hard hyphen
        default:
            // Codes that match nothing here, such as DEL, 0xFF and most control codes, keep an
            // empty string and so add nothing to the page.
            if (c >= 0x20 && c < 0x7f)
                s = char(c);
            else if (c >= 0x80 && c < 0xff)
                put_utf8(s, preview_frameroman[c - 0x80]);
        }
        if (c > 32) {
            char code[40];
            // The span records the original code in hex, so code 0x61 gives data-sy="61" whatever
            // character is shown for it.
            snprintf(code, sizeof code, "<span data-sy=\"%02x\">", c);
            symbol[c] = code;
            unsigned cp = preview_symbol[c - 0x20];
            // These three need their escaped form. text[cp] is filled only up to the current c, so
            // the table must not map a lower code to one of them.
            if (cp == '<' || cp == '>' || cp == '&')
                symbol[c] += text[cp];
            else
                put_utf8(symbol[c], cp ? cp : 0xfffd);
            symbol[c] += "</span>";
        } else {
            symbol[c] = s;
        }
    }
}
const char_pages pages;

void html_text(std::string &out, const std::string &s, size_t limit)
{
    size_t n = 0;
    for (unsigned char c : s) {
        // The limit counts input bytes, not the longer HTML: 200 bytes at a limit of 200 pass
        // whole, the 201st becomes an ellipsis.
        if (++n > limit) {
            put_utf8(out, 0x2026);
            break;
        }
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                put_utf8(out, 0xfffd);
            else
                put_utf8(out, c);
        }
    }
}

std::string lower(const std::string &s)
{
    std::string l = s;
    // Only ASCII letters change, whatever the locale; other bytes stay as they are.
    for (char &ch : l)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return l;
}

bool mif_text_html(std::string &out, const std::string &s, bool utf8, bool symbol)
{
    bool valid = true;
    size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)s[i];
        // A Symbol code that is one byte goes straight to its table; in UTF-8, bytes from 0x80 up
        // must be decoded first.
        if (symbol && c > 0x20 && (c < 0x80 || !utf8)) {
            out += pages.symbol[c];
            continue;
        }
        if (c < 0x80) {
            switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '`': case '\'': out += char(c); break;  // MIF quotes are straight
            default: out += pages.text[c];
            }
            continue;
        }
        if (!utf8) {
            out += pages.text[c];
            continue;
        }
        // A whole sequence of its shortest form is copied; anything else
        // shows as the replacement character.
        size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        unsigned cp = c & (len == 4 ? 0x07 : len == 3 ? 0x0f : 0x1f);
        size_t k = 1;
        // Stops at the end of the string or at the first byte that continues nothing, leaving k
        // short of len.
        while (len && k < len && i + k < n && ((unsigned char)s[i + k] & 0xc0) == 0x80)
            cp = cp << 6 | ((unsigned char)s[i + k++] & 0x3f);
        // Refuses overlong forms, surrogates and values above U+10FFFF; E0 80 80, for one, decodes
        // to 0 and fails the 0x800 test.
        bool good = len && k == len && c <= 0xf4 && !(len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp < 0xe000)))
                    && !(len == 4 && (cp < 0x10000 || cp > 0x10ffff));
        if (good && symbol && cp < 0x100) {
            out += pages.symbol[cp];
            i += len - 1;
        } else if (good) {
            out.append(s, i, len);
            i += len - 1;
        } else {
            // Only one byte is consumed, so reading resumes at the next: E2 80 41 shows two
            // replacement characters and then A.
            put_utf8(out, 0xfffd);
            valid = false;
        }
    }
    return valid;
}
