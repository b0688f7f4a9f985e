// -x: the quick pass over the named source (see command_search.h).
#include "command_search.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <thread>

#include "run_state.h"
#include "source.h"

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The next backslash from `p` on that begins "\\la", "\\bi" or "\\in", the
// beginnings of the commands the quick pass looks for, 32 bytes a round;
// `p` where fewer than 34 bytes are left before `end`.
__attribute__((target("avx2"))) const char *next_command_by_blocks(const char *p, const char *end)
{
    const __m256i slash = _mm256_set1_epi8('\\'), l = _mm256_set1_epi8('l'), a = _mm256_set1_epi8('a');
    const __m256i b = _mm256_set1_epi8('b'), i = _mm256_set1_epi8('i'), n = _mm256_set1_epi8('n');
    for (; end - p >= 34; p += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i one = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
        const __m256i two = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 2));
        const __m256i la = _mm256_and_si256(_mm256_cmpeq_epi8(one, l), _mm256_cmpeq_epi8(two, a));
        const __m256i bi = _mm256_and_si256(_mm256_cmpeq_epi8(one, b), _mm256_cmpeq_epi8(two, i));
        const __m256i in = _mm256_and_si256(_mm256_cmpeq_epi8(one, i), _mm256_cmpeq_epi8(two, n));
        const __m256i starts = _mm256_or_si256(la, _mm256_or_si256(bi, in));
        const unsigned found =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, slash), starts)));
        if (found)
            return p + __builtin_ctz(found);
    }
    return p;
}
#endif

// Where the pass reads on from `p`: past the text that holds none of the
// commands it looks for, where fast paths are taken; `p` itself otherwise.
const char *next_command_candidate(const char *p, const char *end)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (fast_paths.simd && processor_has_avx2())
        return next_command_by_blocks(p, end);
#endif
    return p;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads up to `n` bytes at `at`, fewer only at the end of the file.
size_t read_at(int fd, char *buf, size_t n, off_t at)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, buf + done, n - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// A source smaller than this is read on one thread.
constexpr off_t PIECE_MIN = 8 << 20;

}  // namespace

void find_names(int fd, off_t from, off_t to, names_found &found)
{
    // A name past this length is not looked for in its text: any may come.
    constexpr size_t NAME_BOUND = 1024, BLOCK = 1 << 16, KEEP = NAME_BOUND + 256;
    std::vector<char> buf(BLOCK + KEEP);
    const auto add = [](std::vector<uint64_t> &hashes, std::string_view name) {
        if (!name.empty())
            hashes.push_back(std::hash<std::string_view>()(name));
    };
    for (off_t base = from; base < to && !(found.any_label && found.any_key);) {
        const size_t len = read_at(fd, buf.data(), buf.size(), base);
        if (len == 0)
            break;
        const bool file_end = len < buf.size();
        // The commands that begin before `stop`, each with what it reads
        // within the buffer: the rest begin in the next.
        size_t stop = static_cast<size_t>(std::min<off_t>(to - base, static_cast<off_t>(len)));
        if (!file_end)
            stop = std::min(stop, len - KEEP);
        size_t pos = 0;
        // A group after blanks: 1 where its text stands plain (`text`), 0
        // where there is none, -1 where this pass does not read it.
        const auto plain_group = [&](char open, char close, std::string_view &text) {
            while (pos < len && blank(buf[pos]))
                ++pos;
            if (pos == len)
                return file_end ? 0 : -1;
            if (buf[pos] != open)
                return 0;
            size_t q = pos + 1;
            while (q < len && q - pos <= NAME_BOUND && buf[q] != close && buf[q] != open && buf[q] != '\\')
                ++q;
            if (q == len || buf[q] != close)
                return -1;
            text = std::string_view(buf.data() + pos + 1, q - pos - 1);
            pos = q + 1;
            return 1;
        };
        while (pos < stop && !(found.any_label && found.any_key)) {
            const char *const next = next_command_candidate(buf.data() + pos, buf.data() + stop);
            const void *slash = memchr(next, '\\', static_cast<size_t>(buf.data() + stop - next));
            if (!slash) {
                pos = stop;
                break;
            }
            pos = static_cast<size_t>(static_cast<const char *>(slash) - buf.data()) + 1;
            // Most commands are none of these: their first letter tells.
            const char first = pos < len ? buf[pos] : 0;
            if (first != 'l' && first != 'b' && first != 'i')
                continue;
            size_t end = pos;
            while (end < len && letters[static_cast<unsigned char>(buf[end])])
                ++end;
            const std::string_view cmd(buf.data() + pos, end - pos);
            pos = end;
            std::string_view text;
            if (cmd == "label") {
                if (plain_group('{', '}', text) < 0)
                    found.any_label = true;
                else
                    add(found.labels, text);
            } else if (cmd == "bibitem") {
                if (plain_group('[', ']', text) < 0 || plain_group('{', '}', text) < 0)
                    found.any_key = true;
                else
                    add(found.keys, text);
            } else if (cmd == "input" || cmd == "include") {
                found.any_label = found.any_key = true;
            } else if (cmd == "bibliography") {
                found.bibliography = true;
            }
        }
        base += static_cast<off_t>(std::max(pos, stop));
    }
}

names_found find_names_in_file(int fd)
{
    names_found found;
    struct stat st;
    const off_t size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    const unsigned threads = std::min(std::thread::hardware_concurrency(), 8u);
    if (size < 2 * PIECE_MIN || threads < 2) {
        find_names(fd, 0, size ? size : std::numeric_limits<off_t>::max(), found);
        return found;
    }
    const unsigned pieces = static_cast<unsigned>(std::min<off_t>(threads, size / PIECE_MIN));
    std::vector<names_found> each(pieces);
    std::vector<std::thread> readers;
    for (unsigned i = 0; i < pieces; ++i)
        readers.emplace_back([&, i] { find_names(fd, size * i / pieces, size * (i + 1) / pieces, each[i]); });
    for (std::thread &reader : readers)
        reader.join();
    for (names_found &piece : each) {
        found.labels.insert(found.labels.end(), piece.labels.begin(), piece.labels.end());
        found.keys.insert(found.keys.end(), piece.keys.begin(), piece.keys.end());
        found.any_label |= piece.any_label;
        found.any_key |= piece.any_key;
        found.bibliography |= piece.bibliography;
    }
    return found;
}
