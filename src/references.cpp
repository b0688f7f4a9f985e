// -x: references, citations and footnotes as LaTeX prints them: the .aux
// beside the source read once, what the document numbers counted as its
// class does, and the sources read ahead once for the labels a reference
// names before they are met.
#include "references.h"

#include <sys/stat.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diag.h"
#include "macro_scopes.h"
#include "paths.h"
#include "source.h"

namespace {

// The .aux files of one run hold at most this much, and \@input nests at
// most this deep.
constexpr unsigned long long AUX_BOUND = 16ull << 20;
constexpr int AUX_DEPTH = 64;
// A title kept for \nameref is at most this long.
constexpr size_t TITLE_BOUND = 256;

using file_id = std::pair<dev_t, ino_t>;

// ---- the labels ---------------------------------------------------------------------

// What a label names, as its record holds it (see label_record); the text
// stays where it is for the run.
struct label_value {
    std::string_view number;
    std::string_view page;
    std::string_view title;
    unsigned char kind = 0;
    std::string_view name;
    bool met = false;
};

// Short pieces of text share blocks of this size; a longer one has one of
// its own.
constexpr size_t LABEL_TEXT_BLOCK = 64 << 10;

std::string_view stored(const stored_text &piece)
{
    if (!piece.len)
        return {};
    return {run.references.labels.blocks[piece.block].get() + piece.at, piece.len};
}

stored_text store_text(std::string_view text)
{
    auto &store = run.references.labels;
    if (text.empty())
        return {};
    if (text.size() > LABEL_TEXT_BLOCK / 4) {
        store.blocks.emplace_back(new char[text.size()]);
        memcpy(store.blocks.back().get(), text.data(), text.size());
        return {static_cast<uint32_t>(store.blocks.size() - 1), 0, static_cast<uint32_t>(text.size())};
    }
    if (store.blocks.empty() || store.open_used + text.size() > LABEL_TEXT_BLOCK) {
        store.blocks.emplace_back(new char[LABEL_TEXT_BLOCK]);
        store.open_block = static_cast<uint32_t>(store.blocks.size() - 1);
        store.open_used = 0;
    }
    memcpy(store.blocks[store.open_block].get() + store.open_used, text.data(), text.size());
    const stored_text piece = {store.open_block, static_cast<uint32_t>(store.open_used),
                               static_cast<uint32_t>(text.size())};
    store.open_used += text.size();
    return piece;
}

// Gives a label's field `text`, storing it only if neither the field nor
// the same field stored last already holds it.
void set_field(stored_text &field, std::string_view text, stored_text &last)
{
    if (stored(field) == text)
        return;
    if (text.empty()) {
        field = {};
        return;
    }
    if (stored(last) != text)
        last = store_text(text);
    field = last;
}

// The record of label `name`; null if there is none, unless `make`, which
// makes an empty one.
label_record *label_record_of(std::string_view name, bool make)
{
    auto &store = run.references.labels;
    const size_t hash = std::hash<std::string_view>()(name);
    if (!store.slots.empty()) {
        const size_t mask = store.slots.size() - 1;
        for (size_t i = hash & mask; store.slots[i]; i = (i + 1) & mask) {
            label_record &record = store.records[store.slots[i] - 1];
            if (stored(record.name) == name)
                return &record;
        }
    }
    if (!make)
        return nullptr;
    // The table stays at most half full.
    if ((store.records.size() + 1) * 2 > store.slots.size()) {
        store.slots.assign(std::max<size_t>(64, store.slots.size() * 2), 0);
        const size_t mask = store.slots.size() - 1;
        for (size_t r = 0; r < store.records.size(); ++r) {
            size_t i = std::hash<std::string_view>()(stored(store.records[r].name)) & mask;
            while (store.slots[i])
                i = (i + 1) & mask;
            store.slots[i] = static_cast<uint32_t>(r + 1);
        }
    }
    const size_t mask = store.slots.size() - 1;
    size_t i = hash & mask;
    while (store.slots[i])
        i = (i + 1) & mask;
    store.records.emplace_back();
    store.records.back().name = store_text(name);
    store.slots[i] = static_cast<uint32_t>(store.records.size());
    return &store.records.back();
}

// The value of a record's fields from `value`.
void set_label(label_record &record, const label_value &value)
{
    auto &store = run.references.labels;
    set_field(record.number, value.number, store.last_number);
    set_field(record.title, value.title, store.last_title);
    if (!record.extra && (!value.page.empty() || !value.name.empty())) {
        store.extras.emplace_back();
        record.extra = static_cast<uint32_t>(store.extras.size());
    }
    if (record.extra) {
        label_extra &extra = store.extras[record.extra - 1];
        set_field(extra.page, value.page, store.last_page);
        set_field(extra.kind_name, value.name, store.last_kind_name);
    }
    record.kind = value.kind;
    record.met = value.met;
}

label_value value_of(const label_record &record)
{
    label_value value = {stored(record.number), {}, stored(record.title), record.kind, {}, record.met};
    if (record.extra) {
        const label_extra &extra = run.references.labels.extras[record.extra - 1];
        value.page = stored(extra.page);
        value.name = stored(extra.kind_name);
    }
    return value;
}

// ---- the text of TeX's arguments ---------------------------------------------

// Text as it prints, near enough: a tie is a space, commands and braces go.
std::string plain_text(const std::string &tex)
{
    std::string text;
    for (size_t i = 0; i < tex.size(); ++i) {
        const char c = tex[i];
        if (c == '\\') {
            size_t j = i + 1;
            while (j < tex.size() && ((tex[j] >= 'a' && tex[j] <= 'z') || (tex[j] >= 'A' && tex[j] <= 'Z') || tex[j] == '@'))
                ++j;
            if (j == i + 1 && j < tex.size()) {
                // A control symbol: "\ " and "\," are spaces, "\/" and "\@"
                // nothing, "\%" its character.
                if (strchr(" ,;:", tex[j]))
                    text += ' ';
                else if (!strchr("/@!", tex[j]))
                    text += tex[j];
                i = j;
                continue;
            }
            while (j < tex.size() && tex[j] == ' ')
                ++j;
            i = j - 1;
            continue;
        }
        if (c == '{' || c == '}')
            continue;
        if (c == '~' || c == '\n' || c == '\t') {
            text += ' ';
            continue;
        }
        text += c;
    }
    // Blanks fold, and none begins or ends the text.
    std::string folded;
    for (char c : text) {
        if (c == ' ' && (folded.empty() || folded.back() == ' '))
            continue;
        folded += c;
    }
    while (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    return folded;
}

// The braced groups that `s` holds one after another, from `pos` on:
// {1}{3}{Title} gives "1", "3", "Title".
std::vector<std::string> groups_of(const std::string &s)
{
    std::vector<std::string> groups;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '{') {
            ++i;
            continue;
        }
        int depth = 0;
        const size_t start = i + 1;
        for (; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size()) {
                ++i;
                continue;
            }
            depth += s[i] == '{' ? 1 : s[i] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        groups.push_back(s.substr(start, i - start));
        ++i;
    }
    return groups;
}

