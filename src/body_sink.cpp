// Where the lines go: the line sinks that gather them into blocks, the
// writer thread that writes the body's blocks while the conversion goes on,
// the placement of the body's tail straight into the final output, and the
// final output as one object that either completes or leaves nothing behind.
#include "body_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <mutex>
#include <thread>

#include "diag.h"
#include "writer.h"
#include "paths.h"
#include "source.h"

namespace {

// A block of the body and where it goes: to the body file, or to the
// final output at a given place.
struct body_block {
    const char *data;
    size_t len;
    FILE *file;      // the body file, or nullptr
    long long at;    // else the place in the final output
};

// Once the body passes HEAD_BYTES, the rest of it may be written straight
// into the final output, after as much room as the writer asks for what
// precedes the body: for most documents the formats they define are all
// in use by then, and only the body's head has to be copied at the end.
constexpr long long HEAD_BYTES = 4 << 20;

// Room that the preamble leaves over is filled, where the writer can, up to
// this share of the output; past it the tail moves back.
constexpr long long PADDING_SHARE = 32;

// The share of the named source that the conversion has taken; 0 where
// its size is unknown.
double source_share_taken()
{
    const struct stat &st = run.sink.source_stat;
    if (!S_ISREG(st.st_mode) || st.st_size <= 0)
        return 0;
    return std::min(1.0, static_cast<double>(input_bytes_taken()) / static_cast<double>(st.st_size));
}

// Writes one block where it goes; a failure is noted, to be reported by
// whoever checks the file with its reason.
void write_body_block(const body_block &b)
{
    if (b.file) {
        if (fwrite(b.data, 1, b.len, b.file) != b.len && !run.sink.placement.body_error)
            run.sink.placement.body_error = errno ? errno : EIO;
        return;
    }
    for (size_t done = 0; done < b.len;) {
        ssize_t n = pwrite(run.sink.placement.output, b.data + done, b.len - done, static_cast<off_t>(b.at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!run.sink.placement.error)
                run.sink.placement.error = n < 0 ? errno : EIO;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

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

namespace {

bool is_body(const line_sink &sink)
{
    return run.sink.placement.body && &sink == &run.sink.sinks[0] && sink.file == run.sink.placement.body;
}

// Sends `len` bytes of the body on their way; unless `lasting`, they are
// written before this returns.
void send_body(const char *data, size_t len, bool lasting)
{
    if (!run.sink.placement.placing && run.sink.placement.output >= 0 && run.sink.placement.head_len >= HEAD_BYTES) {
        run.sink.placement.room = out().preamble_room(run.sink.placement.all, source_share_taken());
        run.sink.placement.placing = run.sink.placement.room >= 0;
    }
    body_block b = {data, len, run.sink.placement.body, 0};
    if (run.sink.placement.placing) {
        b.file = nullptr;
        b.at = run.sink.placement.room + run.sink.placement.head_len + run.sink.placement.tail_len;
        run.sink.placement.tail_len += static_cast<long long>(len);
    } else {
        run.sink.placement.head_len += static_cast<long long>(len);
    }
    if (!run.sink.body_writer) {
        write_body_block(b);
        return;
    }
    run.sink.body_writer->write(b);
    if (!lasting)
        run.sink.body_writer->wait_idle();
}

void flush_sink(line_sink &sink)
{
    if (sink.len) {
        if (is_body(sink)) {
            send_body(sink.buf, sink.len, true);
            // The block stays untouched while the writer has it.
            sink.buf = sink.buf == run.sink.sink_blocks[0] ? run.sink.sink_blocks[1] : run.sink.sink_blocks[0];
        } else {
            fwrite(sink.buf, 1, sink.len, sink.file);
        }
    }
    sink.len = 0;
}

}  // namespace

void stop_body_writer()
{
    if (!run.sink.body_writer)
        return;
    run.sink.body_writer->stop();
    delete run.sink.body_writer;
    run.sink.body_writer = nullptr;
    // The failure is reported by whoever checks the file, with its reason.
    if (run.sink.placement.body_error)
        errno = run.sink.placement.body_error;
}

void flush_lines()
{
    flush_sink(run.sink.sinks[0]);
    flush_sink(run.sink.sinks[1]);
}

namespace {

// emit() where the sink changes, is diverted or is full.
__attribute__((noinline)) void emit_elsewhere(const char *text, size_t len)
{
    const bool diverted = run.sink.diversion_file && run.sink.outputfile == run.sink.diversion_file;
    line_sink &sink = run.sink.sinks[diverted];
    if (diverted)
        run.sink.diversion_size += static_cast<long>(len);
    if (run.sink.outputfile != sink.file) {
        flush_sink(sink);
        sink.file = run.sink.outputfile;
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

}  // namespace

// The common case, the body's sink with room, makes no frame: the copy is
// its last call.
void emit(const char *text, size_t len)
{
    line_sink &sink = run.sink.sinks[0];
    const bool diverted = run.sink.diversion_file && run.sink.outputfile == run.sink.diversion_file;
    if (diverted || run.sink.outputfile != sink.file || sink.len + len > SINK_BLOCK) {
        emit_elsewhere(text, len);
        return;
    }
    char *at = sink.buf + sink.len;
    sink.len += len;
    memcpy(at, text, len);
}

void sink_diversions_to(FILE *file)
{
    run.sink.diversion_file = file;
}

long diversion_file_size()
{
    return run.sink.diversion_size;
}

void flush_diversion_lines()
{
    flush_sink(run.sink.sinks[1]);
}

const char *held_diversion_lines(size_t &len)
{
    len = run.sink.sinks[1].len;
    return run.sink.sinks[1].buf;
}

// ---- the body and the final output, as one ----------------------------------------

namespace {

// From now on the lines for the body are written by a thread of their own,
// until stop_body_writer.  When `output` is the descriptor of the final
// output, a regular file of our own, the body's tail may be written straight
// into it, past the room for the header, the definitions and the body's
// head, which is what the body file holds: see settle_body_tail.
void write_body_in_background(int output)
{
    flush_lines();
    run.sink.placement.body = run.sink.body;
    run.sink.placement.output = output;
    run.sink.placement.all = run.sink.all_definitions;
    // The body file is unbuffered: its position is what it holds.
    run.sink.placement.head_len = ftell(run.sink.body);
    if (run.sink.placement.head_len < 0)
        run.sink.placement.output = -1;
    try {
        run.sink.body_writer = new block_writer();
    } catch (const std::exception &) {
        run.sink.body_writer = nullptr;  // no thread: the blocks are written in turn
    }
}

// Once the body is complete: moves its tail, if it went into the final
// output, to where the header and the definitions written now leave it.
void settle_body_tail()
{
    flush_lines();
    if (!run.sink.placement.placing)
        return;
    const long preamble = out().preamble_length(run.sink.placement.all);
    if (preamble < 0) {
        run.sink.placement.move_error = ENOMEM;
        return;
    }
    if (preamble == run.sink.placement.room)
        return;
    const long long left = run.sink.placement.room - preamble;
    const long long output = run.sink.placement.room + run.sink.placement.head_len + run.sink.placement.tail_len;
    if (left > 0 && left <= output / PADDING_SHARE && out().pad_preamble(static_cast<long>(left)))
        return;
    // The tail moves piece by piece, from its end when it goes forward and
    // from its start when it goes back, so that no byte is overwritten
    // before it is read.  Handing the pieces to the writer costs more than
    // it saves.
    if (run.sink.body_writer)
        run.sink.body_writer->wait_idle();
    const long long from = run.sink.placement.room + run.sink.placement.head_len;
    const long long to = preamble + run.sink.placement.head_len;
    const long long len = run.sink.placement.tail_len;
    const bool forward = to > from;
    char *const piece = run.sink.sinks[0].buf;
    for (long long moved = 0; moved < len;) {
        const size_t n = static_cast<size_t>(std::min<long long>(len - moved, SINK_BLOCK));
        const long long offset = forward ? len - moved - static_cast<long long>(n) : moved;
        for (size_t got = 0; got < n;) {
            ssize_t r = pread(run.sink.placement.output, piece + got, n - got, static_cast<off_t>(from + offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                run.sink.placement.move_error = r < 0 ? errno : EIO;
                return;
            }
            got += static_cast<size_t>(r);
        }
        write_body_block({piece, n, nullptr, to + offset});
        moved += static_cast<long long>(n);
    }
    // Moved back, the tail leaves its old last bytes behind it.
    if (preamble < run.sink.placement.room && ftruncate(run.sink.placement.output, static_cast<off_t>(to + len)) != 0)
        run.sink.placement.move_error = errno;
    run.sink.placement.room = preamble;
}

// The errno of the first write of the body's tail into the final output
// that failed, or 0.
int body_tail_error()
{
    return run.sink.placement.error ? run.sink.placement.error : run.sink.placement.move_error;
}

}  // namespace

// Copies the rest of file `in` to `out`; returns 0, or the errno of a
// failed read or write.  The kernel copies where it can; a copy it refuses
// goes on in this process from where it stopped.
int copy_body(int in, int out)
{
    const size_t most = 1u << 30;
#ifdef __linux__
    // Between regular files, then to any output, such as a pipe.
    for (int way = 0; way < 2; ++way) {
        for (;;) {
            ssize_t n = way == 0 ? copy_file_range(in, nullptr, out, nullptr, most, 0)
                                 : sendfile(out, in, nullptr, most);
            if (n > 0)
                continue;
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                return errno;
            break;
        }
    }
#else
    (void)most;
#endif
    static char chunk[1 << 16];
    for (;;) {
        ssize_t n = read(in, chunk, sizeof chunk);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, chunk + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
    }
}

namespace {

// Forgets the name of the file of ours beside the destination, removing
// the file if `remove`.
void forget_partial_name(bool remove)
{
    if (run.sink.partial_dir >= 0 && remove)
        unlinkat(run.sink.partial_dir, run.sink.partial_name, 0);
    run.sink.partial_dir = -1;
    run.sink.partial_name[0] = '\0';
}

// A name for a file of ours beside `base`, likely unused: the base and a
// suffix of letters.
std::string partial_name_for(const std::string &base, unsigned attempt)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned long long seed = static_cast<unsigned long long>(getpid()) * 2654435761u ^
                              static_cast<unsigned long long>(time(nullptr)) ^ (attempt * 0x9E3779B97F4A7C15ull);
    std::string name = base + ".paxdoc";
    for (int i = 0; i < 6; ++i, seed /= 62)
        name += letters[seed % 62];
    return name;
}

// Opens what the output is written into, the destination itself if it is
// written as it is; null, with errno set, when it cannot be made.
FILE *open_final_output()
{
    if (run.sink.output_stream || (output_place().dir < 0 && output_place().in_place < 0))
        return run.sink.output_stream;
    if (output_place().in_place >= 0) {
        run.sink.output_stream = fdopen(output_place().in_place, "w");
        if (run.sink.output_stream)
            output_place().in_place = -1;  // the stream has it now
        return run.sink.output_stream;
    }
    ending_signals_held held;
    int fd = -1;
#ifdef O_TMPFILE
    // Unnamed, it is given its name through /proc when complete.
    if (access("/proc/self/fd", X_OK) == 0)
        fd = openat(output_place().dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    run.sink.output_unnamed = fd >= 0;
#endif
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const std::string name = partial_name_for(output_place().name, attempt);
        if (name.size() >= sizeof run.sink.partial_name) {
            errno = ENAMETOOLONG;
            break;
        }
        fd = openat(output_place().dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            memcpy(run.sink.partial_name, name.c_str(), name.size() + 1);
            run.sink.partial_dir = output_place().dir;
        } else if (errno != EEXIST) {
            break;
        }
    }
    int err = errno;
    if (fd >= 0) {
        fchmod(fd, output_place().mode);
        run.sink.output_stream = fdopen(fd, "w");
        if (!run.sink.output_stream) {
            err = errno;
            close(fd);
            forget_partial_name(true);
        }
    }
    errno = err;
    return run.sink.output_stream;
}

// Gives the complete output open on `fd` its name, replacing what had it;
// returns 0 or an errno.
int name_final_output(int fd)
{
    if (output_place().dir < 0)
        return 0;  // written as it is
    ending_signals_held held;
    int err = 0;
#ifdef O_TMPFILE
    if (run.sink.output_unnamed) {
        char proc_path[64];
        snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string name = partial_name_for(output_place().name, attempt);
            err = linkat(fd, "", output_place().dir, name.c_str(), AT_EMPTY_PATH) == 0 ||
                          linkat(AT_FDCWD, proc_path, output_place().dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                      ? 0
                      : errno;
            if (err != EEXIST) {
                if (!err) {
                    memcpy(run.sink.partial_name, name.c_str(), name.size() + 1);
                    run.sink.partial_dir = output_place().dir;
                }
                break;
            }
        }
    }
#else
    (void)fd;
#endif
    if (!err &&
        renameat(output_place().dir, run.sink.partial_name, output_place().dir, output_place().name.c_str()) != 0)
        err = errno;
    forget_partial_name(err != 0);
    return err;
}

void discard_partial_output()
{
    if (run.sink.output_stream)
        fclose(run.sink.output_stream);
    run.sink.output_stream = nullptr;
    run.sink.output_unnamed = false;
    forget_partial_name(true);
    release_destination();
}

}  // namespace

void open_body(unsigned char all, bool standard_output_closed)
{
    run.sink.body = open_tempfile();
    if (!run.sink.body)
        OOPS<MSG_TEMP_NOT_CREATED>();
    run.sink.outputfile = run.sink.body;
    run.sink.all_definitions = all;
    run.sink.stdout_closed = standard_output_closed;
}

void open_output(const char *output, const struct stat &st, const char *name)
{
    // A named output is a file of our own from the start, which the body
    // can go into as it is converted; if it cannot be made now, it is
    // tried again at the end, which reports why.
    if (!output)
        return;
    run.sink.output_name = output;
    run.sink.source_stat = st;
    run.sink.source_name = name;
    if (find_destination(run.sink.output_name) == 0) {
        refuse_output_as_source(run.sink.source_stat, run.sink.source_name.c_str());
        open_final_output();
    }
}

void convert_body_from_here()
{
    write_body_in_background(run.sink.output_stream && output_place().dir >= 0 ? fileno(run.sink.output_stream) : -1);
}

void end_body(bool complete)
{
    if (complete)
        settle_body_tail();
    flush_lines();
    stop_body_writer();
}

void abandon_output()
{
    stop_body_writer();
    if (run.sink.body)
        fclose(run.sink.body);
    run.sink.body = nullptr;
    discard_partial_output();
}

void remove_partial_output()
{
    if (run.sink.partial_dir >= 0)
        unlinkat(run.sink.partial_dir, run.sink.partial_name, 0);
}

int finish_output(bool diversions_failed)
{
    run.sink.outputfile = run.sink.body;
    fflush(run.sink.body);
    if (ferror(run.sink.body) || diversions_failed) {
        int err = errno;
        abandon_output();
        return io_failure<MSG_TEMP_NOT_WRITTEN>(err);
    }
    rewind(run.sink.body);

    FILE *out = stdout;
    if (!run.sink.source_name.empty()) {
        if (!run.sink.output_stream) {
            if (const int err = find_destination(run.sink.output_name)) {
                errno = err;
                OOPS(run.sink.output_name.c_str());
            }
            refuse_output_as_source(run.sink.source_stat, run.sink.source_name.c_str());
        }
        out = open_final_output();
        if (!out)
            OOPS(run.sink.output_name.c_str());
    }
    // The tail of the body may be in the output already, at its place.
    int err = body_tail_error();
    if (!err) {
        ::out().write_preamble(out, run.sink.all_definitions);
    }
    if (!err && (fflush(out) != 0 || ferror(out)))
        err = errno ? errno : EIO;
    if (!err)
        err = copy_body(fileno(run.sink.body), fileno(out));
    fclose(run.sink.body);
    run.sink.body = nullptr;
    if (out == stdout) {
        // A closed standard output was only kept taken: the output is lost.
        if (!err && run.sink.stdout_closed)
            err = EBADF;
        return err ? io_failure(run.sink.output_name.c_str(), err) : source_incomplete();
    }
    if (!err)
        err = name_final_output(fileno(out));
    run.sink.output_stream = nullptr;
    if (fclose(out) != 0 && !err)
        err = errno ? errno : EIO;
    discard_partial_output();
    return err ? io_failure(run.sink.output_name.c_str(), err) : source_incomplete();
}
