// -x: references, citations and footnotes as LaTeX prints them: the .aux
// beside the source read once, the labels and entries as the conversion
// meets them, numbered as the class numbers them (numbering.cpp), and
// those a reference names before they are met found by reading the sources
// ahead (reading_ahead.cpp).
#include "references.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "argument_text.h"
#include "diag.h"
#include "numbering.h"
#include "paths.h"
#include "reading_ahead.h"
#include "reference_store.h"

namespace {

// The .aux files of one run hold at most this much.
constexpr unsigned long long AUX_BOUND = 16ull << 20;

// ---- the .aux ------------------------------------------------------------------

// How a braced argument read from `text` at `pos` ended.
enum group_end { GROUP_READ, GROUP_ABSENT, GROUP_UNCLOSED };

// On GROUP_READ `pos` stands after the closing brace, on GROUP_ABSENT at the character found in
// place of a brace. From "{a{b}c}x" the group is "a{b}c" and `pos` is left at the x.
group_end read_group(const std::string &text, size_t &pos, std::string &group)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n'))
        ++pos;
    // The end of the text before a brace counts as unclosed, not absent, so an entry cut off
    // between its arguments is reported as truncated.
    if (pos >= text.size())
        return GROUP_UNCLOSED;
    if (text[pos] != '{')
        return GROUP_ABSENT;
    // The loop starts at the opening brace itself, which makes the depth 1 at once; the depth is
    // back at 0 only at the brace that matches it.
    int depth = 0;
    const size_t start = pos + 1;
    for (; pos < text.size(); ++pos) {
        // A backslash takes the next character with it, so "\{" and "\}" stay in the group and do
        // not change the depth.
        if (text[pos] == '\\' && pos + 1 < text.size()) {
            ++pos;
            continue;
        }
        depth += text[pos] == '{' ? 1 : text[pos] == '}' ? -1 : 0;
        if (depth == 0) {
            group = text.substr(start, pos - start);
            ++pos;
            return GROUP_READ;
        }
    }
    return GROUP_UNCLOSED;
}

// A file that is no text: a NUL byte, or more control bytes than a text has.
bool looks_binary(const std::string &text)
{
    // Only the first 4096 bytes are looked at, which bounds the work for a large file.
    const size_t n = std::min<size_t>(text.size(), 4096);
    size_t control = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            return true;
        control += c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f';
    }
    // More than one byte in eight must be a control byte: of 100 bytes 12 still pass (96) and 13
    // do not (104). An empty file counts as text.
    return control * 8 > n;
}

// Declared ahead because the two functions call each other: an \@input entry reads a further file,
// whose entries may name another.
void read_aux(const std::string &path, int depth, std::vector<file_id> &reading);

