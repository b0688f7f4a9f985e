// -x: what LaTeX prints for references, citations and footnotes.  The
// labels and bibliography labels of NAME.aux beside the source are LaTeX's
// own answer; without them, what the document numbers is counted as its
// class counts it, and a label takes the number of the innermost numbered
// thing open.  A label referred to before it is met is found by reading
// the sources ahead once, counting as the conversion does.
#ifndef PAXDOC_REFERENCES_H
#define PAXDOC_REFERENCES_H

#include <string>
#include <string_view>
#include <vector>

#include "writer.h"

// What a label marks, which \autoref and \cref name.
enum label_kind : unsigned char {
    KIND_NONE,
    KIND_CHAPTER,
    KIND_SECTION,
    KIND_SUBSECTION,
    KIND_SUBSUBSECTION,
    KIND_APPENDIX,
    KIND_FIGURE,
    KIND_TABLE,
    KIND_EQUATION,
    KIND_ITEM,
    KIND_FOOTNOTE,
    KIND_THEOREM,  // a theorem-like environment, named by its heading
};

// Reads the .aux beside the source named `source` (null: standard input,
// which has none).
void begin_references(const char *source);
// The class numbers chapters (report, book), or not (article).
void note_numbering_class(bool chapters);

// ---- what the document numbers, as the conversion meets it -----------------
// A numbered heading: level 1 a chapter, 2 a section, 3 and 4 below;
// `title` as the source has it.
void count_heading(int level, const std::string &title);
void count_appendix();
// A figure (else a table) begins; it ends.
void begin_float(bool figure);
void end_float();
// A caption, of the innermost figure or table open; `title` as the source
// has it.
void count_caption(const std::string &title);
void count_equation();
// \nonumber, \notag: the row being counted gets no number.
void uncount_equation();
void begin_enumerate();
void end_enumerate();
void count_item();
// An environment begins and ends: the label's value comes back at its end.
void save_current_label();
void restore_current_label();
// An environment \newtheorem defined begins (it ends as any does); returns
// the heading it prints, "Theorem 1.2", or empty where `name` is none.
std::string count_theorem(const std::string &name);
// A \label: the value it takes now.
void record_label(const std::string &name);
// A bibliography entry with key `key`, and its optional label (empty: none);
// returns the label it prints.
std::string count_bibitem(const std::string &key, const std::string &optional);
// The bibliography begins: its entries count from 1.
void begin_bibliography();
// The next footnote's number, and the current one.
int count_footnote();
int current_footnote();
// \newcounter{name}[within]; \setcounter and \addtocounter (`add`), `value`
// as the source has it; \stepcounter and \refstepcounter (`ref`).
void count_new_counter(const std::string &name, const std::string &within);
void count_set_counter(const std::string &name, const std::string &value, bool add);
void count_step_counter(const std::string &name, bool ref);

// ---- what counters print ----------------------------------------------------
// \arabic{name} and its kin, `form` as for counter_in_form (numbering.h).
std::string printed_counter(const std::string &name, int form);
// \thename for the control sequence `control_sequence` ("\thestep"): false
// where it names no counter.
bool printed_counter_text(std::string_view control_sequence, std::string &text);

// ---- what references and citations print --------------------------------
// A piece of what a reference prints: text, or the text of a reference to
// `target` (a label, or "cite:KEY" for a bibliography entry).  `ahead`: the
// target is not met yet but known to come.
struct printed_piece {
    std::string text;
    std::string target;  // empty for plain text
    xref_format format;
    bool ahead;
};
// `form`: 'r' \ref, 'e' \eqref, 'g' \pageref, 'a' \autoref, 'c' \cref,
// 'C' \Cref, 'n' \nameref; `names` the labels, separated by commas.
std::vector<printed_piece> printed_reference(int form, const std::string &names);
// `form`: 'c' \cite, 'p' \citep, 't' \citet, 'a' \citeauthor, 'y' \citeyear;
// `before` and `after` the optional notes (natbib's first is the one before).
std::vector<printed_piece> printed_citation(int form, const std::string &keys, const std::string &before,
                                            const std::string &after);
// The bibliography's marker name for `key`.
std::string citation_target(const std::string &key);

#endif
