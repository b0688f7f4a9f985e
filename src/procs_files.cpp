// The procedures of the files a document names: the sources it includes
// (\input, \include), each read once at a time and under a bound of
// nesting, and the folders \graphicspath names.
#include "procs_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "diag.h"
#include "lexer.h"
#include "linebuf.h"
#include "paths.h"
#include "procs_arguments.h"
#include "recursion.h"
#include "run_state.h"
#include "source.h"

// ---- included files ------------------------------------------------------------------

namespace {

// Included files nest at most this deep.
constexpr int MAX_INCLUSION = 64;

struct stat file_stat(FILE *fp)
{
    struct stat st = {};
    fstat(fileno(fp), &st);
    return st;
}

// Under -x a name with an extension of its own (defs.sty) that names a
// file is read as named, as LaTeX tries it before adding ".tex".
bool found_as_named(const std::string &name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.find('/', dot) != std::string::npos)
        return false;
    FILE *fp = locateTexFile(name.c_str());
    if (fp)
        fclose(fp);
    return fp != nullptr;
}

}  // namespace

void note_source(FILE *fp)
{
    const struct stat st = file_stat(fp);
    run.inclusion.files_being_read.push_back({st.st_dev, st.st_ino});
}

unsigned ReadProc(const char *)
{
    instream *saved_f = input_stream();
    const char *arg = get_string_arg();
    if (!arg)
        return MATCH_NOTHING;
    std::string name = arg;
    if (!(name.size() > 4 && strend(name, ".tex")) && !(extended_run() && found_as_named(name)))
        name += ".tex";
    // The character after the argument is dropped; a line feed is counted
    // all the same.
    const int dropped_line_end = lookahead() == '\n';
    const line_number saved_line = current_line();
    const char *saved_name = current_file_name();

    if (run.inclusion.inclusion_depth >= MAX_INCLUSION) {
        report<MSG_INCLUDED_TOO_DEEP>(name.c_str(), MAX_INCLUSION);
    } else if (FILE *fp = locateTexFile(name.c_str())) {
        const struct stat st = file_stat(fp);
        const std::pair<dev_t, ino_t> id = {st.st_dev, st.st_ino};
        if (std::find(run.inclusion.files_being_read.begin(), run.inclusion.files_being_read.end(), id) !=
            run.inclusion.files_being_read.end()) {
            fclose(fp);
            report<MSG_ALREADY_BEING_READ>(name.c_str());
        } else {
            refuse_output_as_source(st, name.c_str());
            instream *const included = instream_open(fp);
            // A file that is no text is not read, and the run is incomplete.
            const bool text = !source_is_binary(included);
            if (!text) {
                report<MSG_INCLUDED_NOT_TEXT>(name.c_str());
                mark_source_incomplete();
            }
            set_input_stream(included);
            ++run.inclusion.inclusion_depth;
            run.inclusion.files_being_read.push_back(id);
            const unsigned long suppressed = suppression().count;
            if (text)
                checkFile(name.c_str());
            // Output suppressed within the file and still at its end is
            // reported with the line that included it.
            if (output_suppressed() && suppression().count != suppressed)
                suppression().line = saved_line;
            run.inclusion.files_being_read.pop_back();
            --run.inclusion.inclusion_depth;
            if (input_stream()->error) {
                system_error(name.c_str(), input_stream()->error);
                mark_source_incomplete();
            }
            instream_close(input_stream());
        }
    } else {
        report<MSG_FILE_NOT_FOUND>(name.c_str());
    }

    set_current_file_name(saved_name);
    set_input_stream(saved_f);
    set_current_line(saved_line + dropped_line_end);
    set_lookahead(' ');
    return MATCH_NOTHING;
}

// ---- graphics ------------------------------------------------------------------

// \graphicspath{{figs/}{../img/}}: the folders named, each in braces, are
// where imported graphics are looked for after the places their name
// gives.  The argument is read as it stands and writes nothing.
unsigned GraphicsPathProc(const char *)
{
    skip_white_space();
    if (lookahead() != '{')
        return MATCH_NOTHING;
    readch();
    std::string folder;
    for (int depth = 0, c = lookahead(); c != -1; c = lookahead()) {
        readch();
        if (c == '{' && depth++ == 0) {
            folder.clear();
        } else if (c == '}') {
            if (depth == 0)
                break;
            if (--depth == 0)
                add_graphics_folder(folder);
        } else if (depth > 0) {
            folder += static_cast<char>(c);
        }
    }
    return MATCH_NOTHING;
}
