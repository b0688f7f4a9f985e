// Text kept for a run, and the names a document may hold by the tens of
// thousands (labels, bibliography keys): their bytes in blocks that never
// move, each piece and each name found by a small number, so that one costs
// little beyond its bytes.
#ifndef PAXDOC_NAME_TABLE_H
#define PAXDOC_NAME_TABLE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Pieces of text, each found by its place: its block's number and its
// offset there in 32 bits, its length before its bytes.  Place 0 is the
// empty piece.  The pieces of one store hold at most 4 GB.
struct text_store {
    std::vector<std::unique_ptr<char[]>> blocks;  // the first is none, so that no piece is at 0
    uint32_t open_block = 0;  // the block short pieces go into
    size_t open_used = 0;     // its bytes taken
};

// Keeps `text` for the store's life; returns its place.
uint32_t store_text(text_store &store, std::string_view text);
std::string_view stored_text(const text_store &store, uint32_t place);

// Names, each once, numbered 0, 1 ... as they were added; a name's number
// is found by its hash.  Who keeps something per name keeps it by number.
struct name_table {
    text_store text;
    std::vector<uint32_t> places;  // by number: the name's place in `text`
    std::vector<uint32_t> slots;   // number + 1 by hash, 0 where free
};

constexpr uint32_t NO_NAME = UINT32_MAX;

// The number of `name`; NO_NAME where it was never added.
uint32_t find_name(const name_table &table, std::string_view name);
// The same, adding `name` where it is absent; `added` (if given) says so.
uint32_t add_name(name_table &table, std::string_view name, bool *added = nullptr);
// Adds `name`; false where it was there already (what is done once a name).
inline bool add_new_name(name_table &table, std::string_view name)
{
    bool added;
    add_name(table, name, &added);
    return added;
}

// The same, with an empty record at the end of `records`, kept by number
// beside the table, for a name added.
template <class Records>
uint32_t add_name(name_table &table, Records &records, std::string_view name)
{
    bool added;
    const uint32_t number = add_name(table, name, &added);
    if (added)
        records.emplace_back();
    return number;
}

inline std::string_view name_at(const name_table &table, uint32_t number)
{
    return stored_text(table.text, table.places[number]);
}

#endif
