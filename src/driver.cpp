// The driver: the command line and the run as its steps (the options, the
// source opened, the body converted, the output written), and the thread
// the conversion runs on.
#include "driver.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "body_sink.h"
#include "diag.h"
#include "formats.h"
#include "diversions.h"
#include "lexer.h"
#include "linebuf.h"
#include "macro_definitions.h"
#include "matcher.h"
#include "paths.h"
#include "procs_files.h"
#include "procs_structure.h"
#include "recursion.h"
#include "references.h"
#include "source.h"
#include "textrun.h"
#include "writer.h"

#ifndef PAXDOC_VERSION
#error "PAXDOC_VERSION must be defined by the build"
#endif

namespace {

// The usage text and the version line are what the command line answers,
// not diagnostics of a conversion: they are written here, and not through
// the catalogue of messages.  Asked for, the usage goes to standard output;
// after a mistake on the command line, to standard error with status 1.
[[noreturn]] void usage(FILE *to, int status)
{
    fprintf(to, "usage: %s [-a|-b|-r] [-A] [-U] [-x] [-m] [-o output] [filename]\n", run.driver.pgmname);
    fputs("    -a\tprocess as article\n", to);
    fputs("    -b\tprocess as book\n", to);
    fputs("    -r\tprocess as report\n", to);
    fputs("    -A\twrite the definitions of every format, used or not\n", to);
    fputs("    -U\tlist unconverted LaTeX commands on stderr\n", to);
    fputs("    -x\tconvert today's LaTeX: LaTeX2e commands, verbatim packages, UTF-8\n", to);
    fputs("    -m\twrite MIF (NAME.mif) instead of MML\n", to);
    fputs("    -o\twrite the output to the file output, or to standard output for -\n", to);
    fprintf(to, "*or*\n        %s -v | --version\n", run.driver.pgmname);
    fputs("    Display version number and exit\n", to);
    fprintf(to, "*or*\n        %s -h | --help\n", run.driver.pgmname);
    fputs("    Display this usage and exit\n", to);
    fflush(to);
    exit(status);
}

// Keeps descriptors 0 to 2 taken, so that no file of ours lands on them;
// notes in `closed` which of them were closed.
void guard_standard_descriptors(bool closed[3])
{
    for (int fd = 0; fd <= 2; ++fd)
        if ((closed[fd] = fcntl(fd, F_GETFD) == -1 && errno == EBADF)) {
            int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
}

}  // namespace

namespace {

// A fatal stop first ends the threads that may still use the files, then
// leaves nothing behind.
void stop_run()
{
    stop_reading_ahead();
    abandon_output();
}

}  // namespace

void reset_run_state()
{
    // A run left unfinished (as the unit tests leave theirs) may still hold
    // the writer thread and the diversion file.
    stop_body_writer();
    drop_diversion_file();
    release_destination();
    renew_run_state();
    run.out = &mml_writer();
    set_fatal_cleanup(stop_run);
    initialize_macros();
    initialize_lexer();
    initialize_text_runs();
}

namespace {

// What the command line asks for, besides the options the subsystems keep.
struct command_line {
    const char *source = nullptr;       // the file named, or null: standard input
    const char *output = nullptr;       // -o: the output's name, "-" standard output
    unsigned char all_definitions = 0;  // -A
    bool version = false;               // -v
};

command_line read_options(int argc, char **argv)
{
    command_line wanted;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            if (wanted.source)
                usage(stderr, 1);
            wanted.source = arg;
            continue;
        }
        if (strcmp(arg, "--help") == 0)
            usage(stdout, 0);
        if (strcmp(arg, "--version") == 0) {
            wanted.version = true;
            return wanted;
        }
        // For tests: the calls of the conversion as text, in place of MML.
        if (strcmp(arg, "--record") == 0) {
            run.out = &record_writer();
            continue;
        }
        switch (arg[1]) {
        case 'o':
            // The name follows, in the same word or as the next one.
            if (arg[2])
                wanted.output = arg + 2;
            else if (i + 1 < argc)
                wanted.output = argv[++i];
            else
                usage(stderr, 1);
            break;
        case 'h': usage(stdout, 0);
        case 'a': set_document_class("article"); break;
        case 'b': set_document_class("book"); break;
        case 'r': set_document_class("report"); break;
        case 'A': wanted.all_definitions = 1; break;
        case 'U': set_unknowns_reported(); break;
        case 'x': set_extended_run(); break;
        case 'm': run.out = &mif_writer(); break;
        case 'v':
            wanted.version = true;
            return wanted;
        default: usage(stderr, 1);
        }
    }
    return wanted;
}

// The outermost level: a first paragraph, and the environment that holds
// the whole document.
void begin_document_level()
{
    set_matching_mode(PARA_OR_LR_MODE);
    GProc("%<B2Text>");
    bad_env().name = "";
    bad_env().blank_code = 'N';
    bad_env().amp_code = 'H';
}

// Opens the source as `f`: the file named (`name` becomes its name, `st`
// its file status), else standard input.  Returns the errno of a file that
// cannot be opened, or 0.
int open_source(const char *source, bool stdin_closed, std::string &name, struct stat &st)
{
    if (!source) {
        note_source(stdin);
        // A named output may not replace what standard input reads either.
        fstat(fileno(stdin), &st);
        set_input_stream(instream_open(stdin));
        if (stdin_closed)
            input_stream()->error = EBADF;
        return 0;
    }
    name = source_file(source);
    FILE *fp = fopen(name.c_str(), "r");
    if (!fp)
        return errno;
    note_source(fp);
    fstat(fileno(fp), &st);
    set_input_stream(instream_open(fp));
    return 0;
}

