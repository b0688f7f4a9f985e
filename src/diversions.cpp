// The diversions: the numbered buffers that "%D" fills and "%I" inserts,
// held as segments of one temporary file, the diversion file.
#include "diversions.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

#include "body_sink.h"
#include "diag.h"
#include "paths.h"
#include "source.h"
#include "writer.h"

namespace {

buffer_segment *new_segment(long start, int buffer, bool linked)
{
    if (!run.diversions.spare_segments.empty()) {
        buffer_segment *seg = run.diversions.spare_segments.back();
        run.diversions.spare_segments.pop_back();
        *seg = {start, start, nullptr, buffer, linked};
        return seg;
    }
    run.diversions.segments.push_back({start, start, nullptr, buffer, linked});
    return &run.diversions.segments.back();
}

bool on_stack(const buffer_segment *seg)
{
    for (int i = 0; i < run.diversions.divlevel; ++i)
        if (run.diversions.outbuffstack[i] == seg)
            return true;
    return false;
}

// Notes where the segment being written ends.
void close_current_segment()
{
    if (!run.diversions.currbuffptr)
        return;
    const long end = diversion_file_size();
    if (run.diversions.currbuffptr->linked)
        run.diversions.held_bytes[run.diversions.currbuffptr->buffer] += end - run.diversions.currbuffptr->end;
    run.diversions.currbuffptr->end = end;
}

// The segments after `seg` leave its buffer's chain; those that nothing
// writes into any more serve again, so that a buffer filled afresh time
// after time takes no more segments than it holds at once.
void drop_after(buffer_segment *seg)
{
    if (!seg->linked)
        return;
    for (buffer_segment *s = seg->next, *next; s; s = next) {
        next = s->next;
        s->linked = false;
        run.diversions.held_bytes[s->buffer] -= s->end - s->start;
        if (s != run.diversions.currbuffptr && !on_stack(s))
            run.diversions.spare_segments.push_back(s);
    }
    run.diversions.last_segment[seg->buffer] = seg;
}

// Makes `seg` the last of its chain, empty, at the end of the file.
void restart_segment(buffer_segment *seg)
{
    drop_after(seg);
    if (seg->linked)
        run.diversions.held_bytes[seg->buffer] -= seg->end - seg->start;
    seg->start = seg->end = diversion_file_size();
    seg->next = nullptr;
}

}  // namespace

void divert_to_buffer(int n, bool append)
{
    if (n > 9 || n < 0) {
        report<MSG_BAD_DIVERSION_NUMBER>(n);
        return;
    }
    out().output_moves();
    close_current_segment();
    if (n == 0) {
        if (run.diversions.divlevel == 0) {
            report<MSG_UNPAIRED_DIVERSION_END>();
            return;
        }
        run.diversions.currbuffptr = run.diversions.outbuffstack[--run.diversions.divlevel];
        if (!run.diversions.currbuffptr) {
            set_output_file(run.diversions.savedOF);
            return;
        }
        // The outer buffer goes on in a new segment.  An empty one that no
        // level outside goes back to serves again: one diversion after
        // another would otherwise leave a chain of empty segments.
        if (run.diversions.currbuffptr->start == run.diversions.currbuffptr->end &&
            !on_stack(run.diversions.currbuffptr)) {
            restart_segment(run.diversions.currbuffptr);
            return;
        }
        drop_after(run.diversions.currbuffptr);
        buffer_segment *cont =
            new_segment(diversion_file_size(), run.diversions.currbuffptr->buffer, run.diversions.currbuffptr->linked);
        run.diversions.currbuffptr->next = cont;
        if (cont->linked)
            run.diversions.last_segment[cont->buffer] = cont;
        run.diversions.currbuffptr = cont;
        return;
    }
    if (!run.diversions.tempfile) {
        run.diversions.tempfile = open_tempfile();
        if (!run.diversions.tempfile)
            OOPS<MSG_TEMP_NOT_CREATED>();
        sink_diversions_to(run.diversions.tempfile);
        run.diversions.savedOF = output_file();
    }
    if (run.diversions.divlevel > 15) {
        report<MSG_DIVERSION_OVERFLOW>();
        return;
    }
    set_output_file(run.diversions.tempfile);
    run.diversions.outbuffstack[run.diversions.divlevel++] = run.diversions.currbuffptr;
    buffer_segment *seg;
    if (!run.diversions.diversion[n]) {
        seg = run.diversions.diversion[n] = run.diversions.last_segment[n] =
            new_segment(diversion_file_size(), n, true);
        run.diversions.held_bytes[n] = 0;
        ++run.diversions.fillings[n];
    } else if (append) {
        seg = run.diversions.last_segment[n]->next = new_segment(diversion_file_size(), n, true);
        run.diversions.last_segment[n] = seg;
    } else {
        seg = run.diversions.diversion[n];
        restart_segment(seg);
        ++run.diversions.fillings[n];
    }
    run.diversions.currbuffptr = seg;
}

