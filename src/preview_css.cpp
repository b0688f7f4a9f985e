// The formats as CSS classes.
#include "preview_css.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "preview_html.h"
#include "preview_tables.h"

namespace {

// Turns the current font and paragraph properties into CSS declarations and hands out class
// numbers for them. A change only sets dirty flags; the CSS is built when current_font_class or
// current_par_class next runs, so several changes in a row cost one lookup. Fonts are found again
// by family, size and style, paragraphs by the index of an unchanged format. Both end in
// class_of_css, which gives equal CSS text one number, so fonts and paragraphs share one
// numbering.
void css_number(std::string &out, double v, const char *unit)
{
    char b[48];
    snprintf(b, sizeof b, "%.4g%s", std::fabs(v) < 1e-9 ? 0.0 : v, unit);
    out += b;
}

double shown_size(const font_state &f)
{
    // The size is held to 2..400 before scaling, so a 10pt superscript comes out as 8pt and a 1pt
    // one as 1.6pt.
    double size = std::fmax(2, std::fmin(400, f.size));
    return f.style & (FS_SUPERSCRIPT | FS_SUBSCRIPT) ? size * 0.8 : size;
}

void font_css(std::string &out, const font_state &f)
{
    std::string fam = lower(f.family);
    out += "font-family:";
    if (fam == "helvetica" || fam == "arial") {
        out += "Helvetica,Arial,\"Liberation Sans\",\"Nimbus Sans\",sans-serif";
    } else if (fam == "courier") {
        out += "\"Courier New\",Courier,\"Liberation Mono\",\"Nimbus Mono PS\",monospace";
    } else if (fam == "times" || fam == "symbol") {
        out += "\"Times New Roman\",Times,\"Liberation Serif\",\"Nimbus Roman\",serif";
    } else {
        out += '"';
        // Of the first 64 bytes only printable ASCII passes, without quotes, backslashes and
        // HTML's special characters, so the name cannot end its quoted string.
        for (unsigned char c : f.family.substr(0, 64))
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&')
                out += char(c);
        out += "\",serif";
    }
    out += ";font-size:";
    css_number(out, shown_size(f), "pt");
    // Weight and style are written even when plain, since a font span would otherwise inherit bold
    // or italic from its paragraph's class.
    out += f.style & FS_BOLD ? ";font-weight:bold" : ";font-weight:normal";
    out += f.style & FS_ITALIC ? ";font-style:italic" : f.style & FS_OBLIQUE ? ";font-style:oblique" : ";font-style:normal";
    if (f.style & (FS_UNDERLINE | FS_STRIKE)) {
        out += ";text-decoration:";
        if (f.style & FS_UNDERLINE)
            out += "underline ";
        if (f.style & FS_STRIKE)
            out += "line-through";
    } else {
        out += ";text-decoration:none";
    }
    out += f.style & FS_SUPERSCRIPT ? ";vertical-align:super" : f.style & FS_SUBSCRIPT ? ";vertical-align:sub"
                                                                                       : ";vertical-align:baseline";
}

int class_of_css(preview_run &r, const std::string &css)
{
    // The number offered is the next index of class_css; for CSS already known, emplace keeps the
    // old number and the list does not grow. The list points at the map's own key, so entries must
    // stay in the map.
    auto it = r.css.classes.emplace(css, int(r.css.class_css.size()));
    if (it.second)
        r.css.class_css.push_back(&it.first->first);
    return it.first->second;
}

}  // namespace

int current_font_class(preview_run &r)
{
    if (r.css.font_dirty) {
        // The key holds the family as spelled: "Times" and "TIMES" make two keys, but their CSS is
        // equal and they get one class.
        auto key = std::make_tuple(r.statements.font.family, r.statements.font.size, r.statements.font.style);
        auto it = r.css.font_classes.find(key);
        if (it == r.css.font_classes.end()) {
            std::string css;
            font_css(css, r.statements.font);
            bool symbol = lower(r.statements.font.family) == "symbol";
            it = r.css.font_classes.emplace(key, std::make_pair(class_of_css(r, css), symbol)).first;
        }
        r.css.font_class = it->second.first;
        r.css.symbol = it->second.second;
        r.css.font_dirty = false;
    }
    return r.css.font_class;
}

int current_par_class(preview_run &r)
{
    // A class of 0 or more was stored by an earlier use of this format, so no CSS needs building.
    if (r.css.par_dirty && r.css.par_is_format && r.statements.pars[r.css.par_format_index].css_class >= 0) {
        r.css.par_class = r.statements.pars[r.css.par_format_index].css_class;
        r.css.par_dirty = false;
    }
    if (r.css.par_dirty) {
        const par_state &p = r.statements.par;
        std::string css;
        font_css(css, r.statements.font);
        css += ";text-align:";
        css += preview_par_alignment_css[p.alignment];
        // The first indent counts from the column's edge, like the left one.
        css += ";margin:";
        css_number(css, p.measure[PM_BEFORE], "pt ");
        css_number(css, p.measure[PM_RIGHT], "pt ");
        css_number(css, p.measure[PM_AFTER], "pt ");
        css_number(css, p.measure[PM_LEFT], "pt");
        css += ";text-indent:";
        // With a first indent of 36 and a left one of 54 this gives -18pt, a hanging indent.
        css_number(css, p.measure[PM_FIRST] - p.measure[PM_LEFT], "pt");
        css += ";line-height:";
        css_number(css, std::fmax(1, shown_size(r.statements.font) + p.measure[PM_LEADING]), "pt");
        // HTML has one tab width: the first interval of the stops.
        double tab = 36;
        // Stops at 72 and 108 give 36pt, a single stop at 72 gives 72pt, and no stops leave the
        // default.
        if (p.tab_count >= 2 && p.tabs[1] > p.tabs[0])
            tab = p.tabs[1] - p.tabs[0];
        else if (p.tab_count && p.tabs[0] > 0)
            tab = p.tabs[0];
        css += ";tab-size:";
        css_number(css, tab, "pt");
        css += p.flag[PB_HYPHENATE] ? ";hyphens:auto" : ";hyphens:manual";
        r.css.par_class = class_of_css(r, css);
        r.css.par_dirty = false;
        // Only unmodified properties are stored with the format; otherwise later paragraphs of
        // that format would take on a local change.
        if (r.css.par_is_format)
            r.statements.pars[r.css.par_format_index].css_class = r.css.par_class;
    }
    return r.css.par_class;
}

void font_changed(preview_run &r)
{
    // The paragraph's CSS contains the font's, so both classes go stale.
    r.css.font_dirty = true;
    r.css.par_dirty = true;
    r.css.par_is_format = false;
}

void par_changed(preview_run &r)
{
    r.css.par_dirty = true;
    r.css.par_is_format = false;
}

void format_chosen(preview_run &r, size_t index)
{
    r.css.font_dirty = true;
    r.css.par_dirty = true;
    r.css.par_is_format = true;
    r.css.par_format_index = index;
}
