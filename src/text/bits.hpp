// Bit steps the character sweeps share.
#pragma once

#include <cstdint>

namespace karvex {

// The place (from 0) of the lowest bit that is set; `bits` is not 0. The
// plain loop, for compilers without the builtin; built everywhere, so that
// the tests check it on this machine too.
inline int lowest_bit_plain(std::uint64_t bits) {
    int n = 0;
    for (; (bits & 1u) == 0; bits >>= 1) ++n;
    return n;
}

inline int lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return __builtin_ctzll(bits);
#else
    return lowest_bit_plain(bits);
#endif
}

}  // namespace karvex
