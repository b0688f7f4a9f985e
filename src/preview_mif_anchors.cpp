// The MIF reader's anchors: what a table, note or frame gathered in
// memory anchors is held in the text as a placeholder until it is placed;
// placed, a note is numbered, a table or a frame written, each once.
#include "preview_mif_anchors.h"

#include <cstdlib>
#include <string>

#include "preview_problems.h"

namespace {

constexpr int MAX_NESTING = 32;            // tables placed inside table cells

// Placeholders for what a table, note or frame gathered in memory anchors:
// \x01 KIND ID : LINE \x02, read when it is placed. The text of the file
// never holds these bytes on the page.
constexpr char HOLD_START = '\x01', HOLD_END = '\x02';

std::string hold(char kind, long id, long line)
{
    return std::string(1, HOLD_START) + kind + std::to_string(id) + ":" + std::to_string(line) + HOLD_END;
}

std::string anchored_html(preview_run &r, char kind, long id, long line, int depth);

}  // namespace

// `html` with the anchors it holds placed.
std::string placed(preview_run &r, const std::string &html, int depth)
{
    std::string out;
    size_t from = 0;
    for (;;) {
        size_t at = html.find(HOLD_START, from);
        if (at == std::string::npos)
            break;
        size_t end = html.find(HOLD_END, at);
        if (end == std::string::npos)
            break;
        out.append(html, from, at - from);
        char kind = html[at + 1];
        char *colon = nullptr;
        long id = strtol(html.c_str() + at + 2, &colon, 10);
        long line = strtol(colon + 1, nullptr, 10);
        out += anchored_html(r, kind, id, line, depth);
        from = end + 1;
    }
    out.append(html, from, std::string::npos);
    return out;
}

namespace {

// The HTML an anchor places: a note's number, a table or a frame; each is
// placed once.
std::string anchored_html(preview_run &r, char kind, long id, long line, int depth)
{
    std::string what = std::to_string(id);
    if (kind == 'N') {
        auto it = r.mif.notes.find(id);
        if (it == r.mif.notes.end()) {
            report(r, line, "<FNote " + what + "> anchors no note");
            return "";
        }
        std::string back;
        if (it->second.number) {
            report(r, line, "note " + what + " anchored twice");
        } else {
            r.mif.note_order.push_back(id);
            it->second.number = int(r.mif.note_order.size());
            back = " id=\"fr" + std::to_string(it->second.number) + "\"";
        }
        std::string n = std::to_string(it->second.number);
        return "<a class=\"an fn\"" + back + " href=\"#fn" + n + "\">" + n + "</a>";
    }
    auto &objects = kind == 'T' ? r.mif.tables : r.mif.frames;
    const char *name = kind == 'T' ? "table" : "frame";
    auto it = objects.find(id);
    if (it == objects.end()) {
        report(r, line, std::string(kind == 'T' ? "<ATbl " : "<AFrame ") + what + "> anchors no " + name);
        return "";
    }
    if (it->second.placed) {
        report(r, line, std::string(name) + " " + what + " anchored twice");
        return "";
    }
    if (depth > MAX_NESTING) {
        report(r, line, std::string(name) + " " + what + " nested too deep in tables to be shown");
        return "";
    }
    it->second.placed = true;
    std::string html;
    html.swap(it->second.html);  // placed once: its text is needed no more
    return placed(r, html, depth + 1);
}

}  // namespace

// An anchor read in text: placed now in the flow, or held in what is
// being gathered until that is placed.
std::string anchor(preview_run &r, char kind, long id, long line)
{
    if (r.mif.captures)
        return hold(kind, id, line);
    return anchored_html(r, kind, id, line, 0);
}
