// The MIF reader's formats: a font's properties as far as each sets them,
// a paragraph's, and the PgfCatalog, FontCatalog and XRefFormats that
// name them.
#include "preview_mif_formats.h"

#include <cmath>
#include <string>

#include "preview_html.h"
#include "preview_mif_tokens.h"
#include "preview_problems.h"
#include "preview_tables.h"

namespace {

// The properties a character format sets.
enum { MF_FAMILY = 1, MF_SIZE = 2, MF_WEIGHT = 4, MF_ANGLE = 8, MF_UNDERLINE = 16, MF_STRIKE = 32, MF_POSITION = 64 };

// Copies from `by` only the properties whose bit is in `by.set` and leaves the rest of `f` alone.
// A catalog format that sets just the weight can so be laid over any font without changing its
// family or size.
void apply_font(font_state &f, const mif_font &by)
{
    if (by.set & MF_FAMILY)
        f.family = by.font.family;
    if (by.set & MF_SIZE)
        f.size = by.font.size;
    // Each pair joins a property bit to the style bits it governs. The whole group is cleared
    // before the copy, so a format that sets MF_ANGLE with neither angle bit turns italic and
    // oblique off.
    const int bits[][2] = {{MF_WEIGHT, FS_BOLD}, {MF_ANGLE, FS_ITALIC | FS_OBLIQUE}, {MF_UNDERLINE, FS_UNDERLINE},
                           {MF_STRIKE, FS_STRIKE}, {MF_POSITION, FS_SUPERSCRIPT | FS_SUBSCRIPT}};
    for (const auto &b : bits)
        if (by.set & b[0])
            f.style = (f.style & ~b[1]) | (by.font.style & b[1]);
}

// `bits` must lie within `mask`: a bit outside it would be set here but not cleared by a later
// call with the same mask.
void set_style(font_state &f, int mask, int bits) { f.style = (f.style & ~mask) | bits; }

}  // namespace

// The properties of a <Font>, <PgfFont> or catalog <Font> onto `f`.
// `tag` takes the FTag of a catalog entry; otherwise an FTag applies its
// format, and in text an empty one returns to the paragraph's font.
void read_font(preview_run &r, const std::string &name, long line, mif_font &f, std::string *tag, bool in_text)
{
    // Children take effect in file order, so an FTag read after an FWeight replaces that weight if
    // its format sets one.
    while (next_child(r, name, line)) {
        // The name is copied because r.mif.text is overwritten as soon as the value's token is
        // read.
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "FTag") {
            std::string t = string_value(r, child, at);
            // A catalog entry is only being named here; no format is looked up or applied.
            if (tag) {
                *tag = t;
            } else if (t.empty()) {
                if (in_text)
                    f.font = r.mif.par_font;
            } else {
                auto it = r.mif.font_tags.find(t);
                // An unknown tag is reported and leaves the font as it was.
                if (it == r.mif.font_tags.end())
                    report(r, at, "character format `" + shown(t) + "' is not in the FontCatalog");
                else
                    apply_font(f.font, it->second);
            }
        } else if (child == "FFamily") {
            f.font.family = string_value(r, child, at).substr(0, MAX_TITLE);
            f.set |= MF_FAMILY;
        } else if (child == "FSize") {
            double size;
            // A size that cannot be read leaves both the size and its bit unset. One that can is
            // held to 1 to 1000 points, so 0 becomes 1.
            if (measure_value(r, child, at, &size))
                f.font.size = std::fmax(1, std::fmin(1000, size)), f.set |= MF_SIZE;
        } else if (child == "FWeight") {
            // Weights are matched without case and by part of the name: "DemiBold" counts as bold
            // because it contains "bold". A name that fits none of the tests clears the bold bit,
            // and still counts as setting the weight.
            std::string w = lower(string_value(r, child, at));
            bool bold = w.find("bold") != std::string::npos || w == "black" || w == "heavy";
            set_style(f.font, FS_BOLD, bold ? FS_BOLD : 0);
            f.set |= MF_WEIGHT;
        } else if (child == "FAngle") {
            std::string a = lower(string_value(r, child, at));
            set_style(f.font, FS_ITALIC | FS_OBLIQUE,
                      a == "italic" ? FS_ITALIC : a == "oblique" || a == "slanted" ? FS_OBLIQUE : 0);
            f.set |= MF_ANGLE;
        } else if (child == "FUnderlining") {
            // There is one underline style, so a word such as FDouble gives the same result as
            // FSingle.
            set_style(f.font, FS_UNDERLINE, word_value(r, child, at) == "FNoUnderlining" ? 0 : FS_UNDERLINE);
            f.set |= MF_UNDERLINE;
        } else if (child == "FStrike") {
            set_style(f.font, FS_STRIKE, yes_value(r, child, at) ? FS_STRIKE : 0);
            f.set |= MF_STRIKE;
        } else if (child == "FPosition") {
            std::string p = word_value(r, child, at);
            set_style(f.font, FS_SUPERSCRIPT | FS_SUBSCRIPT,
                      p == "FSuperscript" ? FS_SUPERSCRIPT : p == "FSubscript" ? FS_SUBSCRIPT : 0);
            f.set |= MF_POSITION;
        } else {
            skip_rest(r, child, at, false);
        }
    }
}

