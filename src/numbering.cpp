// -x: what the document numbers (see numbering.h), and the theorem-like
// kinds and numbered rows that the conversion and the read ahead count alike.
#include "numbering.h"

#include <cstring>
#include <string>

#include "argument_text.h"
#include "reference_store.h"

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
