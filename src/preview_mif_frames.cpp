// The MIF reader's frames: an anchored frame as a box of its size that
// names what it imports, gathered in memory until its anchor places it.
#include "preview_mif_frames.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "preview_html.h"
#include "preview_mif_anchors.h"
#include "preview_mif_tokens.h"
#include "preview_problems.h"

// Reads a frame to its end and stores it in r.mif.frames as finished HTML under its ID, writing
// nothing to the body. Its children may come in any order, so the HTML is built after the loop.
void read_frame(preview_run &r, long line)
{
    long id = -1;
    std::string type, file;
    double rect[4] = {0, 0, 0, 0};
    bool has_rect = false;
    while (next_child(r, "Frame", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "ID") {
            id = number_value(r, child, at);
        } else if (child == "FrameType") {
            type = word_value(r, child, at);
        } else if (child == "ShapeRect") {
            int n = 0;
            // Stops at the first token that is not a measure, which take_measure gives back for
            // skip_rest to pass over.
            while (n < 4 && take_measure(r, child, at, &rect[n]))
                ++n;
            has_rect = n == 4;
            if (!has_rect)
                report(r, at, "<ShapeRect> wants four measures");
            skip_rest(r, child, at, has_rect);
        } else if (child == "ImportObject") {
            std::string di, old_form;
            read_fields(r, child, at, {{"ImportObFileDI", &di, false}, {"ImportObFile", &old_form, false}});
            // The first import that names a file is kept, and its device-independent path is
            // preferred to the old form.
            if (file.empty())
                file = di.empty() ? old_form : plain_path(di);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    if (!new_id(r, line, id, r.mif.frames, "Frame", "ID"))
        return;
    std::string html = "<span class=\"fr";
    if (type == "Below" || type == "Top" || type == "Bottom" || type.empty())
        html += " below";
    html += "\"";
    if (has_rect) {
        char b[96];
        // Only the third and fourth measures are used, as width and height. A frame of 5 by 3000
        // points becomes 24 by 2000. With 2000 as the upper bound, four digits are enough for %.4g
        // not to switch to an exponent.
        snprintf(b, sizeof b, " style=\"width:%.4gpt;height:%.4gpt\"", std::fmax(24, std::fmin(2000, rect[2])),
                 std::fmax(12, std::fmin(2000, rect[3])));
        html += b;
    }
    html += " title=\"";
    html_text(html, "Frame " + std::to_string(id) + (type.empty() ? "" : ", " + type), MAX_TITLE);
    html += "\">";
    if (file.empty()) {
        html += "Frame (nothing imported)";
    } else {
        html += "Frame: ";
        mif_text_html(html, file.substr(0, 1024), r.mif.utf8);
    }
    r.mif.frames[id] = {html + "</span>", line, false};
}