// The entries of an .aux: \newlabel, \bibcite and \@input of another.
void read_aux_entries(const std::string &path, const std::string &text, int depth, std::vector<file_id> &reading)
{
    auto &refs = run.references;
    const size_t slash = path.rfind('/');
    // The folder keeps its slash, so "a/b.aux" gives "a/" and a path without one gives nothing;
    // names in \@input are put after it unless they begin with a slash.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    // Each backslash begins a control sequence. One that is not known here is passed over by its
    // name alone, so the search goes on inside its arguments.
    for (size_t pos = 0; (pos = text.find('\\', pos)) != std::string::npos;) {
        ++pos;
        size_t end = pos;
        while (end < text.size() && (isalpha(static_cast<unsigned char>(text[end])) || text[end] == '@'))
            ++end;
        const std::string name = text.substr(pos, end - pos);
        pos = end;
        const int args = name == "newlabel" || name == "bibcite" ? 2 : name == "@input" ? 1 : 0;
        std::string arg[2];
        group_end ended = GROUP_READ;
        for (int i = 0; i < args && ended == GROUP_READ; ++i)
            ended = read_group(text, pos, arg[i]);
        // An unclosed group has run to the end of the text, so nothing is left to read; the
        // entries taken before it are kept.
        if (ended == GROUP_UNCLOSED) {
            report<MSG_AUX_TRUNCATED>(path.c_str());
            return;
        }
        // Where an argument is absent the entry is dropped, and the search resumes at the
        // character that stood in its place.
        if (ended != GROUP_READ || args == 0)
            continue;
        if (name == "@input") {
            // An empty name reads as '\0' here and leaves the folder alone as the path, which
            // read_aux drops silently as a directory or as a file that does not open.
            read_aux(arg[0][0] == '/' ? arg[0] : folder + arg[0], depth + 1, reading);
        } else if (name == "newlabel") {
            // cleveref's own entries shadow the labels.
            if (arg[0].size() > 5 && arg[0].compare(arg[0].size() - 5, 5, "@cref") == 0)
                continue;
            const std::vector<std::string> fields = groups_of(arg[1]);
            // The value below holds views, so these strings must live until set_label has stored
            // their text. Fields that the entry lacks stay empty.
            const std::string number = fields.empty() ? std::string() : plain_text(fields[0]);
            const std::string page = fields.size() > 1 ? plain_text(fields[1]) : std::string();
            const std::string title = fields.size() > 2 ? plain_text(fields[2]).substr(0, TITLE_BOUND) : std::string();
            label_value value;
            value.number = number;
            value.page = page;
            value.title = title;
            // hyperref's anchor names what the label marks.
            if (fields.size() > 3) {
                const std::string &anchor = fields[3];
                static const struct {
                    const char *prefix;
                    label_kind kind;
                } anchors[] = {
                    {"chapter.", KIND_CHAPTER},           {"section.", KIND_SECTION},
                    {"subsection.", KIND_SUBSECTION},     {"subsubsection.", KIND_SUBSUBSECTION},
                    {"appendix.", KIND_APPENDIX},         {"figure.", KIND_FIGURE},
                    {"table.", KIND_TABLE},               {"equation.", KIND_EQUATION},
                    {"Item.", KIND_ITEM},                 {"footnote.", KIND_FOOTNOTE},
                };
                // The match is at the start of the anchor and includes the dot, so
                // "subsection.1.2" is not taken for a section. No prefix begins another, so at
                // most one matches and the loop needs no break. Other anchors leave the kind at
                // KIND_NONE, which record_label fills in later.
                for (const auto &a : anchors)
                    if (anchor.compare(0, strlen(a.prefix), a.prefix) == 0)
                        value.kind = a.kind;
            }
            // A label that comes twice keeps the values of its last entry.
            set_label(*label_record_of(arg[0], true), value);
        } else {
            const std::vector<std::string> fields = groups_of(arg[1]);
            citation_record value;
            // natbib's entries: number, year, short and long authors.
            if (fields.size() >= 3) {
                // Three fields or more are read as number, year and short authors. With fewer, the
                // whole argument is the label, and the empty author and year keep printed_citation
                // from the author-year form.
                value.label = store_text(refs.values, plain_text(fields[0]));
                value.year = store_text(refs.values, plain_text(fields[1]));
                value.author = store_text(refs.values, plain_text(fields[2]));
            } else {
                value.label = store_text(refs.values, plain_text(arg[1]));
            }
            citation_of(arg[0]) = value;
        }
    }
}

