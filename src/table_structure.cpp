// The structure of table environments as the writer's calls.  A table's
// column format is read ahead from the input's buffer, so that the
// templates go on converting its arguments as they always have; `&` and
// `\\` end cells and rows only at the level of the table's own text (not
// in a \parbox or a \multicolumn's argument within a cell).
#include "table_structure.h"

#include <cstdlib>
#include <cstring>

#include "lexer.h"
#include "matcher.h"
#include "source.h"

namespace {

// No table has more columns than this; *{n}{...} repeats nest this deep.
constexpr size_t MAX_COLUMNS = 256;
constexpr int MAX_REPEAT_DEPTH = 4;

open_table *table_here()
{
    auto &open = run.table_structure.open;
    if (open.empty() || open.back().depth != construct_depth())
        return nullptr;
    return &open.back();
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_blanks(std::string_view s, size_t &i)
{
    while (i < s.size() && is_blank(s[i]))
        ++i;
}

// The braced group at `i` (blanks before it passed), its braces read; the
// end of `s` where it is no group or is not closed.
std::string_view read_group(std::string_view s, size_t &i)
{
    skip_blanks(s, i);
    if (i >= s.size() || s[i] != '{') {
        i = s.size();
        return {};
    }
    int depth = 0;
    for (size_t start = i + 1; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
        } else if (s[i] == '{') {
            ++depth;
        } else if (s[i] == '}' && --depth == 0) {
            ++i;
            return s.substr(start, i - 1 - start);
        }
    }
    return {};
}

// Passes an optional argument at `i`, if one is there.
void skip_optional(std::string_view s, size_t &i)
{
    size_t j = i;
    skip_blanks(s, j);
    if (j >= s.size() || s[j] != '[')
        return;
    const size_t close = s.find(']', j);
    i = close == std::string_view::npos ? s.size() : close + 1;
}

bool followed_by_group(std::string_view s, size_t i)
{
    skip_blanks(s, i);
    return i < s.size() && s[i] == '{';
}

void read_columns(std::string_view format_text, table_format &format, int depth)
{
    auto &columns = format.columns;
    for (size_t i = 0; i < format_text.size() && columns.size() < MAX_COLUMNS;) {
        const char c = format_text[i++];
        switch (c) {
        case ' ': case '\t': case '\n': case '\r': case '|': case ':':
            break;
        case '@': case '!': case '>': case '<':
            read_group(format_text, i);  // text between columns, or of every cell
            break;
        case '*': {
            const std::string_view count = read_group(format_text, i);
            const std::string_view repeated = read_group(format_text, i);
            const long n = strtol(std::string(count).c_str(), nullptr, 10);
            if (depth < MAX_REPEAT_DEPTH)
                for (long k = 0; k < n && columns.size() < MAX_COLUMNS; ++k)
                    read_columns(repeated, format, depth + 1);
            break;
        }
        case 'p': case 'm': case 'b':
            columns.push_back({c, read_length(read_group(format_text, i))});
            break;
        case 'w': case 'W':
            // array's columns of a fixed width: the alignment, then the width.
            read_group(format_text, i);
            columns.push_back({'p', read_length(read_group(format_text, i))});
            break;
        case 'l': case 'c': case 'r': case 'X':
            columns.push_back({c, {}});
            break;
        case 'L': case 'J':
            columns.push_back({'l', {}});  // tabulary's
            break;
        case 'C': case 'R':
            columns.push_back({static_cast<char>(c == 'C' ? 'c' : 'r'), {}});
            break;
        case '\\':
            while (i < format_text.size() && ((format_text[i] >= 'a' && format_text[i] <= 'z') || (format_text[i] >= 'A' && format_text[i] <= 'Z')))
                ++i;
            break;
        case '{':
            --i;
            read_group(format_text, i);
            break;
        default:
            // A column type of a package or of the document (siunitx's S,
            // dcolumn's D{.}{.}{2}): one column, its arguments passed.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                columns.push_back({'l', {}});
                skip_optional(format_text, i);
                while (followed_by_group(format_text, i))
                    read_group(format_text, i);
            }
            break;
        }
    }
}

}  // namespace

void read_column_format(std::string_view format_text, table_format &format)
{
    read_columns(format_text, format, 0);
}

