// -x: the text of TeX's arguments as LaTeX prints it, near enough, and the
// braced groups an argument holds, for the references' titles, labels and
// the .aux's entries.
#ifndef PAXDOC_ARGUMENT_TEXT_H
#define PAXDOC_ARGUMENT_TEXT_H

#include <string>
#include <vector>

// Text as it prints, near enough: a tie is a space, commands and braces go.
std::string plain_text(const std::string &tex);

// The braced groups that `s` holds one after another:
// {1}{3}{Title} gives "1", "3", "Title".
std::vector<std::string> groups_of(const std::string &s);

#endif
