// The column format of a table as columns, and the lengths of its widths.

#include "table_structure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each column as its kind, and "(W)" after a given width in whole points.
std::string columns_of(const char *format_text)
{
    table_format format;
    read_column_format(format_text, format);
    std::string shown;
    for (const table_column &column : format.columns) {
        shown += column.kind;
        if (column.width.given())
            shown += "(" + std::to_string(static_cast<int>(column.width.points + 0.5f)) + ")";
    }
    return shown;
}

TEST(TableStructure, ColumnFormats)
{
    const struct {
        const char *format_text;
        const char *columns;
    } cases[] = {
        {"lcr", "lcr"},
        {"|l||c|r|", "lcr"},
        {"l @{ -- } r", "lr"},
        {"!{\\vrule}l", "l"},
        {">{\\bfseries}l<{\\,x}c", "lc"},
        {"p{2in}m{72bp}b{1cm}", "p(144)m(72)b(28)"},
        {"*{3}{c|}l", "cccl"},
        {"*{2}{*{2}{l}r}", "llrllr"},
        {"XlX", "XlX"},
        {"LCRJ", "lcrl"},
        {"w{c}{1in}", "p(72)"},
        // Column types of packages: one column each, arguments passed.
        {"S[table-format=2.1]l", "ll"},
        {"D{.}{.}{2}c", "lc"},
        {"@{}l@{\\extracolsep{\\fill}}r@{}", "lr"},
        {"", ""},
        // A width left open is none.
        {"lp{3cm", "lp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(columns_of(c.format_text), c.columns) << c.format_text;
}

TEST(TableStructure, RepeatsAreBounded)
{
    table_format format;
    read_column_format("*{100000}{l}", format);
    EXPECT_EQ(format.columns.size(), 256u);
}

TEST(TableStructure, Lengths)
{
    const struct {
        const char *text;
        float points;
        float line_widths;
    } cases[] = {
        {"72bp", 72, 0},     {"1in", 72, 0},          {"2.54cm", 72, 0},         {" 10 mm ", 28.35f, 0},
        {"72.27pt", 72, 0},  {"0.5\\linewidth", 0, 0.5f}, {"\\textwidth", 0, 1},   {".3\\columnwidth", 0, 0.3f},
        {"*", 0, 0},         {"", 0, 0},              {"3", 0, 0},
    };
    for (const auto &c : cases) {
        const table_length length = read_length(c.text);
        EXPECT_NEAR(length.points, c.points, 0.01) << c.text;
        EXPECT_NEAR(length.line_widths, c.line_widths, 0.001) << c.text;
    }
}

}  // namespace
