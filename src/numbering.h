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

#endif
