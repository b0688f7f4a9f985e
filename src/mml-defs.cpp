// The header line and the definitions of the formats the body used.
#include "mml-defs.h"

#include <cstdlib>
#include <cstring>

#include "diag.h"
#include "lexer.h"
#include "run_state.h"
#include "tables.h"

namespace {

// The bits are those of a font's style word, and the rows' order is the order the statements are
// written in.
const struct {
    int bit;
    const char *statement;
} style_statements[] = {
    {0x40, "<Italic>"},    {0x20, "<Bold>"},      {0x10, "<Underline>"}, {0x08, "<Strike>"},
    {0x04, "<Oblique>"},   {0x02, "<Subscript>"}, {0x01, "<Superscript>"},
};

}  // namespace

void write_font_def(FILE *file, const char_format &c)
{
    fprintf(file, "<!DefineFont %s\n\t%s\n\t<pts %d>\n", strip_angle_brackets(c.tag), c.family, c.size);
    // The definition starts from plain style and normal position, so the loop only has to switch
    // on what the style bits hold: 0x60 adds <Italic><Bold>.
    fputs("    <Plain><Normal>", file);
    for (const auto &s : style_statements)
        if (c.font & s.bit)
            fputs(s.statement, file);
    fputs("\n>\n", file);
}

namespace {

// A letter becomes a tab type and a number a position in inches, in the order given: "L1.5 R3"
// gives type L, stop 1.5, type R, stop 3, then a closing type L.
void write_tab_stops(FILE *file, const char *stops, bool complain)
{
    int items = 0;
    bool type_seen = false;
    fputs("\t<TabStops ", file);
    for (const char *p = stops; *p;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            ++p;
            continue;
        }
        // Four statements go on a line; the fifth starts a new one and counts as its first.
        if (++items > 4) {
            fputs("\n\t", file);
            items = 1;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            fprintf(file, "<TabStopType %c>", c);
            type_seen = true;
            ++p;
        } else if (c >= '0' && c <= '9') {
            size_t run = strspn(p, "0123456789.");
            fprintf(file, "<TabStop %.*s\">", static_cast<int>(run), p);
            p += run;
        } else {
            // A bad character ends the list, but the stops before it stay and the statement is
            // still closed below.
            if (complain)
                report<MSG_BAD_TAB_SETTINGS>(stops);
            break;
        }
    }
    // A list that set a type ends by putting it back to L.
    if (type_seen)
        fputs("<TabStopType L>", file);
    fputs(">\n", file);
}

}  // namespace

void write_para_def(FILE *file, const para_format &p, bool complain)
{
    fprintf(file, "<!DefinePar %s\n\t%s\n", strip_angle_brackets(p.tag), p.char_tag);
    fprintf(file, "\t<Alignment %s>\n\t<LeftIndent %.2f\">\n", p.alignment, p.left_indent);
    fprintf(file, "\t<FirstIndent %.2f\">\n\t<RightIndent %.2f\">\n", p.first_indent, p.right_indent);
    fprintf(file, "\t<Leading %dpt>\n\t<SpaceBefore %dpt>\n\t<SpaceAfter %dpt>\n", p.leading,
            p.space_before, p.space_after);
    if (p.number_format)
        fprintf(file, "\t<Autonumber Yes>\n\t<NumberFormat \"%s\">\n", p.number_format);
    else
        fputs("\t<Autonumber No>\n", file);
    fprintf(file, "\t<Hyphenate %s>\n", p.hyphenate ? "Yes" : "No");
    if (p.tab_stops)
        write_tab_stops(file, p.tab_stops, complain);
    fputs(">\n", file);
}

namespace {

// Character formats go first, since a paragraph definition names one by its tag. Both tables end
// at a row without a tag.
void write_used_defs(FILE *file, unsigned char all, bool complain)
{
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (all || used_mark(c))
            write_font_def(file, *c);
    // -x's own rows belong to every format only under -x.
    const para_format *const built_in_end = paratable + (extended_run() ? PARA_FORMAT_ROWS : BUILT_IN_PARA_ROWS);
    // The scan runs past the built-in rows: a later row is still written if it is marked used.
    for (const para_format *p = paratable; p->tag; ++p)
        if ((all && p < built_in_end) || used_mark(p))
            write_para_def(file, *p, complain);
}

}  // namespace

void write_header(FILE *file)
{
    fputs("<MML -- created by paxdoc>\n", file);
}

// The result lies in one static buffer that the next call overwrites, so use or copy it first. It
// holds at most 255 characters; "<Body>" gives "Body", and an empty tag gives an empty string.
const char *strip_angle_brackets(const char *tag)
{
    static char stripped[256];
    size_t n = 0;
    for (const char *p = tag + (*tag ? 1 : 0); *p && *p != '>' && n < sizeof stripped - 1; ++p)
        stripped[n++] = *p;
    stripped[n] = '\0';
    return stripped;
}

void write_defs(FILE *file, unsigned char all)
{
    write_used_defs(file, all, true);
}

// Runs the real writing functions into memory, so the length fits only the formats marked used so
// far. Bad tab stops go unreported here, leaving that to write_defs.
long preamble_length(unsigned char all)
{
    char *text = nullptr;
    size_t len = 0;
    FILE *measure = open_memstream(&text, &len);
    if (!measure)
        return -1;
    write_header(measure);
    write_used_defs(measure, all, false);
    // The stream's buffer and length are final only once it is closed, so this comes before both
    // are used.
    const bool failed = fclose(measure) != 0;
    free(text);
    return failed ? -1 : static_cast<long>(len);
}
