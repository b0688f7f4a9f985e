// The MIF reader: the file read statement by statement (its version and
// units, the catalogs, the tables and frames, the flows), and after the
// flow the notes, what was never anchored and the references whose target
// never came.
#include "preview_mif.h"

#include <cstdlib>
#include <string>

#include "preview_html.h"
#include "preview_mif_anchors.h"
#include "preview_mif_formats.h"
#include "preview_mif_frames.h"
#include "preview_mif_tables.h"
#include "preview_mif_text.h"
#include "preview_mif_tokens.h"
#include "preview_problems.h"

namespace {

// After the flow: what was never anchored, the notes, and references
// whose target never came.
void finish_page(preview_run &r)
{
    // The notes are placed first: a table or a frame anchored in a note is
    // placed with it.
    std::string notes;
    if (!r.mif.note_order.empty()) {
        notes = "<section class=\"notes\"><h2>Notes</h2>\n";
        // Placing a note may number notes anchored in it.
        for (size_t i = 0; i < r.mif.note_order.size(); ++i) {
            mif_note &note = r.mif.notes[r.mif.note_order[i]];
            std::string n = std::to_string(i + 1);
            std::string html = placed(r, note.html, 1);
            notes += "<div class=\"note\" id=\"fn" + n + "\"><a class=\"an\" href=\"#fr" + n + "\">" + n +
                     "</a><div>" + html + "</div></div>\n";
        }
        notes += "</section>\n";
    }
    std::string lost;
    for (auto *objects : {&r.mif.tables, &r.mif.frames}) {
        for (auto &o : *objects) {
            if (o.second.placed)
                continue;
            report(r, o.second.line, std::string(objects == &r.mif.tables ? "table " : "frame ")
                   + std::to_string(o.first) + " is never anchored");
            o.second.placed = true;
            lost += "<div>" + placed(r, o.second.html, 1) + "</div>\n";
        }
    }
    if (!lost.empty())
        put(r.body.out, "<section class=\"lost\"><h2>Not anchored</h2>\n" + lost + "</section>\n");
    put(r.body.out, notes);
    lost.clear();
    for (auto &note : r.mif.notes) {
        if (note.second.number)
            continue;
        report(r, note.second.line, "note " + std::to_string(note.first) + " is never anchored");
        lost += "<div class=\"note\"><span class=\"an\">" + std::to_string(note.first) + "</span><div>"
            + placed(r, note.second.html, 1) + "</div></div>\n";
    }
    if (!lost.empty())
        put(r.body.out, "<section class=\"lost\"><h2>Notes not anchored</h2>\n" + lost + "</section>\n");
    for (size_t n = 0; n < r.mif.target_text.size(); ++n)
        if (!r.mif.target_marked[n] && r.mif.target_line[n])
            report(r, r.mif.target_line[n], "<XRef> to `" + shown(r.mif.target_text[n]) + "' matches no Cross-Ref marker");
}

}  // namespace

void read_mif(preview_run &r)
{
    r.mif.read = true;
    for (;;) {
        next_token(r);
        if (r.mif.tok == MT_END)
            break;
        long at = r.mif.tok_line;
        if (r.mif.tok == MT_CLOSE) {
            report(r, at, "'>' that closes no statement");
            continue;
        }
        if (r.mif.tok != MT_OPEN) {
            report(r, at, "data outside a statement: " + shown(r.mif.text));
            continue;
        }
        std::string name = r.mif.text;
        if (name == "MIFFile") {
            std::string version = word_value(r, name, at);
            r.mif.utf8 = strtod(version.c_str(), nullptr) >= 8;
        } else if (name == "Units") {
            std::string u = word_value(r, name, at);
            double points = u.size() > 1 && u[0] == 'U' ? unit_points(u.substr(1)) : 0;
            if (points > 0)
                r.mif.unit = points;
            else
                report(r, at, "<Units " + shown(u) + "> names no unit");
        } else if (name == "PgfCatalog") {
            read_pgf_catalog(r, at);
        } else if (name == "FontCatalog") {
            read_font_catalog(r, at);
        } else if (name == "XRefFormats") {
            read_xref_formats(r, at);
        } else if (name == "Tbls" || name == "AFrames") {
            const char *item = name == "Tbls" ? "Tbl" : "Frame";
            while (next_child(r, name, at)) {
                long item_at = r.mif.tok_line;
                if (r.mif.text == "Tbl" && name == "Tbls")
                    read_tbl(r, item_at);
                else if (r.mif.text == item)
                    read_frame(r, item_at);
                else
                    skip_rest(r, r.mif.text, item_at, false);
            }
        } else if (name == "TextFlow") {
            read_content(r, "TextFlow", at);
        } else if (name == "Para") {
            read_para(r, at);  // text outside a flow goes into a flow of its own
        } else {
            skip_rest(r, name, at, false);
        }
    }
    finish_page(r);
}
