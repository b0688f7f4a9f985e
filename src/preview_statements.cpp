// The statements' meaning, and the document read statement by statement.
#include "preview_statements.h"

#include <algorithm>
#include <string>

#include "preview_body.h"
#include "preview_css.h"
#include "preview_html.h"
#include "preview_problems.h"
#include "preview_reader.h"
#include "preview_tables.h"

namespace {

constexpr size_t MAX_FORMAT = 255;  // longest autonumber format shown

// Indexed by name_kind, so the words must keep the order of that enum; a kind added there needs
// its word here.
const char *const name_kind_text[] = {"primitive", "predefined", "macro", "font", "paragraph", "skipped"};
// Indexed by block_kind in the same way, in the reports on definitions.
const char *const block_text[] = {"font", "paragraph", "tab stop", "header font"};

// Case matters: "CMTable" and "CAFigure" match, "cmtable" does not. The size test comes first
// because compare(2, ...) throws on a tag shorter than two characters; 7 is the length of the
// shortest match, "CMTable".
bool raw_text_tag(const std::string &tag)
{
    // Captions are copied from the source unconverted, so a raw command
    // such as \textbf may stand in them.
    return tag.size() >= 7 && (tag.compare(0, 2, "CM") == 0 || tag.compare(0, 2, "CA") == 0)
        && (tag.compare(2, std::string::npos, "Figure") == 0 || tag.compare(2, std::string::npos, "Table") == 0);
}

// Text inside a definition goes into the document all the same; it is
// reported once in each definition.
void text_in_definition(preview_run &r)
{
    // Needs an open block, as back() of an empty vector is undefined. The flag belongs to the
    // innermost block, so a definition nested in another gets its own report.
    if (!r.statements.blocks.back().text_reported) {
        report(r, r.in.line, std::string("text inside a ") + block_text[r.statements.blocks.back().kind]
               + " definition (the importer puts it into the document)");
        r.statements.blocks.back().text_reported = true;
    }
}

// A character of the text.
inline void text(preview_run &r, int c)
{
    if (!r.statements.blocks.empty())
        text_in_definition(r);
    text_char(r, c);
}

// Enters a name under its lower-case form, and the newest definition wins. What it replaces is
// only reported: one of the importer's own names, a name of another kind or spelling, or the same
// name again. A name used before its definition is already there as NK_SKIPPED, so defining it
// later reports the line where it was first met.
void define(preview_run &r, const std::string &name, name_kind kind, size_t index)
{
    std::string low = lower(name);
    auto it = r.statements.names.find(low);
    if (it != r.statements.names.end()) {
        const name_entry &old = it->second;
        if (old.kind == NK_PRIMITIVE || old.kind == NK_PREDEFINED)
            report(r, std::string(name_kind_text[kind]) + " name '" + shown(name) + "' replaces the importer's own "
                   + name_kind_text[old.kind] + " '" + shown(old.spelled) + "'");
        else if (old.spelled != name || old.kind != kind)
            report(r, std::string(name_kind_text[kind]) + " '" + shown(name) + "' replaces " + name_kind_text[old.kind]
                   + " '" + shown(old.spelled) + "' of line " + std::to_string(old.line) + " (names are case-insensitive)");
        else
            report(r, std::string(name_kind_text[kind]) + " '" + shown(name) + "' defined again");
    }
    r.statements.names[low] = {kind, name, r.in.stmt_line, index};
}

// Called before a font change. Outside a definition the change belongs to the running text, so it
// opens a paragraph and counts as the start of the text; a document statement after it is then
// reported. Inside a block only the current font is to change.
void font_cmd(preview_run &r)
{
    if (r.statements.blocks.empty()) {
        r.body.text_started = true;
        start_par(r);
    }
}

void doc_cmd(preview_run &r, const std::string &name)
{
    if (r.body.text_started)
        report(r, "document statement <" + shown(name) + "> after the text began");
}

void check_def_order(preview_run &r, const std::string &name)
{
    if (r.body.text_started)
        report(r, "<" + shown(name) + "> after the text began");
}

// Called before a paragraph property changes. Outside a definition the open paragraph is finished
// first, because a property holds for a whole paragraph. The callers store the new value after
// this returns, so par_changed still sees the old one.
void par_cmd(preview_run &r, const std::string &name)
{
    if (r.statements.blocks.empty()) {
        if (r.body.paragraph_mode && r.body.para_has_text)
            report(r, "<" + shown(name) + "> after text ends the paragraph there");
        finish_par(r);
    }
    par_changed(r);
}

// Begins a definition whose '>' is still to come: the caller does not call terminate, the
// statements inside run through the main loop, and the '>' reaches read_document as CMD_RB, which
// calls close_def. The font is saved for every kind, but only a header font block puts it back.
void open_def(preview_run &r, block_kind kind, size_t index)
{
    r.statements.blocks.push_back({kind, index, r.in.stmt_line, false, r.statements.font});
    if (kind == BK_TABS) {
        ++r.statements.tab_blocks;
        // The stops are gathered in one shared list, so each block has to begin with it empty.
        r.statements.tabs.clear();
    }
}

// Ends the innermost block by storing what its statements left in the current font and paragraph
// properties. Only a header font block restores what was in force before; after a font or
// paragraph definition the properties it set stay current.
void close_def(preview_run &r)
{
    // Copied, since pop_back destroys the entry.
    open_block b = r.statements.blocks.back();
    r.statements.blocks.pop_back();
    switch (b.kind) {
    case BK_FONT:
        r.statements.fonts[b.index] = r.statements.font;
        break;
    case BK_PAR:
        // Overwrites the entry made when the block opened. The class goes back to -1, as one found
        // for the earlier properties would no longer fit.
        r.statements.pars[b.index] = {r.statements.par, r.statements.font, -1};
        break;
    case BK_TABS:
        --r.statements.tab_blocks;
        // The list can reach 41 entries, one more than is kept, which is how an overflow is
        // noticed here. It is cut to 40 before the copy, because par.tabs is a fixed array of
        // MAX_TABS.
        if (r.statements.tabs.size() > MAX_TABS) {
            report(r, b.line, "more than 40 tab stops (the importer: \"Tab buffer overflow\")");
            r.statements.tabs.resize(MAX_TABS);
        }
        r.statements.par.tab_count = r.statements.tabs.size();
        std::copy(r.statements.tabs.begin(), r.statements.tabs.end(), r.statements.par.tabs);
        par_changed(r);
        break;
    case BK_HEADERFONT:
        r.statements.font = b.saved;
        font_changed(r);
        break;
    }
}

// Carries out the statement whose name next_cmd has just read; its arguments and '>' are still
// unread. Each case reads its own arguments and then calls terminate, except for definitions that
// stay open as blocks, bodies read whole, skipped statements and the end of input.
void do_statement(preview_run &r)
{
    const std::string name = r.in.stmt;
    const std::string low = lower(name);
    auto it = r.statements.names.find(low);
    if (it == r.statements.names.end() || it->second.kind == NK_SKIPPED) {
        // Kept across the skipping and put back below, so that the report and the entry in names
        // carry the line where the statement began.
        long line = r.in.stmt_line;
        bool bare = skip_balanced(r, "<" + shown(name) + ">");
        std::string label = "&lt;";
        html_text(label, name, 40);
        label += "&gt;";
        r.in.stmt_line = line;
        if (bare)
            report(r, line, "<" + shown(name) + "> is no statement and no format defined in the file; skipped", label.c_str());
        else
            report(r, line, "unknown statement <" + shown(name) + " ...>; skipped", label.c_str());
        // Remembers the first use only. An entry that is already NK_SKIPPED, such as an alias of
        // an unknown name, keeps its line and spelling.
        if (it == r.statements.names.end())
            r.statements.names[low] = {NK_SKIPPED, name, line, 0};
        return;
    }
    const name_entry e = it->second;
    switch (e.kind) {
    case NK_PREDEFINED:
        terminate(r);
        text(r, int(e.index));
        return;
    case NK_MACRO:
        // The '>' has to be read before the body is pushed; otherwise terminate would look for it
        // in the macro's own text.
        terminate(r);
        push_text(r, e.index);
        return;
    case NK_FONT:
        font_cmd(r);
        r.statements.font = r.statements.fonts[e.index];
        font_changed(r);
        terminate(r);
        return;
    case NK_PARAGRAPH:
        // The open paragraph ends before its properties are replaced. Inside a definition the
        // format is only a starting point: its properties are copied, while the open paragraph and
        // the tag in force stay as they are.
        if (r.statements.blocks.empty())
            finish_par(r);
        r.statements.par = r.statements.pars[e.index].par;
        r.statements.font = r.statements.pars[e.index].font;
        format_chosen(r, e.index);
        if (r.statements.blocks.empty()) {
            r.statements.tag = name;
            r.in.caption = raw_text_tag(name);
        }
        terminate(r);
        return;
    default:
        break;
    }
    const prim_row &p = preview_primitives[e.index];
    switch (p.kind) {
    case PR_SKIP:
        skip_balanced(r, "<" + name + ">");
        break;
    case PR_INCLUDE:
        skip_spaces(r);
        // Looks one character ahead: it is read and given back, and r.in.c still tells whether a
        // quoted name or a plain word follows.
        next_char(r);
        un_next(r);
        if (r.in.c == '"')
            scan_string(r, "<Include>", nullptr);
        else
            scan_name(r, true);
        report(r, "<Include> is not followed: the preview shows this file alone");
        terminate(r);
        break;
    case PR_DEFINEMACRO: {
        std::string n = scan_name(r, true), s;
        scan_string(r, "<!DefineMacro>", &s);
        // Bodies are only appended here, even when a macro is defined again, because names,
        // char_def and the texts being read refer to them by index.
        r.in.bodies.push_back(s);
        define(r, n, NK_MACRO, r.in.bodies.size() - 1);
        terminate(r);
        break;
    }
    case PR_DEFINECHAR: {
        int c = scan_char(r);
        std::string s;
        scan_string(r, "<!DefineChar>", &s);
        // At the end of the input there is no character to define, and END masked with 0xff would
        // wrongly define character 255.
        if (c != END) {
            r.in.bodies.push_back(s);
            r.in.char_def[c & 0xff] = long(r.in.bodies.size() - 1);
            r.in.any_char_def = true;
        }
        terminate(r);
        break;
    }
    case PR_ALIAS: {
        std::string a = scan_name(r, true), b = scan_name(r, true);
        // The alias is first entered as skipped, which also reports a name it replaces. If the
        // target is known, its whole entry is copied over, so the alias keeps that meaning even
        // when the target is redefined later. If not, the alias is skipped like an unknown
        // statement.
        define(r, a, NK_SKIPPED, 0);
        auto target = r.statements.names.find(lower(b));
        if (target != r.statements.names.end())
            r.statements.names[lower(a)] = target->second;
        terminate(r);
        break;
    }
    case PR_UNITS: {
        std::string u = lower(scan_name(r, false));
        int i = 0;
        // The table ends with a null name. An unknown unit stops there and leaves the default unit
        // unchanged.
        while (preview_units[i].name && u != preview_units[i].name)
            ++i;
        if (preview_units[i].name)
            r.in.default_unit = preview_units[i].points;
        else
            report(r, "<Units>: bad value '" + shown(u) + "'");
        terminate(r);
        break;
    }
    case PR_FAMILY:
        font_cmd(r);
        r.statements.font.family = scan_name(r, true).substr(0, 255);
        font_changed(r);
        terminate(r);
        break;
    case PR_PTS: {
        font_cmd(r);
        double v;
        if (scan_real(r, "<pts>", &v))
            r.statements.font.size = v;
        font_changed(r);
        terminate(r);
        break;
    }
    case PR_FONTFLAG:
        font_cmd(r);
        // Clears the bits this statement excludes, then sets its own. With style 5, clear 3 and
        // arg 2, the result is (5 & ~3) | 2 = 6.
        r.statements.font.style = (r.statements.font.style & ~p.clear) | p.arg;
        font_changed(r);
        terminate(r);
        break;
    case PR_DEFINEFONT: {
        check_def_order(r, name);
        std::string n = scan_name(r, true);
        // The definition starts from the current font, so properties the block does not set are
        // inherited. The entry must exist before define and open_def, which refer to it by index;
        // close_def fills in the final font.
        r.statements.fonts.push_back(r.statements.font);
        define(r, n, NK_FONT, r.statements.fonts.size() - 1);
        open_def(r, BK_FONT, r.statements.fonts.size() - 1);
        break;
    }
    case PR_PAR:
        terminate(r);
        finish_par(r);
        break;
    case PR_MEASURE: {
        par_cmd(r, name);
        double v;
        if (scan_measure(r, "<" + name + ">", &v))
            r.statements.par.measure[p.arg] = v;
        terminate(r);
        break;
    }
    case PR_ALIGNMENT: {
        par_cmd(r, name);
        int i = scan_keyword(r, preview_par_alignments, "<Alignment>");
        if (i >= 0)
            r.statements.par.alignment = i;
        terminate(r);
        break;
    }
    case PR_PARBOOL: {
        par_cmd(r, name);
        int i = scan_keyword(r, preview_bools, "<" + name + ">");
        // The words for true come first in preview_bools, so the index alone decides.
        if (i >= 0)
            r.statements.par.flag[p.arg] = i < preview_true_bools;
        terminate(r);
        break;
    }
    case PR_PARNUMBER:
        par_cmd(r, name);
        scan_number(r, "<" + name + ">");
        terminate(r);
        break;
    case PR_NUMBERFORMAT: {
        par_cmd(r, name);
        std::string s;
        if (scan_string(r, "<NumberFormat>", &s)) {
            if (s.size() > MAX_FORMAT) {
                report(r, "<NumberFormat> longer than 255 characters; the rest is not shown");
                s.resize(MAX_FORMAT);
            }
            r.statements.par.number_format = s;
        }
        terminate(r);
        break;
    }
    case PR_TABSTOPTYPE:
    case PR_TABSTOPLEADER:
    case PR_TABSTOP: {
        par_cmd(r, name);
        if (!r.statements.tab_blocks)
            report(r, "<" + name + "> outside <TabStops> (the importer: \"Tab commands allowed only within <TabStops>\")");
        if (p.kind == PR_TABSTOPTYPE) {
            scan_keyword(r, preview_tab_types, "<TabStopType>");
        } else if (p.kind == PR_TABSTOPLEADER) {
            scan_char(r);
        } else {
            double v;
            // Accepts a stop while the list holds up to 40, so a 41st gets in and makes close_def
            // report the overflow; later ones are read and dropped. A stop outside a block is lost
            // when the next <TabStops> clears the list.
            if (scan_measure(r, "<TabStop>", &v) && r.statements.tabs.size() <= MAX_TABS)
                r.statements.tabs.push_back(v);
        }
        terminate(r);
        break;
    }
    case PR_TABSTOPS:
        par_cmd(r, name);
        open_def(r, BK_TABS, 0);
        break;
    case PR_DEFINEPAR: {
        check_def_order(r, name);
        std::string n = scan_name(r, true);
        r.statements.pars.push_back({r.statements.par, r.statements.font, -1});
        define(r, n, NK_PARAGRAPH, r.statements.pars.size() - 1);
        open_def(r, BK_PAR, r.statements.pars.size() - 1);
        break;
    }
    case PR_DEFINETAG: {
        check_def_order(r, name);
        std::string n = scan_name(r, true);
        // Unlike a paragraph definition this opens no block: it names the current paragraph
        // properties and font as they stand.
        r.statements.pars.push_back({r.statements.par, r.statements.font, -1});
        define(r, n, NK_PARAGRAPH, r.statements.pars.size() - 1);
        terminate(r);
        break;
    }
    case PR_DOCSTRING:
        doc_cmd(r, name);
        scan_string(r, ("<" + name + ">").c_str(), nullptr);
        terminate(r);
        break;
    case PR_DOCMEASURE: {
        doc_cmd(r, name);
        double v;
        // Read only to check the statement and move past it; the value is not used.
        scan_measure(r, "<" + name + ">", &v);
        terminate(r);
        break;
    }
    case PR_DOCBOOL:
        doc_cmd(r, name);
        scan_keyword(r, preview_bools, "<" + name + ">");
        terminate(r);
        break;
    case PR_DOCNUMBER:
        doc_cmd(r, name);
        scan_number(r, "<" + name + ">");
        terminate(r);
        break;
    case PR_HEADERFONT:
        doc_cmd(r, name);
        open_def(r, BK_HEADERFONT, 0);
        break;
    case PR_PAGENUMSTYLE:
        doc_cmd(r, name);
        scan_keyword(r, preview_page_number_styles, "<HeaderPageNumberStyle>");
        terminate(r);
        break;
    case PR_CHARACTER: {
        skip_spaces(r);
        // Read without escapes, so that a backslash is seen as itself. It is given back, and
        // next_char then reads the whole escape as one character; anything else is read as a
        // number.
        quick_next(r);
        un_next(r);
        int code;
        if (r.in.c == '\\') {
            next_char(r);
            code = r.in.c;
        } else {
            code = int(scan_number(r, "<Character>"));
        }
        terminate(r);
        // Tested before the mask, which would turn END into 255. Larger numbers wrap to one byte:
        // 321 gives 65, the letter A.
        if (code != END)
            text(r, code & 0xff);
        break;
    }
    case PR_MESSAGE:
        scan_string(r, "<Message>", nullptr);
        terminate(r);
        break;
    case PR_AFRAME:
        r.body.text_started = true;
        start_par(r);
        put_marker(r, read_mif_body(r, false), r.in.stmt_line, false);
        break;
    case PR_MARKER:
        r.body.text_started = true;
        start_par(r);
        // A marker counts as text, so a paragraph statement after it is reported as ending the
        // paragraph.
        r.body.para_has_text = true;
        put_marker(r, read_mif_body(r, true), r.in.stmt_line, true);
        break;
    case PR_ENDOFINPUT:
        r.statements.stopped = true;
        break;
    }
}

// The statements a definition block may hold; others are reported.
bool belongs_in(const preview_run &r, block_kind kind, const std::string &low)
{
    auto it = r.statements.names.find(low);
    if (it == r.statements.names.end())
        return true;  // reported as unknown anyway
    // Macros and predefined characters fit no kind of block, and a paragraph format fits only a
    // paragraph definition. The answer only decides whether a report is made; the statement is
    // carried out either way.
    const name_entry &e = it->second;
    switch (kind) {
    case BK_FONT:
    case BK_HEADERFONT:
        return e.kind == NK_FONT || (e.kind == NK_PRIMITIVE && preview_primitives[e.index].belongs & IN_FONT);
    case BK_PAR:
        return e.kind == NK_FONT || e.kind == NK_PARAGRAPH
            || (e.kind == NK_PRIMITIVE && preview_primitives[e.index].belongs & (IN_FONT | IN_PAR));
    case BK_TABS:
        return e.kind == NK_PRIMITIVE && preview_primitives[e.index].belongs & IN_TABS;
    }
    return true;
}

}  // namespace

