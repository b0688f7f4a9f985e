// The template interpreter, the output line buffer, the format state and
// the diversion buffers.
#include "output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auxprocs.h"
#include "lexer.h"
#include "mml-defs.h"
#include "paxdoc.h"

FILE *outputfile;
int discard_output;
suppression_note quiet;

const char *nextfamily;
int16_t nextfont;
int16_t nextsize;
const char *prevtag;

namespace {

// Defined with the format state and with the templates, below.
void register_para(const para_format *para);
void reset_templates();

// ---- format state --------------------------------------------------------

const char *currentfamily;
int16_t currentfont;
int16_t currentsize;
const char *paratag;

// ---- line buffer ---------------------------------------------------------

constexpr size_t BUFSIZE = 8192;
// Text and markup copied in blocks may be stored up to 32 bytes past the
// line's end.
char outputbuf[BUFSIZE + 32];
size_t obpos;
bool overflow;
int lastch;
int nlcnt;
// Set when a NUL byte may have gone into the line, which then ends there.
bool nul_in_line;

inline void addchar(int c)
{
    if (obpos < BUFSIZE)
        outputbuf[obpos++] = static_cast<char>(c);
    else
        overflow = true;
}

// Adds `len` characters; those that do not fit are lost and flag the overflow.
void addtext(const char *text, size_t len)
{
    if (obpos + len <= BUFSIZE) {
        memcpy(outputbuf + obpos, text, len);
        obpos += len;
    } else {
        for (size_t i = 0; i < len; ++i)
            addchar(text[i]);
    }
}

void bufcat(const char *text)
{
    addtext(text, strlen(text));
    lastch = 0;
}

// ---- diversions ----------------------------------------------------------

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
long tempfile_size;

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

}  // namespace

void flush_lines()
{
    flush_sink(sinks[0]);
    flush_sink(sinks[1]);
}

