// The MIF writer's preamble: the catalogs of the formats used, the page,
// the parts gathered before the flow (frames, tables, notes) and the room
// the preamble is given when the flow is written first.
#include <unistd.h>

#include <cstring>

#include "body_sink.h"
#include "paths.h"
#include "mif_output.h"
#include "mml-defs.h"

namespace mif {

namespace {

// The building block of the tables' notation at `p` ("<n>", "<R+\\>",
// "<a=1>", "< >": a kind, a step or a reset, the ">" escaped or not) as
// MIF writes it, unescaped; returns its length in `p`, 0 if there is none.
size_t number_block(const char *p, std::string &s)
{
    if (p[0] != '<' || !p[1] || !strchr("nAaRr ", p[1]))
        return 0;
    size_t i = 2;
    if (p[i] == '+')
        ++i;
    else if (p[i] == '=')
        i += 1 + strspn(p + i + 1, "0123456789");
    const size_t close = p[i] == '\\' && p[i + 1] == '>' ? i + 1 : i;
    if (p[close] != '>')
        return 0;
    s += '<';
    s.append(p + 1, i - 1);
    s += '>';
    return close + 1;
}

// An autonumber format of the tables, its notation read: "+" steps the
// counter, a number resets it unseen, building blocks (number_block) go
// as they are, "\t" is a tab, hex escapes their characters; the MIF
// string's escapes are added when it is written.
std::string number_format(const char *format)
{
    std::string s;
    const char *p = format;
    // The series letter and its colon.
    if (p[0] && p[1] == ':') {
        s.append(p, 2);
        p += 2;
    }
    for (; *p; ++p) {
        if (const size_t block = number_block(p, s)) {
            p += block - 1;
        } else if (*p == '+') {
            s += "<n+>";
        } else if (*p >= '0' && *p <= '9') {
            const size_t digits = strspn(p, "0123456789");
            s += "< =";
            s.append(p, digits);
            s += '>';
            p += digits - 1;
        } else if (p[0] == '\\' && p[1] == 'x' && hex_digit(p[2]) >= 0 && hex_digit(p[3]) >= 0 && p[4] == ' ') {
            const int code = hex_digit(p[2]) * 16 + hex_digit(p[3]);
            char bytes[3];
            s.append(bytes, put_utf8(bytes, code >= 0x80 ? frame_roman[code - 0x80] : static_cast<unsigned>(code)));
            p += 4;
        } else if (p[0] == '\\' && p[1]) {
            // The table's escapes: "\t" a tab, "\>" and the others their character.
            s += p[1] == 't' ? '\t' : p[1];
            ++p;
        } else {
            s += *p;
        }
    }
    return s;
}

// Tab stops of the tables: positions in inches, a letter setting the kind
// of the stops after it.
std::string tab_stops(const char *stops)
{
    std::string list;
    const char *kind = "Left";
    int count = 0;
    for (const char *p = stops; *p;) {
        const char c = *p;
        if (c == ' ') {
            ++p;
        } else if (c >= '0' && c <= '9') {
            const size_t run = strspn(p, "0123456789.");
            list += " <TabStop <TSX " + std::string(p, run) + "\"> <TSType " + kind + ">>";
            ++count;
            p += run;
        } else {
            kind = c == 'C' ? "Center" : c == 'R' ? "Right" : c == 'D' ? "Decimal" : "Left";
            ++p;
        }
    }
    return "\n  <PgfNumTabs " + std::to_string(count) + ">" + list;
}

void write_pgf(FILE *file, const para_format &p)
{
    fprintf(file, " <Pgf <PgfTag %s>\n", mif_string(strip_angle_brackets(p.tag)).c_str());
    if (const char_format *c = char_format_of(p))
        fprintf(file, "  <PgfFont <FTag `'>%s>\n", font_properties(c->family, c->size, c->font).c_str());
    fprintf(file, "  <PgfAlignment %s> <PgfLIndent %.2f\"> <PgfFIndent %.2f\"> <PgfRIndent %.2f\">\n",
            p.alignment, p.left_indent, p.first_indent, p.right_indent);
    fprintf(file, "  <PgfLeading %dpt> <PgfSpBefore %dpt> <PgfSpAfter %dpt> <PgfHyphenate %s>\n", p.leading,
            p.space_before, p.space_after, p.hyphenate ? "Yes" : "No");
    if (p.number_format)
        fprintf(file, "  <PgfNumbering Yes> <PgfNumFormat %s>\n", mif_string(number_format(p.number_format).c_str()).c_str());
    else
        fputs("  <PgfNumbering No>\n", file);
    if (p.tab_stops)
        fprintf(file, "%s\n", tab_stops(p.tab_stops).c_str() + 1);
    fputs(" >\n", file);
}

// The paragraph of footnotes' text: the table's row, in the notes' size.
const para_format &footnote_para = paratable[BUILT_IN_PARA_ROWS];

// The formats of cross-references, by xref_format.
const char xref_formats[] = "<XRefFormats\n"
                            " <XRefFormat <XRefName `Number'> <XRefDef `<$paranumonly\\>'>>\n"
                            " <XRefFormat <XRefName `Page'> <XRefDef `<$pagenum\\>'>>\n"
                            " <XRefFormat <XRefName `Equation'> <XRefDef `(<$paranumonly\\>)'>>\n"
                            " <XRefFormat <XRefName `Title'> <XRefDef `<$paratext\\>'>>\n"
                            " <XRefFormat <XRefName `Citation'> <XRefDef `<$paranumonly\\>'>>\n"
                            ">\n";

// The page: US letter, one-inch margins, the text rectangle TEXT_WIDTH by
// TEXT_HEIGHT.
const char body_page[] = "<Page <PageType BodyPage>\n"
                         " <TextRect <ID 10> <ShapeRect 72pt 72pt 468pt 648pt> <TRNumColumns 1>>\n"
                         ">\n";
// The text flow's opening, after the page.
const char flow_opening[] = "<TextFlow <TFTag `A'> <TFAutoConnect Yes>\n";

// What precedes the flow may be given more room than it takes, when the
// flow is written first: what it leaves is lines of blanks, of at most
// PADDING_LINE bytes, after this note.
const char padding_note[] = "# Room left for what precedes the text flow, which was written first\n";
constexpr long PADDING_LINE = 128;

// The room left for the parts gathered before the flow: what they would
// hold at the rate so far, and a margin of 1/ROOM_MARGIN of that, and
// ROOM_SLACK bytes for the catalogs, which may still grow a little.
constexpr long ROOM_MARGIN = 8;
constexpr long ROOM_SLACK = 1 << 14;

}  // namespace

// A paragraph format's font: its character format's, or the character
// format of the same name.
const char_format *char_format_of(const para_format &p)
{
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (p.char_tag ? c->tag == p.char_tag : strcmp(c->tag, p.tag) == 0)
            return c;
    return nullptr;
}

// A file for a part of the output gathered before the flow's paragraphs
// (notes, tables, frames), with `buffer` for its stream: they come a
// statement or a row at a time, which would each be a write of their own.
FILE *open_gathering_file(std::unique_ptr<char[]> &buffer)
{
    FILE *file = open_tempfile();
    if (!file)
        return nullptr;
    constexpr size_t GATHERING_BUFFER = 1 << 16;
    if (!buffer)
        buffer.reset(new char[GATHERING_BUFFER]);
    setvbuf(file, buffer.get(), _IOFBF, GATHERING_BUFFER);
    return file;
}

// Writes what was gathered in `gathered` as the statement `name` holds,
// and closes it.  The kernel copies the file where it can; where it fails,
// the rest goes through the streams, whose failure the output's stream
// keeps for the check of the whole output.
void write_gathered(FILE *file, FILE *&gathered, const char *name)
{
    if (!gathered)
        return;
    fprintf(file, "<%s\n", name);
    const int from = fileno(gathered);
    if (fflush(file) != 0 || fflush(gathered) != 0 || lseek(from, 0, SEEK_SET) != 0 ||
        copy_body(from, fileno(file)) != 0) {
        fseek(gathered, lseek(from, 0, SEEK_CUR), SEEK_SET);
        char block[1 << 16];
        size_t got;
        while ((got = fread(block, 1, sizeof block, gathered)) > 0)
            fwrite(block, 1, got, file);
    }
    fputs(">\n", file);
    fclose(gathered);
    gathered = nullptr;
}

// The length of what write_gathered writes of `gathered`: 0 for none, -1
// where its file fails.
long gathered_length(FILE *gathered, const char *name)
{
    if (!gathered)
        return 0;
    const long held = ftell(gathered);
    return held < 0 ? -1 : static_cast<long>(strlen("<\n") + strlen(name) + strlen(">\n")) + held;
}

void mif_output::write_preamble(FILE *file, unsigned char all)
{
    write_catalogs(file, all);
    write_gathered(file, frames, "AFrames");
    write_tables(file);
    fputs(body_page, file);
    write_padding(file, padding);
    fputs(flow_opening, file);
    write_notes(file);
}

// Fills `n` bytes with lines of blanks, after a comment that says why
// where they have room for it.
void mif_output::write_padding(FILE *file, long n)
{
    const long note = static_cast<long>(strlen(padding_note));
    if (n >= note) {
        fputs(padding_note, file);
        n -= note;
    }
    static const std::string blanks(PADDING_LINE - 1, ' ');
    for (long line; n > 0; n -= line) {
        line = std::min<long>(n, PADDING_LINE);
        fwrite(blanks.data(), 1, static_cast<size_t>(line - 1), file);
        fputc('\n', file);
    }
}

// The catalogs of what the document uses, with the first line.
void mif_output::write_catalogs(FILE *file, unsigned char all)
{
    fputs("<MIFFile 8.00> # created by paxdoc\n<Units Upt>\n<PgfCatalog\n", file);
    // The notes' format is written where there are notes.
    for (const para_format *p = paratable; p < paratable + BUILT_IN_PARA_ROWS; ++p)
        if (all || used_mark(p))
            write_pgf(file, *p);
    if (note_count > 0 || note_paras_written)
        write_pgf(file, footnote_para);
    fputs(">\n<FontCatalog\n", file);
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (all || used_mark(c))
            fprintf(file, " <Font <FTag %s>%s>\n", mif_string(strip_angle_brackets(c->tag)).c_str(),
                    font_properties(c->family, c->size, c->font).c_str());
    fputs(">\n", file);
    if (all || table_count > 0) {
        fputs("<TblCatalog\n <TblFormat <TblTag `Format A'> <TblTitlePlacement InHeader>>\n", file);
        // A tabbing environment's table, without rules.
        if (all || tabbing_tables)
            fputs(" <TblFormat <TblTag `Tabbing'> <TblTitlePlacement InHeader>\n"
                  "  <TblLRuling `'> <TblRRuling `'> <TblTRuling `'> <TblBRuling `'> <TblColumnRuling `'>\n"
                  "  <TblBodyRowRuling `'> <TblHFRowRuling `'> <TblSeparatorRuling `'>>\n",
                  file);
        fputs(">\n", file);
    }
    if (xrefs_written)
        fputs(xref_formats, file);
}

// The preamble's length, the padding left out: the catalogs as written
// now and what the parts gathered hold.
long mif_output::preamble_length(unsigned char all)
{
    char *text = nullptr;
    size_t len = 0;
    FILE *measure = open_memstream(&text, &len);
    if (!measure)
        return -1;
    write_catalogs(measure, all);
    const bool failed = fclose(measure) != 0;
    free(text);
    const long gathered = gathered_parts_length();
    if (failed || gathered < 0)
        return -1;
    return static_cast<long>(len + strlen(body_page) + strlen(flow_opening)) + gathered;
}

// The parts gathered before the flow grow as the source is converted:
// the room left for them is what they would hold at the same rate to the
// end of the source, and a margin.  The catalogs hardly grow once the
// body's head is written.
long mif_output::preamble_room(unsigned char all, double read)
{
    if (read <= 0)
        return -1;
    const long now = preamble_length(all);
    if (now < 0)
        return -1;
    const long gathered = gathered_parts_length();
    const double total = gathered / read;
    return now + static_cast<long>(total - gathered + total / ROOM_MARGIN) + ROOM_SLACK;
}

// What the parts gathered before the flow take, as write_gathered
// writes them; -1 where a file of theirs fails.
long mif_output::gathered_parts_length()
{
    long total = 0;
    for (const auto &part : {std::make_pair(frames, "AFrames"), std::make_pair(tables, "Tbls"),
                             std::make_pair(notes, "Notes")}) {
        const long length = gathered_length(part.first, part.second);
        if (length < 0)
            return -1;
        total += length;
    }
    return total;
}

bool mif_output::pad_preamble(long n)
{
    padding = n;
    return true;
}

}  // namespace mif
