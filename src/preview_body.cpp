// The body of the page: paragraphs, spans, text and marker labels.
#include "preview_body.h"

#include <cctype>
#include <cstdio>

#include "preview_autonumber.h"
#include "preview_css.h"
#include "preview_html.h"
#include "preview_problems.h"
#include "preview_reader.h"
#include "preview_tables.h"

namespace {

// Writes paragraphs and their text to r.body.out as they are met, with a font span only where the
// font differs from the paragraph's own. text_char and text_html open a paragraph when none is
// open, then let match_font bring the span up to date before the text goes out; finish_par closes
// both. Marker bodies are parsed as MIF and become labels, written at the current place without
// opening a paragraph. begin_capture and end_capture, used in pairs, divert the same output into a
// string.
constexpr size_t MAX_TITLE = 64;  // longest tag shown as a paragraph's title

void close_span(preview_run &r)
{
    // A span_class of -1 means that no span is open, so a second call writes nothing.
    if (r.body.span_class >= 0)
        put(r.body.out, "</span>");
    r.body.span_class = -1;
}

// Brings the open span to the current font; inline, for it stands in the
// path of every character of text.
inline void match_font(preview_run &r)
{
    // The class in effect is the span's, or the paragraph's when no span is open. The cached
    // font_class can be compared with it only while font_dirty is clear; otherwise
    // current_font_class is asked.
    if (!r.css.font_dirty && (r.body.span_class >= 0 ? r.body.span_class : r.body.par_font_class) == r.css.font_class)
        return;
    int want = current_font_class(r);
    int have = r.body.span_class >= 0 ? r.body.span_class : r.body.par_font_class;
    if (want == have)
        return;
    close_span(r);
    // Spans opened here never nest, and the paragraph's own font needs none: in a paragraph of
    // class 3, a change to 7 opens c7, and a change back to 3 only closes it.
    if (want != r.body.par_font_class) {
        put(r.body.out, "<span class=\"c" + std::to_string(want) + "\">");
        r.body.span_class = want;
    }
}

// A MIF string `...' from i: its text with the MIF escapes read.
std::string mif_string(preview_run &r, const std::string &mif, size_t &i, long line)
{
    // On entry i is at the opening backquote; on return it is past the closing quote, or at the
    // end of mif when there is none. Raw bytes that MIF does not allow are reported but kept in
    // the text.
    std::string text;
    ++i;
    while (i < mif.size() && mif[i] != '\'') {
        unsigned char b = (unsigned char)mif[i];
        if (b == '\\' && i + 1 < mif.size()) {
            char e = mif[i + 1];
            i += 2;
            switch (e) {
            case 't': text += '\t'; break;
            case '>': text += '>'; break;
            case 'q': text += '\''; break;
            case 'Q': text += '`'; break;
            case '\\': text += '\\'; break;
            case 'x': {
                int v = 0, n = 0;
                // Takes at most two digits, then one blank as the end of the escape: \xe1, a blank
                // and b give byte 225 followed by b.
                while (n < 2 && i < mif.size() && hex_value((unsigned char)mif[i]) >= 0)
                    v = v * 16 + hex_value((unsigned char)mif[i++]), ++n;
                if (i < mif.size() && mif[i] == ' ')
                    ++i;
                text += char(v);
                break;
            }
            default:
                report(r, line, std::string("MIF string escape \\") + e + " is not one of \\t \\> \\q \\Q \\\\ \\xnn");
                text += e;
            }
            continue;
        }
        if (b == '>')
            report(r, line, "raw '>' inside a MIF string (MIF wants \\>)");
        else if (b >= 0x80)
            report(r, line, "raw 8-bit byte inside a MIF string (MIF wants \\xnn)");
        else if (b < 0x20)
            report(r, line, "control character inside a MIF string (from an MML escape)");
        text += char(b);
        ++i;
    }
    if (i >= mif.size())
        report(r, line, "MIF string not closed by '");
    else
        ++i;
    return text;
}

// The label of a marker: its type and its text, an index entry's levels
// apart. The MIF that the importer passes on is read as FrameMaker would.
std::string marker_label(preview_run &r, const std::string &mif, long line)
{
    long type = -1;
    std::string text;
    bool have_text = false;
    size_t i = 0, n = mif.size();
    while (i < n) {
        char ch = mif[i];
        if (ch == ' ' || ch == '\t' || ch == '\n') {
            ++i;
            continue;
        }
        if (ch != '<') {
            report(r, line, "MIF marker body: text outside a statement");
            break;
        }
        size_t j = i + 1;
        while (j < n && isalnum((unsigned char)mif[j]))
            ++j;
        std::string stmt = mif.substr(i + 1, j - i - 1);
        i = j;
        while (i < n && (mif[i] == ' ' || mif[i] == '\t'))
            ++i;
        if (stmt == "MType") {
            size_t k = i;
            long v = 0;
            // Stopping once v reaches 1000 keeps a long run of digits from overflowing, and such a
            // value is refused below anyway. A refused number leaves type as it was, so type is
            // always -1 or a valid index from 0 to 25.
            while (i < n && mif[i] >= '0' && mif[i] <= '9' && v < 1000)
                v = v * 10 + (mif[i++] - '0');
            if (i == k || v > 25)
                report(r, line, "MIF <MType> not a number from 0 to 25");
            else
                type = v;
        } else if (stmt == "MText" || stmt == "MTypeName") {
            if (i >= n || mif[i] != '`') {
                report(r, line, "MIF <" + stmt + "> value does not start with ` (MIF strings are `...')");
                while (i < n && mif[i] != '>')
                    ++i;
            } else {
                // The string of MTypeName is read as well, to move i past it and report its
                // problems, but the label does not use it.
                std::string s = mif_string(r, mif, i, line);
                if (stmt == "MText") {
                    text = s;
                    have_text = true;
                    if (s.size() > 255)
                        report(r, line, "MIF <MText> longer than 255 characters");
                }
            }
        } else {
            report(r, line, "MIF marker body: statement <" + shown(stmt) + ">");
        }
        while (i < n && (mif[i] == ' ' || mif[i] == '\t' || mif[i] == '\n'))
            ++i;
        if (i < n && mif[i] == '>') {
            ++i;
        } else {
            // In `it's' the string ends at the apostrophe, which leaves s' before the '>'.
            // Skipping past the next '>' lets the statement after it be read normally.
            report(r, line, "MIF <" + shown(stmt) + "> not closed where expected (a ' inside the text ends the string early)");
            while (i < n && mif[i] != '>')
                ++i;
            ++i;
        }
    }
    if (!have_text)
        report(r, line, "MIF marker without <MText>");
    return marker_text_html(type >= 0 ? preview_marker_types[type] : "Marker", type, text, false);
}

}  // namespace

