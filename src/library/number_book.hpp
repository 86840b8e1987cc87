// The highest equation number of each class over the run: what the header
// cards leave for the library assembly.
#pragma once

#include <algorithm>

namespace karvex {

struct NumberBook {
    long highest_d = 0;   // 0 until the first D header card
    long highest_l = 0;   // 0 until the first L header card

    // A header card of class 'D' or 'L' with this number has been read.
    void note(char equation_class, long number) {
        long& highest = equation_class == 'D' ? highest_d : highest_l;
        highest = std::max(highest, number);
    }
};

}  // namespace karvex