// A file that does not open is passed over without a report, as a source need not have an .aux;
// aux_found then stays as it was.
void read_aux(const std::string &path, int depth, std::vector<file_id> &reading)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(fp);
        return;
    }
    const file_id id{st.st_dev, st.st_ino};
    // The list holds the files now being read, from the first .aux down to this one, so a file may
    // be read again after it ended but not within itself. Device and inode find it under another
    // path too. The first file has depth 0, so the check on depth refuses the file at depth 65.
    if (std::find(reading.begin(), reading.end(), id) != reading.end() || depth > AUX_DEPTH) {
        fclose(fp);
        report<MSG_AUX_LOOP>(path.c_str());
        return;
    }
    auto &refs = run.references;
    std::string text;
    char block[1 << 16];
    size_t got;
    bool cut = false;
    while ((got = fread(block, 1, sizeof block, fp)) > 0) {
        // The count runs over all the .aux files of the run and is never let past the bound, so
        // the subtraction cannot wrap. With 16777000 bytes read and a block of 1000, 216 are kept
        // to reach 16777216. A file that ends exactly at the bound is not cut.
        if (refs.aux_bytes + got > AUX_BOUND) {
            got = static_cast<size_t>(AUX_BOUND - refs.aux_bytes);
            cut = true;
        }
        text.append(block, got);
        refs.aux_bytes += got;
        if (cut)
            break;
    }
    fclose(fp);
    if (cut)
        report<MSG_AUX_TOO_LARGE>(path.c_str(), AUX_BOUND);
    // This comes before aux_found is set, so a binary file does not make the conversion rely on an
    // .aux.
    if (looks_binary(text)) {
        report<MSG_AUX_NOT_TEXT>(path.c_str());
        return;
    }
    // From here on record_label prefers the numbers read, and a citation without a label prints
    // "?" instead of its key.
    refs.aux_found = true;
    // What a bound cut short is no truncated file.
    if (cut) {
        // The partial last line goes, as a group cut in half there would be reported as truncated
        // as well. Without a line end nothing is kept.
        const size_t last_line = text.rfind('\n');
        text.resize(last_line == std::string::npos ? 0 : last_line + 1);
    }
    // The file is on the list just while its entries are read, so the nested calls see it and
    // later files at the same level do not.
    reading.push_back(id);
    read_aux_entries(path, text, depth, reading);
    reading.pop_back();
}


std::optional<label_value> find_label(const std::string &name)
{
    const label_record *record = label_record_of(name, false);
    // A record with a number, or one the conversion has met, is enough. Otherwise the sources are
    // read ahead and the label is looked up again, since that reading may have made its record.
    // Where look_ahead returns false, the first result stands.
    if ((!record || (!record->number && !record->met)) && look_ahead(name, false))
        record = label_record_of(name, false);
    if (!record)
        return std::nullopt;
    return value_of(*record);
}

// Finds a key without making a record for it, unlike citation_of, so citing an unknown key leaves
// the table unchanged.
const citation_record *citation_record_of(const std::string &key)
{
    const uint32_t number = find_name(run.references.citation_keys, key);
    return number == NO_NAME ? nullptr : &run.references.citations[number];
}

std::optional<citation_value> find_citation(const std::string &key)
{
    const citation_record *record = citation_record_of(key);
    // A label from the .aux is not enough here: printed_citation links a key only when its entry
    // was met or is known to lie ahead, and the second comes from reading ahead.
    if ((!record || !record->entry_met) && look_ahead(key, true))
        record = citation_record_of(key);
    if (!record)
        return std::nullopt;
    return citation_value{stored(record->label), stored(record->author), stored(record->year), record->entry_met,
                          record->entry_ahead};
}

