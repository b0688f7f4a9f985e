// Conversions one after another in one process: each starts from a fresh
// run state, so a later one sees nothing of an earlier one.

#include "body_sink.h"
#include "diag.h"
#include "driver.h"
#include "source.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// ---- the fatal stop -----------------------------------------------------------

// The entries of a folder other than "." and "..".
std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// At exit, only the thread that exits may be left.
void exit_alone()
{
    if (entries("/proc/self/task").size() != 1)
        _exit(2);
}

// A fatal stop in the middle of a long source, while the next block is read
// on a thread of its own and the body's blocks are written on another, and
// a named output is under way: both threads end before the process does,
// and no partial output is left.
TEST(FatalStop, EndsTheReaderAndTheWriterBeforeTheProcess)
{
    char templ[] = "/tmp/paxdoc-fatal-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string dir = templ;
    const std::string source = dir + "/long.tex";
    std::ofstream(source) << std::string(3u << 20, 'x');
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EXIT(
        {
            atexit(exit_alone);
            reset_run_state();
            open_body(0, false);
            set_input_stream(instream_open(fopen(source.c_str(), "r")));
            instream_refill(input_stream());  // a whole block: the next is being read
            struct stat st;
            stat(source.c_str(), &st);
            open_output((dir + "/long.mml").c_str(), st, source.c_str());
            convert_body_from_here();
            OOPS(nullptr);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"long.tex"});
    unlink(source.c_str());
    rmdir(dir.c_str());
}

}  // namespace
