// The driver: the command line, the order of the run, the final output, and
// the thread the conversion runs on.
#include "driver.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "body_sink.h"
#include "diag.h"
#include "diversions.h"
#include "formats.h"
#include "lexer.h"
#include "linebuf.h"
#include "mml-defs.h"
#include "paths.h"
#include "procs.h"
#include "recursion.h"
#include "source.h"
#include "textrun.h"

#ifndef PAXDOC_VERSION
#error "PAXDOC_VERSION must be defined by the build"
#endif

namespace {

const char *pgmname = "paxdoc";

// The final output is written under a temporary name next to its
// destination and renamed into place once complete.
std::string partial_output;
FILE *partial_stream;

[[noreturn]] void usage()
{
    fprintf(stderr, "usage: %s [-a|-b|-r] [-A] [-U] [filename]\n", pgmname);
    fputs("    -a\tprocess as article\n", stderr);
    fputs("    -b\tprocess as book\n", stderr);
    fputs("    -r\tprocess as report\n", stderr);
    fputs("    -U\tlist unconverted LaTeX commands on stderr\n", stderr);
    fprintf(stderr, "*or*\n        %s -v\n", pgmname);
    fputs("    Display version number and exit\n", stderr);
    exit(1);
}

// Keeps descriptors 0 to 2 taken, so that no file of ours lands on them;
// returns false when standard input was closed.
bool guard_standard_descriptors()
{
    bool stdin_open = true;
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            if (fd == 0)
                stdin_open = false;
            int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    return stdin_open;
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

FILE *open_final_output(const std::string &destination)
{
    partial_output = destination + ".paxdocXXXXXX";
    int fd = mkstemp(&partial_output[0]);
    if (fd < 0) {
        partial_output.clear();
        return nullptr;
    }
    // A file that is replaced keeps its permissions; a new one gets those
    // that the umask leaves.
    struct stat st;
    mode_t mode;
    if (stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    partial_stream = fdopen(fd, "w");
    if (!partial_stream) {
        int err = errno;
        close(fd);
        unlink(partial_output.c_str());
        partial_output.clear();
        errno = err;
    }
    return partial_stream;
}

void discard_partial_output()
{
    if (partial_stream)
        fclose(partial_stream);
    partial_stream = nullptr;
    if (!partial_output.empty())
        unlink(partial_output.c_str());
    partial_output.clear();
}

}  // namespace

void reset_run_state()
{
    bad_env = bad_env_initial;
    reset_diag_state();
    reset_source_state();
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

int convert(int argc, char **argv)
{
    pgmname = argc > 0 && argv[0] ? argv[0] : "paxdoc";
    const bool stdin_open = guard_standard_descriptors();
    reset_run_state();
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
        case 'v':
            fprintf(stderr, "paxdoc Version %s\n", PAXDOC_VERSION);
            return 0;
        default: usage();
        }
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
        source_name = source;
        if (!strend(source_name, ".tex"))
            source_name += ".tex";
        FILE *fp = fopen(source_name.c_str(), "r");
        if (!fp) {
            int err = errno;
            fclose(body);
            return io_failure(source_name.c_str(), err);
        }
        f = instream_open(fp);
    } else {
        f = instream_open(stdin);
        if (!stdin_open)
            f->error = EBADF;
    }
    // A named output is a file of our own from the start, which the body
    // can go into as it is converted; if it cannot be made now, it is
    // tried again at the end, which reports why.
    std::string outputfilename = "<<stdout>>";
    std::string destination;
    if (source) {
        outputfilename = setsuffix(source, ".mml");
        destination = output_destination(outputfilename);
        open_final_output(destination);
    }
    if (!f->error) {
        write_body_in_background(body, partial_stream ? fileno(partial_stream) : -1, all_definitions);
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
        out = partial_stream ? partial_stream : open_final_output(destination);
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
    if (out == stdout)
        return err ? io_failure(outputfilename.c_str(), err) : 0;
    partial_stream = nullptr;
    if (fclose(out) != 0 && !err)
        err = errno ? errno : EIO;
    if (!err && rename(partial_output.c_str(), destination.c_str()) != 0)
        err = errno;
    if (err) {
        unlink(partial_output.c_str());
        partial_output.clear();
        return io_failure(outputfilename.c_str(), err);
    }
    partial_output.clear();
    return 0;
}

// Deep nesting recurses once per open construct; the conversion runs on a
// thread whose stack holds the deepest nesting allowed, also in builds with
// sanitizers, whatever the limit of the main thread's stack.
constexpr size_t CONVERSION_STACK = 256u << 20;

struct conversion {
    int argc;
    char **argv;
    int status;
};

void *run_conversion(void *arg)
{
    conversion *c = static_cast<conversion *>(arg);
    c->status = convert(c->argc, c->argv);
    return nullptr;
}

}  // namespace

int paxdoc_main(int argc, char **argv)
{
    conversion c = {argc, argv, 1};
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, CONVERSION_STACK) == 0 &&
        pthread_create(&thread, &attr, run_conversion, &c) == 0) {
        pthread_join(thread, nullptr);
    } else {
        run_conversion(&c);
    }
    pthread_attr_destroy(&attr);
    return c.status;
}
