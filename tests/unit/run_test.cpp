// Conversions one after another in one process: each starts from a fresh
// run state, so a later one sees nothing of an earlier one.

#include "driver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef PAXDOC_TEST_DIR
#error "PAXDOC_TEST_DIR must name tests/unit"
#endif

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

struct outcome {
    int status;
    std::string mml;
    std::string err;
};

// Converts NAME.tex in the current folder with the options given.
outcome convert(std::vector<std::string> args, const std::string &name)
{
    args.insert(args.begin(), "paxdoc");
    args.push_back(name);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    unlink((name + ".mml").c_str());
    testing::internal::CaptureStderr();
    const int status = paxdoc_main(static_cast<int>(args.size()), argv.data());
    fflush(stderr);
    const std::string err = testing::internal::GetCapturedStderr();
    return {status, slurp(name + ".mml"), err};
}

// A scratch folder holding copies of the fixtures, the current folder
// while the test runs.
class Twice : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/paxdoc-twice-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        for (const char *name : {"first.tex", "second.tex"})
            std::ofstream(dir + "/" + name, std::ios::binary) << slurp(fixture(name));
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        setenv("TZ", "UTC", 1);
        setenv("SOURCE_DATE_EPOCH", "1000000000", 1);
        setenv("TEXINPUTS", ".", 1);
    }
    void TearDown() override
    {
        for (const char *name : {"first.tex", "second.tex", "first.mml", "second.mml"})
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
        if (!previous.empty()) {
            EXPECT_EQ(chdir(previous.c_str()), 0);
        }
    }
    static std::string fixture(const char *name) { return std::string(PAXDOC_TEST_DIR) + "/twice/" + name; }
    std::string dir, previous;
};

// The first document leaves behind everything a run can mark: -U, the
// german option and a class, title and author diversions, used formats,
// an environment of its own, \appendix, an include not found, a group left
// open.  The second must convert as in a process of its own: second.mml
// and second.err are what a fresh process gives.
TEST_F(Twice, SecondConversionSeesNothingOfTheFirst)
{
    const outcome first = convert({"-U", "-r"}, "first");
    EXPECT_EQ(first.status, 0);
    EXPECT_NE(first.err.find("unknown command: \\unknowncommand"), std::string::npos) << first.err;
    EXPECT_NE(first.mml.find("<A2Heading>"), std::string::npos);

    const outcome second = convert({}, "second");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.mml, slurp(fixture("second.mml")));
    EXPECT_EQ(second.err, slurp(fixture("second.err")));

    // And the first, once more, as it was.
    const outcome again = convert({"-U", "-r"}, "first");
    EXPECT_EQ(again.status, first.status);
    EXPECT_EQ(again.mml, first.mml);
    EXPECT_EQ(again.err, first.err);
}

}  // namespace