// ---- the .aux ------------------------------------------------------------------

// How a braced argument read from `text` at `pos` ended.
enum group_end { GROUP_READ, GROUP_ABSENT, GROUP_UNCLOSED };

group_end read_group(const std::string &text, size_t &pos, std::string &group)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n'))
        ++pos;
    if (pos >= text.size())
        return GROUP_UNCLOSED;
    if (text[pos] != '{')
        return GROUP_ABSENT;
    int depth = 0;
    const size_t start = pos + 1;
    for (; pos < text.size(); ++pos) {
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
    const size_t n = std::min<size_t>(text.size(), 4096);
    size_t control = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            return true;
        control += c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f';
    }
    return control * 8 > n;
}

void read_aux(const std::string &path, int depth, std::vector<file_id> &reading);

// The entries of an .aux: \newlabel, \bibcite and \@input of another.
void read_aux_entries(const std::string &path, const std::string &text, int depth, std::vector<file_id> &reading)
{
    auto &refs = run.references;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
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
        if (ended == GROUP_UNCLOSED) {
            report<MSG_AUX_TRUNCATED>(path.c_str());
            return;
        }
        if (ended != GROUP_READ || args == 0)
            continue;
        if (name == "@input") {
            read_aux(arg[0][0] == '/' ? arg[0] : folder + arg[0], depth + 1, reading);
        } else if (name == "newlabel") {
            // cleveref's own entries shadow the labels.
            if (arg[0].size() > 5 && arg[0].compare(arg[0].size() - 5, 5, "@cref") == 0)
                continue;
            const std::vector<std::string> fields = groups_of(arg[1]);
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
                for (const auto &a : anchors)
                    if (anchor.compare(0, strlen(a.prefix), a.prefix) == 0)
                        value.kind = a.kind;
            }
            set_label(*label_record_of(arg[0], true), value);
        } else {
            const std::vector<std::string> fields = groups_of(arg[1]);
            citation_value value;
            // natbib's entries: number, year, short and long authors.
            if (fields.size() >= 3) {
                value.label = plain_text(fields[0]);
                value.year = plain_text(fields[1]);
                value.author = plain_text(fields[2]);
            } else {
                value.label = plain_text(arg[1]);
            }
            refs.citations[arg[0]] = std::move(value);
        }
    }
}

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
    if (looks_binary(text)) {
        report<MSG_AUX_NOT_TEXT>(path.c_str());
        return;
    }
    refs.aux_found = true;
    // What a bound cut short is no truncated file.
    if (cut) {
        const size_t last_line = text.rfind('\n');
        text.resize(last_line == std::string::npos ? 0 : last_line + 1);
    }
    reading.push_back(id);
    read_aux_entries(path, text, depth, reading);
    reading.pop_back();
}

// ---- numbering -----------------------------------------------------------------

std::string letter_of(int n)
{
    return n >= 1 && n <= 26 ? std::string(1, static_cast<char>('A' + n - 1)) : std::to_string(n);
}

