// The MML preview: reads MML the way FrameMaker's MML importer reads it
// and writes one self-contained HTML page that shows the document laid out
// from the file's own format definitions, with every problem the importer
// would meet marked in place and listed at the top.
// A file that begins <MIFFile is read as MIF, and shown the same way.
#ifndef PAXDOC_PREVIEW_H
#define PAXDOC_PREVIEW_H

#include <cstdio>

struct preview_options {
    const char *title = "standard input";  // shown as the page's title
    const char *source_name = "<stdin>";   // names the input in the problem listing
    bool list_problems = false;            // also write the problems to stderr
    bool one_at_a_time = false;            // no fast path for plain text (for tests)
};

// What went wrong with the streams, if anything: 0, or the errno of the
// first failed read of `in` or write of `out` or of the scratch file.
struct preview_result {
    int read_error = 0;
    int write_error = 0;
    int scratch_error = 0;
};

// Converts the MML or MIF on `in` into a page on `out`. The body is gathered in
// an unlinked scratch file in $TMPDIR until the formats and problems that
// precede it are known.
preview_result preview_convert(FILE *in, FILE *out, const preview_options &options);

#endif
