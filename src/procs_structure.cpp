// The procedures of the document's structure: the class line (whose
// preamble is suppressed), \appendix, which rewrites the headings' rows,
// lists and their items, captions, \multicolumn.
#include "procs_structure.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "formats.h"
#include "language.h"
#include "lexer.h"
#include "linebuf.h"
#include "macro_expansion.h"
#include "matcher.h"
#include "procs_arguments.h"
#include "procs_index.h"
#include "recursion.h"
#include "source.h"
#include "table_structure.h"
#include "tables.h"
#include "textrun.h"
#include "writer.h"

unsigned DocStyleProc(const char *)
{
    // The first class line begins the preamble, whose output is discarded.
    // A later one suppresses nothing more, but after \end{document} the
    // document it begins stays unconverted like the rest.  One within a
    // construct (quoted in a code listing, say) is none.
    const bool class_line = !within_construct();
    const bool first = class_line && !run.structure.class_line_read;
    run.structure.class_line_read |= class_line;
    if (first || (class_line && output_suppressed() && suppression().by_end_document))
        suppress_output();
    skip_white_space();
    if (lookahead() == '[') {
        readch();
        while (lookahead() != ']' && lookahead() != -1) {
            if (lookahead() == ',') {
                readch();
                continue;
            }
            char option[256];
            size_t n = 0;
            while (lookahead() != ',' && lookahead() != ']' && lookahead() != -1) {
                if (n < sizeof option - 1)
                    option[n++] = static_cast<char>(lookahead());
                readch();
            }
            option[n] = '\0';
            if (first && is(option, "german"))
                set_german();
            if (first && extended_run())
                note_language(option);
        }
        if (lookahead() == ']')
            readch();
    }
    skip_blanks_before_argument();
    if (lookahead() != '{') {
        // No braces: the three tokens that would have held the name go.
        get_x_token();
        get_x_token();
        get_x_token();
        return MATCH_NOTHING;
    }
    // The name runs to its brace, hyphens, digits and dots included; an
    // unclosed one ends with its line.
    readch();
    std::string name;
    for (int depth = 0; lookahead() != -1 && lookahead() != '\n' && (lookahead() != '}' || depth > 0); readch()) {
        depth += lookahead() == '{' ? 1 : lookahead() == '}' ? -1 : 0;
        name += static_cast<char>(lookahead());
    }
    if (lookahead() == '}')
        readch();
    // The classes of package manuals and LaTeX's guides make '|' a short
    // verbatim character.
    if (first && extended_run() && (name == "ltxdoc" || name == "l3doc" || name == "ltxguide"))
        make_short_verb('|', true);
    if (first && !*run.structure.docstyle) {
        run.structure.class_name = std::move(name);
        run.structure.docstyle = run.structure.class_name.c_str();
    }
    return MATCH_NOTHING;
}

unsigned AppendixProc(const char *)
{
    run.structure.in_appendix = 1;
    for (const cmd_entry *table : {commands, extended_run() ? extended_commands : nullptr})
    for (const cmd_entry *c = table; c && c->name; ++c) {
        // A row hidden by a later one of its name, or rewritten before, stays.
        if (lookup_cmd(c->name, strlen(c->name)) != c)
            continue;
        const char *heading = strstr(c->tmpl, "Heading");
        if (!heading || heading - c->tmpl < 2 || heading[-2] != 'M')
            continue;
        std::string copy = c->tmpl;
        copy[static_cast<size_t>(heading - 2 - c->tmpl)] = 'A';
        run.structure.rewritten_templates.push_back(std::move(copy));
        run.structure.rewritten_rows.push_back({c->name, run.structure.rewritten_templates.back().c_str()});
        replace_cmd(&run.structure.rewritten_rows.back());
    }
    return MATCH_NOTHING;
}

unsigned ItemProc(const char *arg)
{
    end_line();
    run_row_template(arg);
    const char *kind = is(current_env()->name, "enumerate") ? "Enumerate>"
                       : is(current_env()->name, "itemize") ? "Bullet>"
                                                       : "Label>";
    char tag[48] = "<LI";
    char *level_end = std::to_chars(tag + 3, tag + 16, run.structure.list_level).ptr;
    strcpy(level_end, kind);
    paragraph_tag(tag);
    match_opt_arg();
    out().trim_white_space();
    out().tab();
    return MATCH_NOTHING;
}

unsigned ListProc(const char *arg)
{
    if (is(arg, "+"))
        ++run.structure.list_level;
    else if (is(arg, "-")) {
        // A list deeper than the formats go counts nothing to reset.
        if (run.structure.list_level <= LIST_LEVELS)
            run_row_template(list_closings[run.structure.list_level > 1 ? run.structure.list_level - 1 : 0]);
        --run.structure.list_level;
    }
    return MATCH_NOTHING;
}

// The argument "p" converts the caption's text; else it is copied as it stands.
unsigned CaptionProc(const char *arg)
{
    out().caption(is(current_env()->name, "figure") || is(current_env()->name, "figure*"), run.structure.in_appendix);
    if (arg[0] == 'p') {
        match_one_unit();
        // A caption among a table's rows is a paragraph of its own: the rows
        // after it keep the table's format.
        if (current_env()->mode == TABLE_MODE)
            GProc("%T");
    } else
        read_index_entry();
    return MATCH_NOTHING;
}

// \multicolumn{n}{format}{text}: the text, then the tabs of the columns it
// spans past its first, so that the next cell starts in its own column.
unsigned MulticolumnProc(const char *)
{
    // Unbraced, the count is one digit: \multicolumn3{c}{text}.
    skip_white_space();
    char digit[2] = {};
    const char *count = digit;
    if (lookahead() == '{') {
        count = get_string_arg();
    } else if (lookahead() != -1) {
        digit[0] = static_cast<char>(lookahead());
        readch();
    }
    const long columns = count ? strtol(count, nullptr, 10) : 1;
    GProc("%x%p");
    cell_spans_columns(static_cast<int>(std::clamp(columns, 0L, 1L << 20)));
    return MATCH_NOTHING;
}