std::string roman_of(int n)
{
    static const struct {
        int value;
        const char *digits;
    } romans[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
                  {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    std::string text;
    for (const auto &r : romans)
        for (; n >= r.value; n -= r.value)
            text += r.digits;
    return text;
}

std::string chapter_text(const numbering &c)
{
    return c.appendix ? letter_of(c.chapter) : std::to_string(c.chapter);
}

// Figures, tables and equations count within chapters where the class has them.
std::string within_chapter(const numbering &c, int n)
{
    return run.references.chapters && c.chapter > 0 ? chapter_text(c) + "." + std::to_string(n) : std::to_string(n);
}

void set_current(numbering &c, std::string number, label_kind kind, std::string title = {}, std::string name = {})
{
    c.current = std::move(number);
    c.current_kind = kind;
    c.current_title = std::move(title);
    c.current_name = std::move(name);
}

void heading(numbering &c, int level, const std::string &title)
{
    const bool chapters = run.references.chapters;
    std::string number;
    label_kind kind = KIND_SECTION;
    switch (level) {
    case 1:
        if (!chapters)
            return;
        ++c.chapter;
        c.section = c.subsection = c.subsubsection = 0;
        c.figure = c.table = c.equation = 0;
        number = chapter_text(c);
        kind = c.appendix ? KIND_APPENDIX : KIND_CHAPTER;
        break;
    case 2:
        ++c.section;
        c.subsection = c.subsubsection = 0;
        if (chapters)
            number = chapter_text(c) + "." + std::to_string(c.section);
        else
            number = c.appendix ? letter_of(c.section) : std::to_string(c.section);
        kind = c.appendix && !chapters ? KIND_APPENDIX : KIND_SECTION;
        break;
    case 3:
        ++c.subsection;
        c.subsubsection = 0;
        kind = KIND_SUBSECTION;
        break;
    default:
        ++c.subsubsection;
        kind = KIND_SUBSUBSECTION;
        break;
    }
    if (level >= 3) {
        const std::string section = chapters ? chapter_text(c) + "." + std::to_string(c.section)
                                    : c.appendix ? letter_of(c.section)
                                                 : std::to_string(c.section);
        number = section + "." + std::to_string(c.subsection);
        if (level >= 4)
            number += "." + std::to_string(c.subsubsection);
    }
    c.heading_numbers[level] = number;
    for (int deeper = level + 1; deeper < 5; ++deeper)
        c.heading_numbers[deeper].clear();
    // Theorem-like counters within this heading or one below start again.
    for (const auto &kind : run.references.theorem_kinds)
        if (kind.second.within >= level)
            c.theorems[kind.second.counter] = 0;
    set_current(c, number, kind, title.substr(0, TITLE_BOUND));
}

// The heading level a counter's name stands for, as \newtheorem's last
// argument names it.
int heading_level(const std::string &counter)
{
    static const char *const levels[] = {"chapter", "section", "subsection", "subsubsection"};
    for (int level = 1; level <= 4; ++level)
        if (counter == levels[level - 1])
            return level;
    return 0;
}

std::string theorem(numbering &c, const std::string &name)
{
    const auto &kinds = run.references.theorem_kinds;
    const auto found = kinds.find(name);
    if (found == kinds.end())
        return {};
    const theorem_kind &kind = found->second;
    if (kind.counter.empty()) {
        set_current(c, {}, KIND_THEOREM, {}, kind.title);
        return kind.title;
    }
    const int n = ++c.theorems[kind.counter];
    // A counter shared with another counts within that one's heading.
    const auto owner = kinds.find(kind.counter);
    const int within = owner == kinds.end() ? kind.within : owner->second.within;
    std::string number = std::to_string(n);
    if (within > 0 && !c.heading_numbers[within].empty())
        number = c.heading_numbers[within] + "." + number;
    set_current(c, number, KIND_THEOREM, {}, kind.title);
    return kind.title + " " + number;
}

void appendix(numbering &c)
{
    c.appendix = true;
    if (run.references.chapters)
        c.chapter = 0;
    else
        c.section = 0;
}

void caption(numbering &c, bool figure, const std::string &title)
{
    int &n = figure ? c.figure : c.table;
    ++n;
    set_current(c, within_chapter(c, n), figure ? KIND_FIGURE : KIND_TABLE, title.substr(0, TITLE_BOUND));
}

void equation(numbering &c)
{
    ++c.equation;
    set_current(c, within_chapter(c, c.equation), KIND_EQUATION);
}

void uncount(numbering &c)
{
    if (c.equation > 0 && c.current_kind == KIND_EQUATION) {
        --c.equation;
        c.current.clear();
    }
}

void item(numbering &c)
{
    const int depth = c.enumerate_depth;
    if (depth < 1 || depth > 4)
        return;
    int *n = c.items;
    ++n[depth - 1];
    for (int d = depth; d < 4; ++d)
        n[d] = 0;
    // As enumerate's labels are referred to: 1, 1a, 1(a)i, 1(a)iA.
    std::string number = std::to_string(n[0]);
    if (depth >= 2)
        number += letter_of(n[1]).size() == 1 ? std::string(1, static_cast<char>('a' + n[1] - 1)) : std::to_string(n[1]);
    if (depth >= 3) {
        number.insert(std::to_string(n[0]).size(), "(");
        number += ")" + roman_of(n[2]);
    }
    if (depth >= 4)
        number += letter_of(n[3]);
    set_current(c, number, KIND_ITEM);
}

void save(numbering &c)
{
    if (c.saved.size() < 10000)
        c.saved.push_back({c.current, c.current_kind, c.current_title, c.current_name});
}

void restore(numbering &c)
{
    if (c.saved.empty())
        return;
    c.current = std::move(c.saved.back().number);
    c.current_kind = c.saved.back().kind;
    c.current_title = std::move(c.saved.back().title);
    c.current_name = std::move(c.saved.back().name);
    c.saved.pop_back();
}

std::string bibitem(numbering &c, const std::string &optional)
{
    ++c.bibitem;
    return optional.empty() ? std::to_string(c.bibitem) : plain_text(optional);
}

// ---- the look ahead --------------------------------------------------------------

// The environments numbered once.
bool numbered_once(std::string_view env)
{
    return env == "equation" || env == "multline";
}

bool copied_as_is(std::string_view env)
{
    static constexpr std::string_view verbatim[] = {"verbatim", "verbatim*", "lstlisting",
                                                    "comment",  "minted",    "Verbatim"};
    for (std::string_view v : verbatim)
        if (env == v)
            return true;
    return false;
}

// What the look ahead does with the definitions of the document's macros:
// a definition is passed over, and the use of one whose text holds what the
// reading counts or labels is read as that text.
const char *const commands_counted[] = {
    "\\label", "\\chapter", "\\section", "\\subsection", "\\subsubsection", "\\begin",
    "\\end",   "\\caption", "\\item",    "\\appendix",   "\\bibitem",
};
// The text of a heading or caption read ahead for the labels within it.
constexpr size_t LABELLED_TEXT_BOUND = 1 << 16;
// The expansions of one look ahead: at most this much text, this deep.
constexpr unsigned long long EXPANSION_BOUND = 16ull << 20;
constexpr size_t EXPANSION_DEPTH = 256;

bool counts_something(const std::vector<body_piece> &body)
{
    for (const body_piece &piece : body)
        for (const char *command : commands_counted)
            if (piece.text.find(command) != std::string::npos)
                return true;
    return false;
}

// True when `body` begins an environment whose content is copied as it
// stands: its end is not in the text read ahead.
bool begins_verbatim(const std::vector<body_piece> &body)
{
    for (const body_piece &piece : body)
        for (size_t at = piece.text.find("\\begin{"); at != std::string::npos;
             at = piece.text.find("\\begin{", at + 1)) {
            const size_t name = at + 7, close = piece.text.find('}', name);
            if (close != std::string::npos && copied_as_is(piece.text.substr(name, close - name)))
                return true;
        }
    return false;
}

// True when the uses of `def` are read ahead as their text: it counts or
// labels something, and its end is not left to the conversion alone.
bool read_as_text(const macro_def &def)
{
    for (const std::vector<std::string> &delimiter : def.delimiters)
        if (!delimiter.empty())
            return false;  // read as TeX matches them, by the conversion alone
    if (begins_verbatim(def.body))
        return false;
    return counts_something(def.body) || counts_something(def.end_body);
}

// The characters of a command's name of more than one.
constexpr std::array<bool, 256> letters = [] {
    std::array<bool, 256> is{};
    for (int ch = 'a'; ch <= 'z'; ++ch)
        is[ch] = is[ch - 'a' + 'A'] = true;
    is['@'] = true;
    return is;
}();

// Reads a source ahead as the conversion will convert it, for the labels
// and bibliography entries it holds, counting on a numbering of its own.
struct look_ahead_reader {
    // What is read of the sources at most, a command counting as one.
    static constexpr unsigned long long READ_BOUND = 1ull << 30;
    static constexpr size_t BLOCK = 1 << 16;
    numbering count;
    std::vector<file_id> reading;
    std::vector<std::string> envs;  // the environments open that count
    unsigned long long bytes = 0;   // read so far
    bool row_pending = false;       // a row of numbered equations ended: the next counts
    FILE *fp = nullptr;
    // The block of the file being read, read from it as a whole, so that
    // the text between commands is passed over at once.
    char *block = nullptr;
    size_t block_len = 0;
    size_t pos = 0;  // of the character after `c`
    int c = 0;
    // The first '%' of the block from where it was looked for (block_len
    // where there is none): comments are few, and the text between two
    // commands is not searched for one each time.
    size_t percent_at = 0;
    bool percent_known = false;
    // The expansions of the file being read, innermost last, each read
    // from `pos` on before what comes after it.
    struct expansion {
        std::string text;
        size_t pos;
        bool after;  // the character that followed a use
    };
    std::vector<expansion> expansions;
    unsigned long long expanded = 0;  // bytes of expansions, for the bound
    // The name read last, its first NAME_KEPT characters, with a
    // backslash before it as the keys of macros have it: in the block where
    // the name lies whole in it, else in `name_buf` (ended by a zero, which
    // find_meaning may read after a backslash alone); valid until the next
    // name is read.
    static constexpr size_t NAME_KEPT = 64;
    std::string_view name_key;
    char name_buf[1 + NAME_KEPT + 1] = {'\\'};
    std::string env_key;  // "{" and an environment's name
    // Whether each definition met is read as its text, found once.
    std::unordered_map<const macro_def *, bool> read_as_text_of;
    // The definition of a macro or environment (`key` as find_meaning
    // takes it) whose uses are read as their text, or null.
    const macro_def *counted_definition(std::string_view key)
    {
        if (!name_marked(key))
            return nullptr;  // most names a document uses have no meaning of its own
        const meaning *m = find_meaning(key);
        if (!m || m->kind != (key[0] == '{' ? meaning::ENVIRONMENT : meaning::MACRO) || !m->def)
            return nullptr;
        const macro_def *const def = m->def.get();
        const auto known = read_as_text_of.find(def);
        if (known != read_as_text_of.end())
            return known->second ? def : nullptr;
        const bool counted = read_as_text(*def);
        read_as_text_of.emplace(def, counted);
        return counted ? def : nullptr;
    }

    const macro_def *counted_environment(const std::string &env)
    {
        env_key.assign(1, '{').append(env);
        return counted_definition(env_key);
    }

    __attribute__((always_inline)) int next()
    {
        if (expansions.empty() && pos != block_len)
            return c = static_cast<unsigned char>(block[pos++]);
        return next_elsewhere();
    }

    // next() within an expansion or at the end of the block.
    __attribute__((noinline)) int next_elsewhere()
    {
        while (!expansions.empty()) {
            expansion &e = expansions.back();
            if (e.pos < e.text.size())
                return c = static_cast<unsigned char>(e.text[e.pos++]);
            expansions.pop_back();
        }
        if (pos == block_len) {
            block_len = fread(block, 1, BLOCK, fp);
            pos = 0;
            percent_known = false;
            if (block_len == 0)
                return c = EOF;
        }
        return c = static_cast<unsigned char>(block[pos++]);
    }

    // `text` is read next, then the character that was next.
    void read_next(std::string text)
    {
        if (c != EOF)
            expansions.push_back({std::string(1, static_cast<char>(c)), 0, true});
        expansions.push_back({std::move(text), 0, false});
        next();
    }

    // The arguments of a use of `def` and its text with them put in, read
    // next; an environment's end (`ending`) takes none.  Past the bounds,
    // the expansions under way are dropped, as the conversion drops one
    // that runs away, and the reading goes on after the outermost use.
    void expand(const macro_def &def, bool ending = false)
    {
        if (expansions.size() >= EXPANSION_DEPTH || expanded >= EXPANSION_BOUND) {
            // A character after a use that was read already is the one in hand.
            const bool after = !expansions.empty() && expansions.front().after;
            if (!expansions.empty() && (!after || expansions.front().pos == 0)) {
                expansions.resize(after ? 1 : 0);
                next();
            }
            return;
        }
        const int params = ending ? 0 : def.params;
        std::vector<std::string> args(static_cast<size_t>(params));
        for (int i = 0; i < params; ++i) {
            std::string &arg = args[static_cast<size_t>(i)];
            skip_blanks();
            if (i == 0 && def.has_default) {
                if (!group('[', ']', arg, 4096))
                    arg = def.default_arg;
            } else if (c == '{') {
                group('{', '}', arg, 4096);
            } else if (c == '\\') {
                next();
                name();
                arg = name_key;
            } else if (c != EOF) {
                arg = static_cast<char>(c);
                next();
            }
        }
        std::string text;
        for (const body_piece &piece : ending ? def.end_body : def.body) {
            text += piece.text;
            if (piece.param)
                text += args[static_cast<size_t>(piece.param - 1)];
        }
        expanded += text.size();
        read_next(std::move(text));
    }

    // A definition, name, parameters and bodies: nothing of it counts.
    void pass_definition(std::string_view cmd)
    {
        std::string skipped;
        const bool environment = cmd.find("environment") != std::string::npos;
        if (cmd.compare(cmd.size() - 3, 3, "def") == 0) {
            // \def\name#1#2{body}: the parameter text runs from the name
            // to the body.
            skip_blanks();
            if (c == '\\') {
                next();
                name();
            }
            while (c != '{' && c != EOF && c != '\n')
                next();
            group('{', '}', skipped, 0);
            return;
        }
        if (c == '*')
            next();
        skip_blanks();
        if (c == '\\') {
            next();
            name();
        } else {
            group('{', '}', skipped, 0);
        }
        group('[', ']', skipped, 0);
        group('[', ']', skipped, 0);
        group('{', '}', skipped, 0);
        if (environment)
            group('{', '}', skipped, 0);
    }

    // Passes over the text after `c`, a character counted already, up to
    // the next command or comment, counting each character, as the loop over
    // the file would one by one.
    void pass_text()
    {
        if (!expansions.empty()) {
            next();  // an expansion is read a character at a time
            return;
        }
        for (;;) {
            // The characters after `c` in the block, within the bound.
            const size_t end = std::min<unsigned long long>(block_len, pos + (READ_BOUND - bytes));
            const char *const from = block + pos;
            const char *const stop = static_cast<const char *>(memchr(from, '\\', end - pos));
            if (!percent_known || percent_at < pos) {
                const void *const comment = memchr(from, '%', block_len - pos);
                percent_at = comment ? static_cast<size_t>(static_cast<const char *>(comment) - block) : block_len;
                percent_known = true;
            }
            const size_t q = std::min(stop ? static_cast<size_t>(stop - block) : end, percent_at);
            bytes += q - pos;
            pos = q;
            if (next() == '\\' || c == '%' || c == EOF || bytes >= READ_BOUND)
                return;
            ++bytes;
        }
    }

    // Passes over a comment, up to the end of its line.
    void pass_comment()
    {
        while (c != '\n' && c != EOF) {
            if (expansions.empty()) {
                const void *const eol = memchr(block + pos, '\n', block_len - pos);
                pos = eol ? static_cast<size_t>(static_cast<const char *>(eol) - block) : block_len;
            }
            next();
        }
    }

    void skip_blanks()
    {
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            next();
    }

    // A delimited argument after the name, up to `bound` characters kept.
    bool group(int open, int close, std::string &text, size_t bound = TITLE_BOUND)
    {
        skip_blanks();
        if (c != open)
            return false;
        if (expansions.empty()) {
            // One that holds no group or command and ends in the block is
            // taken at once.
            const char *const from = block + pos, *const end = block + block_len;
            const char *q = from;
            while (q != end && *q != close && *q != open && *q != '\\')
                ++q;
            if (q != end && *q == close) {
                if (text.size() < bound)
                    text.append(from, std::min<size_t>(static_cast<size_t>(q - from), bound - text.size()));
                pos = static_cast<size_t>(q - block) + 1;
                next();
                return true;
            }
        }
        int depth = 0;
        for (; c != EOF; next()) {
            if (c == '\\') {
                if (text.size() < bound)
                    text += '\\';
                next();
            } else if (c == open) {
                if (depth++ == 0)
                    continue;
            } else if (c == close) {
                if (--depth == 0) {
                    next();
                    return true;
                }
            }
            if (c != EOF && text.size() < bound)
                text += static_cast<char>(c);
        }
        return false;
    }

    static bool letter(int ch) { return letters[static_cast<unsigned char>(ch)]; }  // EOF is none

    // A command's name, after its backslash.
    __attribute__((always_inline)) std::string_view name()
    {
        // A name of letters that ends in the block after a backslash is
        // taken where it lies, the backslash with it.
        if (expansions.empty() && letter(c) && pos >= 2 && block[pos - 2] == '\\') {
            const char *const from = block + pos - 1, *const end = block + block_len;
            const char *q = from + 1;
            while (q != end && letters[static_cast<unsigned char>(*q)])
                ++q;
            if (q != end) {
                name_key = {from - 1, 1 + std::min<size_t>(static_cast<size_t>(q - from), NAME_KEPT)};
                pos = static_cast<size_t>(q - block) + 1;
                c = static_cast<unsigned char>(*q);
                return {name_key.data() + 1, name_key.size() - 1};
            }
        }
        size_t n = 0;
        for (; letter(c); next())
            if (n < NAME_KEPT)
                name_buf[1 + n++] = static_cast<char>(c);
        if (n == 0 && c != EOF) {
            name_buf[1 + n++] = static_cast<char>(c);
            next();
        }
        name_buf[1 + n] = '\0';
        name_key = {name_buf, n + 1};
        return {name_key.data() + 1, name_key.size() - 1};
    }

    void skip_to_end(const std::string &env)
    {
        const std::string end = "\\end{" + env + "}";
        size_t matched = 0;
        while (next() != EOF) {
            matched = c == end[matched] ? matched + 1 : c == end[0] ? 1 : 0;
            if (matched == end.size()) {
                next();
                return;
            }
        }
    }

    void note_label(const std::string &label)
    {
        label_record &record = *label_record_of(label, true);
        if (!record.number.len && !record.met)
            set_label(record, {count.current, value_of(record).page, count.current_title, count.current_kind,
                               count.current_name, false});
    }

    // The labels within a heading's or caption's text, which label it.
    void note_labels_within(const std::string &text)
    {
        for (size_t at = text.find("\\label{"); at != std::string::npos; at = text.find("\\label{", at + 1)) {
            const size_t name = at + 7, close = text.find('}', name);
            if (close != std::string::npos && close - name <= 1024)
                note_label(text.substr(name, close - name));
        }
    }

    // What the look ahead does with a command: acts on it (`command`),
    // passes over the definition it makes, or neither, as for most a
    // document uses, found at once by its length.
    enum command_kind {
        OTHER, DEFINES, CHAPTER, SECTION, SUBSECTION, SUBSUBSECTION, NEWTHEOREM, APPENDIX, BEGIN, END,
        ROW_END, NONUMBER, NOTAG, ITEM, CAPTION, LABEL, BIBITEM, INPUT, INCLUDE, BIBLIOGRAPHY,
    };
    static command_kind kind_of(std::string_view cmd)
    {
        // Within a case the sizes are the same: `name` is a literal.
        const auto is = [cmd](const auto &name) { return memcmp(cmd.data(), name, sizeof name - 1) == 0; };
        switch (cmd.size()) {
        case 1: return is("\\") ? ROW_END : OTHER;
        case 3: return is("end") ? END : is("def") ? DEFINES : OTHER;
        case 4: return is("item") ? ITEM : is("gdef") || is("edef") || is("xdef") ? DEFINES : OTHER;
        case 5:
            return is("begin") ? BEGIN : is("label") ? LABEL : is("notag") ? NOTAG : is("input") ? INPUT : OTHER;
        case 7:
            return is("section") ? SECTION
                   : is("caption") ? CAPTION
                   : is("chapter") ? CHAPTER
                   : is("bibitem") ? BIBITEM
                   : is("include") ? INCLUDE
                                   : OTHER;
        case 8: return is("appendix") ? APPENDIX : is("nonumber") ? NONUMBER : OTHER;
        case 10:
            return is("subsection") ? SUBSECTION : is("newtheorem") ? NEWTHEOREM : is("newcommand") ? DEFINES : OTHER;
        case 12: return is("bibliography") ? BIBLIOGRAPHY : is("renewcommand") ? DEFINES : OTHER;
        case 13: return is("subsubsection") ? SUBSUBSECTION : OTHER;
        case 14: return is("providecommand") || is("newenvironment") ? DEFINES : OTHER;
        case 16: return is("renewenvironment") ? DEFINES : OTHER;
        case 20: return is("DeclareRobustCommand") ? DEFINES : OTHER;
        default: return OTHER;
        }
    }

    void command(command_kind id)
    {
        switch (id) {
        case CHAPTER:
        case SECTION:
        case SUBSECTION:
        case SUBSUBSECTION: {
            if (c == '*')
                return;
            std::string skipped, title;
            group('[', ']', skipped);
            group('{', '}', title, LABELLED_TEXT_BOUND);
            heading(count, id - CHAPTER + 1, title.substr(0, TITLE_BOUND));
            note_labels_within(title);
            return;
        }
        case NEWTHEOREM: {
            // The conversion defines it too, where it meets it: the first wins.
            const bool starred = c == '*';
            if (starred)
                next();
            std::string name, shared, title, within;
            group('{', '}', name);
            group('[', ']', shared);
            group('{', '}', title);
            group('[', ']', within);
            if (!run.references.theorem_kinds.count(name))
                define_theorem(name, plain_text(title), starred ? "*" : shared, within);
            break;
        }
        case APPENDIX:
            appendix(count);
            break;
        case BEGIN: {
            std::string env;
            if (!group('{', '}', env))
                return;
            if (copied_as_is(env)) {
                skip_to_end(env);
                return;
            }
            // Its name is compared as a view: the sizes first.
            const std::string_view name = env;
            if (name == "thebibliography")
                count.bibitem = 0;
            if (run.references.theorem_kinds.count(env)) {
                save(count);
                envs.push_back(env);
                theorem(count, env);
                return;
            }
            if (const macro_def *def = counted_environment(env)) {
                expand(*def);
                return;
            }
            const bool rows = numbered_rows(env.c_str()), once = numbered_once(env);
            if (rows || once || name == "figure" || name == "figure*" || name == "table" || name == "table*" ||
                name == "enumerate") {
                save(count);
                envs.push_back(env);
                if (rows || once)
                    equation(count);
                if (name == "enumerate")
                    ++count.enumerate_depth;
            }
            break;
        }
        case END: {
            std::string env;
            if (!group('{', '}', env))
                return;
            if (const macro_def *def = counted_environment(env)) {
                expand(*def, true);
                return;
            }
            if (envs.empty() || envs.back() != env)
                return;
            if (std::string_view(env) == "enumerate")
                --count.enumerate_depth;
            restore(count);
            envs.pop_back();
            break;
        }
        case ROW_END:
            // The next row is numbered when something other than the end follows.
            row_pending = !envs.empty() && numbered_rows(envs.back().c_str());
            break;
        case NONUMBER:
        case NOTAG:
            uncount(count);
            break;
        case ITEM:
            if (!envs.empty() && std::string_view(envs.back()) == "enumerate")
                item(count);
            break;
        case CAPTION: {
            for (auto e = envs.rbegin(); e != envs.rend(); ++e)
                if (e->compare(0, 6, "figure") == 0 || e->compare(0, 5, "table") == 0) {
                    std::string skipped, title;
                    group('[', ']', skipped);
                    group('{', '}', title, LABELLED_TEXT_BOUND);
                    caption(count, (*e)[0] == 'f', title.substr(0, TITLE_BOUND));
                    note_labels_within(title);
                    return;
                }
            break;
        }
        case LABEL: {
            std::string label;
            if (group('{', '}', label, 1024))
                note_label(label);
            break;
        }
        case BIBITEM: {
            std::string optional, key;
            group('[', ']', optional);
            if (group('{', '}', key, 1024)) {
                auto &value = run.references.citations[key];
                const std::string label = bibitem(count, optional);
                if (value.label.empty())
                    value.label = label;
                value.entry_ahead = true;
            }
            break;
        }
        case INPUT:
        case INCLUDE: {
            std::string file;
            if (group('{', '}', file, 1024))
                include(file);
            break;
        }
        case BIBLIOGRAPHY: {
            std::string skipped;
            group('{', '}', skipped);
            const std::string bbl = bibliography_file();
            if (FILE *bfp = bbl.empty() ? nullptr : fopen(bbl.c_str(), "r"))
                read(bfp);
            break;
        }
        default: break;
        }
    }

    void include(const std::string &file)
    {
        FILE *ifp = nullptr;
        if (!(file.size() > 4 && file.compare(file.size() - 4, 4, ".tex") == 0))
            ifp = locateTexFile((file + ".tex").c_str());
        if (!ifp)
            ifp = locateTexFile(file.c_str());
        if (ifp)
            read(ifp);
    }

    // Reads a file, which it closes; a file being read already, one nested
    // too deep and the bytes past the bound are passed over.
    void read(FILE *nfp)
    {
        struct stat st;
        const bool known = fstat(fileno(nfp), &st) == 0;
        const file_id id{known ? st.st_dev : 0, known ? st.st_ino : 0};
        if (!known || reading.size() >= AUX_DEPTH || std::find(reading.begin(), reading.end(), id) != reading.end()) {
            fclose(nfp);
            return;
        }
        reading.push_back(id);
        FILE *const outer = fp;
        const int outer_c = c;
        char *const outer_block = block;
        const size_t outer_len = block_len, outer_pos = pos;
        std::vector<char> own(BLOCK);
        std::vector<expansion> outer_expansions = std::move(expansions);
        expansions.clear();
        fp = nfp;
        block = own.data();
        block_len = pos = 0;
        next();
        while (c != EOF && bytes < READ_BOUND) {
            ++bytes;
            if (c == '%') {
                pass_comment();
                continue;
            }
            if (c != '\\') {
                if (row_pending && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                    row_pending = false;
                    equation(count);
                }
                // The text up to the next command or comment counts for nothing.
                if (row_pending)
                    next();
                else
                    pass_text();
                continue;
            }
            next();
            const std::string_view cmd = name();
            const command_kind kind = kind_of(cmd);
            const bool end = kind == END;
            if (row_pending) {
                row_pending = false;
                if (!end)
                    equation(count);
            }
            if (end && c == '{') {
                std::string env;
                // The document ends at its \end{document}.
                if (envs.empty()) {
                    group('{', '}', env);
                    if (env == "document")
                        break;
                    if (const macro_def *def = counted_environment(env))
                        expand(*def, true);
                    continue;
                }
            }
            // A command the look ahead does not act on may define a macro
            // or use one.
            if (kind == OTHER) {
                if (const macro_def *def = counted_definition(name_key))
                    expand(*def);
            } else if (kind == DEFINES) {
                pass_definition(cmd);
            } else {
                command(kind);
            }
        }
        fclose(fp);
        fp = outer;
        c = outer_c;
        expansions = std::move(outer_expansions);
        block = outer_block;
        block_len = outer_len;
        pos = outer_pos;
        percent_known = false;
        reading.pop_back();
    }
};

// The commands whose text in a definition, or in the source, may give a
// label or a bibliography entry.
constexpr std::string_view labelling_commands[] = {"label", "bibitem", "input", "include", "bibliography"};

// True when the uses of `def` read ahead may give a label or an entry the
// source's own text does not show: its text holds a command that does, or
// ends a piece in a name that the argument after it goes on.
bool may_label(const macro_def &def)
{
    if (!read_as_text(def))
        return false;
    for (const std::vector<body_piece> *text : {&def.body, &def.end_body})
        for (const body_piece &piece : *text) {
            const std::string &t = piece.text;
            for (std::string_view command : labelling_commands)
                for (size_t at = t.find(command); at != std::string::npos; at = t.find(command, at + 1))
                    if (at > 0 && t[at - 1] == '\\')
                        return true;
            if (piece.param && !t.empty() && letters[static_cast<unsigned char>(t.back())])
                for (size_t at = t.size() - 1; at > 0 && letters[static_cast<unsigned char>(t[at])]; --at)
                    if (t[at - 1] == '\\')
                        return true;
        }
    return false;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The next backslash from `p` on that begins "\\la", "\\bi" or "\\in", the
// beginnings of the commands the quick pass looks for, 32 bytes a round;
// `p` where fewer than 34 bytes are left before `end`.
__attribute__((target("avx2"))) const char *next_command_by_blocks(const char *p, const char *end)
{
    const __m256i slash = _mm256_set1_epi8('\\'), l = _mm256_set1_epi8('l'), a = _mm256_set1_epi8('a');
    const __m256i b = _mm256_set1_epi8('b'), i = _mm256_set1_epi8('i'), n = _mm256_set1_epi8('n');
    for (; end - p >= 34; p += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i one = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
        const __m256i two = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 2));
        const __m256i la = _mm256_and_si256(_mm256_cmpeq_epi8(one, l), _mm256_cmpeq_epi8(two, a));
        const __m256i bi = _mm256_and_si256(_mm256_cmpeq_epi8(one, b), _mm256_cmpeq_epi8(two, i));
        const __m256i in = _mm256_and_si256(_mm256_cmpeq_epi8(one, i), _mm256_cmpeq_epi8(two, n));
        const __m256i starts = _mm256_or_si256(la, _mm256_or_si256(bi, in));
        const unsigned found =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, slash), starts)));
        if (found)
            return p + __builtin_ctz(found);
    }
    return p;
}
#endif

