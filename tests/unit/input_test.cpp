// The input's layers read on their own: the source with pushed text, the
// tokeniser, and the expander above it.

#include "driver.h"
#include "lexer.h"
#include "macro_expansion.h"
#include "source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A fresh run reading `text`, with -x or without.
class Input : public ::testing::Test {
protected:
    void read(const std::string &text, bool extended)
    {
        reset_run_state();
        if (extended) {
            set_extended_run();
            initialize_lexer();
        }
        FILE *fp = tmpfile();
        ASSERT_NE(fp, nullptr);
        fwrite(text.data(), 1, text.size(), fp);
        rewind(fp);
        set_input_stream(instream_open(fp));
        readch();
    }
    void TearDown() override
    {
        if (input_stream())
            instream_close(input_stream());
        set_input_stream(nullptr);
    }
    // The texts of the tokens up to the end of the input, read through
    // the expander.
    static std::vector<std::string> expanded_tokens()
    {
        std::vector<std::string> texts;
        for (const cmd_entry *token = get_x_token(); token != &endoffile; token = get_x_token())
            texts.emplace_back(token->name && token->name[0] ? token->name : token_text());
        return texts;
    }
};

int ended_with = 0;

void note_end(int arg)
{
    ended_with = arg;
}

TEST_F(Input, PushedTextIsReadBeforeTheLookaheadAndSaysWhenItIsPassed)
{
    read("cd", false);
    ended_with = 0;
    push_text("ab", note_end, 7);
    std::string got;
    for (int i = 0; i < 3; ++i) {
        got += static_cast<char>(lookahead());
        readch();
        // Told once the lookahead that followed the text is read past.
        EXPECT_EQ(ended_with, i < 2 ? 0 : 7) << "after " << got;
    }
    got += static_cast<char>(lookahead());
    EXPECT_EQ(got, "abcd");
    EXPECT_EQ(pushed_depth(), 0);
    EXPECT_EQ(current_line(), 1);
}

TEST_F(Input, DroppedTextKeepsItsBracesAndTheLookahead)
{
    read("z", false);
    push_text("a{b}c{d");
    readch();
    drop_pushed_text();
    std::string got;
    for (; lookahead() != -1; readch())
        got += static_cast<char>(lookahead());
    EXPECT_EQ(got, "{}{z");
}

// Names the expander marks reach it unlooked up; the others are looked up
// where they are read.
TEST_F(Input, TheTokeniserLeavesOnlyMarkedNamesToTheReaderAbove)
{
    const struct {
        const char *source;
        const char *marked;    // or null
        const char *name;      // of the control sequence left, or null
        const char *row;       // of the token the vocabulary gives
        int after;             // the lookahead after it
    } cases[] = {
        {"\\section* x", nullptr, nullptr, "\\section*", ' '},
        {"\\section* x", "\\section", "\\section", "\\section*", ' '},
        {"\\section x", "\\section", "\\section", "\\section", ' '},
        {"\\(x", "\\(", "\\(", "\\(", 'x'},
        {"\\(x", "\\)", nullptr, "\\(", 'x'},
    };
    for (const auto &c : cases) {
        read(c.source, true);
        if (c.marked)
            mark_name(c.marked);
        const cmd_entry *token = get_token();
        if (c.name) {
            ASSERT_EQ(token, &control_sequence) << c.source;
            EXPECT_EQ(control_sequence_name(), c.name);
            token = look_up_control_sequence();
        }
        ASSERT_NE(token, nullptr) << c.source;
        EXPECT_STREQ(token->name, c.row) << c.source;
        EXPECT_EQ(lookahead(), c.after) << c.source;
        TearDown();
    }
}

TEST_F(Input, TheExpanderReadsTheDocumentsMacrosOnlyUnderX)
{
    const char *source = "\\newcommand{\\hi}[1]{Hi #1}\\hi{there}!";
    read(source, true);
    EXPECT_EQ(expanded_tokens(), (std::vector<std::string>{"Hi", " ", "there", "!"}));
    TearDown();
    read(source, false);
    const std::vector<std::string> plain = expanded_tokens();
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.front(), "\\newcommand");
}

// The control bytes of a source are counted as its blocks are read, many
// bytes at a time: the count must be the byte-by-byte one whatever their
// number and place, in a read block or across two.
TEST_F(Input, ControlBytesAreCountedWhereverTheyStand)
{
    std::string every;
    for (int c = 0; c < 256; ++c)
        every += static_cast<char>(c);
    std::string spread;
    for (int i = 0; i < 5000; ++i)
        spread += i % 7 ? "ab\x1f" : "\t\n\r";
    const struct {
        const char *what;
        std::string source;
    } cases[] = {
        {"each byte value", every + every + every.substr(0, 45)},
        {"nothing but control bytes, past what a byte counts", std::string(20000, '\x01')},
        {"across two read blocks", std::string(instream::READ_SIZE - 3, 'x') + std::string(9, '\x1b') + "y"},
        {"spread among text and white space", spread},
        {"none", std::string(70000, 'z')},
    };
    for (const auto &c : cases) {
        unsigned long long expected = 0;
        for (unsigned char b : c.source)
            expected += b < '\t' || (b >= 0x0e && b < 0x20);
        read(c.source, false);
        while (lookahead() != -1)
            readch();
        EXPECT_EQ(input_stream()->control_bytes, expected) << c.what;
        TearDown();
    }
    read("a\nb\n\nc\x02\x03\n\x04", false);
    while (lookahead() != -1)
        readch();
    EXPECT_EQ(input_stream()->first_control_line, 4);
}

}  // namespace
