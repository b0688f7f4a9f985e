// The name table and the text store under it: names keep their numbers as
// the table grows, and text stays where it was stored.

#include "name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(NameTable, NumbersStayAsTheTableGrows)
{
    name_table table;
    EXPECT_EQ(find_name(table, "a"), NO_NAME);
    // Enough names for the slots to grow many times.
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i)
        names.push_back("sec:" + std::to_string(i));
    for (size_t i = 0; i < names.size(); ++i) {
        bool added = false;
        ASSERT_EQ(add_name(table, names[i], &added), i);
        ASSERT_TRUE(added);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        bool added = true;
        ASSERT_EQ(find_name(table, names[i]), i);
        ASSERT_EQ(add_name(table, names[i], &added), i);
        ASSERT_FALSE(added);
        ASSERT_EQ(name_at(table, static_cast<uint32_t>(i)), names[i]);
    }
    // Neither a part of a name nor a name run on is found.
    EXPECT_EQ(find_name(table, "sec:"), NO_NAME);
    EXPECT_EQ(find_name(table, "sec:1"), 1u);
    EXPECT_EQ(find_name(table, "sec:19999x"), NO_NAME);
    EXPECT_EQ(find_name(table, ""), NO_NAME);
}

TEST(NameTable, EmptyAndLongNames)
{
    name_table table;
    const std::string long_name(70000, 'n');
    const struct {
        std::string name;
        uint32_t number;
    } cases[] = {
        {"", 0},
        {std::string(254, 'a'), 1},  // the longest with a one-byte length
        {std::string(255, 'a'), 2},  // the shortest with a long one
        {long_name, 3},              // longer than a block
        {"b", 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(add_name(table, c.name), c.number);
    for (const auto &c : cases) {
        EXPECT_EQ(find_name(table, c.name), c.number);
        EXPECT_EQ(name_at(table, c.number), c.name);
    }
}

TEST(TextStore, PiecesStayWhereTheyWereStored)
{
    text_store store;
    EXPECT_EQ(store_text(store, ""), 0u);
    EXPECT_EQ(stored_text(store, 0), "");
    // Pieces about the sizes where the length's form and the block change,
    // between many short ones, so that blocks fill and new ones begin.
    const size_t sizes[] = {1, 254, 255, 256, 16000, 16384, 16385, 65535, 65536, 200000};
    std::vector<std::string> texts;
    std::vector<uint32_t> places;
    std::vector<std::string_view> views;
    for (int round = 0; round < 3; ++round)
        for (size_t size : sizes) {
            for (int i = 0; i < 300; ++i) {
                texts.push_back(std::to_string(round * 1000 + i) + "-short");
                places.push_back(store_text(store, texts.back()));
            }
            texts.push_back(std::string(size, static_cast<char>('a' + round)));
            places.push_back(store_text(store, texts.back()));
            views.push_back(stored_text(store, places.back()));
        }
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_NE(places[i], 0u);
        ASSERT_EQ(stored_text(store, places[i]), texts[i]);
    }
    // The views taken as each was stored still read the same bytes.
    size_t v = 0;
    for (int round = 0; round < 3; ++round)
        for (size_t size : sizes)
            ASSERT_EQ(views[v++], std::string(size, static_cast<char>('a' + round)));
}

}  // namespace
