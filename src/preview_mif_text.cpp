// The MIF reader's text: a paragraph in its format and its overrides, its
// lines' strings, characters and fonts, markers, cross-references (and the
// Cross-Ref markers they point at), the anchors of notes, frames and
// tables; notes, gathered in memory until their anchors place them.
#include "preview_mif_text.h"

#include <string>
#include <vector>

#include "preview_body.h"
#include "preview_css.h"
#include "preview_html.h"
#include "preview_mif_anchors.h"
#include "preview_mif_formats.h"
#include "preview_mif_tokens.h"
#include "preview_problems.h"
#include "preview_tables.h"

namespace {

// Text of the paragraph, or of the cross-reference being read.
void text(preview_run &r, const std::string &html)
{
    // Inside a cross-reference the HTML is held back, so that the link is written in one piece by
    // end_xref.
    if (r.mif.in_xref)
        r.mif.xref_html += html;
    else if (!html.empty())
        text_html(r, html);
}

// Gives the number that stands for a marker's text, handing out the next one when the text is new.
// A reference and its marker share it whichever comes first: the first text gets 0, so the link is
// "#x0" and the marker's id "x0".
int target(preview_run &r, const std::string &text)
{
    auto it = r.mif.targets.emplace(text, int(r.mif.target_text.size()));
    if (it.second) {
        // The number indexes all three lists, so they must grow together.
        r.mif.target_text.push_back(text);
        r.mif.target_marked.push_back(false);
        r.mif.target_line.push_back(0);
    }
    return it.first->second;
}

// Call this only while a reference is open, as it writes the closing tag for the <a> that
// read_xref began.
void end_xref(preview_run &r)
{
    r.mif.in_xref = false;
    text_html(r, r.mif.xref_html + "</a>");
}

// Only the opening tag is made here. The strings and characters up to the <XRefEnd> are added to
// xref_html by text().
void read_xref(preview_run &r, long line)
{
    if (r.mif.in_xref) {
        report(r, line, "<XRef> before the <XRefEnd> of the one before");
        // HTML links cannot nest, so the earlier one is closed before this one starts.
        end_xref(r);
    }
    std::string format, source, file;
    read_fields(r, "XRef", line, {{"XRefName", &format, false}, {"XRefSrcText", &source, false},
                                  {"XRefSrcFile", &file, false}});
    if (!r.mif.xref_formats.count(format))
        report(r, line, "<XRef> format `" + shown(format) + "' is not in the XRefFormats");
    std::string title;
    html_text(title, format + ": " + source + (file.empty() ? "" : " in " + plain_path(file)), MAX_TITLE);
    r.mif.xref_html = "<a class=\"xr\" title=\"" + title + "\"";
    // A reference into another file gets a title but no href, and makes no target.
    if (file.empty()) {
        int n = target(r, source);
        // Keeps the line of the first reference to this target; 0 means there has been none yet.
        if (!r.mif.target_line[size_t(n)])
            r.mif.target_line[size_t(n)] = line;
        r.mif.xref_html += " href=\"#x" + std::to_string(n) + "\"";
    }
    r.mif.xref_html += ">";
    r.mif.in_xref = true;
    r.mif.xref_line = line;
}

void read_marker(preview_run &r, long line)
{
    std::string number, type_name, marker_text;
    read_fields(r, "Marker", line, {{"MType", &number, true}, {"MTypeName", &type_name, false},
                                    {"MText", &marker_text, false}});
    char *end = nullptr;
    long type = strtol(number.c_str(), &end, 10);
    // The type is used as an index into the 26 names of preview_marker_types. Anything that is not
    // wholly a number from 0 to 25, such as "9a", becomes -1, for no known type.
    if (number.empty() || *end || type < 0 || type > 25)
        type = -1;
    // The type's name says what the marker is; its number is for older readers.
    if (!type_name.empty()) {
        // A name that is not in the table leaves -1, even where MType held a valid number.
        type = -1;
        for (int i = 0; i < 26; ++i)
            if (type_name == preview_marker_types[i])
                type = i;
    }
    std::string name = !type_name.empty() ? type_name.substr(0, MAX_TITLE) : type >= 0 ? preview_marker_types[type] : "Marker";
    std::string id;
    if (type == 9) {
        int n = target(r, marker_text);
        // An id may occur once in an HTML page, so the first marker with this text gets it; later
        // ones are reported and shown without one.
        if (r.mif.target_marked[size_t(n)])
            report(r, line, "a second Cross-Ref marker `" + shown(marker_text) + "'");
        else
            id = "x" + std::to_string(n);
        r.mif.target_marked[size_t(n)] = true;
    }
    std::string title;
    mif_text_html(title, name + " `" + marker_text.substr(0, MAX_TITLE) + "'", r.mif.utf8);
    start_par(r);
    put_marker_label(r, title, line, marker_text_html(name, type, marker_text, r.mif.utf8), id);
}

// The name is looked up in a table that ends at a null name, and its HTML goes through text(), so
// a character inside a cross-reference lands in the link.
void read_char(preview_run &r, long line)
{
    std::string name;
    if (!value(r, "Char", line, MT_WORD, name))
        return;
    for (int i = 0; preview_mif_chars[i].name; ++i) {
        if (name == preview_mif_chars[i].name) {
            text(r, preview_mif_chars[i].html);
            return;
        }
    }
    report(r, line, "<Char " + shown(name) + "> names no character", "?");
}

void read_string_statement(preview_run &r, long line)
{
    std::string s = string_value(r, "String", line);
    std::string html;
    current_font_class(r);  // finds whether the font is the Symbol font
    if (!mif_text_html(html, s, r.mif.utf8, r.css.symbol))
        report(r, line, "a string that is not UTF-8 (a byte of no character shows as U+FFFD)");
    text(r, html);
}

void read_paraline(preview_run &r, long line)
{
    start_par(r);
    while (next_child(r, "ParaLine", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "String") {
            read_string_statement(r, at);
        } else if (child == "Char") {
            read_char(r, at);
        } else if (child == "Font") {
            // Starts from the font in force, so changes build up through the paragraph and across
            // its lines until read_para puts the paragraph's font back.
            mif_font f = {r.statements.font, 0};
            read_font(r, child, at, f, nullptr, true);
            r.statements.font = f.font;
            font_changed(r);
        } else if (child == "Marker") {
            read_marker(r, at);
        } else if (child == "XRef") {
            read_xref(r, at);
        } else if (child == "XRefEnd") {
            skip_rest(r, child, at, true);
            if (r.mif.in_xref)
                end_xref(r);
            else
                report(r, at, "<XRefEnd> without an <XRef>");
        } else if (child == "FNote" || child == "AFrame" || child == "ATbl") {
            long id = number_value(r, child, at);
            // number_value has already reported the problem and read the statement to its end.
            if (id < 0)
                continue;
            // An HTML paragraph cannot contain a table, so the ID and the line are queued as a
            // pair for read_para to place after the paragraph. Notes and frames go where they
            // stand in the text.
            if (child == "ATbl")
                r.mif.after_par.push_back(id), r.mif.after_par.push_back(at);
            else
                text(r, anchor(r, child == "FNote" ? 'N' : 'F', id, at));
        } else if (child == "Variable") {
            std::string name;
            read_fields(r, child, at, {{"VariableName", &name, false}});
            std::string label = "Variable: ";
            mif_text_html(label, name.substr(0, MAX_TITLE), r.mif.utf8);
            put_marker_label(r, "", at, label, "");
        } else {
            skip_rest(r, child, at, false);
        }
    }
}

// The paragraph properties of format `tag`.
void choose_format(preview_run &r, const std::string &tag, long line)
{
    r.statements.tag = tag;
    auto it = r.mif.pgf_tags.find(tag);
    if (it == r.mif.pgf_tags.end()) {
        report(r, line, "paragraph format `" + shown(tag) + "' is not in the PgfCatalog");
        // An unknown tag falls back to the default properties and does not keep those of the
        // paragraph before.
        r.statements.par = par_state();
        r.mif.par_font = font_state();
        r.mif.par_format = -1;
        return;
    }
    // These are copies, so overrides in a <Pgf> change what is in force without touching the
    // catalog's entry.
    r.statements.par = r.statements.pars[it->second].par;
    r.mif.par_font = r.statements.pars[it->second].font;
    r.mif.par_format = long(it->second);
}

// Starts from the paragraph's format, or from the properties in force.
void restore_format(preview_run &r)
{
    // Character changes made so far are dropped here. A par_format of -1 means that the properties
    // are no longer those of a catalog entry, so only the font is announced.
    r.statements.font = r.mif.par_font;
    if (r.mif.par_format >= 0)
        format_chosen(r, size_t(r.mif.par_format));
    else
        font_changed(r);
}

}  // namespace