// Where the quick pass reads on from `p`: past the text that holds none of
// the commands it looks for, where fast paths are taken.
const char *next_command_candidate(const char *p, const char *end)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (fast_paths.simd && processor_has_avx2())
        return next_command_by_blocks(p, end);
#endif
    return p;
}

// The quick pass over the named source (see names_ahead): where no
// definition may label, the names after \label and the keys after
// \bibitem that stand plain in braces; comments and verbatim text are read
// as text, which finds a name for nothing at worst.
void scan_names_ahead()
{
    names_ahead &ahead = run.references.ahead;
    ahead.scanned = true;
    FILE *fp = any_definition(may_label) ? nullptr : fopen(run.references.source.c_str(), "r");
    if (!fp) {
        ahead.any_label = ahead.any_key = true;
        return;
    }
    // A name past this length is not looked for in its text: any may come.
    constexpr size_t NAME_BOUND = 1024, BLOCK = 1 << 16, KEEP = NAME_BOUND + 256;
    std::vector<char> buf(BLOCK + KEEP);
    size_t len = 0, pos = 0;
    bool at_end = false;
    // A group after blanks: 1 where its text stands plain (`text`), 0
    // where there is none, -1 where this pass does not read it.
    const auto plain_group = [&](char open, char close, std::string_view &text) {
        while (pos < len && (buf[pos] == ' ' || buf[pos] == '\t' || buf[pos] == '\n' || buf[pos] == '\r'))
            ++pos;
        if (pos == len || buf[pos] != open)
            return 0;
        size_t q = pos + 1;
        while (q < len && q - pos <= NAME_BOUND && buf[q] != close && buf[q] != open && buf[q] != '\\')
            ++q;
        if (q == len || buf[q] != close)
            return -1;
        text = std::string_view(buf.data() + pos + 1, q - pos - 1);
        pos = q + 1;
        return 1;
    };
    const auto add = [](std::vector<uint64_t> &hashes, std::string_view name) {
        if (!name.empty())
            hashes.push_back(std::hash<std::string_view>()(name));
    };
    while (!(ahead.any_label && ahead.any_key)) {
        // What follows a backslash is read within the buffer.
        if (len - pos < KEEP && !at_end) {
            memmove(buf.data(), buf.data() + pos, len - pos);
            len -= pos;
            pos = 0;
            const size_t got = fread(buf.data() + len, 1, buf.size() - len, fp);
            len += got;
            at_end = got == 0 || feof(fp) || ferror(fp);
        }
        const char *const from = next_command_candidate(buf.data() + pos, buf.data() + len);
        const char *slash = static_cast<const char *>(memchr(from, '\\', static_cast<size_t>(buf.data() + len - from)));
        if (!slash) {
            if (at_end)
                break;
            pos = len;
            continue;
        }
        const size_t at = static_cast<size_t>(slash - buf.data());
        if (len - at < KEEP && !at_end) {
            pos = at;
            continue;
        }
        pos = at + 1;
        // Most commands are none of these: their first letter tells.
        const char first = pos < len ? buf[pos] : 0;
        if (first != 'l' && first != 'b' && first != 'i')
            continue;
        size_t end = pos;
        while (end < len && letters[static_cast<unsigned char>(buf[end])])
            ++end;
        const std::string_view cmd(buf.data() + pos, end - pos);
        pos = end;
        std::string_view text;
        if (cmd == "label") {
            if (plain_group('{', '}', text) < 0)
                ahead.any_label = true;
            else
                add(ahead.labels, text);
        } else if (cmd == "bibitem") {
            if (plain_group('[', ']', text) < 0 || plain_group('{', '}', text) < 0)
                ahead.any_key = true;
            else
                add(ahead.keys, text);
        } else if (cmd == "input" || cmd == "include") {
            ahead.any_label = ahead.any_key = true;
        } else if (cmd == "bibliography") {
            ahead.any_key = ahead.any_key || !bibliography_file().empty();
        }
    }
    fclose(fp);
    for (std::vector<uint64_t> *hashes : {&ahead.labels, &ahead.keys}) {
        std::sort(hashes->begin(), hashes->end());
        hashes->erase(std::unique(hashes->begin(), hashes->end()), hashes->end());
    }
}