// Fills the table of names, then takes one thing at a time from next_cmd until the input ends or a
// statement sets stopped. Needs start_input first, since the check of the opening looks at the
// first block read.
void read_document(preview_run &r)
{
    // The importer expects <MML first.
    if (!input_starts_with(r, "<mml", true))
        report(r, 1, "the file does not start with <MML>");
    // Entered directly rather than through define, which would take the line from a statement.
    // Lookups use lower-case names, so the tables must spell theirs in lower case.
    for (size_t i = 0; preview_primitives[i].name; ++i)
        r.statements.names[preview_primitives[i].name] = {NK_PRIMITIVE, preview_primitives[i].name, 0, i};
    for (size_t i = 0; preview_predefined[i].name; ++i)
        r.statements.names[preview_predefined[i].name] = {NK_PREDEFINED, preview_predefined[i].name, 0,
                                                          size_t(preview_predefined[i].code)};
    while (!r.statements.stopped) {
        cmd_kind k = next_cmd(r);
        if (k == CMD_END) {
            if (!r.statements.blocks.empty())
                report(r, r.statements.blocks.back().line, std::string("end of file inside a ")
                       + block_text[r.statements.blocks.back().kind] + " definition");
            break;
        }
        if (!r.statements.blocks.empty()) {
            // Blanks between the statements of a block are no text.
            if (k == CMD_CHAR && (r.in.c == ' ' || r.in.c == '\t' || r.in.c == '\n'))
                continue;
            if (k == CMD_RB) {
                // Inside a block a '>' that belongs to no statement is the end of the definition;
                // outside one it is reported below as stray.
                close_def(r);
                continue;
            }
            if (k == CMD_STMT && !belongs_in(r, r.statements.blocks.back().kind, lower(r.in.stmt)))
                report(r, "<" + shown(r.in.stmt) + "> inside a " + std::string(block_text[r.statements.blocks.back().kind])
                       + " definition");
        }
        switch (k) {
        case CMD_CHAR:
            text(r, r.in.c);
            // Only outside definitions, because the fast path does not go through text(), which
            // reports text inside a definition.
            if (r.statements.blocks.empty() && text_goes_straight(r))
                copy_plain_run(r);
            break;
        case CMD_IMPLICITPAR:
            finish_par(r);
            break;
        case CMD_RB:
            report(r, r.in.line, "'>' outside a statement (the importer: \"Unexpected right angle bracket\")", "&gt;");
            break;
        case CMD_STMT:
            do_statement(r);
            break;
        case CMD_END:
            break;
        }
    }
    // Ends the last paragraph, whether the loop stopped at the end of the input or at a statement.
    finish_par(r);
}