// Splits at commas, trims blanks and drops empty items: " a, ,b" gives "a" and "b", and a list of
// blanks gives nothing.
std::vector<std::string> split_list(const std::string &list)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t first = item.find_first_not_of(" \t\n");
        const size_t last = item.find_last_not_of(" \t\n");
        if (first != std::string::npos)
            items.push_back(item.substr(first, last - first + 1));
        // Tested after the item is stored, so the last one, which no comma follows, is kept.
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// What \autoref, \cref and \Cref call each kind, one and more.
struct kind_names {
    const char *autoref;
    const char *cref, *crefs;
    const char *Cref, *Crefs;
};
// Indexed by a label's kind, so the rows must stand in the order of the kinds and a new kind needs
// a row at its own place. Sections of all levels share their \cref names, which lets
// printed_reference join them under one.
const kind_names names_of[] = {
    {"", "", "", "", ""},                                                  // KIND_NONE
    {"chapter", "chapter", "chapters", "Chapter", "Chapters"},             // KIND_CHAPTER
    {"section", "section", "sections", "Section", "Sections"},             // KIND_SECTION
    {"subsection", "section", "sections", "Section", "Sections"},          // KIND_SUBSECTION
    {"subsubsection", "section", "sections", "Section", "Sections"},       // KIND_SUBSUBSECTION
    {"Appendix", "appendix", "appendices", "Appendix", "Appendices"},      // KIND_APPENDIX
    {"Figure", "fig.", "figs.", "Figure", "Figures"},                      // KIND_FIGURE
    {"Table", "table", "tables", "Table", "Tables"},                       // KIND_TABLE
    {"Equation", "eq.", "eqs.", "Equation", "Equations"},                  // KIND_EQUATION
    {"item", "item", "items", "Item", "Items"},                            // KIND_ITEM
    {"footnote", "footnote", "footnotes", "Footnote", "Footnotes"},        // KIND_FOOTNOTE
    {"", "", "", "", ""},                                                  // KIND_THEOREM: its own heading
};

// What \autoref (form 'a'), \cref ('c') and \Cref ('C') call what `value`
// marks, one or more.
std::string kind_name(const label_value &value, int form, bool plural)
{
    // A theorem's name comes from the label itself. For "Lemma", form 'c' gives "lemma" and in the
    // plural "lemmas", while 'C' and 'a' keep the capital.
    if (value.kind == KIND_THEOREM) {
        std::string name(value.name);
        if (form == 'c' && !name.empty())
            name[0] = static_cast<char>(tolower(static_cast<unsigned char>(name[0])));
        return plural && !name.empty() ? name + "s" : name;
    }
    const kind_names &n = names_of[value.kind];
    // Form 'a' has one name per kind, so `plural` makes no difference to it here.
    return form == 'a' ? n.autoref : form == 'C' ? (plural ? n.Crefs : n.Cref) : (plural ? n.crefs : n.cref);
}

// A piece with an empty target is plain text without a link; form 'a' of printed_reference uses
// this to recognise a label that was not found.
printed_piece text_piece(std::string text)
{
    return {std::move(text), {}, XREF_NUMBER, false};
}

// The piece for one label, or "??" for none.
printed_piece label_piece(const std::string &name, xref_format format, bool parenthesized)
{
    auto &refs = run.references;
    const std::optional<label_value> value = find_label(name);
    if (!value) {
        if (add_new_name(refs.reported_labels, name))
            report<MSG_UNKNOWN_LABEL>(name.c_str());
        return text_piece("??");
    }
    // The number is the starting text for all formats and remains where the page or the title is
    // not known.
    std::string text(value->number);
    if (format == XREF_PAGE) {
        if (!value->page.empty())
            text = value->page;
        else if (!refs.pages_reported) {
            // One report serves the whole run, as without page numbers each page reference would
            // repeat it.
            refs.pages_reported = true;
            report<MSG_NO_PAGE_NUMBERS>();
        }
        // A label that took no number has no number to stand for its page.
        if (value->page.empty() && text.empty())
            text = "??";
    } else if (format == XREF_TITLE && !value->title.empty()) {
        text = plain_text(std::string(value->title));
    } else if (format == XREF_TITLE) {
        // Without a title the piece shows the number, and its format must say so too, as it is
        // handed on with the text.
        format = XREF_NUMBER;
    }
    if (parenthesized)
        text = "(" + text + ")";
    // The last field tells that the conversion has not met the label yet, so its target still lies
    // ahead.
    return {text, name, format, !value->met};
}

}  // namespace

// ---- the calls ---------------------------------------------------------------------

void begin_references(const char *source)
{
    auto &refs = run.references;
    // Without a source name there is no .aux to look for, and `source` stays unset.
    if (!source)
        return;
    refs.source = source;
    std::vector<file_id> reading;
    read_aux(setsuffix(refs.source, ".aux"), 0, reading);
}