// True when the sources may label `name` (a bibliography key when `key`)
// where they have not been read yet.
bool may_come_ahead(std::string_view name, bool key)
{
    names_ahead &ahead = run.references.ahead;
    if (!ahead.scanned)
        scan_names_ahead();
    if (key ? ahead.any_key : ahead.any_label)
        return true;
    const std::vector<uint64_t> &hashes = key ? ahead.keys : ahead.labels;
    return std::binary_search(hashes.begin(), hashes.end(), std::hash<std::string_view>()(name));
}

// Reads the sources ahead, once a run, for the labels and entries they
// hold, when they may hold `name` (a bibliography key when `key`); false
// when they are not read now.
bool look_ahead(std::string_view name, bool key)
{
    auto &refs = run.references;
    if (refs.looked_ahead || refs.source.empty() || !may_come_ahead(name, key))
        return false;
    refs.looked_ahead = true;
    refs.ahead = {};
    look_ahead_reader reader;
    if (FILE *fp = fopen(refs.source.c_str(), "r"))
        reader.read(fp);
    return true;
}

std::optional<label_value> find_label(const std::string &name)
{
    const label_record *record = label_record_of(name, false);
    if ((!record || (!record->number.len && !record->met)) && look_ahead(name, false))
        record = label_record_of(name, false);
    if (!record)
        return std::nullopt;
    return value_of(*record);
}

