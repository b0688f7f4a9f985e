// Names and places of files: the output's name (setsuffix) and where it
// really goes, the search for included files along TEXINPUTS
// (locateTexFile), and the temporary files.
#ifndef PAXDOC_PATHS_H
#define PAXDOC_PATHS_H

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "run_state.h"

// The file that a source named on the command line is read from: the name
// itself when it ends in .tex; otherwise NAME.tex, or NAME when there is no
// NAME.tex but a file NAME (manual.ltx, paper.latex).
std::string source_file(const std::string &name);
// The output beside the source: `name` with the suffix of its last
// component replaced by `suffix` (dir.d/doc gives dir.d/doc.mml).
std::string setsuffix(const std::string &name, const char *suffix);
bool strend(const std::string &text, const char *tail);

// The destination of this run's output, once found (run.paths).
inline destination &output_place()
{
    return run.paths.output_place;
}
// Finds where the output named `name` goes and whether it may go there, as
// the kernel decides for a program that opens the name for writing:
// through symbolic links where they may be followed, with the protection
// of links and files in sticky directories.  Nothing is written; a file
// that the kernel creates through a link that points nowhere is removed
// again.  Returns 0 or the errno of the refusal.
int find_destination(const std::string &name);
// Closes what find_destination holds open.
void release_destination();
// Ends the run with status 1, before anything is written, when the output
// would replace the file `st`, the source `name` (an included one, say).
void refuse_output_as_source(const struct stat &st, const char *name);

// The signals that end a run; they leave no file of ours behind.
extern const int ending_signals[5];
// While it lasts, those signals wait, on this thread: for steps between
// which a file of ours would be left where no handler knows of it.
struct ending_signals_held {
    sigset_t before;
    ending_signals_held();
    ~ending_signals_held();
};
// Opens an included file found along TEXINPUTS; null when none is found.
FILE *locateTexFile(const char *name);

// Notes the source's name (empty for standard input) and the output's
// ("-" for standard output), whose folders imported graphics are found
// from and named from.
void note_places(const std::string &source, const std::string &output);
// A folder that imported graphics are looked for in (\graphicspath).
void add_graphics_folder(const std::string &folder);
// The file of an imported graphic named `name` as the source has it, as
// LaTeX finds it: as named, or with the extensions it tries in turn,
// beside the source and then along TEXINPUTS, and then so in each of the
// graphics folders; empty when there is none.
std::string find_graphic(const std::string &name);
// `path` (a file's path as this process names it) from the output's
// folder: "../figs/plot.png".
std::string path_from_output(const std::string &path);
// A new anonymous temporary file, unbuffered; it vanishes when closed.
FILE *open_tempfile();

#endif
