// Where the lines go: the line sinks that gather them into blocks, the
// writer thread that writes the body's blocks while the conversion goes on,
// and the placement of the body's tail straight into the final output.
#include "body_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "mml-defs.h"

FILE *outputfile;

namespace {

// Lines reach the files through buffers of ours, as a stream call per line
// costs more than the copy: one for the diversion file and one for the file
// written otherwise, so that moving between them costs nothing.
constexpr size_t SINK_BLOCK = 1 << 18;
struct line_sink {
    FILE *file;
    size_t len;
    char *buf;
};
// Two blocks take turns for the body, so that one is filled while the other
// is written; one serves the diversion file.
char sink_blocks[3][SINK_BLOCK];
line_sink sinks[2] = {{nullptr, 0, sink_blocks[0]}, {nullptr, 0, sink_blocks[2]}};  // [1]: the diversion file
// The diversion file's length, lines still held included: it is only ever
// written at its end.
long diversion_size;
// The diversion file, whose lines go through sinks[1].
FILE *diversion_file;

// A block of the body and where it goes: to the body file, or to the
// final output at a given place.
struct body_block {
    const char *data;
    size_t len;
    FILE *file;      // the body file, or nullptr
    long long at;    // else the place in the final output
};

// Once the body passes HEAD_BYTES, the rest of it may be written straight
// into the final output, after as much room as the header and definitions
// take at that moment: for most documents the formats they define are all
// in use by then, and only the body's head has to be copied at the end.
constexpr long long HEAD_BYTES = 4 << 20;
struct {
    FILE *body;          // the body file
    int output;          // the final output's descriptor, or -1
    unsigned char all;   // whether every definition is written
    long long head_len;  // bytes sent to the body file
    bool placing;        // the tail is going into the final output
    long long room;      // left for the header and the definitions
    long long tail_len;  // bytes sent to the final output
    int body_error;      // of the first write to the body file that failed
    int error;           // of the first write to the final output that failed
    int move_error;      // of a failure while the tail was moved into place
} placement;

// Writes one block where it goes; a failure is noted, to be reported by
// whoever checks the file with its reason.
void write_body_block(const body_block &b)
{
    if (b.file) {
        if (fwrite(b.data, 1, b.len, b.file) != b.len && !placement.body_error)
            placement.body_error = errno ? errno : EIO;
        return;
    }
    for (size_t done = 0; done < b.len;) {
        ssize_t n = pwrite(placement.output, b.data + done, b.len - done, static_cast<off_t>(b.at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!placement.error)
                placement.error = n < 0 ? errno : EIO;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Writes the body's blocks on a thread of its own while the conversion
// goes on: the file system's share of the work need not wait for ours.
struct block_writer {
    std::mutex lock;
    std::condition_variable changed;
    body_block block = {};  // the block being written, if its data is set
    bool stopping = false;
    std::thread thread;

    block_writer() : thread([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return block.data || stopping; });
            if (!block.data)
                return;
            held.unlock();
            write_body_block(block);
            held.lock();
            block.data = nullptr;
            changed.notify_all();
        }
    }
    void wait_idle()
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return !block.data; });
    }
    // Hands a block over, once the one before is written.
    void write(const body_block &b)
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return !block.data; });
        block = b;
        changed.notify_all();
    }
    void stop()
    {
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [this] { return !block.data; });
            stopping = true;
            changed.notify_all();
        }
        thread.join();
    }
};
block_writer *body_writer;

bool is_body(const line_sink &sink)
{
    return placement.body && &sink == &sinks[0] && sink.file == placement.body;
}

// Sends `len` bytes of the body on their way; unless `lasting`, they are
// written before this returns.
void send_body(const char *data, size_t len, bool lasting)
{
    if (!placement.placing && placement.output >= 0 && placement.head_len >= HEAD_BYTES) {
        placement.room = preamble_length(placement.all);
        placement.placing = placement.room >= 0;
    }
    body_block b = {data, len, placement.body, 0};
    if (placement.placing) {
        b.file = nullptr;
        b.at = placement.room + placement.head_len + placement.tail_len;
        placement.tail_len += static_cast<long long>(len);
    } else {
        placement.head_len += static_cast<long long>(len);
    }
    if (!body_writer) {
        write_body_block(b);
        return;
    }
    body_writer->write(b);
    if (!lasting)
        body_writer->wait_idle();
}

