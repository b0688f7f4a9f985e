// The MIF writer's tables: each a Tbl gathered in a file of its own, its
// rows held while they may be its heading or a cell above spans them; the
// anchors of tables in a float's text; a float's caption held as a table's
// title.
#include <algorithm>
#include "mif_output.h"
#include "mml-defs.h"

namespace mif {

namespace {

// Rows of a table's beginning are held until it is known whether they are
// its heading; at most this many.
constexpr size_t HELD_HEADING_ROWS = 16;

}  // namespace

void mif_output::release_caption()
{
    if (caption_state == CAPTION_HELD) {
        close_para();
        caption_state = NO_CAPTION;
        if (caption_first) {
            put(held_caption.data(), caption_opening);
            put(" <TextRectID 10>", 16);
            put(held_caption.data() + caption_opening, held_caption.size() - caption_opening);
            first_para = false;
        } else {
            put(held_caption.data(), held_caption.size());
        }
        held_caption.clear();
    }
    caption_state = NO_CAPTION;
}

__attribute__((cold)) void mif_output::follow_held_anchors()
{
    for (auto held = anchors_held.begin(); held != anchors_held.end();) {
        const filling_fate fate = fate_of_filling(FLOAT_BUFFER, held->second);
        if (fate == FILLING_LOST)
            anchors_lost.push_back(held->first);
        if (fate == FILLING_HELD)
            ++held;
        else
            held = anchors_held.erase(held);
    }
}

// Output moves within a table whose anchor waits in a float's text:
// the float's buffer may now be begun anew, or put into itself, and
// its text placed more than once or never.  The paragraph the table
// stands in ends there, whole, without the anchor, which goes to the
// end of the flow.
__attribute__((cold)) void mif_output::release_table_anchor()
{
    table.anchor_held = false;
    for (auto held = anchors_held.begin(); held != anchors_held.end(); ++held)
        if (held->first == table.id) {
            anchors_held.erase(held);
            break;
        }
    anchors_lost.push_back(table.id);
    para_state &flow = table.flow;
    flow.line.size = table.anchor_at;
    emit(flow.marked_lines.data(), flow.marked_lines.size());
    flow.marks.clear();
    flow.marked_lines.clear();
    emit(flow.line.data(), flow.line.size);
    flow.line.clear();
    emit(" >\n>\n", 5);
    flow.in_para = false;
    flow.first_para = true;
}

void mif_output::put_table_anchor(int id)
{
    line.put("  <ATbl ");
    line.put_number(id);
    line.put(">\n");
}

// Into the cell being written, or its notes; between rows nothing goes.
__attribute__((cold)) void mif_output::put_in_table(const char *s, size_t n)
{
    if (table.in_cell)
        (in_note ? table.row.back().notes : table.row.back().paras).append(s, n);
}

void mif_output::tab_stop()
{
    trim_white_space();
    tab();
}

// The tables' calls are few beside those of text: they are marked cold, so
// that the compiler keeps its inlining for the path of text.

// A table begins: a Tbl, anchored in the paragraph where it stands, unless
// it has to be text.
__attribute__((cold)) void mif_output::table_begin(const table_format &format)
{
    if (table.open || text_tables > 0 || output_suppressed() || in_marker_text() || in_note ||
        (output_buffer() != 0 && output_buffer() != FLOAT_BUFFER)) {
        ++text_tables;
        text_tab_stops.push_back(format.tab_stops);
        return;
    }
    if (!tables && !(tables = open_gathering_file(tables_buffer)))
        OOPS<MSG_TEMP_NOT_CREATED>();
    table = table_being_written();
    if (caption_state == CAPTION_HELD) {
        // The caption above the table is its title; the anchor stands in a
        // paragraph of the text around.
        close_para();
        table.title.paras = std::move(held_caption);
        held_caption.clear();
        caption_state = NO_CAPTION;
        open_para(tag_before_caption ? tag_before_caption : "<B1Text>");
    }
    caption_state = NO_CAPTION;
    begin_content();
    flush_text();
    table.open = true;
    table.id = ++table_count;
    table.format = format;
    tabbing_tables = tabbing_tables || format.tab_stops;
    table.cell_tag = current_env()->paratag ? current_env()->paratag : "<ETable>";
    get_para_format(table.cell_tag);  // in the catalog, for empty cells
    table.anchor_at = line.size;
    put_table_anchor(table.id);
    if (output_buffer() == FLOAT_BUFFER) {
        anchors_held.emplace_back(table.id, buffer_filling(FLOAT_BUFFER));
        table.anchor_held = true;
    }
    table.flow = std::move(static_cast<para_state &>(*this));
    static_cast<para_state &>(*this) = para_state();
}

__attribute__((cold)) void mif_output::table_end()
{
    if (text_table()) {
        if (text_tables > 0) {
            --text_tables;
            text_tab_stops.pop_back();
        }
        return;
    }
    // The row begun after the last row's end holds nothing.
    if (table.row_pending) {
        const std::vector<table_cell> &last = table.last_row;
        if (!(last.size() == 1 && last[0].paras.empty() && last[0].notes.empty()))
            table.held.push_back(std::move(table.last_row));
        table.row_pending = false;
    }
    if (table.parts_open || !table.section)
        close_parts();
    write_rows(true);
    if (table.body_rows == 0) {
        std::vector<table_cell> empty(1);
        std::string row;
        write_row(empty, 1, row);
        fwrite(row.data(), 1, row.size(), tables);
    }
    close_section();
    if (!table.footing.empty())
        fprintf(tables, "  <TblF\n%s  >\n", table.footing.c_str());
    fputs(" >\n", tables);
    table.open = false;
    // Text after the table begins a paragraph, as after its rows in MML,
    // and the line it ends in holds nothing more.
    static_cast<para_state &>(*this) = std::move(table.flow);
    new_para_due = true;
    line_content = false;
    table = table_being_written();
}

__attribute__((cold)) void mif_output::row_begin()
{
    if (!text_table())
        table.row.clear();
}

__attribute__((cold)) void mif_output::row_end()
{
    if (text_table())
        return;
    // A caption's cell goes to the title; a row of nothing else is none.
    const size_t cells = table.row.size();
    for (auto cell = table.row.begin(); cell != table.row.end();)
        if (cell->title) {
            table.title.paras += cell->paras;
            table.title.notes += cell->notes;
            cell = table.row.erase(cell);
        } else {
            ++cell;
        }
    if (table.row.empty() && cells > 0)
        return;
    if (table.row_pending)
        table.held.push_back(std::move(table.last_row));
    table.last_row = std::move(table.row);
    table.row.clear();
    table.row_pending = true;
    // A tabbing environment's rows are held to its end, which the widest
    // of them gives its columns.
    if (table.parts_open && table.held.size() >= HELD_HEADING_ROWS && !table.format.tab_stops)
        close_parts();
    if (!table.parts_open)
        write_rows(false);
}

__attribute__((cold)) void mif_output::cell_begin(int column)
{
    if (text_table()) {
        if (column > 0 && !in_text_tabbing())
            tab_stop();
        return;
    }
    table.row.emplace_back().paras.reserve(256);
    // A fresh paragraph state, the line's storage kept from cell to cell.
    mif_buffer storage = std::move(line);
    static_cast<para_state &>(*this) = para_state();
    line = std::move(storage);
    line.clear();
    table.in_cell = true;
}

// \kill in a tabbing environment: the row so far sets tab stops and
// shows nothing; its cells go, and the row begins again.
__attribute__((cold)) void mif_output::drop_tabbing_row()
{
    for (table_cell &cell : table.row)
        forget_labels(cell.labels);
    table.row.clear();
    table.in_cell = false;
    cell_begin(0);
}

__attribute__((cold)) void mif_output::cell_end()
{
    if (text_table())
        return;
    trim_white_space();
    close_para();
    table.in_cell = false;
}

__attribute__((cold)) void mif_output::cell_columns(int n)
{
    if (!in_cell() || text_tables > 0) {
        for (int i = 1; i < n && i < 64 && !in_text_tabbing(); ++i)
            tab_stop();
        return;
    }
    table.row.back().columns = std::max(n, 1);
}

__attribute__((cold)) void mif_output::cell_rows(int n)
{
    if (in_cell() && text_tables == 0)
        table.row.back().rows = std::max(n, 1);
}

// longtable's \endhead and its kin end the row they stand in, if it has
// anything in it.
void mif_output::end_row_with_content()
{
    if (table.row.size() > 1 || in_para || (!table.row.empty() && !table.row.back().paras.empty())) {
        cell_end();
        row_end();
        row_begin();
        cell_begin(0);
    }
    if (table.row_pending) {
        table.held.push_back(std::move(table.last_row));
        table.row_pending = false;
    }
}

// The rows held are the heading: the first page's, or the others' (which
// the first page's, when there is one, makes superfluous).
__attribute__((cold)) void mif_output::heading_end(bool first)
{
    if (text_table() || !table.parts_open)
        return;
    end_row_with_content();
    if (first || (!table.first_heading && table.heading.empty())) {
        forget_rows(table.heading);
        table.heading = std::move(table.held);
    }
    table.first_heading = table.first_heading || first;
    forget_rows(table.held);
}

// The rows held are the body's from here on: the heading goes first.
void mif_output::close_parts()
{
    table.parts_open = false;
    if (!table.heading.empty()) {
        std::swap(table.heading, table.held);
        open_section("TblH");
        write_rows(true);
        close_section();
        table.held = std::move(table.heading);
        table.heading.clear();
    }
    open_section("TblBody");
}

// The rows held since the heading are the footing: of every page, or of
// the last (`last`), which wins, as the footing FrameMaker repeats ends
// the table too.
__attribute__((cold)) void mif_output::footing_end(bool last)
{
    if (text_table() || !table.parts_open)
        return;
    end_row_with_content();
    if (!table.columns)
        write_table_header();
    if (last || table.footing.empty()) {
        forget_labels(table.footing_labels);
        for (const auto &row : table.held)
            for (const table_cell &cell : row)
                table.footing_labels.insert(table.footing_labels.end(), cell.labels.begin(), cell.labels.end());
        table.footing.clear();
        write_rows(true, &table.footing);
    }
    forget_rows(table.held);
}

// The Tbl's opening: its columns (as the format gives them, or as many as
// the widest row held has) and their widths.
__attribute__((cold)) void mif_output::write_table_header()
{
    const std::vector<table_column> &columns = table.format.columns;
    int count = static_cast<int>(columns.size());
    if (count == 0)
        for (const auto &row : table.held) {
            int spanned = 0;
            for (const table_cell &cell : row)
                spanned += cell.columns;
            count = std::max(count, spanned);
        }
    table.columns = std::max(count, 1);
    table.rows_below.assign(static_cast<size_t>(table.columns), 0);
    fprintf(tables, " <Tbl <TblID %d> <TblTag `%s'> <TblNumColumns %d>\n", table.id,
            table.format.tab_stops ? "Tabbing" : "Format A", table.columns);
    if (!table.title.paras.empty()) {
        fputs("  <TblTitle <TblTitleContent\n", tables);
        if (!table.title.notes.empty())
            fprintf(tables, "<Notes\n%s>\n", table.title.notes.c_str());
        fputs(table.title.paras.c_str(), tables);
        fputs("  >\n  >\n", tables);
    }
    const table_length &total = table.format.total;
    const float width = total.given() ? total.points + total.line_widths * TEXT_WIDTH : TEXT_WIDTH;
    float fixed = 0;
    int shares = 0;
    for (const table_column &column : columns) {
        if (column.width.given())
            fixed += column.width.points + column.width.line_widths * TEXT_WIDTH;
        else
            ++shares;
    }
    if (columns.empty())
        shares = table.columns;
    // Columns without a width share what the others leave, a little at least.
    const float share = shares > 0 ? std::max((width - fixed) / static_cast<float>(shares), 18.0f) : 0;
    for (int c = 0; c < table.columns; ++c) {
        float w = share;
        if (static_cast<size_t>(c) < columns.size() && columns[static_cast<size_t>(c)].width.given())
            w = columns[static_cast<size_t>(c)].width.points + columns[static_cast<size_t>(c)].width.line_widths * TEXT_WIDTH;
        fprintf(tables, "  <TblColumnWidth %.2fpt>\n", static_cast<double>(std::max(w, 1.0f)));
    }
}

__attribute__((cold)) void mif_output::open_section(const char *section)
{
    if (!table.columns)
        write_table_header();
    if (table.section && strcmp(table.section, section) == 0)
        return;
    close_section();
    fprintf(tables, "  <%s\n", section);
    table.section = section;
}

__attribute__((cold)) void mif_output::close_section()
{
    if (table.section)
        fputs("  >\n", tables);
    table.section = nullptr;
}

// Writes the rows held that can go: all of them at the end of a section,
// else those that no cell above them spans past the rows held.
__attribute__((cold)) void mif_output::write_rows(bool section_end, std::string *into)
{
    std::string rows;
    std::string &to = into ? *into : rows;
    while (!table.held.empty()) {
        std::vector<table_cell> &front = table.held.front();
        size_t reach = 1;
        for (const table_cell &cell : front)
            reach = std::max(reach, static_cast<size_t>(cell.rows));
        if (!section_end && reach > table.held.size())
            break;
        write_row(front, table.held.size(), to);
        table.held.pop_front();
        if (!into && table.section && strcmp(table.section, "TblBody") == 0)
            ++table.body_rows;
    }
    if (!into)
        fwrite(rows.data(), 1, rows.size(), tables);
    if (section_end)
        std::fill(table.rows_below.begin(), table.rows_below.end(), 0);
}

// A row: one Cell per column, a cell spanning columns followed by the
// cells it hides, a cell in a column that a cell above spans a hidden one;
// cells past the last column add their paragraphs to the last cell.
__attribute__((cold)) void mif_output::write_row(std::vector<table_cell> &cells, size_t rows_left_in_section,
                                                 std::string &to)
{
    const size_t columns = static_cast<size_t>(table.columns);
    std::vector<table_cell> slots(columns);
    std::vector<bool> hidden(columns, false);
    for (size_t c = 0; c < columns; ++c)
        hidden[c] = table.rows_below[c] > 0;
    size_t pos = 0;
    for (table_cell &cell : cells) {
        if (pos >= columns) {
            slots[columns - 1].paras += cell.paras;
            slots[columns - 1].notes += cell.notes;
            continue;
        }
        size_t span = std::min(static_cast<size_t>(std::max(cell.columns, 1)), columns - pos);
        if (hidden[pos]) {
            // Under a cell above: the hidden cells it spans, no span of its own.
            cell.columns = cell.rows = 1;
        } else {
            for (size_t c = pos + 1; c < pos + span; ++c)
                if (hidden[c]) {
                    span = c - pos;
                    break;
                }
            cell.columns = static_cast<int>(span);
            cell.rows = static_cast<int>(std::min(static_cast<size_t>(cell.rows), rows_left_in_section));
            for (size_t c = pos; c < pos + span; ++c)
                table.rows_below[c] = std::max(table.rows_below[c], cell.rows);
        }
        slots[pos] = std::move(cell);
        pos += span;
    }
    if (table.empty_para.empty())
        table.empty_para = "<Para <PgfTag " + mif_string(strip_angle_brackets(table.cell_tag)) + "> <ParaLine >>\n";
    to += "   <Row\n";
    for (const table_cell &cell : slots) {
        to += "    <Cell";
        if (cell.columns > 1)
            to += " <CellColumns " + std::to_string(cell.columns) + ">";
        if (cell.rows > 1)
            to += " <CellRows " + std::to_string(cell.rows) + ">";
        to += " <CellContent\n";
        if (!cell.notes.empty()) {
            to += "<Notes\n";
            to += cell.notes;
            to += ">\n";
        }
        to += cell.paras.empty() ? table.empty_para : cell.paras;
        to += "    >\n    >\n";
    }
    to += "   >\n";
    for (int &below : table.rows_below)
        if (below > 0)
            --below;
}

__attribute__((cold)) void mif_output::write_tables(FILE *file)
{
    write_gathered(file, tables, "Tbls");
}

}  // namespace mif
