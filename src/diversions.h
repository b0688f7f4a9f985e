// The diversions: the numbered buffers that "%D" fills and "%I" inserts,
// held as segments of one temporary file, the diversion file.
#ifndef PAXDOC_DIVERSIONS_H
#define PAXDOC_DIVERSIONS_H


// "%Dn" ("%D+n" appends): output goes into buffer n; "%D0" goes back.
void divert_to_buffer(int n, bool append);
// "%In": the text of buffer n goes where output goes now.
void insert_from_buffer(int n);
// True while output goes into a buffer.
bool output_diverted();
// The buffer output goes into (1 to 9) while one diversion is open, 0
// while none is, -1 while diversions nest.
int output_buffer();
// Buffer n (1 to 9) counts the times it was begun afresh: what was written
// into it while that count was `filling` has been inserted somewhere
// (placed), is still in it, or is lost.
enum filling_fate { FILLING_HELD, FILLING_PLACED, FILLING_LOST };
unsigned long buffer_filling(int n);
filling_fate fate_of_filling(int n, unsigned long filling);
// Writes out the lines held for the diversion file and closes it.
void close_tempfile();
// True when a write to the diversion file failed.
bool diversion_write_failed();
// Closes the diversion file of a run left unfinished, writing nothing more.
void drop_diversion_file();

#endif
