// The driver: the command line, the order of the run, the final output, and
// the thread the conversion runs on.
#include "driver.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "body_sink.h"
#include "diag.h"
#include "diversions.h"
#include "formats.h"
#include "lexer.h"
#include "linebuf.h"
#include "macros.h"
#include "mml-defs.h"
#include "paths.h"
#include "procs.h"
#include "pushback.h"
#include "recursion.h"
#include "source.h"
#include "textrun.h"

#ifndef PAXDOC_VERSION
#error "PAXDOC_VERSION must be defined by the build"
#endif

namespace {

const char *pgmname = "paxdoc";

// The final output: a file of our own in the destination's directory,
// unnamed where the file system allows, which takes the destination's name
// once complete; or the destination itself when that is a pipe or a device.
FILE *output_stream;
bool output_unnamed;

// A named file of ours beside the destination, which a signal that ends the
// run removes: the directory and the name.
volatile sig_atomic_t partial_dir = -1;
char partial_name[NAME_MAX + 1];

// The source named on the command line.
struct stat source_stat;

[[noreturn]] void usage()
{
    fprintf(stderr, "usage: %s [-a|-b|-r] [-A] [-U] [-x] [filename]\n", pgmname);
    fputs("    -a\tprocess as article\n", stderr);
    fputs("    -b\tprocess as book\n", stderr);
    fputs("    -r\tprocess as report\n", stderr);
    fputs("    -U\tlist unconverted LaTeX commands on stderr\n", stderr);
    fputs("    -x\tconvert today's LaTeX: LaTeX2e commands, verbatim packages, UTF-8\n", stderr);
    fprintf(stderr, "*or*\n        %s -v\n", pgmname);
    fputs("    Display version number and exit\n", stderr);
    exit(1);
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

// Reports a failed write or read of `name` and gives the exit status 1.
int io_failure(const char *name, int err)
{
    system_error(name, err ? err : EIO);
    return 1;
}

// Copies the rest of file `in` to `out`; returns 0, or the errno of a
// failed read or write.  The kernel copies where it can; a copy it refuses
// goes on in this process from where it stopped.
int copy_body(int in, int out)
{
    const size_t most = 1u << 30;
#ifdef __linux__
    // Between regular files, then to any output, such as a pipe.
    for (int way = 0; way < 2; ++way) {
        for (;;) {
            ssize_t n = way == 0 ? copy_file_range(in, nullptr, out, nullptr, most, 0)
                                 : sendfile(out, in, nullptr, most);
            if (n > 0)
                continue;
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                return errno;
            break;
        }
    }
#else
    (void)most;
#endif
    static char chunk[1 << 16];
    for (;;) {
        ssize_t n = read(in, chunk, sizeof chunk);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, chunk + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
    }
}

// Forgets the name of the file of ours beside the destination, removing
// the file if `remove`.
void forget_partial_name(bool remove)
{
    if (partial_dir >= 0 && remove)
        unlinkat(partial_dir, partial_name, 0);
    partial_dir = -1;
    partial_name[0] = '\0';
}

// A name for a file of ours beside `base`, likely unused: the base and a
// suffix of letters.
std::string partial_name_for(const std::string &base, unsigned attempt)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned long long seed = static_cast<unsigned long long>(getpid()) * 2654435761u ^
                              static_cast<unsigned long long>(time(nullptr)) ^ (attempt * 0x9E3779B97F4A7C15ull);
    std::string name = base + ".paxdoc";
    for (int i = 0; i < 6; ++i, seed /= 62)
        name += letters[seed % 62];
    return name;
}

// Opens what the output is written into, the destination itself if it is
// written as it is; null, with errno set, when it cannot be made.
FILE *open_final_output()
{
    if (output_stream || (output_place.dir < 0 && output_place.in_place < 0))
        return output_stream;
    if (output_place.in_place >= 0) {
        output_stream = fdopen(output_place.in_place, "w");
        if (output_stream)
            output_place.in_place = -1;  // the stream has it now
        return output_stream;
    }
    ending_signals_held held;
    int fd = -1;
#ifdef O_TMPFILE
    // Unnamed, it is given its name through /proc when complete.
    if (access("/proc/self/fd", X_OK) == 0)
        fd = openat(output_place.dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    output_unnamed = fd >= 0;
#endif
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const std::string name = partial_name_for(output_place.name, attempt);
        if (name.size() >= sizeof partial_name) {
            errno = ENAMETOOLONG;
            break;
        }
        fd = openat(output_place.dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            memcpy(partial_name, name.c_str(), name.size() + 1);
            partial_dir = output_place.dir;
        } else if (errno != EEXIST) {
            break;
        }
    }
    int err = errno;
    if (fd >= 0) {
        fchmod(fd, output_place.mode);
        output_stream = fdopen(fd, "w");
        if (!output_stream) {
            err = errno;
            close(fd);
            forget_partial_name(true);
        }
    }
    errno = err;
    return output_stream;
}

// Gives the complete output open on `fd` its name, replacing what had it;
// returns 0 or an errno.
int name_final_output(int fd)
{
    if (output_place.dir < 0)
        return 0;  // written as it is
    ending_signals_held held;
    int err = 0;
#ifdef O_TMPFILE
    if (output_unnamed) {
        char proc_path[64];
        snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string name = partial_name_for(output_place.name, attempt);
            err = linkat(fd, "", output_place.dir, name.c_str(), AT_EMPTY_PATH) == 0 ||
                          linkat(AT_FDCWD, proc_path, output_place.dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                      ? 0
                      : errno;
            if (err != EEXIST) {
                if (!err) {
                    memcpy(partial_name, name.c_str(), name.size() + 1);
                    partial_dir = output_place.dir;
                }
                break;
            }
        }
    }
#else
    (void)fd;
#endif
    if (!err && renameat(output_place.dir, partial_name, output_place.dir, output_place.name.c_str()) != 0)
        err = errno;
    forget_partial_name(err != 0);
    return err;
}

void discard_partial_output()
{
    if (output_stream)
        fclose(output_stream);
    output_stream = nullptr;
    output_unnamed = false;
    forget_partial_name(true);
    release_destination();
}

}  // namespace

