// Test support: sources made of many equations of one shape.
#pragma once

#include <cstdio>
#include <string>

namespace karvex::test {

// `count` equations of class `klass` numbered from `first`, each a header
// card and an expression card with `expression`.
inline std::string equations(char klass, int first, int count, const std::string& expression) {
    std::string out;
    char card[16];
    for (int n = first; n < first + count; ++n) {
        std::snprintf(card, sizeof card, "%c%04d", klass, n);
        out += std::string(card) + "D EQUATION " + std::to_string(n) + " I-P\n" + card + "E " + expression + "\n";
    }
    return out;
}

}  // namespace karvex::test
