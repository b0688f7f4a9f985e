// The structure of table environments as the writer's calls: the column
// format read ahead of its argument, and the cells and rows that `&` and
// `\\` end at the level of the table's own text.
#ifndef PAXDOC_TABLE_STRUCTURE_H
#define PAXDOC_TABLE_STRUCTURE_H

#include <string_view>

#include "writer.h"

// The text of a column format (without its braces), "l|p{3cm}c", as the
// columns it makes.
void read_column_format(std::string_view format_text, table_format &format);
// A length of the source ("3cm", "0.4\linewidth") in points and line
// widths; none where it is no length.
table_length read_length(std::string_view text);

// A table begins: its column format is the next braced argument, after a
// total width when `with_width` and an optional argument.  Nothing of the
// input is read.
void table_begins(bool with_width);
// A tabbing environment begins, as a table without a column format.
void tabbing_begins();
// \= or \>: in a tabbing environment's own text, its cell ends.
void tab_stop_here();
// The table that began at this level ends.
void table_ends();
// "&": true when it ended a cell of the table being converted.
bool cell_ends_here();
// "\\": the row of the table being converted ends, and the next begins.
void row_ends_here();
void row_begins_here();
// 'h' \endhead, 'F' \endfirsthead, 'o' \endfoot, 'L' \endlastfoot, or 'm' a
// \midrule that may close a heading.
void heading_ends_here(int kind);
// \multicolumn: the cell spans `n` columns.
void cell_spans_columns(int n);
// \multirow: the row count is read ahead.
void cell_rows_ahead();

#endif
