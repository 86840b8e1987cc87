// Bit steps the character sweeps share.
#pragma once

#include <cstdint>

namespace karvex {

// The place (from 0) of the lowest bit that is set; `bits` is not 0.
inline int lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return __builtin_ctzll(bits);
#else
    int n = 0;
    for (; (bits & 1u) == 0; bits >>= 1) ++n;
    return n;
#endif
}

}  // namespace karvex
