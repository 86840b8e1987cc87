// What a header card leaves for the rest of the run: the header fields of the
// equation being compiled, its record number and header destination, and the
// used-number flags and highest numbers of both classes.
#pragma once

#include <array>
#include <string>

namespace karvex {

inline constexpr int highest_equation_number = 9999;

enum class Destination { library, header_scratch };  // LUD for D, LUE (TMP$EQN) for L

struct HeaderFields {
    std::string name = std::string(24, ' ');      // columns 8 to at most 31
    char unit_flag = 'I';                         // "M" or "I"
    char min_flag = 'N';                          // "Y" or "N"
    std::string min_text = std::string(8, ' ');
    char max_flag = 'N';                          // "Y", "S", blank or "N"
    std::string max_text = std::string(8, ' ');
};

// Where the fields of the last header card stand: the column of the unit
// keyword found ("METRIC", else "I-P"), of "MIN=" and of "MAX=", each 80
// when absent (no keyword can start there), and the last column of the
// name (below 8 when the card has none).
struct HeaderColumns {
    int unit = 80;
    int minimum = 80;
    int maximum = 80;
    int name_last = 31;
};

struct HeaderState {
    bool seen = false;              // a header card has been accepted this run
    long equation_number = 0;
    char equation_class = ' ';      // 'D' or 'L'
    long record_number = 0;         // equation number - 998
    Destination destination = Destination::library;
    HeaderFields fields;
    HeaderColumns columns;
};

// Used-number flags, indexed by equation number 1 to 9999 (entry 0 unused).
struct NumberBook {
    // 1 for a number used on a header card, else 0.
    std::array<unsigned char, highest_equation_number + 1> d_used{};
    std::array<unsigned char, highest_equation_number + 1> l_used{};
    long highest_d = 0;
    long highest_l = 0;
    void clear_flags() {
        d_used.fill(0);
        l_used.fill(0);
    }
};

}  // namespace karvex