const citation_value *find_citation(const std::string &key)
{
    auto &citations = run.references.citations;
    auto found = citations.find(key);
    if ((found == citations.end() || !found->second.entry_met) && look_ahead(key, true))
        found = citations.find(key);
    return found == citations.end() ? nullptr : &found->second;
}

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
    if (value.kind == KIND_THEOREM) {
        std::string name(value.name);
        if (form == 'c' && !name.empty())
            name[0] = static_cast<char>(tolower(static_cast<unsigned char>(name[0])));
        return plural && !name.empty() ? name + "s" : name;
    }
    const kind_names &n = names_of[value.kind];
    return form == 'a' ? n.autoref : form == 'C' ? (plural ? n.Crefs : n.Cref) : (plural ? n.crefs : n.cref);
}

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
        if (refs.reported_labels.insert(name).second)
            report<MSG_UNKNOWN_LABEL>(name.c_str());
        return text_piece("??");
    }
    std::string text(value->number);
    if (format == XREF_PAGE) {
        if (!value->page.empty())
            text = value->page;
        else if (!refs.pages_reported) {
            refs.pages_reported = true;
            report<MSG_NO_PAGE_NUMBERS>();
        }
    } else if (format == XREF_TITLE && !value->title.empty()) {
        text = plain_text(std::string(value->title));
    } else if (format == XREF_TITLE) {
        format = XREF_NUMBER;
    }
    if (parenthesized)
        text = "(" + text + ")";
    return {text, name, format, !value->met};
}

}  // namespace

