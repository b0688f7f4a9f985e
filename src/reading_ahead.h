// -x: the sources read ahead for the labels and bibliography entries that
// a reference names before they are met: once a run, counting as the
// conversion does, after a quick pass that tells whether the name may come
// at all.
#ifndef PAXDOC_READING_AHEAD_H
#define PAXDOC_READING_AHEAD_H

#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

// The files read for the references nest at most this deep, each known by
// its device and inode.
constexpr int AUX_DEPTH = 64;
using file_id = std::pair<dev_t, ino_t>;

// Reads the sources ahead, once a run, for the labels and entries they
// hold, when they may hold `name` (a bibliography key when `key`); false
// when they are not read now.
bool look_ahead(std::string_view name, bool key);

// NAME.bbl beside the source, the bibliography BibTeX made for it; empty
// where there is none.
std::string bibliography_file();

#endif
