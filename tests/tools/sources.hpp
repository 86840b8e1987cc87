// Test support for karvex-lib: small equation sources as cards.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace karvex::test {

// D1001 and D1003 (D1000 and D1002 not used), L1002 (L1000 and L1001 not
// used): records 1 control, 2-5 D headers, 6-8 L headers, 9-17 bodies.
inline const std::vector<std::string> small_source = {
    "D1001D PUMP HEAD          I-P MIN=5 MAX=90",
    "D1001E AREA*(DIA+2.5)",
    "D1003D SECOND METRIC",
    "D1003E LIQ:-DENS * SQRT(2 * HEAD)/3.5",
    "L1002D LINE SIZE I-P MAX=SCH40",
    "L1002E A-B-C",
};

// Every kind of code and the binding cases that surprise: right-to-left
// runs, unary minus and functions before a power, fluid prefixes, CALC and a
// symbol named like a function at the end, constants shifted in the library,
// an empty expression and records of two lines.
inline const std::vector<std::string> binding_source = [] {
    const std::vector<std::string> d = {
        "A-B-C",       "A/B*C",        "A**B**C",        "-A**2",           "SQRT(A)**2",
        "-A*B",        "DENS*LIQ:B",   "A+B*CALC",       "A*LIQ:B-CALC",    "-CALC",
        "A*EXP",       "(A+CALC)",     "A*(B+CALC)",     "(A+B)-C",         "(GAS:A)+B",
        "A**-B",       "A-(-B)",       "-(A+B)",         "2*DIA+2.0",       ".5*5.+1234567*12345678",
        "",            "CALC*A+CALC",  "STM:CALC",       "A**SQRT(B)",      "ALOG10(A)+ALOG(B)-EXP(C)",
        "(SQRT(A))**2", "CALC",        "RLF:SLR:A*B"};
    std::vector<std::string> cards;
    long number = 1000;
    for (const std::string& e : d) {
        const std::string n = std::to_string(number++);
        cards.push_back("D" + n + "D BINDING " + n + " I-P");
        cards.push_back("D" + n + "E " + e);
    }
    cards.push_back("L1000D TWO LINE RECORDS METRIC MAX=S40");
    cards.push_back("L1000E 1+2+3+4+5+6+7+8+9+10*A*B*A*B*A*B*A*B*A*B");
    cards.push_back("L1000F *A*B");
    return cards;
}();

// Equations at the first and the last number of each class: the control
// record's highest numbers at their limit, and header areas of 9000 records.
inline const std::vector<std::string> number_ends_source = {
    "D1000D FIRST D METRIC",  "D1000E A+1",     "D9999D LAST D I-P MIN=1", "D9999E SQRT(A)",
    "L1000D FIRST L METRIC",  "L1000E B*2",     "L9999D LAST L I-P",       "L9999E GAS:B-C",
};

// The text of a source given as cards, one line each.
inline std::string source_of(const std::vector<std::string>& cards) {
    std::string text;
    for (const std::string& c : cards) text += c + "\n";
    return text;
}

// Every source the tests compile, by name: the three above, the bundled
// example and the source of each end-to-end deck.
inline std::vector<std::pair<std::string, std::string>> all_sources() {
    std::vector<std::pair<std::string, std::string>> sources = {
        {"small", source_of(small_source)},
        {"binding", source_of(binding_source)},
        {"number ends", source_of(number_ends_source)},
        {"example", read_file(std::string(KARVEX_EXAMPLES) + "/KARVEXQN.DAT")}};
    for (const auto& deck : std::filesystem::directory_iterator(KARVEX_DECKS)) {
        sources.emplace_back(deck.path().filename().string(), read_file((deck.path() / "KARVEXQN.DAT").string()));
    }
    return sources;
}

}  // namespace karvex::test