void insert_from_buffer(int n)
{
    if (n < 1 || n > 9) {
        report<MSG_BAD_INSERTION_NUMBER>(n);
        return;
    }
    if (!run.diversions.tempfile)
        return;
    run.diversions.inserted_filling[n] = run.diversions.fillings[n];
    out().output_moves();
    close_current_segment();
    // A buffer inserted into its own diversion, or buffers inserted into one
    // another, multiply with every insertion: the inserted text may not
    // outgrow the input by more than a generous factor.
    const unsigned long long size = static_cast<unsigned long long>(run.diversions.held_bytes[n]);
    const unsigned long long bound = (4ull << 20) + 16 * input_bytes_read();
    if (run.diversions.inserted_bytes + size > bound) {
        if (!run.diversions.insertion_bound_reported)
            report<MSG_INSERTION_TOO_LONG>(n, bound);
        run.diversions.insertion_bound_reported = true;
        return;
    }
    run.diversions.inserted_bytes += size;
    // The latest lines of the diversion file are still held in memory, where
    // they are copied from; the rest is read from the file without moving
    // its position, its end, where it is written; through a window, so that
    // short segments near one another cost one read.  A copy that lands in
    // the diversion file itself is appended at its end, past every segment
    // being read, which then all have to be in the file: the lines held
    // could be written out, and their block refilled, in the middle of it.
    if (output_diverted())
        flush_diversion_lines();
    size_t held_len;
    const char *const held = held_diversion_lines(held_len);
    const long held_start = diversion_file_size() - static_cast<long>(held_len);
    static char window[1 << 16];
    long window_start = 0, window_end = 0;
    for (buffer_segment *seg = run.diversions.diversion[n]; seg; seg = seg->next) {
        for (long pos = seg->start; pos < seg->end;) {
            if (pos >= held_start) {
                emit(held + (pos - held_start), static_cast<size_t>(seg->end - pos));
                break;
            }
            if (pos < window_start || pos >= window_end) {
                const ssize_t got =
                    pread(fileno(run.diversions.tempfile), window, sizeof window, static_cast<off_t>(pos));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                window_start = pos;
                window_end = pos + static_cast<long>(got);
            }
            const long len = std::min({seg->end, window_end, held_start}) - pos;
            emit(window + (pos - window_start), static_cast<size_t>(len));
            pos += len;
        }
    }
}

bool output_diverted()
{
    return run.diversions.tempfile && output_file() == run.diversions.tempfile;
}

unsigned long buffer_filling(int n)
{
    return run.diversions.fillings[n];
}

filling_fate fate_of_filling(int n, unsigned long filling)
{
    if (run.diversions.inserted_filling[n] == filling)
        return FILLING_PLACED;
    return run.diversions.fillings[n] == filling ? FILLING_HELD : FILLING_LOST;
}

int output_buffer()
{
    if (!output_diverted())
        return 0;
    if (run.diversions.divlevel != 1 || !run.diversions.currbuffptr)
        return -1;
    return run.diversions.currbuffptr->buffer;
}

void close_tempfile()
{
    flush_diversion_lines();
    if (!run.diversions.tempfile)
        return;
    fflush(run.diversions.tempfile);
    if (ferror(run.diversions.tempfile))
        run.diversions.tempfile_failed = true;
    fclose(run.diversions.tempfile);
    run.diversions.tempfile = nullptr;
    sink_diversions_to(nullptr);
    run.diversions.currbuffptr = nullptr;
    run.diversions.divlevel = 0;
}

bool diversion_write_failed()
{
    return run.diversions.tempfile_failed;
}

void drop_diversion_file()
{
    if (run.diversions.tempfile)
        fclose(run.diversions.tempfile);
    run.diversions.tempfile = nullptr;
}