table_length read_length(std::string_view text)
{
    size_t i = 0;
    skip_blanks(text, i);
    const std::string number(text.substr(i));
    char *end = nullptr;
    double value = strtod(number.c_str(), &end);
    const bool has_number = end != number.c_str();
    if (!has_number)
        value = 1;
    i += static_cast<size_t>(end - number.c_str());
    skip_blanks(text, i);
    const std::string_view unit = text.substr(i);
    table_length length;
    // A share of the line: the widths of the text and its columns.
    for (const char *line : {"\\linewidth", "\\textwidth", "\\columnwidth", "\\hsize"})
        if (unit.substr(0, strlen(line)) == line) {
            length.line_widths = static_cast<float>(value);
            return length;
        }
    if (!has_number)
        return length;
    // MIF's points are PostScript's: 72 an inch.
    static const struct {
        const char *name;
        double points;
    } units[] = {{"pt", 72 / 72.27}, {"bp", 1},  {"in", 72},    {"cm", 72 / 2.54}, {"mm", 72 / 25.4},
                 {"pc", 12 * 72 / 72.27}, {"dd", 1238.0 / 1157 * 72 / 72.27}, {"cc", 12 * 1238.0 / 1157 * 72 / 72.27},
                 {"em", 10}, {"ex", 4.3}};
    for (const auto &u : units)
        if (unit.substr(0, 2) == u.name) {
            length.points = static_cast<float>(value * u.points);
            return length;
        }
    return length;
}

namespace {


}  // namespace

void table_begins(bool with_width)
{
    // A column format longer than this is read as none.
    const std::string ahead = chars_ahead(4096);
    const std::string_view s = ahead;
    size_t i = 0;
    table_format format;
    if (with_width)
        format.total = read_length(read_group(s, i));
    skip_optional(s, i);
    if (followed_by_group(s, i)) {
        const std::string_view format_text = read_group(s, i);
        if (i <= s.size() && !(i == s.size() && format_text.empty()))
            read_column_format(format_text, format);
    }
    const bool own_heading = strncmp(current_env()->name, "longtable", 9) == 0;
    run.table_structure.open.push_back({construct_depth() + 1, 0, 0, false, own_heading});
    writer &w = out();
    w.table_begin(format);
    w.row_begin();
    w.cell_begin(0);
}

void tabbing_begins()
{
    run.table_structure.open.push_back({construct_depth() + 1, 0, 0, false, false, true});
    table_format format;
    format.tab_stops = true;
    writer &w = out();
    w.table_begin(format);
    w.row_begin();
    w.cell_begin(0);
}

void tab_stop_here()
{
    if (const open_table *table = table_here(); table && table->tabbing)
        cell_ends_here();
}

void table_ends()
{
    auto &open = run.table_structure.open;
    if (open.empty() || open.back().depth != construct_depth() + 1)
        return;
    open.pop_back();
    writer &w = out();
    w.cell_end();
    w.row_end();
    w.table_end();
}

bool cell_ends_here()
{
    open_table *table = table_here();
    if (!table)
        return false;
    writer &w = out();
    w.cell_end();
    w.cell_begin(++table->column);
    return true;
}

void row_ends_here()
{
    open_table *table = table_here();
    if (!table)
        return;
    writer &w = out();
    w.cell_end();
    w.row_end();
    ++table->rows;
    table->column = -1;
}

void row_begins_here()
{
    open_table *table = table_here();
    if (!table || table->column != -1)
        return;
    table->column = 0;
    writer &w = out();
    w.row_begin();
    w.cell_begin(0);
}

void heading_ends_here(int kind)
{
    open_table *table = table_here();
    if (!table)
        return;
    // A rule under the first rows, at most a few, closes a heading; a
    // later one is a rule in the body.
    constexpr int MAX_RULED_HEADING = 3;
    if (kind == 'm' && (table->own_heading || table->headed || table->rows == 0 || table->rows > MAX_RULED_HEADING))
        return;
    table->headed = true;
    if (kind == 'o' || kind == 'L')
        out().footing_end(kind == 'L');
    else
        out().heading_end(kind == 'F');
}

void cell_spans_columns(int n)
{
    if (open_table *table = table_here(); table && n > 1)
        table->column += n - 1;
    out().cell_columns(n);
}

void cell_rows_ahead()
{
    if (run.table_structure.open.empty())
        return;
    const std::string ahead = chars_ahead(64);
    size_t i = 0;
    skip_optional(ahead, i);
    const std::string_view count = read_group(ahead, i);
    const long n = strtol(std::string(count).c_str(), nullptr, 10);
    if (n > 1)
        out().cell_rows(static_cast<int>(n < 1000000 ? n : 1000000));
}
