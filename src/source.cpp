// The source being read: buffered input with a read-ahead thread, the
// lookahead character, and the file name and line number that diagnostics
// name.
#include "source.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "pushback.h"

// Reads blocks of a source on a thread of its own, one at a time.
struct read_ahead {
    FILE *fp;
    std::mutex lock;
    std::condition_variable changed;
    unsigned char *into = nullptr;  // the buffer of the read under way
    bool stopping = false;
    size_t got = 0;
    int error = 0;  // errno of a failed read
    std::thread thread;

    explicit read_ahead(FILE *source) : fp(source), thread([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return into || stopping; });
            if (!into)
                return;
            unsigned char *const buffer = into;
            held.unlock();
            const size_t n = fread(buffer, 1, instream::READ_SIZE, fp);
            const int why = n == 0 && ferror(fp) ? (errno ? errno : EIO) : 0;
            held.lock();
            got = n;
            error = why;
            into = nullptr;
            changed.notify_all();
        }
    }
    void start(unsigned char *buffer)
    {
        std::lock_guard<std::mutex> held(lock);
        into = buffer;
        changed.notify_all();
    }
    // The outcome of the read started last.
    size_t finish(int &why)
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return !into; });
        why = error;
        return got;
    }
    ~read_ahead()
    {
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [this] { return !into; });
            stopping = true;
            changed.notify_all();
        }
        thread.join();
    }
};

instream *instream_open(FILE *fp)
{
    instream *s = new instream;
    s->fp = fp;
    s->buf = s->first;
    s->next = nullptr;
    s->reader = nullptr;
    s->reading_ahead = false;
    s->pos = s->end = s->buf;
    s->at_eof = false;
    s->error = 0;
    run.source.open_streams.push_back(s);
    return s;
}

void instream_close(instream *s)
{
    forget_pushed_text(s);
    std::vector<instream *> &open = run.source.open_streams;
    open.erase(std::find(open.begin(), open.end(), s));
    delete s->reader;
    // The buffers take turns: the second is whichever is not the first.
    delete[] (s->buf == s->first ? s->next : s->buf);
    if (s->fp != stdin)
        fclose(s->fp);
    delete s;
}

void stop_reading_ahead()
{
    for (instream *s : run.source.open_streams) {
        delete s->reader;
        s->reader = nullptr;
        s->reading_ahead = false;
    }
}

namespace {

// Once a read fills a whole block, the source goes on reading meanwhile;
// without a thread or the memory for it, it reads in turn.
void read_next_block_meanwhile(instream *s)
{
    try {
        if (!s->reader) {
            std::unique_ptr<unsigned char[]> next(new unsigned char[instream::BUFFER_SIZE]);
            s->reader = new read_ahead(s->fp);
            s->next = next.release();
        }
    } catch (const std::exception &) {
        return;
    }
    s->reader->start(s->next);
    s->reading_ahead = true;
}

}  // namespace

bool instream_refill(instream *s)
{
    if (reading_pushed_text(s) && pop_pushed_text(s))
        return true;
    if (s->at_eof)
        return false;
    size_t n;
    int why = 0;
    if (s->reading_ahead) {
        n = s->reader->finish(why);
        s->reading_ahead = false;
        std::swap(s->buf, s->next);
    } else {
        n = fread(s->buf, 1, instream::READ_SIZE, s->fp);
        if (n == 0 && ferror(s->fp))
            why = errno ? errno : EIO;
    }
    // Scans may read a block past what was read: those bytes are defined.
    memset(s->buf + n, 0, instream::BUFFER_SIZE - instream::READ_SIZE);
    if (n == 0) {
        s->error = why;
        s->at_eof = true;
        return false;
    }
    s->pos = s->buf;
    s->end = s->buf + n;
    input_bytes += n;
    if (n == instream::READ_SIZE)
        read_next_block_meanwhile(s);
    return true;
}