// ---- the calls ---------------------------------------------------------------------

bool numbered_rows(const char *env)
{
    static const char *const rows[] = {"align", "gather", "eqnarray", "flalign", "alignat", "xalignat"};
    for (const char *r : rows)
        if (strcmp(env, r) == 0)
            return true;
    return false;
}

void begin_references(const char *source)
{
    auto &refs = run.references;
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
    if (level == 1 && run.references.chapters)
        run.references.footnote = 0;
}

void count_appendix()
{
    appendix(run.references.numbers);
}

void begin_float(bool figure)
{
    save(run.references.numbers);
    run.references.floats += figure ? 'f' : 't';
}

void end_float()
{
    restore(run.references.numbers);
    if (!run.references.floats.empty())
        run.references.floats.pop_back();
}

void count_caption(const std::string &title)
{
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

void define_theorem(const std::string &name, const std::string &title, const std::string &shared,
                    const std::string &within)
{
    auto &kinds = run.references.theorem_kinds;
    if (name.empty() || kinds.size() >= 1000)
        return;
    theorem_kind kind;
    kind.title = title;
    // "*": amsthm's starred form, which counts nothing.
    kind.counter = shared == "*" ? std::string() : shared.empty() ? name : shared;
    kind.within = heading_level(within);
    kinds[name] = std::move(kind);
}

std::string count_theorem(const std::string &name)
{
    return theorem(run.references.numbers, name);
}

void record_label(const std::string &name)
{
    auto &refs = run.references;
    label_record &record = *label_record_of(name, true);
    label_value value = value_of(record);
    // The .aux's value is LaTeX's own; without it, the number counted.
    if (!refs.aux_found || value.number.empty()) {
        value.number = refs.numbers.current;
        value.kind = refs.numbers.current_kind;
        value.name = refs.numbers.current_name;
        if (value.title.empty())
            value.title = refs.numbers.current_title;
    }
    if (value.kind == KIND_NONE) {
        value.kind = refs.numbers.current_kind;
        value.name = refs.numbers.current_name;
    }
    value.met = true;
    set_label(record, value);
}

std::string count_bibitem(const std::string &key, const std::string &optional)
{
    const std::string label = bibitem(run.references.numbers, optional);
    citation_value &value = run.references.citations[key];
    if (value.label.empty())
        value.label = label;
    value.entry_met = true;
    return value.label;
}

void begin_bibliography()
{
    run.references.numbers.bibitem = 0;
}

int count_footnote()
{
    return ++run.references.footnote;
}

int current_footnote()
{
    return run.references.footnote;
}

std::string bibliography_file()
{
    const auto &refs = run.references;
    if (refs.source.empty())
        return {};
    const std::string bbl = setsuffix(refs.source, ".bbl");
    struct stat st;
    return stat(bbl.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? bbl : std::string();
}

std::string citation_target(const std::string &key)
{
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
        pieces.reserve(3 * labels.size());
        std::string first_name;
        bool one_kind = true;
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
            if (i > 0)
                pieces.push_back(text_piece(i + 1 == labels.size() ? " and " : ", "));
            if (value && (i == 0 || !one_kind)) {
                const std::string name = kind_name(*value, form == 'C' && i == 0 ? 'C' : 'c',
                                                   one_kind && labels.size() > 1);
                if (!name.empty())
                    pieces.push_back(text_piece(name + " "));
            }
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
    for (const std::string &key : list) {
        const citation_value *value = find_citation(key);
        author_year &= value && !value->author.empty() && !value->year.empty();
    }
    const std::string pre = plain_text(before), post = plain_text(after);
    const bool textual = form == 't' || (form == 'c' && author_year);
    const bool bare = form == 'a' || form == 'y';
    auto entry = [&](const std::string &key, std::string text) {
        const citation_value *value = find_citation(key);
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
        const citation_value *value = find_citation(key);
        if (!value || value->label.empty()) {
            if (refs.reported_keys.insert(key).second)
                report<MSG_UNKNOWN_CITATION>(key.c_str());
        }
        if (i > 0)
            pieces.push_back(text_piece(author_year ? "; " : ", "));
        const std::string label = value && !value->label.empty() ? value->label : refs.aux_found ? "?" : key;
        if (form == 'a') {
            pieces.push_back(text_piece(value && !value->author.empty() ? value->author : label));
        } else if (form == 'y') {
            pieces.push_back(text_piece(value && !value->year.empty() ? value->year : label));
        } else if (author_year && textual) {
            pieces.push_back(text_piece(value->author + " ("));
            if (!pre.empty() && i == 0)
                pieces.push_back(text_piece(pre + " "));
            pieces.push_back(entry(key, value->year));
            if (!post.empty() && i + 1 == list.size())
                pieces.push_back(text_piece(", " + post));
            pieces.push_back(text_piece(")"));
        } else if (author_year) {
            pieces.push_back(text_piece(value->author + ", "));
            pieces.push_back(entry(key, value->year));
        } else if (textual) {
            if (value && !value->author.empty())
                pieces.push_back(text_piece(value->author + " "));
            pieces.push_back(text_piece("["));
            pieces.push_back(entry(key, label));
            pieces.push_back(text_piece("]"));
        } else {
            pieces.push_back(entry(key, label));
        }
    }
    if (!bare && !textual) {
        if (!post.empty())
            pieces.push_back(text_piece(", " + post));
        pieces.push_back(text_piece(author_year ? ")" : "]"));
    }
    return pieces;
}
