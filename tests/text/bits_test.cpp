#include "text/bits.hpp"

#include <gtest/gtest.h>

namespace karvex {
namespace {

// Each place alone, and with every bit above it set too: the builtin and the
// plain loop both give the place.
TEST(LowestBit, ThePlaceOfTheLowestSetBit) {
    for (int place = 0; place < 64; ++place) {
        const std::uint64_t alone = std::uint64_t{1} << place;
        const std::uint64_t with_higher = ~std::uint64_t{0} << place;
        for (const std::uint64_t bits : {alone, with_higher}) {
            EXPECT_EQ(lowest_bit(bits), place) << std::hex << bits;
            EXPECT_EQ(lowest_bit_plain(bits), place) << std::hex << bits;
        }
    }
}

}  // namespace
}  // namespace karvex
