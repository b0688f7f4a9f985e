// Where the lines go: the line sinks that gather them into blocks, the
// writer thread that writes the body's blocks while the conversion goes on,
// the placement of the body's tail straight into the final output, and the
// final output as one object that either completes or leaves nothing behind.
#ifndef PAXDOC_BODY_SINK_H
#define PAXDOC_BODY_SINK_H

#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

#include "run_state.h"

// The stream that emitted lines go to: the body file, or the diversion file.
inline FILE *output_file()
{
    return run.sink.outputfile;
}

inline void set_output_file(FILE *file)
{
    run.sink.outputfile = file;
}

// Adds `len` bytes to what goes to outputfile.
void emit(const char *text, size_t len);
// Lines for `file` go through a sink of their own from now on (null: none
// any more), and the bytes sent to it are counted.
void sink_diversions_to(FILE *file);
// The length of the diversion file, lines still held included.
long diversion_file_size();
// Writes out the lines held for the diversion file.
void flush_diversion_lines();
// The lines held for the diversion file, not yet written: its last `len`
// bytes.
const char *held_diversion_lines(size_t &len);
// Writes out the lines held for the output file.
void flush_lines();
// Waits until the writer thread has written what it was given, and ends it.
void stop_body_writer();

// The body and the final output, as one: the body is gathered in a file of
// its own (and past its head perhaps in the final output itself), and the
// final output gets the header, the definitions and the body once it is
// complete.  The calls come in this order:
//   open_body          the body file, where lines go from now on
//   open_output        for a named output (null: standard output), its
//                      file: in the destination's directory, without the
//                      destination's name until complete; refused if it
//                      would replace the source
//   convert_body_from_here   the body's lines are written on a thread of
//                      their own from now on
//   end_body           the body is complete (or, not `complete`, cut short
//                      by a source that cannot be read): the writer ends
//   finish_output      the final output, written and given its name;
//                      returns the exit status
// and abandon_output on any other way out (a source that cannot be opened
// or read, a fatal stop), which leaves nothing behind: no partial output,
// no thread.
void open_body(unsigned char all_definitions, bool stdout_closed);
void open_output(const char *output, const struct stat &source_stat, const char *source_name);
void convert_body_from_here();
void end_body(bool complete);
// `diversions_failed`: the body is incomplete, as a diversion was lost.
int finish_output(bool diversions_failed);
void abandon_output();
// Removes the named file of ours beside the destination, if there is one;
// safe in a signal handler.
void remove_partial_output();
// Copies the rest of file `in` to `out`; returns 0, or the errno of a
// failed read or write.
int copy_body(int in, int out);

#endif