namespace {

void emit(const char *text, size_t len)
{
    const bool diverted = tempfile && outputfile == tempfile;
    line_sink &sink = sinks[diverted];
    if (diverted)
        tempfile_size += static_cast<long>(len);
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

buffer_segment *new_segment(long start)
{
    segments.push_back({start, start, nullptr});
    return &segments.back();
}

// Notes where the segment being written ends.
void close_current_segment()
{
    if (currbuffptr)
        currbuffptr->end = tempfile_size;
}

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
        buffer_segment *cont = new_segment(tempfile_size);
        currbuffptr->next = cont;
        currbuffptr = cont;
        return;
    }
    if (!tempfile) {
        tempfile = open_tempfile();
        if (!tempfile)
            OOPS("cannot create temp file");
        savedOF = outputfile;
    }
    if (divlevel > 15) {
        report("diversion stack overflow");
        return;
    }
    outputfile = tempfile;
    long pos = tempfile_size;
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
    flush_sink(sinks[1]);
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

bool tempfile_failed;

// ---- the date code -------------------------------------------------------

// The date is taken from SOURCE_DATE_EPOCH when set, so output can be pinned.
void format_date(char *out, size_t size)
{
    time_t now;
    struct tm tmbuf;
    const char *epoch = getenv("SOURCE_DATE_EPOCH");
    char *endp = nullptr;
    long long secs = epoch ? strtoll(epoch, &endp, 10) : 0;
    if (epoch && *epoch && endp && *endp == '\0') {
        now = static_cast<time_t>(secs);
        gmtime_r(&now, &tmbuf);
    } else {
        now = time(nullptr);
        localtime_r(&now, &tmbuf);
    }
    if (strftime(out, size, "%a %b %d %H:%M:%S %Y", &tmbuf) == 0)
        out[0] = '\0';
}

// A blank, the date in italic, and a blank in the font that was in effect.
__attribute__((noinline)) void run_date_code()
{
    char date[64];
    format_date(date, sizeof date);
    char tmpl[96];
    snprintf(tmpl, sizeof tmpl, " %%fI%s%%f0 ", date);
    GProc(tmpl);
}

// ---- the format state ----------------------------------------------------

unsigned tag_hash(const char *tag)
{
    unsigned h = 2166136261u;
    for (; *tag; ++tag)
        h = (h ^ static_cast<unsigned char>(*tag)) * 16777619u;
    return h;
}

// The paragraph formats by tag text: the first row of a tag wins.
struct para_index {
    para_format *slot[256] = {};
    para_index()
    {
        for (para_format *p = paratable; p->tag; ++p) {
            unsigned i = tag_hash(p->tag);
            while (slot[i & 255] && strcmp(slot[i & 255]->tag, p->tag) != 0)
                ++i;
            if (!slot[i & 255])
                slot[i & 255] = p;
        }
    }
    para_format *find(const char *tag) const
    {
        for (unsigned i = tag_hash(tag);; ++i) {
            para_format *p = slot[i & 255];
            if (!p || strcmp(p->tag, tag) == 0)
                return p;
        }
    }
};

const para_index &para_index_of()
{
    static const para_index index;
    return index;
}

const para_format *get_para_format(const char *tag)
{
    if (!tag)
        return nullptr;
    // The same tags come back again and again, mostly from the same
    // strings: the rows last found are kept by where their tag text was.
    struct found {
        const char *tag;
        para_format *row;
    };
    static found recent[16];
    found &last = recent[(reinterpret_cast<uintptr_t>(tag) >> 3) & 15];
    if (last.tag == tag && last.row && (last.row->tag == tag || strcmp(last.row->tag, tag) == 0)) {
        last.row->used = 1;
        return last.row;
    }
    if (para_format *p = para_index_of().find(tag)) {
        p->used = 1;
        last = {tag, p};
        return p;
    }
    report("paragraph tag %s not registered", tag);
    return nullptr;
}

// The paragraph format of a tag of `len` characters at `tag`, if any,
// without marking it used.
const para_format *find_para_format(const char *tag, size_t len)
{
    char text[128];
    if (len >= sizeof text)
        return nullptr;
    memcpy(text, tag, len);
    text[len] = '\0';
    return para_index_of().find(text);
}

const char_format *get_char_format(const para_format *para)
{
    if (!para)
        return nullptr;
    static const para_format *last_para;
    static char_format *last_row;
    if (para == last_para) {
        last_row->used = 1;
        return last_row;
    }
    for (char_format *c = chfmttable; c->tag; ++c)
        if (c->tag == para->char_tag) {
            c->used = 1;
            last_para = para;
            last_row = c;
            return c;
        }
    report("char tag %s not registered", para->char_tag);
    return nullptr;
}

// True when `tag` is the text of `len` characters at `text`, which holds
// no NUL.
inline bool is_tag(const char *tag, const char *text, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (tag[i] != text[i])
            return false;
    return tag[len] == '\0';
}

int bitcnt(int x)
{
    int n = 0;
    for (; x; x &= x - 1)
        ++n;
    return n;
}

// Writes into `out` the markup that brings the current font to the next
// font and makes it current; returns the format row it starts from, if any.
char_format *font_change_markup(char *out)
{
    char_format *best = nullptr;
    int best_score = 0;
    for (char_format *c = chfmttable; c->tag; ++c) {
        int score = (c->family == nextfamily) + (c->font == nextfont) + (c->size == nextsize);
        if (score > best_score) {
            best = c;
            best_score = score;
            if (score == 3)
                break;
        }
    }
    out[0] = '\0';
    if (best) {
        strcat(out, best->tag);
        currentfamily = best->family;
        currentfont = best->font;
        currentsize = best->size;
    }
    if (nextfamily != currentfamily) {
        strcat(out, nextfamily);
        currentfamily = nextfamily;
    }
    if (nextfont != currentfont) {
        int d = (currentfont ^ nextfont) & 0x7c;
        if (bitcnt(nextfont & 0x7c) < bitcnt(d)) {
            strcat(out, "<Plain>");
            d = nextfont & 0x7c;
        }
        static const struct {
            int bit;
            const char *on;
            const char *off;
        } styles[] = {
            {0x40, "<Italic>", "<NoItalic>"},
            {0x20, "<Bold>", "<NoBold>"},
            {0x10, "<Underline>", "<NoUnderline>"},
            {0x08, "<Strike>", "<NoStrike>"},
            {0x04, "<Oblique>", "<NoOblique>"},
        };
        for (const auto &s : styles)
            if (d & s.bit)
                strcat(out, nextfont & s.bit ? s.on : s.off);
        if ((nextfont ^ currentfont) & 0x03) {
            if (nextfont & 0x02)
                strcat(out, "<Subscript>");
            else if (nextfont & 0x01)
                strcat(out, "<Superscript>");
            else
                strcat(out, "<Normal>");
        }
        currentfont = nextfont;
    }
    if (nextsize != currentsize) {
        char pts[24];
        snprintf(pts, sizeof pts, "<pts %d>", nextsize);
        strcat(out, pts);
        currentsize = nextsize;
    }
    return best;
}

// Where a format row fits the next font, the markup depends on nothing else,
// so it is remembered per font.
struct font_change {
    const char *family;
    int16_t font;
    int16_t size;
    char_format *best;  // null: nothing remembered
    size_t length;
    char markup[160];
};
font_change font_changes[1024];

unsigned font_slot(const char *family, int16_t font, int16_t size)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(family) ^ static_cast<uint64_t>(static_cast<uint16_t>(font)) << 48 ^
                         static_cast<uint64_t>(static_cast<uint16_t>(size)) << 32;
    return static_cast<unsigned>((key * 0x9E3779B97F4A7C15u) >> 54);
}

inline bool remembers_next_font(const font_change &memo)
{
    return memo.best && memo.family == nextfamily && memo.font == nextfont && memo.size == nextsize;
}

// Works the markup out, emits it and remembers it where a row fits.  Fonts
// that fall on the same pair of slots take turns: the newest comes first.
__attribute__((noinline)) void learn_font_change(font_change *pair)
{
    char markup[sizeof pair->markup];
    char_format *best = font_change_markup(markup);
    bufcat(markup);
    if (best) {
        best->used = 1;
        pair[1] = pair[0];
        pair[0] = {nextfamily, nextfont, nextsize, best, strlen(markup), {}};
        memcpy(pair[0].markup, markup, pair[0].length + 1);
    }
}

