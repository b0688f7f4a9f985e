// Diagnostics: the location prefix of a document diagnostic, the reports
// built on it, the system's error report and the fatal stop.
#ifndef PAXDOC_DIAG_H
#define PAXDOC_DIAG_H

#include "run_state.h"

// The fields of run.diag.
inline constexpr auto &filenameprinted = run.diag.filenameprinted;
inline constexpr auto &file_lines_written = run.diag.file_lines_written;

// The location prefix of a document diagnostic.
void LN();
// A document diagnostic: the location prefix, the formatted message, a line feed.
void report(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The system's error report for `name`: the name, a colon, a blank and the
// description of `err`.
void system_error(const char *name, int err);
// Reports a failed write or read of `name` (errno `err`, else EIO) and
// gives the exit status 1.
int io_failure(const char *name, int err);
// Ends the run with status 1, after the system's error report for `text`
// and the cleanup that the driver installed.
[[noreturn]] void OOPS(const char *text);
// What OOPS does before the process exits.
void set_fatal_cleanup(void (*cleanup)());

#endif
