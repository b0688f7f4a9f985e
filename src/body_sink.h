// Where the lines go: the line sinks that gather them into blocks, the
// writer thread that writes the body's blocks while the conversion goes on,
// and the placement of the body's tail straight into the final output.
#ifndef PAXDOC_BODY_SINK_H
#define PAXDOC_BODY_SINK_H

#include <cstddef>
#include <cstdio>

// The stream that emitted lines go to: the body file, or the diversion file.
extern FILE *outputfile;

void reset_body_sink_state();

// Adds `len` bytes to what goes to outputfile.
void emit(const char *text, size_t len);
// Lines for `file` go through a sink of their own from now on (null: none
// any more), and the bytes sent to it are counted.
void sink_diversions_to(FILE *file);
// The length of the diversion file, lines still held included.
long diversion_file_size();
// Writes out the lines held for the diversion file.
void flush_diversion_lines();
// Writes out the lines held for the output file.
void flush_lines();
// From now on the lines for `body` are written by a thread of their own,
// until stop_body_writer.  When `output` is the descriptor of the final
// output, a regular file of our own, the body's tail may be written straight
// into it, past the room for the header, the definitions and the body's
// head, which is what the body file holds: see settle_body_tail.
void write_body_in_background(FILE *body, int output, unsigned char all_definitions);
// Waits until the writer thread has written what it was given, and ends it.
void stop_body_writer();
// Once the body is complete: moves its tail, if it went into the final
// output, to where the header and the definitions written now leave it.
void settle_body_tail();
// The errno of the first write of the body's tail into the final output
// that failed, or 0.
int body_tail_error();

#endif
