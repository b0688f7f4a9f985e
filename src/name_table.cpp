// Text and names kept for a run in blocks that never move (name_table.h).
#include "name_table.h"

#include <cstring>
#include <functional>
#include <new>

namespace {

// Short pieces share blocks of this size, and a place's low 16 bits are
// the offset in one; a longer piece has a block of its own.
constexpr size_t TEXT_BLOCK = 64 << 10;
constexpr size_t BLOCK_LIMIT = 1 << 16;
// A length below this takes one byte before the piece, a longer one four
// more after a byte of LONG_PIECE.
constexpr unsigned char LONG_PIECE = 255;

uint32_t new_block(text_store &store, size_t size)
{
    if (store.blocks.empty())
        store.blocks.emplace_back();
    // Places have 16 bits for the block: past that the store is full.
    if (store.blocks.size() >= BLOCK_LIMIT)
        throw std::bad_alloc();
    store.blocks.emplace_back(new char[size]);
    return static_cast<uint32_t>(store.blocks.size() - 1);
}

// The table stays at most three quarters full.
void grow_slots(name_table &table)
{
    table.slots.assign(table.slots.empty() ? 64 : table.slots.size() * 2, 0);
    const size_t mask = table.slots.size() - 1;
    for (size_t n = 0; n < table.places.size(); ++n) {
        size_t i = std::hash<std::string_view>()(name_at(table, static_cast<uint32_t>(n))) & mask;
        while (table.slots[i])
            i = (i + 1) & mask;
        table.slots[i] = static_cast<uint32_t>(n + 1);
    }
}

// The slot holding `name`, else the free one where the search for it ended.
size_t slot_of(const name_table &table, std::string_view name, size_t hash)
{
    const size_t mask = table.slots.size() - 1;
    size_t i = hash & mask;
    while (table.slots[i] && name_at(table, table.slots[i] - 1) != name)
        i = (i + 1) & mask;
    return i;
}

}  // namespace

uint32_t store_text(text_store &store, std::string_view text)
{
    if (text.empty())
        return 0;
    const size_t head = text.size() < LONG_PIECE ? 1 : 5;
    const size_t size = head + text.size();
    uint32_t block, at;
    if (size > TEXT_BLOCK / 4) {
        block = new_block(store, size);
        at = 0;
    } else {
        if (!store.open_block || store.open_used + size > TEXT_BLOCK) {
            store.open_block = new_block(store, TEXT_BLOCK);
            store.open_used = 0;
        }
        block = store.open_block;
        at = static_cast<uint32_t>(store.open_used);
        store.open_used += size;
    }
    char *p = store.blocks[block].get() + at;
    if (head == 1) {
        *p = static_cast<char>(text.size());
    } else {
        const uint32_t len = static_cast<uint32_t>(text.size());
        *p = static_cast<char>(LONG_PIECE);
        memcpy(p + 1, &len, 4);
    }
    memcpy(p + head, text.data(), text.size());
    return block << 16 | at;
}

std::string_view stored_text(const text_store &store, uint32_t place)
{
    if (!place)
        return {};
    const char *p = store.blocks[place >> 16].get() + (place & 0xffff);
    const unsigned char len = static_cast<unsigned char>(*p);
    if (len != LONG_PIECE)
        return {p + 1, len};
    uint32_t long_len;
    memcpy(&long_len, p + 1, 4);
    return {p + 5, long_len};
}

uint32_t find_name(const name_table &table, std::string_view name)
{
    if (table.slots.empty())
        return NO_NAME;
    return table.slots[slot_of(table, name, std::hash<std::string_view>()(name))] - 1;
}

uint32_t add_name(name_table &table, std::string_view name, bool *added)
{
    const size_t hash = std::hash<std::string_view>()(name);
    size_t i = table.slots.empty() ? 0 : slot_of(table, name, hash);
    if (added)
        *added = table.slots.empty() || !table.slots[i];
    if (!table.slots.empty() && table.slots[i])
        return table.slots[i] - 1;
    if ((table.places.size() + 1) * 4 > table.slots.size() * 3) {
        grow_slots(table);
        i = slot_of(table, name, hash);
    }
    table.places.push_back(store_text(table.text, name));
    table.slots[i] = static_cast<uint32_t>(table.places.size());
    return static_cast<uint32_t>(table.places.size() - 1);
}
