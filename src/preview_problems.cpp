// The problems found, in the listing on stderr and as marks in the body.
#include "preview_problems.h"

#include <cstdio>

#include "preview_html.h"

namespace {

constexpr size_t MAX_LISTED = 1000;  // problems listed and marked; later ones are counted

}  // namespace

void report(preview_run &r, long line, const std::string &text, const char *label)
{
    ++r.problems.count;
    if (r.problems.list) {
        if (!r.problems.file_line_written) {
            fprintf(stderr, "File %s:\n", r.problems.source_name);
            r.problems.file_line_written = true;
        }
        fprintf(stderr, "%4ld:\t%s\n", line, text.c_str());
    }
    if (r.problems.listed.size() >= MAX_LISTED)
        return;
    r.problems.listed.push_back({line, text});
    std::string mark = "<span class=\"bad\" id=\"p" + std::to_string(r.problems.listed.size()) + "\" title=\"line "
        + std::to_string(line) + ": ";
    html_text(mark, text);
    mark += "\">";
    mark += label;
    mark += "</span>";
    put(r.body.out, mark);
}

void report(preview_run &r, const std::string &text, const char *label) { report(r, r.in.stmt_line, text, label); }

std::string shown(const std::string &name)
{
    return name.size() > 80 ? name.substr(0, 80) + "..." : name;
}
