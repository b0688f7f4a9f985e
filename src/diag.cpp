// Diagnostics: the location prefix of a document diagnostic, the reports
// built on it, the system's error report and the fatal stop.
#include "diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "source.h"

namespace {

constexpr auto &fatal_cleanup = run.diag.fatal_cleanup;

}  // namespace

void set_fatal_cleanup(void (*cleanup)())
{
    fatal_cleanup = cleanup;
}

void LN()
{
    if (!filenameprinted) {
        fprintf(stderr, "File %s:\n", current_file_name());
        filenameprinted = 1;
        ++file_lines_written;
    }
    fprintf(stderr, "%4lld:\t", current_line());
}

void report(const char *fmt, ...)
{
    LN();
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    putc('\n', stderr);
}

void system_error(const char *name, int err)
{
    fprintf(stderr, "%s: %s\n", name, strerror(err));
}

int io_failure(const char *name, int err)
{
    system_error(name, err ? err : EIO);
    return 1;
}

void OOPS(const char *text)
{
    if (text)
        system_error(text, errno);
    if (fatal_cleanup)
        fatal_cleanup();
    exit(1);
}
