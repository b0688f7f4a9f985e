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
// How many diversions output is in, one inside another; 0 when none.
int diversion_depth();
// Writes out the lines held for the diversion file and closes it.
void close_tempfile();
// True when a write to the diversion file failed.
bool diversion_write_failed();
// Closes the diversion file of a run left unfinished, writing nothing more.
void drop_diversion_file();

#endif
