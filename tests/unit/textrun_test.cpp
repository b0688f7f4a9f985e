// The copy of the bytes that go into the line as they stand: the one that
// goes byte by byte, which runs where the processor lacks SSSE3 (and in the
// plain-path build), and the one sixteen bytes at a time agree on every
// byte value at every place of a block.

#include "driver.h"
#include "textrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(TextCopy, ByteByByteAndSixteenAtATimeAgree)
{
    reset_run_state();  // builds the byte classes
    const copy_fn block_copy = copy_by_blocks();
    const copy_fn byte_copy = copy_byte_by_byte();
    const std::string words = "copied as it stands, word after word 0123456789 and more";
    for (int stop = 0; stop < 256; ++stop) {
        for (size_t at : {0, 1, 2, 15, 16, 17, 31, 32, 40}) {
            std::string text = words;
            text[at] = static_cast<char>(stop);
            for (size_t limit : {at, at + 1, size_t{16}, text.size()}) {
                // Within an input buffer, the bytes past the text may be read.
                std::vector<unsigned char> in(text.begin(), text.end());
                in.resize(text.size() + 32, 0);
                std::vector<char> by_block(text.size() + 32, '?'), by_byte(text.size() + 32, '?');
                const size_t n = block_copy(by_block.data(), in.data(), in.data() + limit);
                const size_t m = byte_copy(by_byte.data(), in.data(), in.data() + limit);
                ASSERT_EQ(n, m) << "byte " << stop << " at " << at << ", limit " << limit;
                EXPECT_EQ(std::string(by_block.data(), n), std::string(by_byte.data(), m))
                    << "byte " << stop << " at " << at << ", limit " << limit;
                EXPECT_EQ(m, std::min(limit, copied_as_is(static_cast<unsigned char>(stop)) ? limit : at))
                    << "byte " << stop << " at " << at << ", limit " << limit;
            }
        }
    }
}

}  // namespace
