// The fuzz target's check of the MIF the writer writes: every expected MIF
// file of the golden cases passes it, and each fault it looks for is found
// in a small file that has only that fault.

#include "mif_structure.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Feeds MIF text to mif_structure_error and compares the message it returns, where an empty one
// means no fault. One test reads the golden files from disk; the other builds small files in
// memory from a shared four-line opening and, for faults inside a paragraph, a shared text flow
// around the line under test. The messages carry line numbers, so the line counts of these shared
// pieces are part of the expected results: a line added to head shifts the numbers expected of the
// cases built on it.
const std::string head = "<MIFFile 8.00> # created by paxdoc\n<Units Upt>\n<PgfCatalog\n> # end of PgfCatalog\n";

std::string file_with(const std::string &flow_body)
{
    return head + "<TextFlow <TFTag `A'>\n<Para <PgfTag `Body'>\n <ParaLine\n" + flow_body +
           " > # end of ParaLine\n> # end of Para\n> # end of TextFlow\n";
}

TEST(MifStructure, GoldenFilesPass)
{
    const std::string dir = std::string(PAXDOC_TEST_DIR) + "/../cases/mif";
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    int files = 0;
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        // The length test must come first: for a name such as "." the subtraction would wrap
        // round, and compare throws when its start lies past the end.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mif") != 0)
            continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string mif = bytes.str();
        EXPECT_EQ(mif_structure_error(mif.data(), mif.size()), "") << name;
        ++files;
    }
    closedir(d);
    // Without this count a folder with no .mif files would pass with nothing checked.
    EXPECT_GT(files, 0);
}

TEST(MifStructure, FindsEachFault)
{
    // The malformed UTF-8 cases are a lead byte with no continuation, overlong forms (C0 AF, E0 80
    // AF), a surrogate (ED A0 80 is U+D800), a value past U+10FFFF (F4 90 80 80) and a sequence
    // cut short (E2 80).
    const struct {
        std::string mif;
        const char *error;  // empty: none
    } cases[] = {
        {file_with("  <String `plain \\t\\>\\q\\Q\\\\ \\x11  caf\xc3\xa9 \xe2\x80\x9c'>\n"), ""},
        {file_with("  <Char HardSpace>\n  <Marker <MType 2> <MText `a'>>\n"), ""},
        {"MIFFile 8.00>\n<TextFlow>\n", "line 1: the file does not begin with its <MIFFile> line"},
        {" <MIFFile 8.00>\n<TextFlow>\n", "line 1: the file does not begin with its <MIFFile> line"},
        {file_with("  <String `open\n'>\n"), "line 8: a string not closed on its line"},
        {file_with("  <String `a>b'>\n"), "line 8: a raw > or backtick in a string"},
        {file_with("  <String `a`b'>\n"), "line 8: a raw > or backtick in a string"},
        {file_with("  <String `a\\nb'>\n"), "line 8: an escape that strings do not have"},
        {file_with("  <String `a\\x1 b'>\n"), "line 8: an escape that strings do not have"},
        {file_with("  <String `a\\x11b'>\n"), "line 8: an escape that strings do not have"},
        {file_with("  <String `a\tb'>\n"), "line 8: a raw control code in a string"},
        {file_with("  <String `a\xe9" "b'>\n"), "line 8: a string holds bytes that are no UTF-8"},
        {file_with("  <String `\xc0\xaf'>\n"), "line 8: a string holds bytes that are no UTF-8"},
        {file_with("  <String `\xe0\x80\xaf'>\n"), "line 8: a string holds bytes that are no UTF-8"},
        {file_with("  <String `\xed\xa0\x80'>\n"), "line 8: a string holds bytes that are no UTF-8"},
        {file_with("  <String `\xf4\x90\x80\x80'>\n"), "line 8: a string holds bytes that are no UTF-8"},
        {file_with("  <String `\xe2\x80'>\n"), "line 8: a string holds bytes that are no UTF-8"},
        {file_with("  <Char\x01Tab>\n"), "line 8: a statement name that is no run of letters"},
        {file_with("  <Italic\\>\n"), "line 8: a statement name that is no run of letters"},
        {file_with("  < String `a'>\n"), "line 8: a statement name that is no run of letters"},
        {file_with("  <Str2ng `a'>\n"), "line 8: a statement name that is no run of letters"},
        {file_with("  <Char Tab\x7f>\n"), "line 8: a raw control code"},
        {file_with("  <Char Tab\xc3\xa9>\n"), "line 8: a byte above 0x7F outside a string"},
        {file_with("  <String `a'> # \x01\n"), "line 8: a comment holds a byte other than printable ASCII"},
        {file_with("  <String `a'b'>\n"), "line 8: a quote outside a string"},
        {file_with("  <String `a'>>\n"), "line 11: a > that closes no statement"},
        {file_with("  <String `a'\n"), "line 12: statements still open at the end"},
        {file_with("  <Page <TextRect>>\n"), "line 8: a main statement inside another statement"},
        {head + "<FontCatalog\n>\n<PgfCatalog\n>\n<TextFlow>\n", "line 7: a main statement out of order"},
        {head + "<PgfCatalog\n>\n<TextFlow>\n", "line 5: a main statement out of order"},
        {head + "<Page>\n<Page>\n<TextFlow>\n<TextFlow>\n", ""},
        {head + "<TextFlow>\n<Page>\n", "line 6: a main statement out of order"},
        {head + "<Page>\n", "line 6: the text flow is not the last main statement"},
        {head + "<Para>\n<TextFlow>\n", "line 5: a statement other than a main statement outside every statement"},
        {head + "stray\n<TextFlow>\n", "line 5: data outside every statement"},
    };
    // The whole message is compared, line number included, so the right fault reported on the
    // wrong line still fails.
    for (const auto &c : cases)
        EXPECT_EQ(mif_structure_error(c.mif.data(), c.mif.size()), c.error) << c.mif;
}

}  // namespace
