// -x: the quick pass's search for commands (see command_search.h).
#include "command_search.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

}  // namespace

const char *next_command_candidate(const char *p, const char *end)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (fast_paths.simd && processor_has_avx2())
        return next_command_by_blocks(p, end);
#endif
    return p;
}
