// libFuzzer target: previews each input, as MML or, by its first line, as MIF.
//
// The input is handed to the preview as a stream and the page is gathered
// in memory, once with the fast path for plain text and once reading every
// character one at a time. Every input must give a complete page (the
// doctype first, the closing tag last) with no stream error, the same both
// ways; a breach aborts, so libFuzzer keeps the input. The body's scratch
// file goes to TMPDIR.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "preview.h"

namespace {

// The page of the input, checked for completeness; the caller frees it.
char *page_of(const uint8_t *data, size_t size, bool one_at_a_time, size_t *page_length)
{
    FILE *in = tmpfile();
    if (!in || fwrite(data, 1, size, in) != size) {
        perror("paxdoc fuzz: tmpfile");
        abort();
    }
    rewind(in);
    char *page = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&page, &length);
    if (!out) {
        perror("paxdoc fuzz: open_memstream");
        abort();
    }
    preview_options options;
    options.one_at_a_time = one_at_a_time;
    preview_result r = preview_convert(in, out, options);
    fclose(in);
    fclose(out);
    static const char head[] = "<!DOCTYPE html>\n";
    static const char tail[] = "</html>\n";
    if (r.read_error || r.write_error || r.scratch_error || length < sizeof head + sizeof tail
        || memcmp(page, head, sizeof head - 1) != 0
        || memcmp(page + length - (sizeof tail - 1), tail, sizeof tail - 1) != 0) {
        fprintf(stderr, "paxdoc fuzz: incomplete page (%zu bytes; errors %d %d %d)\n", length,
                r.read_error, r.write_error, r.scratch_error);
        abort();
    }
    *page_length = length;
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t fast_length, plain_length;
    char *fast = page_of(data, size, false, &fast_length);
    char *plain = page_of(data, size, true, &plain_length);
    if (fast_length != plain_length || memcmp(fast, plain, fast_length) != 0) {
        fprintf(stderr, "paxdoc fuzz: the fast path gives another page\n");
        abort();
    }
    free(fast);
    free(plain);
    return 0;
}
