// The vector steps of the quick sweep, each beside the plain loop that does
// the same where SSE2 is missing. SSE2 (every x86-64 compiler has it) works
// on 16 characters, eight name keys or eight stack entries in one step; the
// plain loops are built where it is missing, and where KARVEX_PLAIN_SWEEP is
// defined, so that they are tested on this machine too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/operators.hpp"

#if defined(__SSE2__) && !defined(KARVEX_PLAIN_SWEEP)
#define KARVEX_SWEEP_SSE2 1
#include <emmintrin.h>
#else
#define KARVEX_SWEEP_SSE2 0
#endif

namespace karvex::sweep_simd {

// The characters the sweep classifies in one step.
inline constexpr std::size_t chunk = 16;

// The classes of 16 characters, bit i for character i.
struct ChunkClasses {
    std::uint64_t word = 0;     // letters, digits and "."
    std::uint64_t single = 0;   // the operators and ":", each a token of its own
    std::uint64_t blank = 0;    // blanks
    std::uint64_t refused = 0;  // characters of no class
};

constexpr bool is_word_char(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.'; }

// The operator characters are the characters from "(" to "/" but "," and
// ".", and ":" marks a fluid prefix: the vector classification rests on it.
constexpr bool operators_are_the_range() {
    int count = 0;
    for (char ch : operator_characters) {
        if (ch < '(' || ch > '/' || ch == ',' || ch == '.') return false;
        ++count;
    }
    return count == '/' - '(' + 1 - 2 && fluid_mark == ':';
}
static_assert(operators_are_the_range(), "the operators are found as the range from ( to / without , and .");

#if KARVEX_SWEEP_SSE2

inline std::uint64_t bits_of(__m128i flags) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(flags)));
}

inline __m128i equal(__m128i chars, char ch) { return _mm_cmpeq_epi8(chars, _mm_set1_epi8(ch)); }

// Characters from `low` to `high`; bytes above 127 compare as negative and
// so fall outside every range used here.
inline __m128i in_range(__m128i chars, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(chars, _mm_set1_epi8(static_cast<char>(high + 1))));
}

#endif

// The 16 characters at `text`.
inline ChunkClasses classify_chunk(const char* text) {
    ChunkClasses c;
#if KARVEX_SWEEP_SSE2
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i points = equal(chars, '.');
    const __m128i letters_digits_points =
        _mm_or_si128(_mm_or_si128(in_range(chars, 'A', 'Z'), in_range(chars, '0', '9')), points);
    // "(" to "/" hold the six operators and also "," and ".".
    const __m128i operators = _mm_andnot_si128(_mm_or_si128(equal(chars, ','), points), in_range(chars, '(', '/'));
    const __m128i singles = _mm_or_si128(operators, equal(chars, ':'));
    const __m128i blanks = equal(chars, ' ');
    const __m128i known = _mm_or_si128(_mm_or_si128(letters_digits_points, singles), blanks);
    c.word = bits_of(letters_digits_points);
    c.single = bits_of(singles);
    c.blank = bits_of(blanks);
    c.refused = ~bits_of(known) & 0xFFFFu;
#else
    for (std::size_t i = 0; i < chunk; ++i) {
        const char ch = text[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (is_word_char(ch)) {
            c.word |= bit;
        } else if (ch == fluid_mark || operator_characters.find(ch) != operator_characters.npos) {
            c.single |= bit;
        } else if (ch == ' ') {
            c.blank |= bit;
        } else {
            c.refused |= bit;
        }
    }
#endif
    return c;
}

// Bit 2i set for each of the eight keys from `keys` on (16-byte aligned)
// that equals `key`.
inline std::uint64_t eight_keys_equal(const std::uint64_t* keys, std::uint64_t key) {
#if KARVEX_SWEEP_SSE2
    // Each key is compared as two halves, and the eight comparisons of the
    // sixteen halves are narrowed to one byte each.
    const __m128i wanted = _mm_set1_epi64x(static_cast<long long>(key));
    const auto pair = [&](std::size_t i) {
        return _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(keys + i)), wanted);
    };
    const __m128i halves = _mm_packs_epi16(_mm_packs_epi32(pair(0), pair(2)), _mm_packs_epi32(pair(4), pair(6)));
    const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(halves)));
    return bits & bits >> 1 & 0x5555u;
#else
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < 8; ++i) found |= static_cast<std::uint64_t>(keys[i] == key) << 2 * i;
    return found;
#endif
}

// Eight int entries compared and copied: bit i of `below` where entry i is
// below `threshold`, of `above` where it is above `floor`.
struct EightBits {
    unsigned below = 0;
    unsigned above = 0;
};

// The eight entries from `entries` on are compared, and copied to `copy`.
inline EightBits compare_and_copy_eight(const int* entries, int threshold, int floor, int* copy) {
    EightBits b;
#if KARVEX_SWEEP_SSE2
    const __m128i limit = _mm_set1_epi32(threshold);
    const __m128i low = _mm_set1_epi32(floor);
    const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 4));
    const auto bits = [](__m128i x, __m128i y) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(x, y), _mm_setzero_si128())));
    };
    b.below = bits(_mm_cmplt_epi32(upper, limit), _mm_cmplt_epi32(lower, limit));
    b.above = bits(_mm_cmpgt_epi32(upper, low), _mm_cmpgt_epi32(lower, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), upper);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 4), lower);
#else
    for (std::size_t i = 0; i < 8; ++i) {
        const int entry = entries[i];
        b.below |= static_cast<unsigned>(entry < threshold) << i;
        b.above |= static_cast<unsigned>(entry > floor) << i;
        copy[i] = entry;
    }
#endif
    return b;
}

}  // namespace karvex::sweep_simd