// Emits the markup that brings the current font to the next font.
__attribute__((noinline)) void change_font()
{
    font_change *pair = &font_changes[font_slot(nextfamily, nextfont, nextsize) & ~1u];
    const font_change *found = remembers_next_font(pair[0])   ? &pair[0]
                               : remembers_next_font(pair[1]) ? &pair[1]
                                                              : nullptr;
    if (!found) {
        learn_font_change(pair);
        return;
    }
    const font_change &memo = *found;
    // Short markup goes in as one block; the line has room past its end.
    if (memo.length <= 32 && obpos + memo.length <= BUFSIZE) {
        memcpy(outputbuf + obpos, memo.markup, 32);
        obpos += memo.length;
    } else {
        addtext(memo.markup, memo.length);
    }
    lastch = 0;
    memo.best->used = 1;
    currentfamily = nextfamily;
    currentfont = nextfont;
    currentsize = nextsize;
}

void unknown_code(int c)
{
    fprintf(stderr, "Control code %c unknown\n", c);
}

inline void addchar_at(size_t &pos, int c)
{
    if (pos < BUFSIZE)
        outputbuf[pos++] = static_cast<char>(c);
    else
        overflow = true;
}

// Runs before anything is added to the line; nothing changed is the common case.
inline void check_font_and_family()
{
    if (nextfamily != currentfamily || nextfont != currentfont || nextsize != currentsize)
        change_font();
}

// The same for a line kept in a local position `pos`.
inline void sync_font(size_t &pos)
{
    obpos = pos;
    check_font_and_family();
    pos = obpos;
}

// The blank rules: no line starts with a blank, and a blank after a copied
// blank that ended a hex escape is dropped.
inline bool blank_dropped(size_t pos, int last)
{
    return pos == 0 || (last == ' ' && pos >= 6 && outputbuf[pos - 6] != '\\' && outputbuf[pos - 5] == '\\' &&
                        outputbuf[pos - 4] == 'x' && outputbuf[pos - 1] == ' ');
}

// Adds one text character with MML escaping and the blank rules; output is
// known not to be suppressed.
inline void copy_text_char(int c)
{
    if (c == ' ' && curr_matching_mode != VERBATIM_MODE && blank_dropped(obpos, lastch))
        return;
    check_font_and_family();
    lastch = c;
    if (c == '<' || c == '>' || c == '\\')
        addchar('\\');
    addchar(c);
}

// "%b": the token text, with letters in formulas set in Times italic.
inline void print_token(const char *entry_family, int16_t entry_font)
{
    if ((curr_matching_mode == MATH_MODE || curr_matching_mode == MATH_ARRAY_MODE) &&
        is_letter(static_cast<unsigned char>(tokenbuffer[0]))) {
        nextfont = static_cast<int16_t>(nextfont | 0x40);
        nextfamily = TIMESFAMILY;
    }
    copystring(tokenbuffer);
    nextfont = entry_font;
    nextfamily = entry_family;
}

// ---- the template interpreter --------------------------------------------

typedef unsigned (*proc_fn)(const char *);

proc_fn procedure_for(int letter)
{
    struct letters {
        proc_fn of[256] = {};
        letters()
        {
            static const struct {
                char letter;
                proc_fn proc;
            } procedures[] = {
                {'A', AccentProc}, {'B', IndexProc},   {'C', CaptionProc}, {'D', DelimiterProc}, {'E', EnvProc},
                {'F', DefProc},    {'I', ItemProc},    {'L', ListProc},    {'N', NewEnvProc},    {'R', ReadProc},
                {'S', VSpaceProc}, {'V', VerbProc},    {'X', AppendixProc}, {'Z', DocStyleProc},
            };
            for (const auto &p : procedures)
                of[static_cast<unsigned char>(p.letter)] = p.proc;
        }
    };
    static const letters procs;
    return procs.of[static_cast<unsigned char>(letter)];
}

}  // namespace

// ---- output suppression --------------------------------------------------------

void suppress_output()
{
    if (++discard_output == 1) {
        quiet.line = linenum;
        ++quiet.count;
        quiet.text_after = false;
        quiet.by_end_document = false;
    }
}

void note_quiet_token()
{
    if (tokenbuffer[0] && !(is_white(static_cast<unsigned char>(tokenbuffer[0])) && !tokenbuffer[1]))
        quiet.text_after = true;
}

// ---- line buffer operations ------------------------------------------------

void appendchar(int c)
{
    if (discard_output > 0)
        return;
    nul_in_line |= c == 0;
    check_font_and_family();
    addchar(c);
    lastch = 0;
}

static void append_raw(const char *text, size_t len)
{
    if (discard_output > 0)
        return;
    check_font_and_family();
    addtext(text, len);
    lastch = 0;
}

void appendstring(const char *text)
{
    append_raw(text, strlen(text));
}

void copychar(int c)
{
    nul_in_line |= c == 0;
    if (discard_output <= 0)
        copy_text_char(c);
}

