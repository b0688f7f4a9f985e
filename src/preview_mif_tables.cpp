// The MIF reader's tables: a <Tbl> as an HTML table, its column widths,
// its title, heading, body and footing rows, cells that straddle rows and
// columns, gathered in memory until its anchor places it.
#include "preview_mif_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "preview_body.h"
#include "preview_html.h"
#include "preview_mif_anchors.h"
#include "preview_mif_text.h"
#include "preview_mif_tokens.h"
#include "preview_problems.h"

namespace {

constexpr long MAX_COLUMNS = 1024;         // columns of a table shown
constexpr long MAX_STRADDLE = 100000;      // rows or columns a cell straddles at most

// The shape of the table being read.
struct table_shape {
    long columns;                  // TblNumColumns, or MAX_COLUMNS when it was not given
    bool counted;                  // it was given: rows are checked against it
    std::vector<double> widths;    // TblColumnWidth in points
    bool columns_shown = false;    // the widths are written
};

// A cell: its straddles (clamped to the `room` left in the row), then its paragraphs.
void read_cell(preview_run &r, long line, long room, long *columns, long *rows)
{
    *columns = *rows = 1;
    // The <td> is held back until the first content or the end of the cell, because its span
    // attributes depend on the <CellColumns> and <CellRows> read before that point.
    bool open = false;
    auto open_cell = [&]() {
        if (open)
            return;
        open = true;
        // With two columns left in the row, a <CellColumns 5> is reported and written as colspan
        // 2.
        if (*columns > room) {
            report(r, line, "<CellColumns " + std::to_string(*columns) + "> runs past the table's last column");
            *columns = room;
        }
        std::string td = "<td";
        if (*columns > 1)
            td += " colspan=\"" + std::to_string(*columns) + "\"";
        if (*rows > 1)
            td += " rowspan=\"" + std::to_string(*rows) + "\"";
        put(r.body.out, td + ">");
    };
    while (next_child(r, "Cell", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "CellColumns" || child == "CellRows") {
            long n = number_value(r, child, at);
            // An unreadable number comes back as -1 and fails this test, so the straddle stays at
            // 1.
            if (n >= 1)
                *(child == "CellColumns" ? columns : rows) = std::min(n, MAX_STRADDLE);
        } else if (child == "CellContent") {
            open_cell();
            read_content(r, child, at);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    // A cell without content still needs its <td>, or the cells after it would move one column to
    // the left.
    open_cell();
    put(r.body.out, "</td>");
}

// A row: one cell per column, those under a straddle written empty and
// not shown. `below` counts, per column, the rows a straddle from above
// still covers.
void read_row(preview_run &r, long line, table_shape &shape, std::vector<long> &below)
{
    size_t n = size_t(shape.columns);
    std::vector<bool> covered(n);
    std::vector<long> straddle(n, 0);
    // `covered` holds for this row alone. It starts with the columns that straddles from earlier
    // rows reach into, and grows as this row's own cells straddle.
    for (size_t c = 0; c < n; ++c)
        covered[c] = below[c] > 0;
    put(r.body.out, "<tr>");
    size_t col = 0;
    bool too_many = false;
    while (next_child(r, "Row", line)) {
        long at = r.mif.tok_line;
        if (r.mif.text != "Cell") {
            skip_rest(r, r.mif.text, at, false);
            continue;
        }
        if (col >= n) {
            // Surplus cells are each skipped to their end, but reported once per row.
            if (!too_many)
                report(r, at, "a row with more cells than the table's " + std::to_string(n) + " columns: dropped");
            too_many = true;
            skip_rest(r, "Cell", at, false);
            continue;
        }
        // A cell under a straddle is still present in the file, so it is read past and counted as
        // a column, while no <td> is written for it.
        if (covered[col]) {
            skip_rest(r, "Cell", at, false);
            ++col;
            continue;
        }
        long columns, rows;
        read_cell(r, at, long(n - col), &columns, &rows);
        // A cell at column 1 with 2 columns and 3 rows marks columns 1 and 2 as covered and notes
        // 2 further rows for each. The file's next cell, at column 2, is then skipped by the test
        // above.
        for (size_t c = col; c < col + size_t(columns); ++c) {
            covered[c] = true;
            straddle[c] = rows - 1;
        }
        // Moves on by one column whatever the straddle, since the covered cells follow as
        // statements of their own.
        ++col;
    }
    // Without a given count `n` is MAX_COLUMNS, and checking against it would pad each row to 1024
    // cells. With one, a short row is filled up, except in columns that a straddle already
    // occupies.
    if (shape.counted && col < n) {
        report(r, line, "a row of " + std::to_string(col) + " cells in a table of " + std::to_string(n) + " columns");
        for (size_t c = col; c < n; ++c)
            if (!covered[c])
                put(r.body.out, "<td class=\"hole\"></td>");
    }
    put(r.body.out, "</tr>\n");
    // The row just written uses up one of the rows still covered from above; new straddles are
    // stored after that, or they would lose a row at once. A cell of 3 rows leaves 2 here, then 1,
    // then 0.
    for (size_t c = 0; c < n; ++c) {
        if (below[c] > 0)
            --below[c];
        if (straddle[c] > 0)
            below[c] = straddle[c];
    }
}

void read_rows(preview_run &r, const std::string &name, long line, table_shape &shape)
{
    // The column widths belong before the first row group, so they are written once, on the first
    // call for the table. From then on read_tbl refuses a new column count.
    if (!shape.columns_shown) {
        shape.columns_shown = true;
        if (!shape.counted)
            report(r, line, "rows before the table's <TblNumColumns>");
        if (!shape.widths.empty()) {
            std::string cols = "<colgroup>";
            for (double w : shape.widths) {
                char b[64];
                snprintf(b, sizeof b, "<col style=\"width:%.4gpt\">", std::fmax(1, std::fmin(2000, w)));
                cols += b;
            }
            put(r.body.out, cols + "</colgroup>\n");
        }
    }
    const char *group = name == "TblH" ? "thead" : name == "TblF" ? "tfoot" : "tbody";
    put(r.body.out, std::string("<") + group + ">\n");
    // Counted afresh for each group, so a straddle does not carry on from the heading into the
    // body. What is left over at the end is reported below.
    std::vector<long> below(size_t(shape.columns), 0);
    while (next_child(r, name, line)) {
        long at = r.mif.tok_line;
        if (r.mif.text == "Row")
            read_row(r, at, shape, below);
        else
            skip_rest(r, r.mif.text, at, false);
    }
    for (long b : below) {
        if (b > 0) {
            // One report per group is enough, however many columns the straddle takes up.
            report(r, line, "a <CellRows> straddle runs past the last row of <" + name + ">");
            break;
        }
    }
    put(r.body.out, std::string("</") + group + ">\n");
}

}  // namespace

// The rows are written to r.body.out as usual, but under a capture that turns them into a string.
// The table is put together from that string, the caption and the ID once all children have been
// read, since these may come in any order.
void read_tbl(preview_run &r, long line)
{
    long id = -1;
    std::string tag, caption;
    table_shape shape = {MAX_COLUMNS, false, {}};
    body_capture saved;
    // A count and not a flag, because captures nest: a note inside a cell raises it to 2 and
    // brings it back to 1.
    ++r.mif.captures;
    begin_capture(r, saved);
    while (next_child(r, "Tbl", line)) {
        std::string child = r.mif.text;
        long at = r.mif.tok_line;
        if (child == "TblID") {
            id = number_value(r, child, at);
        } else if (child == "TblTag") {
            tag = string_value(r, child, at);
        } else if (child == "TblNumColumns") {
            long n = number_value(r, child, at);
            if (shape.columns_shown) {
                report(r, at, "<TblNumColumns> after the rows");
            } else if (n < 1 || n > MAX_COLUMNS) {
                // The shape is left uncounted, so rows are cut at 1024 columns but not checked for
                // missing cells.
                report(r, at, "a table of " + std::to_string(n) + " columns: the first " + std::to_string(MAX_COLUMNS)
                       + " are shown");
            } else {
                shape.columns = n;
                shape.counted = true;
            }
        } else if (child == "TblColumnWidth") {
            double w;
            // The measure is read first, so that the statement is used up even when the list of
            // widths is full.
            if (measure_value(r, child, at, &w) && shape.widths.size() < size_t(MAX_COLUMNS))
                shape.widths.push_back(w);
        } else if (child == "TblTitle") {
            while (next_child(r, child, at)) {
                long sub_at = r.mif.tok_line;
                if (r.mif.text != "TblTitleContent") {
                    skip_rest(r, r.mif.text, sub_at, false);
                    continue;
                }
                // The title gets a capture of its own inside the table's, which keeps it out of
                // the rows and lets it go into the <caption> ahead of them. Several title contents
                // are joined.
                body_capture title;
                begin_capture(r, title);
                read_content(r, "TblTitleContent", sub_at);
                caption += end_capture(r, title);
            }
        } else if (child == "TblH" || child == "TblBody" || child == "TblF") {
            read_rows(r, child, at, shape);
        } else if (child == "Notes") {
            read_notes(r, at);
        } else {
            skip_rest(r, child, at, false);
        }
    }
    // The capture must end before the ID is checked: a table that is then refused would otherwise
    // leave the output still redirected.
    std::string rows = end_capture(r, saved);
    --r.mif.captures;
    if (shape.counted && shape.widths.size() > size_t(shape.columns))
        report(r, line, "more column widths than the table's columns");
    if (!new_id(r, line, id, r.mif.tables, "Tbl", "TblID"))
        return;
    std::string html = "<table class=\"tb\" title=\"";
    html_text(html, "Table " + std::to_string(id) + (tag.empty() ? "" : ": " + tag), MAX_TITLE);
    html += "\">";
    if (!caption.empty())
        html += "<caption>" + caption + "</caption>";
    r.mif.tables[id] = {html + "\n" + rows + "</table>\n", line, false};
}
