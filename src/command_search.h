// -x: the quick pass over the named source for the names that it may
// label: after each \label the name, after each \bibitem the key, where
// they stand plain in braces, and whether names may come from where the
// pass cannot see.  A large source is read in pieces on threads of their
// own, which find what one reading would.
#ifndef PAXDOC_COMMAND_SEARCH_H
#define PAXDOC_COMMAND_SEARCH_H

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <vector>

// The characters of a command's name of more than one, '@' among them, as
// the quick pass and the read ahead take them.
inline constexpr std::array<bool, 256> letters = [] {
    std::array<bool, 256> is{};
    for (int ch = 'a'; ch <= 'z'; ++ch)
        is[ch] = is[ch - 'a' + 'A'] = true;
    is['@'] = true;
    return is;
}();

// What the pass finds.  Comments and verbatim text are read as text,
// which finds a name for nothing at worst.
struct names_found {
    std::vector<uint64_t> labels;  // the names' hashes, in no order
    std::vector<uint64_t> keys;
    bool any_label = false;        // a label this pass cannot read, or \input
    bool any_key = false;          // the same of entries
    bool bibliography = false;     // \bibliography, whose .bbl may list entries
};

// The commands that begin in bytes `from` to `to` of the file `fd` (what
// they read may lie past `to`), added to `found`.
void find_names(int fd, off_t from, off_t to, names_found &found);

// The whole file: in pieces on several threads when it is large.
names_found find_names_in_file(int fd);

#endif
