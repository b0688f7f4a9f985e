// paxdoc-preview: the command line of the preview of MML and MIF.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "preview.h"

#ifndef PAXDOC_VERSION
#error "PAXDOC_VERSION must be defined by the build"
#endif

namespace {

// Reads the options and at most one file name, runs preview_convert from that file or stdin to
// stdout, and turns the errors in its result into a message and exit status 1. Wrong arguments end
// in usage, which does not return.
[[noreturn]] void usage(const char *pgm)
{
    fprintf(stderr, "usage: %s [-l] [file.mml | file.mif]\n", pgm);
    fputs("    -l\talso list the problems found on stderr\n", stderr);
    fprintf(stderr, "*or*\n        %s -v\n", pgm);
    fputs("    Display version number and exit\n", stderr);
    exit(1);
}

int failure(const char *name, int err)
{
    fprintf(stderr, "%s: %s\n", name, strerror(err));
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *pgm = argc > 0 && argv[0] ? argv[0] : "paxdoc-preview";
    preview_options options;
    const char *file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (a[0] == '-') {
            // As in paxdoc, only the option's letter counts.
            switch (a[1]) {
            case 'l': options.list_problems = true; break;
            // Ends the run at once, so arguments after -v are not looked at.
            case 'v': fprintf(stderr, "paxdoc-preview Version %s\n", PAXDOC_VERSION); return 0;
            // A lone "-" also lands here, its letter being the terminating null; it does not stand
            // for stdin.
            default: usage(pgm);
            }
        } else if (file) {
            usage(pgm);
        } else {
            file = a;
        }
    }
    FILE *in = stdin;
    std::string title;
    if (file) {
        in = fopen(file, "rb");
        if (!in)
            return failure(file, errno);
        const char *base = strrchr(file, '/');
        title = base ? base + 1 : file;
        // `title` is declared outside this block so that its characters outlive the conversion.
        options.title = title.c_str();
        options.source_name = file;
    }
    preview_result r = preview_convert(in, stdout, options);
    if (file)
        fclose(in);
    // Only the first error found is reported, reading before the temporary file before writing.
    if (r.read_error)
        return failure(file ? file : "<stdin>", r.read_error);
    if (r.scratch_error)
        return failure("temporary file", r.scratch_error);
    if (r.write_error)
        return failure("<<stdout>>", r.write_error);
    return 0;
}