void reset_run_state()
{
    bad_env = bad_env_initial;
    options = run_options();
    unknowns = 0;
    reset_diag_state();
    reset_source_state();
    reset_pushback_state();
    reset_macro_state();
    reset_matcher_state();
    reset_templates();
    reset_body_sink_state();
    reset_diversion_state();
    reset_linebuf_state();
    reset_format_state();
    reset_procedure_state();
    initialize_lexer();
    initialize_text_runs();
}

namespace {

int convert(int argc, char **argv, int nesting_limit)
{
    pgmname = argc > 0 && argv[0] ? argv[0] : "paxdoc";
    bool closed[3];
    guard_standard_descriptors(closed);
    reset_run_state();
    set_nesting_limit(nesting_limit);
    set_fatal_cleanup(discard_partial_output);

    const char *source = nullptr;
    unsigned char all_definitions = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            if (source)
                usage();
            source = arg;
            continue;
        }
        switch (arg[1]) {
        case 'a': docstyle = "article"; break;
        case 'b': docstyle = "book"; break;
        case 'r': docstyle = "report"; break;
        case 'A': all_definitions = 1; break;
        case 'U': unknowns = 1; break;
        case 'x': options.extended = 1; break;
        case 'v':
            fprintf(stderr, "paxdoc Version %s\n", PAXDOC_VERSION);
            return 0;
        default: usage();
        }
    }
    // The vocabulary depends on the options.
    if (options.extended) {
        initialize_lexer();
        initialize_text_runs();
    }

    FILE *body = open_tempfile();
    if (!body)
        OOPS("cannot create temp file");
    outputfile = body;
    curr_matching_mode = PARA_OR_LR_MODE;
    GProc("%<B2Text>");
    bad_env.name = "";
    bad_env.blank_code = 'N';
    bad_env.amp_code = 'H';

    std::string source_name = "<stdin>";
    if (source) {
        source_name = source_file(source);
        FILE *fp = fopen(source_name.c_str(), "r");
        if (!fp) {
            int err = errno;
            fclose(body);
            return io_failure(source_name.c_str(), err);
        }
        note_source(fp);
        fstat(fileno(fp), &source_stat);
        f = instream_open(fp);
    } else {
        note_source(stdin);
        f = instream_open(stdin);
        if (closed[0])
            f->error = EBADF;
    }
    // A named output is a file of our own from the start, which the body
    // can go into as it is converted; if it cannot be made now, it is
    // tried again at the end, which reports why.
    std::string outputfilename = "<<stdout>>";
    if (source) {
        outputfilename = setsuffix(source, ".mml");
        if (find_destination(outputfilename) == 0) {
            refuse_output_as_source(source_stat, source_name.c_str());
            open_final_output();
        }
    }
    if (options.extended && !f->error) {
        choose_input_encoding(f);
        if (utf8_input)
            initialize_text_runs();
    }
    const int placed = output_stream && output_place.dir >= 0 ? fileno(output_stream) : -1;
    if (!f->error) {
        write_body_in_background(body, placed, all_definitions);
        checkFile(source_name.c_str());
        flush_last_line();
    }
    const int read_error = f->error;
    instream_close(f);
    f = nullptr;
    if (!read_error)
        settle_body_tail();
    close_tempfile();
    if (read_error) {
        fclose(body);
        discard_partial_output();
        return io_failure(source_name.c_str(), read_error);
    }

    outputfile = body;
    fflush(body);
    if (ferror(body) || diversion_write_failed()) {
        int err = errno;
        fclose(body);
        discard_partial_output();
        return io_failure("cannot write temp file", err);
    }
    rewind(body);

    FILE *out = stdout;
    if (source) {
        if (!output_stream) {
            if (const int err = find_destination(outputfilename)) {
                errno = err;
                OOPS(outputfilename.c_str());
            }
            refuse_output_as_source(source_stat, source_name.c_str());
        }
        out = open_final_output();
        if (!out)
            OOPS(outputfilename.c_str());
    }
    // The tail of the body may be in the output already, at its place.
    int err = body_tail_error();
    if (!err) {
        write_header(out);
        write_defs(out, all_definitions);
    }
    if (!err && (fflush(out) != 0 || ferror(out)))
        err = errno ? errno : EIO;
    if (!err)
        err = copy_body(fileno(body), fileno(out));
    fclose(body);
    if (out == stdout) {
        // A closed standard output was only kept taken: the output is lost.
        if (!err && closed[1])
            err = EBADF;
        return err ? io_failure(outputfilename.c_str(), err) : source_incomplete;
    }
    if (!err)
        err = name_final_output(fileno(out));
    output_stream = nullptr;
    if (fclose(out) != 0 && !err)
        err = errno ? errno : EIO;
    discard_partial_output();
    return err ? io_failure(outputfilename.c_str(), err) : source_incomplete;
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
    if (partial_dir >= 0)
        unlinkat(partial_dir, partial_name, 0);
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
