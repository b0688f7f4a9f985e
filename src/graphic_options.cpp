// The options of an imported graphic read into the size they ask for:
// lengths in TeX's units, or shares of the text's width or height, which
// only the page knows.
#include "graphic_options.h"

#include <cstdlib>
#include <string>

namespace {

// TeX's units in points of 1/72 inch (TeX's own point is 1/72.27 inch).
constexpr double TEX_POINT = 72.0 / 72.27;
const struct {
    std::string_view name;
    double points;
} units[] = {
    {"pt", TEX_POINT},
    {"bp", 1.0},
    {"in", 72.0},
    {"cm", 72.0 / 2.54},
    {"mm", 72.0 / 25.4},
    {"pc", 12 * TEX_POINT},
    {"dd", 1238.0 / 1157 * TEX_POINT},
    {"cc", 12 * 1238.0 / 1157 * TEX_POINT},
    {"sp", TEX_POINT / 65536},
    {"em", 10 * TEX_POINT},  // of the body text's 10pt font
    {"ex", 4.3 * TEX_POINT},
};

// The lengths of the page, as LaTeX names them.
enum page_length { TEXT_WIDTH, TEXT_HEIGHT };
const struct {
    std::string_view name;
    page_length length;
} page_lengths[] = {
    {"\\textwidth", TEXT_WIDTH},   {"\\linewidth", TEXT_WIDTH}, {"\\columnwidth", TEXT_WIDTH},
    {"\\hsize", TEXT_WIDTH},       {"\\textheight", TEXT_HEIGHT}, {"\\vsize", TEXT_HEIGHT},
};

std::string_view trimmed(std::string_view s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last + 1 - first);
}

// A value without the braces around it: {0.5\textwidth}.
std::string_view unbraced(std::string_view s)
{
    s = trimmed(s);
    if (s.size() >= 2 && s.front() == '{' && s.back() == '}')
        return trimmed(s.substr(1, s.size() - 2));
    return s;
}

// The number `s` begins with ("1", "-.5", "2.54"), which `s` then loses;
// `factor` is 1 where there is none (\textwidth alone).
bool read_number(std::string_view &s, double &factor)
{
    size_t end = 0;
    if (end < s.size() && (s[end] == '-' || s[end] == '+'))
        ++end;
    const size_t digits = end;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.'))
        ++end;
    if (end == digits) {
        factor = end == 0 ? 1 : s[0] == '-' ? -1 : 1;
        s.remove_prefix(end);
        return true;
    }
    const std::string number(s.substr(0, end));
    char *stop = nullptr;
    factor = strtod(number.c_str(), &stop);
    if (*stop != '\0')
        return false;
    s = trimmed(s.substr(end));
    return true;
}

graphic_length read_length(std::string_view value)
{
    std::string_view s = unbraced(value);
    graphic_length length;
    double factor;
    if (s.empty() || !read_number(s, factor))
        return length;
    for (const auto &unit : units)
        if (s == unit.name) {
            length.points = factor * unit.points;
            length.given = true;
            return length;
        }
    for (const auto &page : page_lengths)
        if (s == page.name) {
            (page.length == TEXT_WIDTH ? length.text_widths : length.text_heights) = factor;
            length.given = true;
            return length;
        }
    return length;
}

}  // namespace

graphic_length read_graphic_length(std::string_view value)
{
    return read_length(value);
}

imported_graphic read_graphic_options(std::string_view options)
{
    imported_graphic graphic;
    while (!options.empty()) {
        // A key=value pair ends at a comma outside braces.
        size_t end = 0;
        for (int depth = 0; end < options.size() && !(options[end] == ',' && depth == 0); ++end)
            depth += options[end] == '{' ? 1 : options[end] == '}' ? -1 : 0;
        const std::string_view pair = options.substr(0, end);
        options.remove_prefix(end < options.size() ? end + 1 : end);
        const size_t equals = pair.find('=');
        const std::string_view key = trimmed(pair.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (key == "file" || key == "figure") {
            const std::string_view name = unbraced(value);
            if (name.find_first_of("\\{}%") == std::string_view::npos)
                graphic.name = name;
        } else if (key == "width") {
            graphic.width = read_length(value);
        } else if (key == "height" || key == "totalheight") {
            graphic.height = read_length(value);
        } else if (key == "scale") {
            std::string_view number = unbraced(value);
            double scale;
            if (!number.empty() && read_number(number, scale) && number.empty() && scale > 0)
                graphic.scale = scale;
        } else if (key == "keepaspectratio") {
            graphic.keep_aspect = equals == std::string_view::npos || unbraced(value) == "true";
        }
    }
    return graphic;
}
