// Diagnostics: the location prefix of a document diagnostic, the reports of
// the catalogue in messages.h, the system's error report and the fatal stop.
#include "diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "run_state.h"
#include "source.h"

namespace {

// The location prefix of a document diagnostic: the "File" line once per
// stretch of a file's diagnostics, then the line number.
void LN()
{
    if (!run.diag.filenameprinted) {
        fprintf(stderr, "File %s:\n", current_file_name());
        run.diag.filenameprinted = 1;
        ++run.diag.file_lines_written;
    }
    fprintf(stderr, "%4lld:\t", current_line());
}

}  // namespace

void write_message(int id, ...)
{
    const diag_message &m = messages[id];
    if (m.place == AT_LINE)
        LN();
    va_list ap;
    va_start(ap, id);
    vfprintf(stderr, m.text, ap);
    va_end(ap);
    putc('\n', stderr);
}

void set_fatal_cleanup(void (*cleanup)())
{
    run.diag.fatal_cleanup = cleanup;
}

void system_error(const char *name, int err)
{
    report<MSG_SYSTEM_ERROR>(name, strerror(err));
}

int io_failure(const char *name, int err)
{
    system_error(name, err ? err : EIO);
    return 1;
}

void OOPS(const char *name)
{
    if (name)
        system_error(name, errno);
    if (run.diag.fatal_cleanup)
        run.diag.fatal_cleanup();
    exit(1);
}

file_reports begin_file_reports()
{
    const file_reports outer = {run.diag.filenameprinted, run.diag.file_lines_written};
    run.diag.filenameprinted = 0;
    return outer;
}

void end_file_reports(const file_reports &outer)
{
    run.diag.filenameprinted = run.diag.file_lines_written != outer.written_before ? 0 : outer.printed;
}
