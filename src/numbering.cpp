// -x: what the document numbers (see numbering.h), and the theorem-like
// kinds and numbered rows that the conversion and the read ahead count alike.
#include "numbering.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "argument_text.h"
#include "reference_store.h"

namespace {
void reset_within(numbering &c, const std::string &counter);
}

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

void set_current(numbering &c, std::string number, label_kind kind, std::string title, std::string name)
{
    c.current = std::move(number);
    c.current_kind = kind;
    c.current_title = std::move(title);
    c.current_name = std::move(name);
}

// The number of the heading at `level` as the counters stand.
std::string heading_text(const numbering &c, int level)
{
    const bool chapters = run.references.chapters;
    if (level == 1)
        return chapter_text(c);
    if (level == 2)
        return chapters ? chapter_text(c) + "." + std::to_string(c.section)
               : c.appendix ? letter_of(c.section)
                            : std::to_string(c.section);
    return heading_text(c, level - 1) + "." + std::to_string(level == 3 ? c.subsection : c.subsubsection);
}

namespace {

// The counters of the headings, by level.
const char *const heading_counters[] = {"", "chapter", "section", "subsection", "subsubsection"};

// The heading at `level` steps its counter and resets those within it;
// returns the kind a label there takes.
label_kind step_heading(numbering &c, int level)
{
    label_kind kind = KIND_SECTION;
    switch (level) {
    case 1:
        ++c.chapter;
        c.section = c.subsection = c.subsubsection = 0;
        c.figure = c.table = c.equation = c.footnote = 0;
        for (const char *within : {"figure", "table", "equation", "footnote"})
            reset_within(c, within);
        kind = c.appendix ? KIND_APPENDIX : KIND_CHAPTER;
        break;
    case 2:
        ++c.section;
        c.subsection = c.subsubsection = 0;
        kind = c.appendix && !run.references.chapters ? KIND_APPENDIX : KIND_SECTION;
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
    for (int deeper = level; deeper < 5; ++deeper)
        reset_within(c, heading_counters[deeper]);
    c.heading_numbers[level] = heading_text(c, level);
    for (int deeper = level + 1; deeper < 5; ++deeper)
        c.heading_numbers[deeper].clear();
    // Theorem-like counters within this heading or one below start again.
    for (const auto &theorem : run.references.theorem_kinds)
        if (theorem.second.within >= level)
            c.theorems[theorem.second.counter] = 0;
    return kind;
}

}  // namespace

void heading(numbering &c, int level, const std::string &title)
{
    if (level == 1 && !run.references.chapters)
        return;
    // Below the depth \setcounter{secnumdepth} gives, a heading counts
    // nothing and a label in it takes the number of the one it is in, and
    // its title, as nameref has it.
    if (level - 1 > c.secnumdepth) {
        set_current(c, c.current, static_cast<label_kind>(c.current_kind), title.substr(0, TITLE_BOUND),
                    c.current_name);
        return;
    }
    const label_kind kind = step_heading(c, level);
    set_current(c, c.heading_numbers[level], kind, title.substr(0, TITLE_BOUND));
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

namespace {

// The number of a theorem-like kind's counter as it stands, "2.1".
std::string theorem_number(numbering &c, const theorem_kind &kind)
{
    const auto &kinds = run.references.theorem_kinds;
    // A counter shared with another counts within that one's heading.
    const auto owner = kinds.find(kind.counter);
    const int within = owner == kinds.end() ? kind.within : owner->second.within;
    std::string number = std::to_string(c.theorems[kind.counter]);
    if (within > 0 && !c.heading_numbers[within].empty())
        number = c.heading_numbers[within] + "." + number;
    return number;
}

}  // namespace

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
    ++c.theorems[kind.counter];
    reset_within(c, kind.counter);
    const std::string number = theorem_number(c, kind);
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

bool numbered_rows(const char *env)
{
    static const char *const rows[] = {"align", "gather", "eqnarray", "flalign", "alignat", "xalignat"};
    for (const char *r : rows)
        if (strcmp(env, r) == 0)
            return true;
    return false;
}

// ---- counters by name ------------------------------------------------------

namespace {

// The counters \newcounter defined that `counter` resets, and those they
// reset in turn, start again: LaTeX steps each from -1.
void reset_within(numbering &c, const std::string &counter)
{
    const auto &defined = run.references.counters_within;
    if (defined.empty())
        return;
    for (const auto &own : defined)
        if (own.second == counter) {
            c.counters[own.first] = 0;
            reset_within(c, own.first);
        }
}

// The theorem-like kind that counts on `counter`, or null.
const theorem_kind *theorem_counting(const std::string &counter)
{
    const auto &kinds = run.references.theorem_kinds;
    const auto found = kinds.find(counter);
    return found != kinds.end() && !found->second.counter.empty() ? &found->second : nullptr;
}

// The value of the counter `name`, or null where the document has none of
// that name that is counted here (page, tocdepth, a package's).
int *counter_of(numbering &c, const std::string &name)
{
    static const char *const enumerate[] = {"enumi", "enumii", "enumiii", "enumiv"};
    switch (heading_level(name)) {
    case 1: return run.references.chapters ? &c.chapter : nullptr;
    case 2: return &c.section;
    case 3: return &c.subsection;
    case 4: return &c.subsubsection;
    default: break;
    }
    if (name == "figure")
        return &c.figure;
    if (name == "table")
        return &c.table;
    if (name == "equation")
        return &c.equation;
    if (name == "footnote")
        return &c.footnote;
    for (int depth = 0; depth < 4; ++depth)
        if (name == enumerate[depth])
            return &c.items[depth];
    if (run.references.counters_within.count(name))
        return &c.counters[name];
    if (const theorem_kind *kind = theorem_counting(name))
        return &c.theorems[kind->counter];
    return nullptr;
}

// What a label takes a counter stepped by \refstepcounter for.
label_kind kind_of_counter(const std::string &name)
{
    if (name == "figure")
        return KIND_FIGURE;
    if (name == "table")
        return KIND_TABLE;
    if (name == "equation")
        return KIND_EQUATION;
    if (name == "footnote")
        return KIND_FOOTNOTE;
    if (name.compare(0, 4, "enum") == 0)
        return KIND_ITEM;
    return theorem_counting(name) ? KIND_THEOREM : KIND_NONE;
}

// The value given as \setcounter's second argument: an integer with an
// optional sign or \value{name}; false for any other.
bool counter_value(numbering &c, const std::string &text, long long &value)
{
    size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string::npos)
        return false;
    if (text.compare(i, 6, "\\value") == 0) {
        i = text.find_first_not_of(" \t\n", i + 6);
        const size_t close = i == std::string::npos || text[i] != '{' ? std::string::npos : text.find('}', i);
        if (close == std::string::npos || text.find_first_not_of(" \t\n", close + 1) != std::string::npos)
            return false;
        const int *n = counter_of(c, text.substr(i + 1, close - i - 1));
        if (n)
            value = *n;
        return n != nullptr;
    }
    // TeX takes blanks after the sign.
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        i = text.find_first_not_of(" \t\n", i + 1);
    if (i == std::string::npos)
        return false;
    const size_t digits = text.find_first_not_of("0123456789", i);
    const size_t end = digits == std::string::npos ? text.size() : digits;
    if (end == i || end - i > 10 || text.find_first_not_of(" \t\n", end) != std::string::npos)
        return false;
    value = std::stoll(text.substr(i, end - i));
    if (negative)
        value = -value;
    return true;
}

// An integer as TeX keeps one.
int bounded(long long n)
{
    return static_cast<int>(std::max<long long>(-INT_MAX, std::min<long long>(INT_MAX, n)));
}

}  // namespace

void define_counter(const std::string &name, const std::string &within)
{
    auto &defined = run.references.counters_within;
    // One defined already, a built-in one among them, stays as it is; the
    // counter it counts within has to be there before it.
    numbering scratch;
    if (name.empty() || defined.size() >= 10000 || counter_of(scratch, name) || heading_level(name) ||
        (!within.empty() && !counter_of(scratch, within)))
        return;
    defined.emplace(name, within);
}

void set_counter(numbering &c, const std::string &name, const std::string &value, bool add)
{
    long long n = 0;
    if (!counter_value(c, value, n))
        return;
    if (name == "secnumdepth") {
        const int depth = c.secnumdepth != INT_MAX ? c.secnumdepth : run.references.chapters ? 2 : 3;
        c.secnumdepth = bounded(add ? depth + n : n);
        return;
    }
    if (int *counter = counter_of(c, name))
        *counter = bounded(add ? *counter + n : n);
}

void step_counter(numbering &c, const std::string &name, bool ref)
{
    const int level = heading_level(name);
    label_kind kind = KIND_NONE;
    if (level > 0) {
        if (level == 1 && !run.references.chapters)
            return;
        kind = step_heading(c, level);
    } else {
        int *counter = counter_of(c, name);
        if (!counter)
            return;
        *counter = bounded(*counter + 1LL);
        reset_within(c, name);
        kind = kind_of_counter(name);
    }
    if (ref) {
        const theorem_kind *theorem = theorem_counting(name);
        set_current(c, counter_text(c, name), kind, {}, theorem ? theorem->title : std::string());
    }
}

std::string counter_in_form(numbering &c, const std::string &name, int form)
{
    const int *counter = counter_of(c, name);
    if (!counter)
        return {};
    const int n = *counter;
    switch (form) {
    case 'l':
    case 'L':
        // LaTeX has letters for 1 to 26 alone.
        return n >= 1 && n <= 26 ? std::string(1, static_cast<char>((form == 'l' ? 'a' : 'A') + n - 1))
                                 : std::string();
    case 'r':
    case 'R': {
        // A number too large for a reader's numerals stays in digits.
        std::string text = n > 100000 ? std::to_string(n) : roman_of(n);
        if (form == 'R')
            for (char &ch : text)
                ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        return text;
    }
    default: return std::to_string(n);
    }
}

std::string counter_text(numbering &c, const std::string &name)
{
    static const char enumerate_forms[] = {'a', 'l', 'r', 'L'};
    const int level = heading_level(name);
    if (level > 0)
        return level == 1 && !run.references.chapters ? std::string() : heading_text(c, level);
    const int *counter = counter_of(c, name);
    if (!counter)
        return {};
    if (name == "figure" || name == "table" || name == "equation")
        return within_chapter(c, *counter);
    if (counter >= c.items && counter < c.items + 4)
        return counter_in_form(c, name, enumerate_forms[counter - c.items]);
    if (const theorem_kind *kind = theorem_counting(name))
        return theorem_number(c, *kind);
    // \newcounter's within resets the counter alone: its text stays \arabic.
    return std::to_string(*counter);
}

bool is_counter(numbering &c, const std::string &name)
{
    return counter_of(c, name) != nullptr;
}