std::string marker_text_html(const std::string &name, long type, const std::string &text, bool utf8)
{
    std::string label = name + ": ";
    std::string shown_text;
    // Bytes 1 and 2 stand for the separators until the HTML is made, so that an escaped one
    // remains text: a\:b:c becomes a:b, byte 1 and c, and only the second colon shows as a level
    // separator.
    if (type == 2) {
        // Entries are separated by ';', levels by ':'; a backslash keeps
        // the next character.
        for (size_t k = 0; k < text.size(); ++k) {
            char ch = text[k];
            if (ch == '\\' && k + 1 < text.size())
                shown_text += text[++k];
            else if (ch == ':')
                shown_text += "\x01";
            else if (ch == ';')
                shown_text += "\x02";
            else
                shown_text += ch;
        }
    } else {
        shown_text = text;
    }
    std::string html;
    std::string piece;
    // The limit of 512 bytes applies after the backslashes of an index entry have been taken out.
    for (unsigned char c : shown_text.substr(0, 512)) {
        // UTF-8 bytes are gathered and converted as one run, since a character may take several of
        // them; a separator ends the run. Other text goes through the table byte by byte.
        if (utf8 && c > 2) {
            piece += char(c);
            continue;
        }
        if (!piece.empty())
            mif_text_html(html, piece, true);
        piece.clear();
        if (c == 1)
            html += " \xe2\x80\xba ";  // level separator
        else if (c == 2)
            html += "; ";
        else if (!dropped(c) && c != 13)
            html += pages.text[c];
    }
    mif_text_html(html, piece, true);
    std::string out;
    if (utf8)
        mif_text_html(out, label, true);
    else
        html_text(out, label);
    return out + html;
}