// The properties of a <Pgf> onto `p` and `font`; `tag` takes its PgfTag.
void read_pgf(preview_run &r, long line, par_state &p, font_state &font, std::string *tag)
{
    // Statements that differ only in where their value goes are driven by these two tables; a new
    // one needs a row here and no branch below.
    static const struct {
        const char *name;
        int slot;
    } measures[] = {
        {"PgfLIndent", PM_LEFT},    {"PgfFIndent", PM_FIRST},  {"PgfRIndent", PM_RIGHT},
        {"PgfSpBefore", PM_BEFORE}, {"PgfSpAfter", PM_AFTER},  {"PgfLeading", PM_LEADING},
    };
    static const struct {
        const char *name;
        int flag;
    } flags[] = {
        {"PgfNumbering", PB_AUTONUMBER}, {"PgfHyphenate", PB_HYPHENATE}, {"PgfWithNext", PB_WITHNEXT},
    };
    while (next_child(r, "Pgf", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        bool done = false;
        // measure_value writes to the slot only when it reads a measure, so a bad value keeps the
        // one from the format or from the paragraph before.
        for (const auto &m : measures)
            if (child == m.name)
                measure_value(r, child, at, &p.measure[m.slot]), done = true;
        for (const auto &f : flags)
            if (child == f.name)
                p.flag[f.flag] = yes_value(r, child, at), done = true;
        // The statement has been read to its '>' by now. Falling through to the last branch would
        // make skip_rest swallow the statements that follow.
        if (done)
            continue;
        if (child == "PgfTag") {
            std::string t = string_value(r, child, at);
            if (tag)
                *tag = t;
        } else if (child == "PgfFont") {
            // Starting from the paragraph's own font keeps what <PgfFont> doesn't mention. The set
            // bits are dropped afterwards, as only the resulting font is handed back.
            mif_font f = {font, 0};
            read_font(r, child, at, f, nullptr, false);
            font = f.font;
        } else if (child == "PgfAlignment") {
            // The alignment is stored as its index in the null-ended name table; a word not found
            // there changes nothing.
            std::string a = lower(word_value(r, child, at));
            for (int i = 0; preview_par_alignments[i]; ++i)
                if (a == preview_par_alignments[i])
                    p.alignment = i;
        } else if (child == "PgfNumFormat") {
            p.number_format = string_value(r, child, at).substr(0, MAX_TITLE);
        } else if (child == "PgfNumTabs") {
            // The count itself is not used. The statement empties the list so that the <TabStop>s
            // after it replace inherited stops instead of adding to them: <PgfNumTabs 2> followed
            // by three stops gives three.
            number_value(r, child, at);
            p.tab_count = 0;
        } else if (child == "TabStop") {
            while (next_child(r, child, at)) {
                std::string sub = r.mif.text;
                long sub_at = r.mif.tok_line;
                double x;
                if (sub == "TSX" && measure_value(r, sub, sub_at, &x)) {
                    if (p.tab_count < MAX_TABS)
                        p.tabs[p.tab_count++] = x;
                } else if (sub != "TSX") {
                    // A TSX whose measure failed must not come here, since measure_value has
                    // already read it to its end.
                    skip_rest(r, sub, sub_at, false);
                }
            }
        } else {
            skip_rest(r, child, at, false);
        }
    }
}

// pgf_tags maps a tag to an index in r.statements.pars, which choose_format uses to find the
// properties.
void read_pgf_catalog(preview_run &r, long line)
{
    while (next_child(r, "PgfCatalog", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text != "Pgf") {
            skip_rest(r, r.mif.text, at, false);
            continue;
        }
        // Each entry starts from the defaults, so nothing carries over from the entry before it.
        par_format f = {par_state(), font_state(), -1};
        std::string tag;
        read_pgf(r, at, f.par, f.font, &tag);
        auto found = r.mif.pgf_tags.find(tag);
        if (found != r.mif.pgf_tags.end()) {
            report(r, at, "paragraph format `" + shown(tag) + "' defined again");
            // A repeated tag overwrites its entry in place: the last definition wins and the
            // indexes already given out stay valid.
            r.statements.pars[found->second] = f;
        } else {
            // The size is taken before the push, which makes it the index of the new entry.
            r.mif.pgf_tags[tag] = r.statements.pars.size();
            r.statements.pars.push_back(f);
        }
    }
}

// An FTag finds only the formats already in font_tags, so a <PgfFont> that names one needs this
// catalog to have been read before it.
void read_font_catalog(preview_run &r, long line)
{
    while (next_child(r, "FontCatalog", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text != "Font") {
            skip_rest(r, r.mif.text, at, false);
            continue;
        }
        // The mask starts at 0 and read_font raises a bit per property, so the defaults filled in
        // here do not pass for properties of the format.
        mif_font f = {font_state(), 0};
        std::string tag;
        read_font(r, "Font", at, f, &tag, false);
        if (r.mif.font_tags.count(tag))
            report(r, at, "character format `" + shown(tag) + "' defined again");
        else
            r.statements.fonts.push_back(f.font);
        // The mask is stored along with the font, because apply_font needs it to tell which
        // properties to change.
        r.mif.font_tags[tag] = f;
    }
}

// Only the names are kept, for read_xref to check the format of a cross-reference against.
void read_xref_formats(preview_run &r, long line)
{
    while (next_child(r, "XRefFormats", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child != "XRefFormat") {
            skip_rest(r, child, at, false);
            continue;
        }
        std::string name;
        read_fields(r, child, at, {{"XRefName", &name, false}});
        r.mif.xref_formats.insert(name);
    }
}