void note_numbering_class(bool chapters)
{
    run.references.chapters = chapters;
}

void count_heading(int level, const std::string &title)
{
    heading(run.references.numbers, level, title);
}

void count_appendix()
{
    appendix(run.references.numbers);
}

void begin_float(bool figure)
{
    // Paired with the restore in end_float, so floats must close in the order they nest. The
    // string serves as a stack of their kinds: a table within a figure gives "ft", and
    // count_caption takes the last letter.
    save(run.references.numbers);
    run.references.floats += figure ? 'f' : 't';
}

void end_float()
{
    restore(run.references.numbers);
    // The check matters for an end without a begin, as pop_back on an empty string is undefined.
    if (!run.references.floats.empty())
        run.references.floats.pop_back();
}

void count_caption(const std::string &title)
{
    // A caption outside a float has no kind to be counted under, so it is passed over.
    if (!run.references.floats.empty())
        caption(run.references.numbers, run.references.floats.back() == 'f', title);
}

void count_equation()
{
    equation(run.references.numbers);
}

void uncount_equation()
{
    uncount(run.references.numbers);
}

void begin_enumerate()
{
    // end_enumerate undoes these two steps in reverse order, so each begin needs its end for the
    // depth to come out right.
    save(run.references.numbers);
    ++run.references.numbers.enumerate_depth;
}

void end_enumerate()
{
    --run.references.numbers.enumerate_depth;
    restore(run.references.numbers);
}

void count_item()
{
    item(run.references.numbers);
}

void save_current_label()
{
    save(run.references.numbers);
}

void restore_current_label()
{
    restore(run.references.numbers);
}

std::string count_theorem(const std::string &name)
{
    return theorem(run.references.numbers, name);
}

void record_label(const std::string &name)
{
    auto &refs = run.references;
    label_record &record = *label_record_of(name, true);
    // The stored value is copied, completed and written back whole, so what the .aux gave and
    // nothing here replaces is kept.
    label_value value = value_of(record);
    // The .aux's value is LaTeX's own; without it, the number counted.
    if (!refs.aux_found || value.number.empty()) {
        value.number = refs.numbers.current;
        value.kind = refs.numbers.current_kind;
        value.name = refs.numbers.current_name;
        if (value.title.empty())
            value.title = refs.numbers.current_title;
    }
    // An .aux without hyperref's anchors gives the number but no kind; the kind counted at this
    // point fills it in, for \autoref and \cref to name.
    if (value.kind == KIND_NONE) {
        value.kind = refs.numbers.current_kind;
        value.name = refs.numbers.current_name;
    }
    // Ends the reading ahead for this label in find_label and makes later references to it point
    // back.
    value.met = true;
    set_label(record, value);
}

std::string count_bibitem(const std::string &key, const std::string &optional)
{
    // Called even when the .aux gave the key a label, so that the entry is counted and those after
    // it get their own numbers.
    const std::string label = bibitem(run.references.numbers, optional);
    citation_record &value = citation_of(key);
    // A label from the .aux, or from an earlier entry with the same key, is kept; the counted one
    // is stored only where the place is 0.
    if (!value.label)
        value.label = store_text(run.references.values, label);
    value.entry_met = true;
    return std::string(stored(value.label));
}

void begin_bibliography()
{
    run.references.numbers.bibitem = 0;
}

int count_footnote()
{
    // Counts first and returns the new number, which current_footnote then gives again without
    // counting.
    return ++run.references.numbers.footnote;
}

int current_footnote()
{
    return run.references.numbers.footnote;
}

void count_new_counter(const std::string &name, const std::string &within)
{
    define_counter(name, within);
}

void count_set_counter(const std::string &name, const std::string &value, bool add)
{
    set_counter(run.references.numbers, name, value, add);
}

void count_step_counter(const std::string &name, bool ref)
{
    step_counter(run.references.numbers, name, ref);
}

std::string printed_counter(const std::string &name, int form)
{
    return counter_in_form(run.references.numbers, name, form);
}