void start_par(preview_run &r)
{
    // Callers may ask for a paragraph before each piece of text, because nothing happens while one
    // is open. The number relies on this too: autonumber steps its counters, so it must run just
    // once per paragraph.
    if (r.body.paragraph_mode)
        return;
    r.body.paragraph_mode = true;
    r.body.para_has_text = false;
    ++r.body.paragraphs;
    std::string open = "<p class=\"c" + std::to_string(current_par_class(r)) + "\" title=\"";
    html_text(open, r.statements.tag, MAX_TITLE);
    open += "\">";
    if (r.statements.par.flag[PB_AUTONUMBER] && !r.statements.par.number_format.empty()) {
        std::string number = autonumber(r, r.statements.par.number_format);
        if (!number.empty())
            open += "<span class=\"an\">" + number + "</span>";
    }
    put(r.body.out, open);
    // Text in this font needs no span; match_font compares later fonts with it.
    r.body.par_font_class = current_font_class(r);
    r.body.span_class = -1;
}

void finish_par(preview_run &r)
{
    if (!r.body.paragraph_mode)
        return;
    // The span lies inside the paragraph, so its end tag has to come first.
    close_span(r);
    put(r.body.out, "</p>\n");
    r.body.paragraph_mode = false;
    r.body.para_has_text = false;
}

void text_char(preview_run &r, int c)
{
    // c indexes the character tables, so it must be from 0 to 255. A dropped character still opens
    // the paragraph and counts as text, and it is reported only after that, at the place where it
    // would have stood.
    r.body.text_started = true;
    start_par(r);
    r.body.para_has_text = true;
    match_font(r);
    if (dropped(c)) {
        char what[64], label[16];
        snprintf(what, sizeof what, "character 0x%02x in text is dropped by the importer", c);
        snprintf(label, sizeof label, "\\x%02x", c);
        report(r, r.in.line, what, label);
        return;
    }
    const std::string &s = r.css.symbol ? pages.symbol[c] : pages.text[c];
    put(r.body.out, s);
}

// With marker false, mif is not parsed: it serves only as the tooltip of a fixed label.
void put_marker(preview_run &r, const std::string &mif, long line, bool marker)
{
    // The marker's own problems are marked before it, the label follows.
    std::string label = marker ? marker_label(r, mif, line) : "anchored frame";
    std::string title;
    html_text(title, mif);
    put_marker_label(r, title, line, label, "");
}

void put_marker_label(preview_run &r, const std::string &title, long line, const std::string &label,
                      const std::string &id)
{
    // title, label and id are inserted as they are, so they must be HTML already; put_marker
    // escapes the MIF for that reason.
    std::string html = "<span class=\"mk\"";
    if (!id.empty())
        html += " id=\"" + id + "\"";
    html += " title=\"line " + std::to_string(line) + ": " + title + "\">" + label + "</span>";
    put(r.body.out, html);
}

void text_html(preview_run &r, const std::string &html)
{
    // Takes the same steps as text_char, but html goes out unchanged, with no check for dropped
    // characters, so the caller must have escaped it.
    r.body.text_started = true;
    start_par(r);
    r.body.para_has_text = true;
    match_font(r);
    put(r.body.out, html);
}

void begin_capture(preview_run &r, body_capture &saved)
{
    // The outer writer and paragraph state are parked in saved, so captures can nest if each has
    // its own saved and they end in reverse order. The paragraph count and text_started are not
    // parked and run on through the capture.
    saved = {std::move(r.body.out), r.body.paragraph_mode, r.body.para_has_text, r.body.par_font_class,
             r.body.span_class};
    r.body.out = writer();
    r.body.paragraph_mode = false;
    r.body.para_has_text = false;
    // par_font_class needs no reset, since start_par sets it before match_font reads it.
    r.body.span_class = -1;
}

std::string end_capture(preview_run &r, body_capture &saved)
{
    // The last paragraph must be closed while the capture's writer is still in place, or its end
    // tags would land in the outer output.
    finish_par(r);
    std::string html = std::move(r.body.out.buf);
    r.body.out = std::move(saved.out);
    r.body.paragraph_mode = saved.paragraph_mode;
    r.body.para_has_text = saved.para_has_text;
    r.body.par_font_class = saved.par_font_class;
    // With the outer classes back, match_font carries on with the span that was open when the
    // capture began.
    r.body.span_class = saved.span_class;
    return html;
}
