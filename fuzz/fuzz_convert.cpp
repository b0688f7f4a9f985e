// libFuzzer target: converts each input as a whole run of paxdoc.
//
// The input is written to a file in a private folder and converted there, so
// the program takes its ordinary path through the file system: the source is
// opened by name, the output is written beside it and renamed into place, and
// the temporary files go to a private TMPDIR.  TEXINPUTS names an empty
// folder, so inclusions find nothing outside (an absolute name still opens
// as it is; ".tex" is always appended, which keeps devices out of reach).
//
// The first byte of the input also picks the command line, while the whole
// input stays the document, so seed files keep their meaning:
//   bit 0  -U        bit 1  -A
//   bits 2-3  none, -a, -b, -r
//   bit 4  read standard input and write standard output instead of files
//   bit 5  -x
//   bit 6  the fast paths without SIMD, which then copies byte by byte
//
// Each input is converted twice, through the fast paths and through the
// plain path alone (as the PAXDOC_PLAIN_PATH build converts), and the two
// must agree on every byte of the output, on the diagnostics and on the
// exit status; and then twice more with -m, as MIF, where the two must
// agree as well and the MIF must pass the check of what the MIF writer
// always writes (mif_structure.h).
//
// After each run the target checks what every run must leave: an exit status
// of 0 or 1, a complete output file when the status is 0, no partial output
// beside it and nothing in TMPDIR.  A breach aborts, so libFuzzer keeps the
// input.
//
// Diagnostics and standard output go to files of the private folder while a
// run lasts; sanitizer reports keep the original standard error.  Files are capped at
// 64 MB, so an input whose output doubles again and again ends in a write
// error (status 1) instead of filling the disk.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver.h"
#include "mif_structure.h"
#include "run_state.h"

extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace {

std::string root;        // the private folder
std::string workdir;     // holds the input and its output
std::string source;      // workdir/in.tex
std::string output;      // workdir/in.mml, or in.mif with -m
std::string tmpdir;      // the private TMPDIR
std::string diagnostics_file;  // a run's standard error
std::string stdout_file;       // a run's standard output
int saved_stderr = -1;
int saved_stdout = -1;

std::string make_private_dir(const char *base)
{
    std::string templ = std::string(base) + "/paxdoc-fuzz-XXXXXX";
    if (!mkdtemp(&templ[0])) {
        perror("mkdtemp");
        abort();
    }
    return templ;
}

[[noreturn]] void breach(const char *what)
{
    dprintf(saved_stderr, "paxdoc fuzz: %s\n", what);
    abort();
}

// The names in `dir` other than those listed in `keep`.
std::vector<std::string> strays(const std::string &dir, std::initializer_list<const char *> keep)
{
    std::vector<std::string> found;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return found;
    while (const dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool kept = false;
        for (const char *k : keep)
            kept = kept || name == k;
        if (!kept)
            found.push_back(name);
    }
    closedir(d);
    return found;
}

// Removes the private folder when the fuzzer ends normally.
void remove_private_dir()
{
    unlink(diagnostics_file.c_str());
    unlink(stdout_file.c_str());
    for (const std::string &dir : {workdir, tmpdir, root + "/inputs"}) {
        for (const std::string &name : strays(dir, {}))
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    rmdir(root.c_str());
}

// The output must begin with the header line (the MIF's with its version
// after it); an incomplete file would have been left under its temporary
// name, which strays() catches.
void check_output_header()
{
    const bool mif = output.compare(output.size() - 4, 4, ".mif") == 0;
    const std::string header = mif ? "<MIFFile " : "<MML -- created by paxdoc>\n";
    std::string got(header.size(), '\0');
    FILE *fp = fopen(output.c_str(), "rb");
    if (!fp)
        breach("status 0 but no output file");
    size_t n = fread(&got[0], 1, header.size(), fp);
    fclose(fp);
    if (n != header.size() || got != header)
        breach("output does not begin with the header line");
}

void write_input(const uint8_t *data, size_t size)
{
    FILE *fp = fopen(source.c_str(), "wb");
    if (!fp) {
        perror(source.c_str());
        abort();
    }
    if (size && fwrite(data, 1, size, fp) != size) {
        perror(source.c_str());
        abort();
    }
    fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = getenv("TMPDIR");
    if (!base || !*base)
        base = "/tmp";
    root = make_private_dir(base);
    atexit(remove_private_dir);
    workdir = root + "/work";
    tmpdir = root + "/tmp";
    std::string inc = root + "/inputs";
    for (const std::string &d : {workdir, tmpdir, inc})
        if (mkdir(d.c_str(), 0700) != 0) {
            perror(d.c_str());
            abort();
        }
    source = workdir + "/in.tex";
    setenv("TMPDIR", tmpdir.c_str(), 1);
    setenv("TEXINPUTS", inc.c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);

    // A few hundred bytes can ask for output that doubles again and again
    // (a diversion inserted into itself); cap every file so that such an
    // input ends in a write error rather than a full disk.  SIGXFSZ is
    // ignored once a run starts (libFuzzer installs its own handler later).
    struct rlimit fsize = {64u << 20, 64u << 20};
    setrlimit(RLIMIT_FSIZE, &fsize);

    diagnostics_file = root + "/stderr";
    stdout_file = root + "/stdout";
    saved_stderr = dup(2);
    saved_stdout = dup(1);
    if (saved_stderr < 0 || saved_stdout < 0) {
        perror("fuzz setup");
        abort();
    }
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(saved_stderr)));
    return 0;
}

