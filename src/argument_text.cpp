// -x: the text of TeX's arguments (see argument_text.h).
#include "argument_text.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

// Works in two passes: the first drops markup and turns ties and line ends into blanks, the second
// folds the blanks. For example, \emph{A~B}\, c becomes "A B  c" and then "A B c".
std::string plain_text(const std::string &tex)
{
    std::string text;
    for (size_t i = 0; i < tex.size(); ++i) {
        const char c = tex[i];
        if (c == '\\') {
            size_t j = i + 1;
            while (j < tex.size() && ((tex[j] >= 'a' && tex[j] <= 'z') || (tex[j] >= 'A' && tex[j] <= 'Z') || tex[j] == '@'))
                ++j;
            if (j == i + 1 && j < tex.size()) {
                // A control symbol: "\ " and "\," are spaces, "\/" and "\@"
                // nothing, "\%" its character.
                if (strchr(" ,;:", tex[j]))
                    text += ' ';
                else if (!strchr("/@!", tex[j]))
                    text += tex[j];
                i = j;
                continue;
            }
            // Blanks after a command name go with it, as in TeX, so \LaTeX x gives just x.
            while (j < tex.size() && tex[j] == ' ')
                ++j;
            i = j - 1;
            continue;
        }
        if (c == '{' || c == '}')
            continue;
        if (c == '~' || c == '\n' || c == '\t') {
            text += ' ';
            continue;
        }
        text += c;
    }
    // Blanks fold, and none begins or ends the text.
    std::string folded;
    for (char c : text) {
        if (c == ' ' && (folded.empty() || folded.back() == ' '))
            continue;
        folded += c;
    }
    while (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    return folded;
}

// Only the outermost braces delimit a group, and text between groups is skipped: {a{b}}x{c} gives
// "a{b}" and "c".
std::vector<std::string> groups_of(const std::string &s)
{
    std::vector<std::string> groups;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '{') {
            ++i;
            continue;
        }
        int depth = 0;
        const size_t start = i + 1;
        for (; i < s.size(); ++i) {
            // An escaped brace is stepped over with its backslash, so \} does not close the group.
            if (s[i] == '\\' && i + 1 < s.size()) {
                ++i;
                continue;
            }
            depth += s[i] == '{' ? 1 : s[i] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        // A group still open at the end of s runs to that end: {ab gives "ab".
        groups.push_back(s.substr(start, i - start));
        ++i;
    }
    return groups;
}