// copychar for each character, with the line kept in locals: once the first
// character is in, the fonts agree and stay so for the rest of the text.
void copystring(const char *text)
{
    if (discard_output > 0)
        return;
    const bool blank_rules = curr_matching_mode != VERBATIM_MODE;
    size_t pos = obpos;
    int last = lastch;
    bool fonts_agree = false;
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c == ' ' && blank_rules && blank_dropped(pos, last))
            continue;
        if (!fonts_agree) {
            sync_font(pos);
            fonts_agree = true;
        }
        last = c;
        if (c == '<' || c == '>' || c == '\\')
            addchar_at(pos, '\\');
        addchar_at(pos, c);
    }
    obpos = pos;
    lastch = last;
}

namespace {

// The input buffer read by a run of text.  Copies of its pointers stay in
// locals while characters go into the line, which could alias them.
struct input_cursor {
    unsigned char *in;
    unsigned char *end;

    input_cursor() : in(f->pos), end(f->end) {}

    int refill()
    {
        f->pos = in;
        if (!instream_refill(f))
            return -1;
        in = f->pos;
        end = f->end;
        return *in++;
    }

    // Ends a run read up to `at`, leaving the line at `pos` with `last`, and
    // `c`, which ended the run, as the lookahead, as readch would.
    void finish(unsigned char *at, size_t pos, int last, int c)
    {
        in = at;
        obpos = pos;
        lastch = last;
        f->pos = in;
        if (c == '\r' && (f->pos != f->end || instream_refill(f)) && *f->pos == '\n')
            c = *f->pos++;
        ch = c;
    }
};

// The next input byte, or -1 at the end of the input.
inline int next_input_byte(unsigned char *&in, unsigned char *&end, input_cursor &input)
{
    if (in != end)
        return *in++;
    input.in = in;
    const int c = input.refill();
    in = input.in;
    end = input.end;
    return c;
}

// Punctuation is copied as copychar would: '<' and '>' escaped.
inline void add_punctuation(size_t &pos, int c)
{
    if (c == '<' || c == '>')
        addchar_at(pos, '\\');
    addchar_at(pos, c);
}

// The class of byte `c` in a run, followed by the input at `in`: a
// character that pairs with its kind is taken alone only when the buffer
// shows that the next byte differs.
inline unsigned char run_class(int c, const unsigned char *in, const unsigned char *end)
{
    const unsigned char kind = text_class[c + 1];
    if (kind == TEXT_LONE && (in == end || *in == c))
        return TEXT_STOP;
    return kind;
}

// Adds fixed text to the line kept at `pos`, as its template would.
inline void add_fixed_text(size_t &pos, int &last, const literal_text &fixed)
{
    obpos = pos;
    addtext(fixed.text, fixed.length);
    pos = obpos;
    last = 0;
}

// A line end, as its "%n" token would: the line feed is passed, then the
// line is written.  CR LF is one line feed; a lone CR is left to the
// tokeniser (returns false).
bool pass_line_end(int c, unsigned char *&in, const unsigned char *end, size_t &pos, int &last)
{
    if (c == '\r') {
        if (in == end || *in != '\n')
            return false;
        ++in;
    }
    obpos = pos;
    lastch = last;
    ++linenum;
    newline();
    pos = obpos;
    last = lastch;
    return true;
}

// Where a blank pair begins the text at `in` that was copied to the line
// at `pos` (`n` bytes): the second blank is dropped if the first ends a hex
// escape, whose backslash would lie within the line's last five characters.
// Returns how many of the bytes stand; the bytes looked at past them are
// in the input buffer.
inline size_t before_dropped_blank(const unsigned char *in, size_t n, size_t pos)
{
    const bool blank_pair = ((in[0] == ' ') & (in[1] == ' ')) | ((in[1] == ' ') & (in[2] == ' ')) |
                            ((in[2] == ' ') & (in[3] == ' ')) | ((in[3] == ' ') & (in[4] == ' '));
    if (!blank_pair)
        return n;
    bool escape_near = false;
    for (size_t back = 1; back <= 5 && back <= pos; ++back)
        escape_near |= outputbuf[pos - back] == '\\';
    if (escape_near)
        for (size_t i = 1; i < n && i < 5; ++i)
            if (in[i] == ' ' && in[i - 1] == ' ')
                return i;
    return n;
}

// Words, blanks, plain punctuation and characters of fixed text outside
// formulas: all in the font in effect, so it is brought in once, before the
// first character copied.
void copy_text_run(input_cursor &input)
{
    unsigned char *in = input.in;
    unsigned char *end = input.end;
    size_t pos = obpos;
    int last = lastch;
    bool synced = false;
    auto bring_font = [&] {
        if (!synced) {
            sync_font(pos);
            synced = true;
        }
    };
    size_t length = 0;  // of the current word, which keeps 255 characters
    int c = ch;
    for (;;) {
        const unsigned char kind = run_class(c, in, end);
        if (kind == TEXT_WORD) {
            if (length++ < 255) {
                bring_font();
                addchar_at(pos, c);
                last = c;
            }
        } else {
            length = 0;
            switch (kind) {
            case TEXT_BLANK:
                if (!blank_dropped(pos, last)) {
                    bring_font();
                    addchar_at(pos, ' ');
                    last = ' ';
                }
                break;
            case TEXT_PUNCT:
                bring_font();
                add_punctuation(pos, c);
                last = c;
                break;
            case TEXT_LINE_END:
                if (!pass_line_end(c, in, end, pos, last))
                    goto done;
                synced = false;
                break;
            case TEXT_FIXED:
            case TEXT_LONE:
                if (char_text[c].length) {
                    bring_font();
                    add_fixed_text(pos, last, char_text[c]);
                }
                break;
            default:
                goto done;
            }
        }
        // What follows in the buffer and stands as it is goes in at once,
        // as long as no word passes 255 characters and the line has room.
        if (in != end && copied_as_is[*in] && length < 255 && pos < BUFSIZE &&
            !(*in == ' ' && blank_dropped(pos, last))) {
            bring_font();
            const size_t room = std::min(255 - length, BUFSIZE - std::min(pos, BUFSIZE));
            const unsigned char *limit = in + std::min(room, static_cast<size_t>(end - in));
            size_t n = copy_while_as_is(outputbuf + pos, in, limit);
            const bool at_limit = in + n == limit;
            if (n > 0) {
                const size_t kept = before_dropped_blank(in, n, pos);
                // A word can go on past the bytes only where they were cut.
                if (kept == n && at_limit) {
                    size_t tail = 0;
                    while (tail < n && is_word_char(in[n - 1 - tail]))
                        ++tail;
                    length = tail == n ? length + n : tail;
                }
                n = kept;
                pos += n;
                last = in[n - 1];
                in += n;
            }
        }
        c = next_input_byte(in, end, input);
    }
done:
    input.finish(in, pos, last, c);
}

// The same in formulas, where words that begin with a letter are set in
// Times italic; or, while output is suppressed, only read.
void convert_formula_run(input_cursor &input, const char *entry_family, int16_t entry_font)
{
    unsigned char *in = input.in;
    unsigned char *end = input.end;
    const bool copying = discard_output <= 0;
    const bool math = curr_matching_mode == MATH_MODE || curr_matching_mode == MATH_ARRAY_MODE;
    size_t pos = obpos;
    int last = lastch;
    int c = ch;
    for (;;) {
        if (is_word_char(c)) {
            if (copying) {
                if (math && is_letter(c)) {
                    nextfont = static_cast<int16_t>(entry_font | 0x40);
                    nextfamily = TIMESFAMILY;
                }
                sync_font(pos);
            } else {
                quiet.text_after = true;
            }
            size_t length = 0;  // a word keeps its first 255 characters
            do {
                if (length++ < 255 && copying) {
                    addchar_at(pos, c);
                    last = c;
                }
                c = next_input_byte(in, end, input);
            } while (is_word_char(c));
            nextfamily = entry_family;
            nextfont = entry_font;
            continue;
        }
        const unsigned char kind = run_class(c, in, end);
        switch (kind) {
        case TEXT_BLANK:
            if (copying && !blank_dropped(pos, last)) {
                sync_font(pos);
                addchar_at(pos, ' ');
                last = ' ';
            }
            break;
        case TEXT_PUNCT:
            if (copying) {
                sync_font(pos);
                add_punctuation(pos, c);
                last = c;
            } else {
                quiet.text_after = true;
            }
            break;
        case TEXT_FIXED:
        case TEXT_LONE:
            if (copying && char_text[c].length) {
                sync_font(pos);
                add_fixed_text(pos, last, char_text[c]);
            } else if (!copying) {
                quiet.text_after = true;
            }
            break;
        case TEXT_LINE_END:
            // The line is written even while output is suppressed, and the
            // tag it may register sets the font.
            if (!pass_line_end(c, in, end, pos, last))
                goto done;
            entry_family = nextfamily;
            entry_font = nextfont;
            break;
        default:
            goto done;
        }
        c = next_input_byte(in, end, input);
    }
done:
    input.finish(in, pos, last, c);
}

}  // namespace