bool printed_counter_text(std::string_view control_sequence, std::string &text)
{
    // A sequence shorter than four characters compares unequal and is refused as well.
    if (control_sequence.compare(0, 4, "\\the") != 0)
        return false;
    const std::string name(control_sequence.substr(4));
    // The prefix alone proves nothing: "\thesection" names the counter "section", but "\theorem"
    // leaves "orem", which is refused unless such a counter exists. `text` is untouched on
    // refusal.
    if (!is_counter(run.references.numbers, name))
        return false;
    text = counter_text(run.references.numbers, name);
    return true;
}

std::string citation_target(const std::string &key)
{
    // The prefix keeps keys apart from labels, whose target is the bare name: a key "knuth"
    // becomes "cite:knuth".
    return "cite:" + key;
}

std::vector<printed_piece> printed_reference(int form, const std::string &names)
{
    std::vector<printed_piece> pieces;
    switch (form) {
    case 'e': pieces.push_back(label_piece(names, XREF_EQUATION, true)); break;
    case 'g': pieces.push_back(label_piece(names, XREF_PAGE, false)); break;
    case 'n': pieces.push_back(label_piece(names, XREF_TITLE, false)); break;
    case 'a': {
        printed_piece number = label_piece(names, XREF_NUMBER, false);
        const std::optional<label_value> value =
            number.target.empty() ? std::nullopt : find_label(names);
        if (value && !kind_name(*value, 'a', false).empty())
            pieces.push_back(text_piece(kind_name(*value, 'a', false) + " "));
        pieces.push_back(std::move(number));
        break;
    }
    case 'c':
    case 'C': {
        // One name for labels of kinds of one name, in the plural for more than one.
        const std::vector<std::string> labels = split_list(names);
        // Each label adds at most three pieces: a separator, a name and its number.
        pieces.reserve(3 * labels.size());
        std::string first_name;
        bool one_kind = true;
        // A first pass is needed because the name before the first label depends on all of them.
        // Names are compared in their singular 'c' form, so a section and a subsection agree,
        // while an unknown label has an empty name and differs from a known kind.
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::optional<label_value> value = find_label(labels[i]);
            const std::string name = value ? kind_name(*value, 'c', false) : std::string();
            if (i == 0)
                first_name = name;
            one_kind &= name == first_name;
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::optional<label_value> value = find_label(labels[i]);
            const unsigned char k = value ? value->kind : static_cast<unsigned char>(KIND_NONE);
            // Three labels read "1, 2 and 3", two read "1 and 2".
            if (i > 0)
                pieces.push_back(text_piece(i + 1 == labels.size() ? " and " : ", "));
            // Labels of one kind share one name before the first, as in "Sections 1 and 2". Mixed
            // kinds are named one by one in the singular, and 'C' gives a capital to the first
            // only: "Section 1 and fig. 2".
            if (value && (i == 0 || !one_kind)) {
                const std::string name = kind_name(*value, form == 'C' && i == 0 ? 'C' : 'c',
                                                   one_kind && labels.size() > 1);
                if (!name.empty())
                    pieces.push_back(text_piece(name + " "));
            }
            // Equations get brackets here as in form 'e', so two of them read "eqs. (1) and (2)".
            pieces.push_back(label_piece(labels[i], k == KIND_EQUATION ? XREF_EQUATION : XREF_NUMBER,
                                         k == KIND_EQUATION));
        }
        break;
    }
    default: pieces.push_back(label_piece(names, XREF_NUMBER, false)); break;
    }
    return pieces;
}