void read_para(preview_run &r, long line)
{
    std::vector<long> after;
    // Any tables already queued are set aside, so that the list gathers this paragraph's alone;
    // the second swap puts them back.
    after.swap(r.mif.after_par);
    // A paragraph without a PgfTag goes on with the properties left by the one before.
    restore_format(r);
    while (next_child(r, "Para", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "PgfTag") {
            choose_format(r, string_value(r, child, at), at);
            restore_format(r);
        } else if (child == "Pgf") {
            // Overrides hold for the paragraphs after it too.
            read_pgf(r, at, r.statements.par, r.mif.par_font, nullptr);
            // With overrides applied, the paragraph no longer matches its catalog entry.
            r.mif.par_format = -1;
            restore_format(r);
        } else if (child == "ParaLine") {
            read_paraline(r, at);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    // A link must be closed before its paragraph is, or its text would run on into the next one.
    if (r.mif.in_xref) {
        report(r, r.mif.xref_line, "<XRef> without its <XRefEnd> in the paragraph");
        end_xref(r);
    }
    // Needed for a <Para> without any <ParaLine>, which still has to appear as a paragraph.
    start_par(r);
    finish_par(r);
    after.swap(r.mif.after_par);
    // The list holds pairs of ID and line, hence the step of 2.
    for (size_t i = 0; i + 1 < after.size(); i += 2)
        put(r.body.out, anchor(r, 'T', after[i], after[i + 1]));
    r.statements.font = r.mif.par_font;
}

namespace {

// The note's paragraphs are written as usual but caught by the capture, and the resulting HTML is
// stored in r.mif.notes under the note's ID.
void read_fnote(preview_run &r, long line)
{
    long id = -1;
    body_capture saved;
    ++r.mif.captures;
    begin_capture(r, saved);
    while (next_child(r, "FNote", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "ID")
            id = number_value(r, "ID", at);
        else if (r.mif.text == "Para")
            read_para(r, at);
        else
            skip_rest(r, r.mif.text, at, false);
    }
    // Ended before the ID is checked, so that a refused note also gives the output back to its
    // caller.
    std::string html = end_capture(r, saved);
    --r.mif.captures;
    if (!new_id(r, line, id, r.mif.notes, "FNote", "ID"))
        return;
    r.mif.notes[id] = {html, line, 0};
}

}  // namespace

// Writes nothing itself, so it can be called in the middle of a table or other content without
// disturbing the output there.
void read_notes(preview_run &r, long line)
{
    while (next_child(r, "Notes", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "FNote")
            read_fnote(r, at);
        else
            skip_rest(r, r.mif.text, at, false);
    }
}

// Paragraphs go to whatever r.body.out is at the time, so the caller decides where they end up:
// read_cell has its <td> open, and read_tbl wraps a title in its own capture.
void read_content(preview_run &r, const std::string &name, long line)
{
    while (next_child(r, name, line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "Para")
            read_para(r, at);
        else if (r.mif.text == "Notes")
            read_notes(r, at);
        else
            skip_rest(r, r.mif.text, at, false);
    }
}