void convert_text()
{
    input_cursor input;
    const bool math = curr_matching_mode == MATH_MODE || curr_matching_mode == MATH_ARRAY_MODE;
    if (!math && discard_output <= 0)
        copy_text_run(input);
    else
        convert_formula_run(input, nextfamily, nextfont);
}

void backup_white_space()
{
    while (obpos > 0 && outputbuf[obpos - 1] == ' ') {
        if (obpos >= 5 && outputbuf[obpos - 5] == '\\' && outputbuf[obpos - 4] == 'x')
            return;
        --obpos;
    }
}

// An empty line, then the tag on a line of its own.
static void write_tag_line(const char *tag)
{
    emit("\n", 1);
    emit(tag, strlen(tag));
    emit("\n", 1);
}

void newline()
{
    if (discard_output > 0 && obpos == 0)
        return;
    // The buffer is written as a C string: it ends at its first NUL.  The
    // line feed that ends it takes the place of the terminator.
    size_t len = obpos;
    if (nul_in_line) {
        if (const char *nul = static_cast<const char *>(memchr(outputbuf, '\0', obpos)))
            len = static_cast<size_t>(nul - outputbuf);
        nul_in_line = false;
    }
    outputbuf[len] = '\n';
    if (curr_env->mode == VERBATIM_MODE) {
        if (paratag)
            emit(paratag, strlen(paratag));
        else
            emit("\n", 1);
        emit(outputbuf, len + 1);
    } else {
        size_t start = 0;
        while (start < len && is_white(static_cast<unsigned char>(outputbuf[start])))
            ++start;
        if (start == len) {
            if (nlcnt == 0 && !paratag && curr_env->blank_code == 'N')
                register_tag(curr_env->paratag);
            ++nlcnt;
        } else {
            nlcnt = 0;
            if (paratag) {
                write_tag_line(paratag);
                prevtag = paratag;
                paratag = nullptr;
            }
            emit(outputbuf + start, len + 1 - start);
            lastch = 0;
            if (curr_env->blank_code == 'P')
                register_tag(curr_env->paratag);
        }
    }
    obpos = 0;
    if (overflow) {
        report("The output buffer overflowed");
        overflow = false;
    }
}