// Converts the source into the body; returns the errno of a failed read, or 0.
int convert_source(const char *name)
{
    if (extended_run() && !input_stream()->error) {
        begin_references(strcmp(name, "<stdin>") == 0 ? nullptr : name);
        choose_input_encoding(input_stream());
        if (reading_utf8())
            initialize_text_runs();
    }
    if (!input_stream()->error) {
        convert_body_from_here();
        checkFile(name);
        end_last_line();
        out().finish();
    }
    const int read_error = input_stream()->error;
    instream_close(input_stream());
    set_input_stream(nullptr);
    return read_error;
}

int convert(int argc, char **argv, int nesting_limit)
{
    run.driver.pgmname = argc > 0 && argv[0] ? argv[0] : "paxdoc";
    bool closed[3];
    guard_standard_descriptors(closed);
    reset_run_state();
    set_nesting_limit(nesting_limit);

    const command_line wanted = read_options(argc, argv);
    if (wanted.version) {
        fprintf(stderr, "paxdoc Version %s\n", PAXDOC_VERSION);
        return 0;
    }
    // The vocabulary depends on the options.
    if (extended_run()) {
        initialize_lexer();
        initialize_text_runs();
    }

    open_body(wanted.all_definitions, closed[1]);
    begin_document_level();
    std::string source_name = "<stdin>";
    struct stat source_stat = {};
    if (const int err = open_source(wanted.source, closed[0], source_name, source_stat)) {
        abandon_output();
        return io_failure(source_name.c_str(), err);
    }
    if (source_is_binary(input_stream())) {
        abandon_output();
        instream_close(input_stream());
        set_input_stream(nullptr);
        report<MSG_NOT_TEXT>(source_name.c_str());
        return 1;
    }
    // The output goes beside the source unless -o names it.
    std::string output = wanted.output ? wanted.output : wanted.source ? setsuffix(wanted.source, out().suffix()) : "-";
    open_output(output == "-" ? nullptr : output.c_str(), source_stat, source_name.c_str());
    note_places(wanted.source ? source_name : "", output);

    const int read_error = convert_source(source_name.c_str());
    end_body(!read_error);
    close_tempfile();
    if (read_error) {
        abandon_output();
        return io_failure(source_name.c_str(), read_error);
    }
    return finish_output(diversion_write_failed());
}

// Deep nesting recurses once per open construct; the conversion runs on a
// thread whose stack holds the deepest nesting allowed, also in builds with
// sanitizers, whatever the limit of the main thread's stack.  Where no such
// thread can be made, a smaller stack allows a nesting in proportion to
// what one level takes: about 200 bytes in an optimised build, many times
// more with AddressSanitizer.
constexpr size_t CONVERSION_STACK = 256u << 20;
constexpr size_t SMALLEST_STACK = 4u << 20;
#if defined(__SANITIZE_ADDRESS__)
#define PAXDOC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAXDOC_ASAN 1
#endif
#endif
#ifdef PAXDOC_ASAN
constexpr size_t STACK_PER_LEVEL = CONVERSION_STACK / MAX_NESTING;
#else
constexpr size_t STACK_PER_LEVEL = 2048;
#endif

int nesting_limit_for(size_t stack)
{
    const size_t usable = stack - stack / 8;  // for all but the nesting
    return static_cast<int>(std::min<size_t>(MAX_NESTING, usable / STACK_PER_LEVEL));
}

struct conversion {
    int argc;
    char **argv;
    int status;
    int nesting_limit;
    sigset_t mask;  // the signal mask to convert with
};

void *run_conversion(void *arg)
{
    conversion *c = static_cast<conversion *>(arg);
    pthread_sigmask(SIG_SETMASK, &c->mask, nullptr);
    c->status = convert(c->argc, c->argv, c->nesting_limit);
    return nullptr;
}

// Ends the run as the signal would, without the file of ours beside the
// destination; an unnamed one goes with the process.
extern "C" void stop_on_signal(int sig)
{
    remove_partial_output();
    _exit(128 + sig);
}

}  // namespace

int paxdoc_main(int argc, char **argv)
{
    conversion c = {argc, argv, 1, MAX_NESTING, {}};
    // The signals that end a run go to the conversion, where the steps
    // that must not be cut short hold them back, not to this thread.
    ending_signals_held held;
    c.mask = held.before;
    // A stack that takes most of a limited address space would leave too
    // little for the rest.
    struct rlimit limit;
    size_t largest = CONVERSION_STACK;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        largest = std::min<size_t>(largest, limit.rlim_cur / 4);
    bool started = false;
    pthread_t thread;
    for (size_t stack = CONVERSION_STACK; !started && stack >= SMALLEST_STACK; stack /= 2) {
        pthread_attr_t attr;
        if (stack > largest || pthread_attr_init(&attr) != 0)
            continue;
        c.nesting_limit = nesting_limit_for(stack);
        started = pthread_attr_setstacksize(&attr, stack) == 0 && pthread_create(&thread, &attr, run_conversion, &c) == 0;
        pthread_attr_destroy(&attr);
    }
    if (started) {
        pthread_join(thread, nullptr);
        return c.status;
    }
    // On this thread's own stack, as far as its limit is known.
    size_t stack = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        stack = std::min<size_t>(limit.rlim_cur, CONVERSION_STACK);
    c.nesting_limit = nesting_limit_for(stack);
    run_conversion(&c);
    return c.status;
}

void stop_cleanly_on_signals()
{
    // Those ignored by whoever started us stay ignored.
    for (int sig : ending_signals) {
        struct sigaction act = {};
        if (sigaction(sig, nullptr, &act) == 0 && act.sa_handler == SIG_IGN)
            continue;
        act.sa_handler = stop_on_signal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = 0;
        sigaction(sig, &act, nullptr);
    }
}