namespace {

// What one conversion gave: its status, its output (the output file, or
// standard output) and its diagnostics.
struct outcome {
    int status;
    std::string output;
    std::string diagnostics;
};

std::string slurp(const std::string &path)
{
    std::string bytes;
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return bytes;
    char chunk[1 << 16];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, fp)) > 0;)
        bytes.append(chunk, n);
    fclose(fp);
    return bytes;
}

// Sends descriptor `fd` to a new empty file.
void capture(int fd, const std::string &path)
{
    int to = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (to < 0) {
        perror(path.c_str());
        abort();
    }
    dup2(to, fd);
    close(to);
}

outcome convert(std::vector<std::string> args, bool use_stdin)
{
    unlink(output.c_str());
    if (use_stdin) {
        if (!freopen(source.c_str(), "r", stdin)) {
            perror(source.c_str());
            abort();
        }
    } else {
        args.push_back(source);
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    fflush(stdout);
    fflush(stderr);
    capture(2, diagnostics_file);
    capture(1, stdout_file);
    const int status = paxdoc_main(static_cast<int>(args.size()), argv.data());
    fflush(stdout);
    fflush(stderr);
    dup2(saved_stderr, 2);
    dup2(saved_stdout, 1);

    if (status != 0 && status != 1)
        breach("exit status other than 0 or 1");
    if (!strays(tmpdir, {}).empty())
        breach("temporary file left in TMPDIR");
    if (!strays(workdir, {"in.tex", "in.mml", "in.mif"}).empty())
        breach("partial output left beside the source");
    if (status == 0 && !use_stdin)
        check_output_header();
    return {status, slurp(use_stdin ? stdout_file : output), slurp(diagnostics_file)};
}

// The fast paths, then the plain path alone: the same bytes, the same
// diagnostics, the same status.  The output goes to `path` when named.
outcome convert_both_ways(const std::vector<std::string> &args, bool use_stdin, unsigned pick,
                          const std::string &path)
{
    output = path;
    const fast_path_choice chosen = fast_paths;
    fast_paths = all_fast_paths(true);
    fast_paths.simd = (pick & 64) == 0;
    const outcome fast = convert(args, use_stdin);
    fast_paths = all_fast_paths(false);
    const outcome plain = convert(args, use_stdin);
    fast_paths = chosen;
    if (fast.status != plain.status)
        breach("the fast and the plain path end with different statuses");
    if (fast.diagnostics != plain.diagnostics)
        breach("the fast and the plain path report differently");
    if (fast.output != plain.output)
        breach("the fast and the plain path write different output");
    return fast;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool xfsz_ignored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)xfsz_ignored;
    write_input(data, size);
    const unsigned pick = size ? data[0] : 0;

    std::vector<std::string> args = {"paxdoc"};
    if (pick & 1)
        args.push_back("-U");
    if (pick & 2)
        args.push_back("-A");
    static const char *const styles[] = {nullptr, "-a", "-b", "-r"};
    if (const char *style = styles[(pick >> 2) & 3])
        args.push_back(style);
    if (pick & 32)
        args.push_back("-x");
    const bool use_stdin = (pick & 16) != 0;

    convert_both_ways(args, use_stdin, pick, workdir + "/in.mml");
    args.push_back("-m");
    const outcome mif = convert_both_ways(args, use_stdin, pick, workdir + "/in.mif");
    if (mif.status == 0) {
        const std::string error = mif_structure_error(mif.output.data(), mif.output.size());
        if (!error.empty())
            breach(("the MIF breaks its structure, " + error).c_str());
    }
    return 0;
}