void flush_last_line()
{
    if (obpos > 0)
        newline();
}

void register_tag(const char *tag)
{
    if (const para_format *para = get_para_format(tag))
        register_para(para);
}

namespace {

void register_para(const para_format *para)
{
    paratag = prevtag = para->tag;
    const char_format *chr = get_char_format(para);
    if (!chr)
        return;
    nextfont = currentfont = chr->font;
    nextfamily = currentfamily = chr->family;
    nextsize = currentsize = chr->size;
}

}  // namespace

// ---- temporary files -------------------------------------------------------

FILE *open_tempfile()
{
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    std::string name = std::string(dir) + "/paxdocXXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0)
        return nullptr;
    // Nobody needs the name: the file vanishes when it is closed, however
    // the run ends.
    unlink(name.c_str());
    FILE *fp = fdopen(fd, "wb+");
    if (!fp) {
        close(fd);
        return nullptr;
    }
    // Lines come in blocks from the line writer's own buffer, and the
    // diversions are copied in blocks: a stream buffer would only copy
    // them once more.
    setvbuf(fp, nullptr, _IONBF, 0);
    return fp;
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
    currbuffptr = nullptr;
    divlevel = 0;
}

bool diversion_write_failed()
{
    return tempfile_failed;
}

void reset_output_state()
{
    reset_templates();
    stop_body_writer();
    placement = {};
    placement.output = -1;
    for (line_sink &sink : sinks) {
        sink.file = nullptr;
        sink.len = 0;
    }
    tempfile_size = 0;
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

    outputfile = nullptr;
    discard_output = 0;
    quiet = {};
    nextfamily = currentfamily = nullptr;
    nextfont = currentfont = 0;
    nextsize = currentsize = 0;
    paratag = prevtag = nullptr;
    obpos = 0;
    overflow = false;
    lastch = 0;
    nlcnt = 0;
    nul_in_line = false;
    for (char_format *c = chfmttable; c->tag; ++c)
        c->used = 0;
    for (para_format *p = paratable; p->tag; ++p)
        p->used = 0;
}

// ---- GProc -----------------------------------------------------------------