void flush_sink(line_sink &sink)
{
    if (sink.len) {
        if (is_body(sink)) {
            send_body(sink.buf, sink.len, true);
            // The block stays untouched while the writer has it.
            sink.buf = sink.buf == sink_blocks[0] ? sink_blocks[1] : sink_blocks[0];
        } else {
            fwrite(sink.buf, 1, sink.len, sink.file);
        }
    }
    sink.len = 0;
}

}  // namespace

void stop_body_writer()
{
    if (!body_writer)
        return;
    body_writer->stop();
    delete body_writer;
    body_writer = nullptr;
    // The failure is reported by whoever checks the file, with its reason.
    if (placement.body_error)
        errno = placement.body_error;
}

void reset_body_sink_state()
{
    stop_body_writer();
    placement = {};
    placement.output = -1;
    for (line_sink &sink : sinks) {
        sink.file = nullptr;
        sink.len = 0;
    }
    diversion_size = 0;
    diversion_file = nullptr;
    outputfile = nullptr;
}

void flush_lines()
{
    flush_sink(sinks[0]);
    flush_sink(sinks[1]);
}

void emit(const char *text, size_t len)
{
    const bool diverted = diversion_file && outputfile == diversion_file;
    line_sink &sink = sinks[diverted];
    if (diverted)
        diversion_size += static_cast<long>(len);
    if (outputfile != sink.file) {
        flush_sink(sink);
        sink.file = outputfile;
    }
    if (sink.len + len > SINK_BLOCK) {
        flush_sink(sink);
        if (len > SINK_BLOCK) {
            if (is_body(sink))
                send_body(text, len, false);
            else
                fwrite(text, 1, len, sink.file);
            return;
        }
    }
    memcpy(sink.buf + sink.len, text, len);
    sink.len += len;
}

void sink_diversions_to(FILE *file)
{
    diversion_file = file;
}

long diversion_file_size()
{
    return diversion_size;
}

void flush_diversion_lines()
{
    flush_sink(sinks[1]);
}

void write_body_in_background(FILE *body, int output, unsigned char all_definitions)
{
    flush_lines();
    placement.body = body;
    placement.output = output;
    placement.all = all_definitions;
    // The body file is unbuffered: its position is what it holds.
    placement.head_len = ftell(body);
    if (placement.head_len < 0)
        placement.output = -1;
    try {
        body_writer = new block_writer();
    } catch (const std::exception &) {
        body_writer = nullptr;  // no thread: the blocks are written in turn
    }
}

void settle_body_tail()
{
    flush_lines();
    if (!placement.placing)
        return;
    const long preamble = preamble_length(placement.all);
    if (preamble < 0) {
        placement.move_error = ENOMEM;
        return;
    }
    if (preamble == placement.room)
        return;
    // The tail moves piece by piece, from its end when it goes forward and
    // from its start when it goes back, so that no byte is overwritten
    // before it is read.  Handing the pieces to the writer costs more than
    // it saves.
    if (body_writer)
        body_writer->wait_idle();
    const long long from = placement.room + placement.head_len;
    const long long to = preamble + placement.head_len;
    const long long len = placement.tail_len;
    const bool forward = to > from;
    char *const piece = sinks[0].buf;
    for (long long moved = 0; moved < len;) {
        const size_t n = static_cast<size_t>(std::min<long long>(len - moved, SINK_BLOCK));
        const long long offset = forward ? len - moved - static_cast<long long>(n) : moved;
        for (size_t got = 0; got < n;) {
            ssize_t r = pread(placement.output, piece + got, n - got, static_cast<off_t>(from + offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                placement.move_error = r < 0 ? errno : EIO;
                return;
            }
            got += static_cast<size_t>(r);
        }
        write_body_block({piece, n, nullptr, to + offset});
        moved += static_cast<long long>(n);
    }
    // Moved back, the tail leaves its old last bytes behind it.
    if (preamble < placement.room && ftruncate(placement.output, static_cast<off_t>(to + len)) != 0)
        placement.move_error = errno;
    placement.room = preamble;
}

int body_tail_error()
{
    return placement.error ? placement.error : placement.move_error;
}