std::vector<printed_piece> printed_citation(int form, const std::string &keys, const std::string &before,
                                            const std::string &after)
{
    auto &refs = run.references;
    std::vector<printed_piece> pieces;
    const std::vector<std::string> list = split_list(keys);
    // At most the brackets and the notes, and per key its separator, the
    // authors and the year with their brackets and the note after.
    pieces.reserve(4 + 6 * list.size());
    // Author-year where the .aux gives authors and years for every key.
    bool author_year = !list.empty();
    // One key without an author or a year turns the whole citation to labels, so the two styles do
    // not mix within it.
    for (const std::string &key : list) {
        const std::optional<citation_value> value = find_citation(key);
        author_year &= value && !value->author.empty() && !value->year.empty();
    }
    const std::string pre = plain_text(before), post = plain_text(after);
    // Form 'c' is textual only with authors and years; otherwise it prints labels in one pair of
    // square brackets.
    const bool textual = form == 't' || (form == 'c' && author_year);
    // These forms give authors or years alone, without brackets and without the notes before and
    // after.
    const bool bare = form == 'a' || form == 'y';
    // A key is linked only when its entry was met or lies ahead; one known from the .aux alone
    // stays plain text, as there would be nothing to link to. The last field is true while the
    // entry is still to come.
    auto entry = [&](const std::string &key, std::string text) {
        const std::optional<citation_value> value = find_citation(key);
        const bool linked = value && (value->entry_met || value->entry_ahead);
        if (!linked)
            return text_piece(std::move(text));
        return printed_piece{std::move(text), citation_target(key), XREF_CITATION, !value->entry_met};
    };
    if (!bare && !textual)
        pieces.push_back(text_piece(author_year ? "(" : "["));
    if (!bare && !textual && !pre.empty())
        pieces.push_back(text_piece(pre + " "));
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string &key = list[i];
        const std::optional<citation_value> value = find_citation(key);
        if (!value || value->label.empty()) {
            if (add_new_name(refs.reported_keys, key))
                report<MSG_UNKNOWN_CITATION>(key.c_str());
        }
        if (i > 0)
            pieces.push_back(text_piece(author_year ? "; " : ", "));
        // With an .aux a missing label prints as "?"; without one the key itself is shown, so the
        // reader can still tell the entries apart.
        const std::string label = value && !value->label.empty() ? std::string(value->label) : refs.aux_found ? "?" : key;
        if (form == 'a') {
            pieces.push_back(text_piece(value && !value->author.empty() ? std::string(value->author) : label));
        } else if (form == 'y') {
            pieces.push_back(text_piece(value && !value->year.empty() ? std::string(value->year) : label));
        } else if (author_year && textual) {
            // The value needs no check here or in the next branch, as author_year holds only when
            // each key was found with both fields. With the notes "see" and "p. 3" this gives "Doe
            // (see 1999, p. 3)".
            pieces.push_back(text_piece(std::string(value->author) + " ("));
            // Each key has its own brackets, so the note before goes into the first pair and the
            // note after into the last.
            if (!pre.empty() && i == 0)
                pieces.push_back(text_piece(pre + " "));
            pieces.push_back(entry(key, std::string(value->year)));
            if (!post.empty() && i + 1 == list.size())
                pieces.push_back(text_piece(", " + post));
            pieces.push_back(text_piece(")"));
        } else if (author_year) {
            // Here one outer pair of brackets holds all keys and both notes: "(see Doe, 1999; Roe,
            // 2001, p. 3)".
            pieces.push_back(text_piece(std::string(value->author) + ", "));
            pieces.push_back(entry(key, std::string(value->year)));
        } else if (textual) {
            // Without years the label takes their place, in brackets per key: "Doe [3]", or "[3]"
            // where no author is known.
            if (value && !value->author.empty())
                pieces.push_back(text_piece(std::string(value->author) + " "));
            pieces.push_back(text_piece("["));
            pieces.push_back(entry(key, label));
            pieces.push_back(text_piece("]"));
        } else {
            pieces.push_back(entry(key, label));
        }
    }
    // Closes the pair opened before the loop under the same condition, so the two tests must stay
    // alike.
    if (!bare && !textual) {
        if (!post.empty())
            pieces.push_back(text_piece(", " + post));
        pieces.push_back(text_piece(author_year ? ")" : "]"));
    }
    return pieces;
}