namespace {

// Codes that take a second character.
struct second_char_codes {
    bool of[256];
    constexpr second_char_codes() : of()
    {
        for (unsigned char c : {'=', '?', 'D', 'I', 'f', 's'})
            of[c] = true;
    }
};
constexpr second_char_codes second_char;
const bool (&takes_second)[256] = second_char.of;

// The format state and mode when a template began, which "%f0", "%&" and
// "%@" go back to.
struct template_entry {
    const char *family;
    int16_t font;
    int16_t size;
    int mode;
    template_entry() : family(nextfamily), font(nextfont), size(nextsize), mode(curr_matching_mode) {}
};

// A template read into steps, in the order that the interpreter meets them;
// a template ends with a step that stops.  A step is a code of the template
// language, or one of these.
enum : uint16_t {
    STEP_TEXT = 256,  // text to add
    STEP_PARA_TAG,    // "%<...>"
    STEP_SIZE_TAG,    // "%P<...>"
    STEP_BAD_PARA_TAG,  // a tag without a format
    STEP_BAD_SIZE_TAG,
    STEP_PROC,        // "%(x)": the procedure ends the template
    STEP_BAD_CODE,    // a code cut short, which ends the template
    STEP_END,
};
struct template_step {
    uint16_t op;
    unsigned char second;  // of a code that takes one; the letter of PROC
    bool plus;             // "%D+"
    uint32_t length;       // of the text
    union {
        const char *text;          // TEXT, unknown tags: the text; PROC: its argument
        const para_format *para;   // PARA_TAG
        const char_format *chr;    // SIZE_TAG
    };
};

// The row of a tag of `len` characters at `tag`, without marking it used.
const char_format *find_char_format(const char *tag, size_t len)
{
    for (const char_format *c = chfmttable; c->tag; ++c)
        if (is_tag(c->tag, tag, len))
            return c;
    return nullptr;
}

// Reads a template as the interpreter would, without running it.
std::vector<template_step> read_template(const char *tmpl)
{
    std::vector<template_step> steps;
    auto add = [&](uint16_t op, int second, bool plus, const char *text, size_t length) {
        template_step step{op, static_cast<unsigned char>(second), plus, static_cast<uint32_t>(length), {text}};
        steps.push_back(step);
        return &steps.back();
    };
    auto stop = [&](uint16_t op, int code) { add(op, code, false, nullptr, 0); };
    for (const char *p = tmpl;;) {
        int c = static_cast<unsigned char>(*p++);
        if (c == '\0')
            break;
        if (c != '%') {
            const char *run = p - 1;
            while (*p && *p != '%')
                ++p;
            add(STEP_TEXT, 0, false, run, static_cast<size_t>(p - run));
            continue;
        }
        int code = static_cast<unsigned char>(*p);
        if (code == '\0') {
            stop(STEP_BAD_CODE, '%');
            return steps;
        }
        ++p;
        int second = 0;
        bool plus = false;
        if (takes_second[code]) {
            if (code == 'D' && *p == '+') {
                ++p;
                plus = true;
            }
            second = static_cast<unsigned char>(*p);
            if (second == '\0') {
                stop(STEP_BAD_CODE, code);
                return steps;
            }
            ++p;
        }
        if (code == '(') {
            int letter = static_cast<unsigned char>(*p);
            if (letter == '\0') {
                stop(STEP_BAD_CODE, code);
                return steps;
            }
            ++p;
            if (*p)
                ++p;  // the closing parenthesis
            add(STEP_PROC, letter, false, p, 0);
            return steps;
        }
        if (code == '<' || code == 'P') {
            // The tag runs up to and including the first '>'.
            const char *start = code == '<' ? p - 1 : p;
            const char *close = strchr(p, '>');
            size_t len = close ? static_cast<size_t>(close + 1 - start) : 0;
            if (!close || len >= 128) {
                stop(STEP_BAD_CODE, code);
                return steps;
            }
            if (code == '<') {
                if (const para_format *para = find_para_format(start, len))
                    add(STEP_PARA_TAG, 0, false, nullptr, 0)->para = para;
                else
                    add(STEP_BAD_PARA_TAG, 0, false, start, len);
            } else {
                if (const char_format *chr = find_char_format(start, len))
                    add(STEP_SIZE_TAG, 0, false, nullptr, 0)->chr = chr;
                else
                    add(STEP_BAD_SIZE_TAG, 0, false, start, len);
            }
            p = close + 1;
            continue;
        }
        add(static_cast<uint16_t>(code), second, plus, nullptr, 0);
    }
    stop(STEP_END, 0);
    return steps;
}

unsigned run_steps(const template_step *step)
{
    const template_entry entry;
    for (;; ++step) {
        switch (step->op) {
        case STEP_TEXT:
            append_raw(step->text, step->length);
            break;
        case STEP_PARA_TAG:
            newline();
            const_cast<para_format *>(step->para)->used = 1;
            register_para(step->para);
            break;
        case STEP_BAD_PARA_TAG:
            newline();
            report("paragraph tag %.*s not registered", static_cast<int>(step->length), step->text);
            break;
        case STEP_SIZE_TAG:
            nextfamily = TIMESFAMILY;
            nextfont = 0;
            nextsize = step->chr->size;
            break;
        case STEP_BAD_SIZE_TAG:
            nextfamily = TIMESFAMILY;
            nextfont = 0;
            report("bad char format tag %.*s", static_cast<int>(step->length), step->text);
            break;
        case STEP_PROC:
            if (proc_fn proc = procedure_for(step->second))
                return proc(step->text);
            fprintf(stderr, "Proc code %%(%c) unknown\n", step->second);
            return MATCH_NOTHING;
        case STEP_BAD_CODE:
            unknown_code(step->second);
            return MATCH_NOTHING;
        case STEP_END:
            return MATCH_NOTHING;
        case '\b':
            backup_white_space();
            break;
        case ' ':
            while (is_white(ch))
                readch();
            break;
        case '!': {
            if (const char_format *chr = get_char_format(get_para_format(curr_env->paratag))) {
                nextfont = chr->font;
                nextfamily = chr->family;
                nextsize = chr->size;
            }
            break;
        }
        case '#':
            run_date_code();
            break;
        case '&':
            switch (curr_env->amp_code) {
            case 'P':
                register_tag(prevtag);
                if (curr_env->mode != TABLE_MODE) {
                    nextfamily = entry.family;
                    nextfont = entry.font;
                    nextsize = entry.size;
                }
                break;
            case 'H':
                appendstring("\\x09 \n");
                break;
            default:
                break;
            }
            break;
        case '*':
            if (ch == '*')
                readch();
            break;
        case '+':
            suppress_output();
            break;
        case '-':
            --discard_output;
            break;
        case '=':
            switch (step->second) {
            case 'm': curr_matching_mode = MATH_MODE; break;
            case 'p': curr_matching_mode = PARA_OR_LR_MODE; break;
            case 't': curr_matching_mode = TABLE_MODE; break;
            default: report("unsupported code %c for matching mode", step->second); break;
            }
            break;
        case '?':
            switch (step->second) {
            case 'a':
                break;
            case 'm':
                if (curr_matching_mode != MATH_MODE && curr_matching_mode != MATH_ARRAY_MODE)
                    report("%s used outside math mode text", tokenbuffer);
                break;
            case 'p':
                if (curr_matching_mode == MATH_MODE || curr_matching_mode == MATH_ARRAY_MODE)
                    report("%s used inside math mode text", tokenbuffer);
                break;
            default:
                report("unknown code %c for matching mode", step->second);
                break;
            }
            break;
        case '@':
            curr_matching_mode = entry.mode;
            break;
        case 'D':
            divert_to_buffer(step->second - '0', step->plus);
            break;
        case 'I':
            insert_from_buffer(step->second - '0');
            break;
        case 'T':
            newline();
            register_tag(curr_env->paratag);
            break;
        case 'X':
            obpos = 0;
            break;
        case 'b':
            print_token(entry.family, entry.font);
            break;
        case 'f':
            switch (step->second) {
            case '0':
                nextfamily = entry.family;
                nextfont = entry.font;
                nextsize = entry.size;
                break;
            case 'A': nextfamily = TIMESFAMILY; nextfont = 0x04; break;
            case 'B': nextfamily = TIMESFAMILY; nextfont = 0x20; break;
            case 'C': nextfamily = COURIERFAMILY; nextfont = 0; break;
            case 'I': nextfamily = TIMESFAMILY; nextfont = 0x40; break;
            case 'S': nextfamily = SYMBOLFAMILY; nextfont = 0; break;
            case 'T': nextfamily = TIMESFAMILY; nextfont = 0; break;
            case 'V': nextfamily = HELVETICAFAMILY; nextfont = 0; break;
            default: report("bad font code %c", step->second); break;
            }
            break;
        case 'n':
            newline();
            break;
        case 'o':
            suppress_output();
            match_opt_arg();
            --discard_output;
            break;
        case 'p':
            match_one_unit();
            break;
        case 's':
            switch (step->second) {
            case 'H': nextfont = static_cast<int16_t>((nextfont & ~0x03) + 0x01); break;
            case 'L': nextfont = static_cast<int16_t>((nextfont & ~0x03) + 0x02); break;
            case 'N': nextfont = static_cast<int16_t>(nextfont & ~0x03); break;
            case 'P': nextfont = 0; break;
            case 'U': nextfont = static_cast<int16_t>(nextfont | 0x10); break;
            default: report("unknown style code %c", step->second); break;
            }
            break;
        case 'x':
            suppress_output();
            match_one_unit();
            --discard_output;
            break;
        case 'z':
            skip_arg();
            break;
        default:
            unknown_code(step->op);
            break;
        }
    }
}

// Templates read this run, by where their text is.
struct template_cache {
    static constexpr size_t SLOTS = 2048;
    struct entry {
        const char *key;
        const template_step *steps;
    };
    entry slots[SLOTS];
    size_t used;
    // The steps of all templates read, each template's in one piece, in
    // blocks that stay where they are.
    static constexpr size_t BLOCK = 4096;
    std::vector<std::unique_ptr<template_step[]>> blocks;
    size_t block_size = 0;
    size_t block_used = 0;

