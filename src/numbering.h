// -x: what the document numbers, counted as its class counts it, on a
// numbering of the conversion's or of the read ahead's own: headings,
// appendices, floats, equations, items, theorem-like environments and
// bibliography entries, and the number, kind and title a label takes.
#ifndef PAXDOC_NUMBERING_H
#define PAXDOC_NUMBERING_H

#include <string>

#include "references.h"
#include "run_state.h"

std::string letter_of(int n);
std::string roman_of(int n);
std::string chapter_text(const numbering &c);
// Figures, tables and equations count within chapters where the class has them.
std::string within_chapter(const numbering &c, int n);
// What a label takes from now on.
void set_current(numbering &c, std::string number, label_kind kind, std::string title = {}, std::string name = {});

// The number of the heading at `level` as the counters stand, "2.1".
std::string heading_text(const numbering &c, int level);
// A heading: level 1 a chapter, 2 a section, 3 and 4 below.
void heading(numbering &c, int level, const std::string &title);
// The heading level a counter's name stands for, as \newtheorem's last
// argument names it.
int heading_level(const std::string &counter);
// A theorem-like environment `name` begins: its heading, "Lemma 2.1".
std::string theorem(numbering &c, const std::string &name);
void appendix(numbering &c);
void caption(numbering &c, bool figure, const std::string &title);
void equation(numbering &c);
void uncount(numbering &c);
void item(numbering &c);
// An environment that counts begins (save) and ends (restore): the label's
// value comes back as LaTeX's groups restore it.
void save(numbering &c);
void restore(numbering &c);
// A bibliography entry: its label, the optional one or the next number.
std::string bibitem(numbering &c, const std::string &optional);

// The environment numbers each of its rows (align, gather ...).
bool numbered_rows(const char *env);
// \newtheorem{name}[shared]{title}[within]: an environment `name` whose
// heading is `title`, numbered on its own counter or that of the
// environment `shared`, within the numbers of the heading `within`
// (section, chapter...).
void define_theorem(const std::string &name, const std::string &title, const std::string &shared,
                    const std::string &within);

// ---- counters by name: the built-in ones this numbering counts (the
// headings', figure, table, equation, footnote, enumi to enumiv, the
// theorem-like kinds') and those \newcounter defines ----
// \newcounter{name}[within]: a counter that `within` resets; one there
// already stays as it is.
void define_counter(const std::string &name, const std::string &within);
// \setcounter (`add`: \addtocounter) with `value` as the source has it,
// an integer or \value{name}; any other leaves the counter as it is.
// secnumdepth is honoured too: the headings below it count nothing.
void set_counter(numbering &c, const std::string &name, const std::string &value, bool add);
// \stepcounter (`ref`: \refstepcounter, whose text a label then takes),
// which resets the counters within it.
void step_counter(numbering &c, const std::string &name, bool ref);
// \arabic{name} ('a'), \roman ('r'), \Roman ('R'), \alph ('l'),
// \Alph ('L'); empty for no counter.
std::string counter_in_form(numbering &c, const std::string &name, int form);
// \thename as the class has it ("2.1" for a subsection); empty for no counter.
std::string counter_text(numbering &c, const std::string &name);
bool is_counter(numbering &c, const std::string &name);

#endif
