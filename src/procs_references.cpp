// -x: the procedures of what the document numbers (headings, floats,
// equations, items, theorems) and labels, of references, citations and
// the bibliography, and of footnotes; what they print comes from the
// references.
#include "procs_references.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats.h"
#include "lexer.h"
#include "matcher.h"
#include "numbering.h"
#include "procs_arguments.h"
#include "procs_structure.h"
#include "reading_ahead.h"
#include "recursion.h"
#include "references.h"
#include "source.h"
#include "writer.h"

namespace {

// The class numbers chapters: the standard and KOMA ones and memoir, and
// those named as books, reports and theses are (tufte-book, hgbreport,
// yathesis, toptesi...).
bool numbers_chapters()
{
    static const char *const with_chapters[] = {"memoir", "abntex2"};
    for (const char *name : with_chapters)
        if (is(document_class(), name))
            return true;
    static const char *const named[] = {"book", "report", "reprt", "thesis", "thesix", "tesi"};
    for (const char *part : named)
        if (strstr(document_class(), part))
            return true;
    return false;
}

// An argument delimited by `open` and `close` as the source has it, groups
// within kept; empty where none follows.
std::string raw_arg(int open, int close)
{
    if (open == '{')
        skip_blanks_before_argument();
    else
        skip_white_space();
    if (lookahead() != open)
        return {};
    readch();
    std::string text;
    for (int depth = 0; lookahead() != -1; readch()) {
        const int c = lookahead();
        // An argument ends with its paragraph, as TeX ends a runaway one;
        // the empty line stays to end the paragraph.
        if (c == '\n') {
            const std::string_view rest = buffered_chars();
            const size_t next = rest.find_first_not_of(" \t");
            if (next != std::string_view::npos && rest[next] == '\n')
                break;
        }
        if (c == '\\') {
            text += '\\';
            readch();
            if (lookahead() == -1)
                break;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && depth > 0) {
            --depth;
        } else if (c == close && depth == 0) {
            readch();
            break;
        }
        // A name or a note is short: what a runaway argument holds past this is dropped.
        if (text.size() < 4096)
            text += static_cast<char>(lookahead());
    }
    return text;
}

// A heading's or caption's title, read ahead without reading it, where the
// input's buffer holds it whole; its short form in brackets is passed over.
std::string title_ahead()
{
    // The lookahead, then as much of the buffer as a title is looked for
    // in: read where they are, as every heading and caption asks.
    const int first = lookahead();
    const std::string_view rest = buffered_chars().substr(0, 1024);
    const size_t skip = first != -1;
    const size_t n = skip + rest.size();
    const auto at = [&](size_t j) { return j < skip ? static_cast<char>(first) : rest[j - skip]; };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t i = 0;
    while (i < n && blank(at(i)))
        ++i;
    if (i < n && at(i) == '[') {
        while (i < n && at(i) != ']')
            ++i;
        for (++i; i < n && blank(at(i));)
            ++i;
    }
    if (i >= n || at(i) != '{')
        return {};
    int depth = 0;
    for (size_t j = i; j < n; ++j) {
        depth += at(j) == '{' ? 1 : at(j) == '}' ? -1 : 0;
        if (depth == 0)
            return std::string(rest.substr(i + 1 - skip, j - i - 1));
    }
    return {};
}

// What follows is the \end of the environment, not another row.
bool end_ahead()
{
    const std::string_view rest = buffered_chars();
    size_t i = 0;
    int c = lookahead();
    while (c == ' ' || c == '\t' || c == '\n') {
        if (i >= rest.size())
            return false;
        c = static_cast<unsigned char>(rest[i++]);
    }
    return c == '\\' && rest.substr(i, 3) == "end";
}

bool plain_ascii(const std::string &text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Text taken from the source as it stands: plain characters go to the
// writer; one with other characters is converted as the source's text
// is, in the input's encoding, what TeX gives meaning to taken as blanks.
void write_source_text(const std::string &text)
{
    if (plain_ascii(text)) {
        out().text(text.data(), text.size());
        return;
    }
    std::string group = "{";
    for (const char c : text)
        group += strchr("#$%&_^~{}\\", c) ? ' ' : c;
    push_text(group + "}");
    match_one_unit();
}

// A name of the source that marks a place: plain characters only, so
// that every output can hold it as it stands.
void write_label(const std::string &name)
{
    if (plain_ascii(name))
        out().label(name.data(), name.size());
}

void write_pieces(const std::vector<printed_piece> &pieces)
{
    for (const printed_piece &piece : pieces) {
        if (!piece.target.empty() && plain_ascii(piece.target) && plain_ascii(piece.text))
            out().cross_reference(piece.format, piece.target, piece.ahead, piece.text);
        else
            write_source_text(piece.text);
    }
}

const char BIBITEM_PARA[] = "%<B1Text>";
const char BIBITEM_TAB[] = "\\t% ";
// The heading of an unnumbered section, or of a chapter in a class with them.
const char BIBLIOGRAPHY_ARTICLE[] = "%x%<U2Heading>References%<B1Text>";
const char BIBLIOGRAPHY_BOOK[] = "%x%<U1Heading>Bibliography%<B1Text>";
const char NOTE_TEXT[] = "%=p%p%@";
// What a note's text is within: each paragraph of it in the notes' format.
const env_entry NOTE_ENVIRONMENT = {"*footnote", "", "", "<Footnote>", 'N', 'H', PARA_OR_LR_MODE};
const char THEOREM_PARAGRAPH[] = "%T";
const char DROP_ARGUMENT[] = "%x";

// A footnote's text, in the notes' font, between the calls that begin and
// end it.
void write_note(int number, bool marked)
{
    static const char_format *const note_font = get_char_format(get_para_format("<Footnote>"));
    const char *const family = next_family();
    const int16_t font = next_font();
    const int16_t size = next_size();
    out().note_begin(number, marked);
    set_next_family(note_font->family);
    set_next_font(note_font->font);
    set_next_size(note_font->size);
    run_within_environment(&NOTE_ENVIRONMENT, NOTE_TEXT);
    out().note_end();
    set_next_family(family);
    set_next_font(font);
    set_next_size(size);
}

}  // namespace

// \newtheorem{name}[shared]{Title}[within] (starred: unnumbered): the
// environment is defined as a macro one whose beginning is "%(H)h".
void define_theorem_environment(bool unnumbered)
{
    const std::string name = raw_arg('{', '}');
    const std::string shared = unnumbered ? "*" : raw_arg('[', ']');
    const std::string title = raw_arg('{', '}');
    const std::string within = unnumbered ? std::string() : raw_arg('[', ']');
    if (name.empty() || name.find_first_of("{}\\#%") != std::string::npos)
        return;
    define_theorem(name, title, shared, within);
    push_text("\\newenvironment{" + name + "}[1][]{\\PaxdocTheorem{" + name + "}{#1}}{\\PaxdocEndTheorem}");
}

// A theorem-like environment begins: a paragraph led by its heading in
// bold, "Theorem 1.2 (Note).", whose number a label in it takes.
void begin_theorem()
{
    const std::string name = raw_arg('{', '}');
    const std::string note = raw_arg('{', '}');
    save_current_label();
    const std::string head = count_theorem(name);
    run_row_template(THEOREM_PARAGRAPH);
    const int16_t font = next_font();
    set_next_font(static_cast<int16_t>(font | 0x20));
    out().text(head.data(), head.size());
    if (!note.empty()) {
        out().text(" (", 2);
        push_text("{" + note + "}");
        match_one_unit();
        out().text(")", 1);
    }
    out().text(". ", 2);
    set_next_font(font);
}

// "%(H)x...": x counts what the document numbers, then the rest of the
// template runs; "%(H)l" is a label; 'k', 's', 'a', 'S', 'R', 'v' and 'f'
// are \newcounter, \setcounter, \addtocounter, \stepcounter,
// \refstepcounter, \value and \arabic's kin.
unsigned CountProc(const char *arg)
{
    const char code = arg[0];
    const bool row_numbered = code == 'r' && numbered_rows(current_env()->name);
    // What counts within chapters asks the class first.
    if (strchr("1234AcekasSRf", code) || row_numbered)
        note_numbering_class(numbers_chapters());
    switch (code) {
    case '1': case '2': case '3': case '4': count_heading(code - '0', title_ahead()); break;
    case 'A': count_appendix(); break;
    case 'F': begin_float(true); break;
    case 'T': begin_float(false); break;
    case '/': end_float(); break;
    case 'c': count_caption(title_ahead()); break;
    case 'e': save_current_label(); count_equation(); break;
    case 'E': restore_current_label(); break;
    case 'r':
        if (row_numbered && !end_ahead())
            count_equation();
        break;
    case 'n': uncount_equation(); break;
    case 'B': begin_enumerate(); break;
    case 'b': end_enumerate(); break;
    case 'i':
        if (is(current_env()->name, "enumerate"))
            count_item();
        break;
    case 'l': {
        const std::string name = raw_arg('{', '}');
        record_label(name);
        write_label(name);
        return MATCH_NOTHING;
    }
    case 't':
    case 'u':
        define_theorem_environment(code == 'u');
        return MATCH_NOTHING;
    case 'h':
        begin_theorem();
        return MATCH_NOTHING;
    case 'H': restore_current_label(); break;
    case 'k': {
        const std::string name = raw_arg('{', '}');
        count_new_counter(name, raw_arg('[', ']'));
        return MATCH_NOTHING;
    }
    case 's':
    case 'a': {
        const std::string name = raw_arg('{', '}');
        count_set_counter(name, raw_arg('{', '}'), code == 'a');
        return MATCH_NOTHING;
    }
    case 'S':
    case 'R': count_step_counter(raw_arg('{', '}'), code == 'R'); return MATCH_NOTHING;
    case 'v':
    case 'f': {
        // Without a braced name, as enumitem's label=\arabic*, the argument
        // that follows is dropped.
        skip_blanks_before_argument();
        if (lookahead() != '{')
            return run_row_template(DROP_ARGUMENT);
        // \value{c} alone prints nothing; "%(H)fx" the counter's value in
        // the form x, as for printed_counter.
        const std::string name = raw_arg('{', '}');
        if (code == 'v')
            return MATCH_NOTHING;
        const std::string text = printed_counter(name, arg[1]);
        out().text(text.data(), text.size());
        return MATCH_NOTHING;
    }
    default: break;
    }
    return run_row_template(code ? arg + 1 : arg);
}

// "%(J)x": a reference to the labels of the braced argument, x as for
// printed_reference.
unsigned ReferenceProc(const char *arg)
{
    note_numbering_class(numbers_chapters());
    // Without its argument it names nothing, as in a command's name shown.
    skip_blanks_before_argument();
    if (lookahead() == '{')
        write_pieces(printed_reference(arg[0], raw_arg('{', '}')));
    return MATCH_NOTHING;
}

// "%(P)x": a citation, x as for printed_citation; 'b' a bibliography
// entry, 'h' the bibliography's heading, 'B' \bibliography, which reads
// the bibliography made for the source.
unsigned CitationProc(const char *arg)
{
    note_numbering_class(numbers_chapters());
    switch (arg[0]) {
    case 'b': {
        const std::string optional = raw_arg('[', ']');
        const std::string key = raw_arg('{', '}');
        const std::string label = count_bibitem(key, optional);
        run_row_template(BIBITEM_PARA);
        const std::string target = citation_target(key);
        write_label(target);
        const std::string shown = "[" + label + "]";
        out().text(shown.data(), shown.size());
        return run_row_template(BIBITEM_TAB);
    }
    case 'h':
        begin_bibliography();
        return run_row_template(numbers_chapters() ? BIBLIOGRAPHY_BOOK : BIBLIOGRAPHY_ARTICLE);
    case 'B': {
        raw_arg('{', '}');
        // The \input of it reads it under the bounds of included files.
        const std::string bbl = bibliography_file();
        if (!bbl.empty() && bbl.find_first_of(" \t\n{}%\\") == std::string::npos)
            push_text("\\input{" + bbl + "}");
        return MATCH_NOTHING;
    }
    default: {
        // With two optional notes, the first goes before the labels.
        const std::string first = raw_arg('[', ']');
        skip_white_space();
        const bool two = lookahead() == '[';
        const std::string second = raw_arg('[', ']');
        const std::string keys = raw_arg('{', '}');
        write_pieces(printed_citation(arg[0], keys, two ? first : std::string(), two ? second : first));
        return MATCH_NOTHING;
    }
    }
}

// "%(Y)x": 'n' a footnote, its mark and its text; 'm' a mark alone
// (\footnotemark); 't' a text alone (\footnotetext).
unsigned NoteProc(const char *arg)
{
    note_numbering_class(numbers_chapters());
    const std::string optional = raw_arg('[', ']');
    const int given = optional.empty() ? 0 : atoi(optional.c_str());
    switch (arg[0]) {
    case 'm': out().note_mark(given > 0 ? given : count_footnote()); break;
    case 't': write_note(given > 0 ? given : current_footnote(), false); break;
    default: write_note(given > 0 ? given : count_footnote(), true); break;
    }
    return MATCH_NOTHING;
}