    void clear()
    {
        memset(slots, 0, sizeof slots);
        used = 0;
        blocks.clear();
        block_size = block_used = 0;
    }
    static size_t slot(const char *tmpl)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(tmpl) * 0x9E3779B97F4A7C15u) >> 53);
    }
    // Null when the cache is full.
    const template_step *find(const char *tmpl)
    {
        size_t i = slot(tmpl);
        for (; slots[i].key; i = (i + 1) % SLOTS)
            if (slots[i].key == tmpl)
                return slots[i].steps;
        return learn(tmpl, i);
    }
    __attribute__((noinline)) const template_step *learn(const char *tmpl, size_t i)
    {
        if (used >= SLOTS / 2)
            return nullptr;
        const std::vector<template_step> read = read_template(tmpl);
        if (read.size() > block_size - block_used) {
            block_size = std::max(BLOCK, read.size());
            blocks.emplace_back(new template_step[block_size]);
            block_used = 0;
        }
        template_step *place = blocks.back().get() + block_used;
        std::copy(read.begin(), read.end(), place);
        block_used += read.size();
        slots[i] = {tmpl, place};
        ++used;
        return place;
    }
};
template_cache templates;

// The most frequent templates need neither: words and unknown characters,
// line ends, the empty ones and the result codes of delimiters.
inline bool run_quick_template(const char *tmpl, unsigned &result)
{
    result = MATCH_NOTHING;
    if (tmpl[0] == '%') {
        if (tmpl[2] == '\0') {
            if (tmpl[1] == 'b') {
                print_token(nextfamily, nextfont);
                return true;
            }
            if (tmpl[1] == 'n') {
                newline();
                return true;
            }
        } else if (tmpl[1] == '(' && tmpl[2] == 'D' && tmpl[3] == ')') {
            result = DelimiterProc(tmpl + 4);
            return true;
        }
        return false;
    }
    return tmpl[0] == '\0';
}

void reset_templates()
{
    templates.clear();
}

__attribute__((noinline)) unsigned run_template_once(const char *tmpl)
{
    const std::vector<template_step> steps = read_template(tmpl);
    return run_steps(steps.data());
}

}  // namespace

unsigned GProc(const char *tmpl)
{
    unsigned result;
    if (run_quick_template(tmpl, result))
        return result;
    return run_template_once(tmpl);
}

unsigned run_row_template(const char *tmpl)
{
    unsigned result;
    if (run_quick_template(tmpl, result))
        return result;
    if (const template_step *steps = templates.find(tmpl))
        return run_steps(steps);
    return run_template_once(tmpl);
}
