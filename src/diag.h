// Diagnostics: the location prefix of a document diagnostic, the reports
// built on it, the system's error report and the fatal stop.
#ifndef PAXDOC_DIAG_H
#define PAXDOC_DIAG_H

// Whether the current file's "File" line was written since it became current.
extern unsigned char filenameprinted;
// "File" lines written so far; tells whether an included file, or one it
// included in turn, wrote one.
extern unsigned long file_lines_written;

void reset_diag_state();

// The location prefix of a document diagnostic.
void LN();
// A document diagnostic: the location prefix, the formatted message, a line feed.
void report(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The system's error report for `name`: the name, a colon, a blank and the
// description of `err`.
void system_error(const char *name, int err);
// Ends the run with status 1, after the system's error report for `text`
// and the cleanup that the driver installed.
[[noreturn]] void OOPS(const char *text);
// What OOPS does before the process exits.
void set_fatal_cleanup(void (*cleanup)());

#endif
