// The quick pass over a source for the names it labels: read in pieces,
// wherever the pieces end, it finds what one reading finds.

#include "command_search.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A source in a file of its own, removed at the end.
struct source_file {
    std::string path;
    int fd = -1;
    explicit source_file(const std::string &text)
    {
        char name[] = "/tmp/paxdoc-search-XXXXXX";
        fd = mkstemp(name);
        path = name;
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    ~source_file()
    {
        close(fd);
        unlink(path.c_str());
    }
};

void sort_found(names_found &f)
{
    std::sort(f.labels.begin(), f.labels.end());
    std::sort(f.keys.begin(), f.keys.end());
}

void expect_same(names_found a, names_found b, const std::string &where)
{
    sort_found(a);
    sort_found(b);
    EXPECT_EQ(a.labels, b.labels) << where;
    EXPECT_EQ(a.keys, b.keys) << where;
    EXPECT_EQ(a.any_label, b.any_label) << where;
    EXPECT_EQ(a.any_key, b.any_key) << where;
    EXPECT_EQ(a.bibliography, b.bibliography) << where;
}

// Text with the commands at every distance from the ends of the reading's
// blocks: labels, entries with and without their optional label, a label
// after blanks, names that only begin like them, a doubled backslash.
std::string sample(int rounds)
{
    std::string text;
    for (int i = 0; i < rounds; ++i) {
        text += "Some words \\emph{here} and \\label{sec:" + std::to_string(i) + "} then";
        text += std::string(static_cast<size_t>(i % 97), ' ');
        text += "\\bibitem[B" + std::to_string(i) + "]{key" + std::to_string(i) + "} \\labelx{no} ";
        text += "\\label \n {after:" + std::to_string(i) + "}\\\\label{twice" + std::to_string(i) + "}";
        text += "\\bibitem{plain" + std::to_string(i) + "}\\inlinecmd\\begin{x}\n";
    }
    return text;
}

TEST(CommandSearch, PiecesFindWhatOneReadingFinds)
{
    const std::string text = sample(3000);
    source_file src(text);
    const off_t size = static_cast<off_t>(text.size());
    names_found whole;
    find_names(src.fd, 0, size, whole);
    EXPECT_EQ(whole.labels.size(), 9000u);
    EXPECT_EQ(whole.keys.size(), 6000u);
    EXPECT_FALSE(whole.any_label || whole.any_key || whole.bibliography);
    // Pieces ending anywhere: within a name, a group, blanks, a backslash pair.
    for (off_t step : {off_t(1) << 16, off_t(4099), off_t(65536 - 1280), off_t(1000003)}) {
        names_found pieces;
        for (off_t at = 0; at < size; at += step)
            find_names(src.fd, at, std::min(size, at + step), pieces);
        expect_same(whole, pieces, "pieces of " + std::to_string(step));
    }
}

TEST(CommandSearch, WhatThePassCannotReadMakesAnyNameCome)
{
    struct {
        const char *text;
        bool any_label, any_key, bibliography;
    } cases[] = {
        {"\\label{a\\b}", true, false, false},       // a command within the name
        {"\\label{a{b}}", true, false, false},       // a group within it
        {"\\bibitem[\\x]{k}", false, true, false},   // a command in the optional label
        {"\\input{part}", true, true, false},
        {"\\include{part}", true, true, false},
        {"\\bibliography{refs}", false, false, true},
        {"\\label{unclosed", true, false, false},
        {"\\label", false, false, false},            // no name at the end
        {"\\labels{a} \\inputenc", false, false, false},
    };
    for (const auto &c : cases) {
        source_file src(c.text);
        names_found found;
        find_names(src.fd, 0, static_cast<off_t>(strlen(c.text)), found);
        EXPECT_EQ(found.any_label, c.any_label) << c.text;
        EXPECT_EQ(found.any_key, c.any_key) << c.text;
        EXPECT_EQ(found.bibliography, c.bibliography) << c.text;
    }
}

TEST(CommandSearch, ALargeFileOnThreadsFindsWhatOneReadingFinds)
{
    // Large enough to be read in pieces on threads of their own.
    std::string text = sample(120000);
    text += "\\input{late}";
    source_file src(text);
    names_found whole;
    find_names(src.fd, 0, static_cast<off_t>(text.size()), whole);
    expect_same(whole, find_names_in_file(src.fd), "threads");
    EXPECT_TRUE(whole.any_label && whole.any_key);
}

}  // namespace
