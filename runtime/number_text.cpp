/*
 * Turns doubles into text and back, with parse_number stricter than the strtod it relies on.
 */
#include "runtime/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace karvex::runtime {

std::string number_text(double value) {
    // The shortest form is at most "-2.2250738585072014e-308": 24 characters.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::optional<double> parse_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // This filter keeps out forms strtod would accept, such as leading blanks, "inf" and "0x10";
    // the end test below then rejects "1-2", and isfinite rejects "1e999".
    for (char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace karvex::runtime
