// The diversions: the numbered buffers that "%D" fills and "%I" inserts,
// held as segments of one temporary file, the diversion file.
#include "diversions.h"

#include <cstdio>
#include <cstring>
#include <deque>

#include "body_sink.h"
#include "diag.h"
#include "paths.h"
#include "source.h"

namespace {

struct buffer_segment {
    long start;
    long end;
    buffer_segment *next;
};

std::deque<buffer_segment> segments;
buffer_segment *diversion[10];
FILE *tempfile;
FILE *savedOF;
buffer_segment *currbuffptr;
buffer_segment *outbuffstack[16];
int divlevel;
// Bytes that insertions have copied in this run, and whether the bound on
// them has been reported.
unsigned long long inserted_bytes;
bool insertion_bound_reported;
bool tempfile_failed;

buffer_segment *new_segment(long start)
{
    segments.push_back({start, start, nullptr});
    return &segments.back();
}

// Notes where the segment being written ends.
void close_current_segment()
{
    if (currbuffptr)
        currbuffptr->end = diversion_file_size();
}

}  // namespace

void divert_to_buffer(int n, bool append)
{
    if (n > 9 || n < 0) {
        report("bad buffer number %d for %%D control", n);
        return;
    }
    close_current_segment();
    if (n == 0) {
        if (divlevel == 0) {
            report("unpaired use of %%D0");
            return;
        }
        currbuffptr = outbuffstack[--divlevel];
        if (!currbuffptr) {
            outputfile = savedOF;
            return;
        }
        buffer_segment *cont = new_segment(diversion_file_size());
        currbuffptr->next = cont;
        currbuffptr = cont;
        return;
    }
    if (!tempfile) {
        tempfile = open_tempfile();
        if (!tempfile)
            OOPS("cannot create temp file");
        sink_diversions_to(tempfile);
        savedOF = outputfile;
    }
    if (divlevel > 15) {
        report("diversion stack overflow");
        return;
    }
    outputfile = tempfile;
    long pos = diversion_file_size();
    outbuffstack[divlevel++] = currbuffptr;
    buffer_segment *seg;
    if (!diversion[n]) {
        seg = diversion[n] = new_segment(pos);
    } else if (append) {
        buffer_segment *last = diversion[n];
        while (last->next)
            last = last->next;
        seg = last->next = new_segment(pos);
    } else {
        seg = diversion[n];
    }
    seg->start = seg->end = pos;
    seg->next = nullptr;
    currbuffptr = seg;
}

void insert_from_buffer(int n)
{
    if (n < 1 || n > 9) {
        report("bad buffer number %d for %%I control", n);
        return;
    }
    if (!tempfile)
        return;
    close_current_segment();
    // A buffer inserted into its own diversion, or buffers inserted into one
    // another, multiply with every insertion: the inserted text may not
    // outgrow the input by more than a generous factor.
    unsigned long long size = 0;
    for (const buffer_segment *seg = diversion[n]; seg; seg = seg->next)
        if (seg->end > seg->start)
            size += static_cast<unsigned long long>(seg->end - seg->start);
    const unsigned long long bound = (4ull << 20) + 16 * input_bytes;
    if (inserted_bytes + size > bound) {
        if (!insertion_bound_reported)
            report("%%I%d ignored: inserted text would pass %llu bytes", n, bound);
        insertion_bound_reported = true;
        return;
    }
    inserted_bytes += size;
    // The copy may land in the diversion file itself; it is appended at the
    // end, past every segment being read, which are all in the file once
    // the lines held for it are written.  After each read the file is
    // positioned at its end again, where it is written.
    flush_diversion_lines();
    static char chunk[1 << 16];
    for (buffer_segment *seg = diversion[n]; seg; seg = seg->next) {
        for (long pos = seg->start; pos < seg->end;) {
            size_t want = static_cast<size_t>(seg->end - pos);
            if (want > sizeof chunk)
                want = sizeof chunk;
            fseek(tempfile, pos, SEEK_SET);
            size_t got = fread(chunk, 1, want, tempfile);
            fseek(tempfile, 0, SEEK_END);
            if (got == 0)
                break;
            emit(chunk, got);
            pos += static_cast<long>(got);
        }
    }
}

void close_tempfile()
{
    flush_lines();
    stop_body_writer();
    if (!tempfile)
        return;
    fflush(tempfile);
    if (ferror(tempfile))
        tempfile_failed = true;
    fclose(tempfile);
    tempfile = nullptr;
    sink_diversions_to(nullptr);
    currbuffptr = nullptr;
    divlevel = 0;
}

bool diversion_write_failed()
{
    return tempfile_failed;
}

void reset_diversion_state()
{
    if (tempfile)
        fclose(tempfile);
    tempfile = nullptr;
    tempfile_failed = false;
    savedOF = nullptr;
    currbuffptr = nullptr;
    divlevel = 0;
    segments.clear();
    memset(diversion, 0, sizeof diversion);
    memset(outbuffstack, 0, sizeof outbuffstack);
    inserted_bytes = 0;
    insertion_bound_reported = false;
}
