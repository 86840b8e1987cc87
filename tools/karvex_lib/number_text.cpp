/*
 * Turns a double into the shortest text that reads back as the same value, and reads a number only
 * when the whole text is one finite decimal.
 */
#include "karvex_lib/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace karvex::libtool {

std::string number_text(double value) {
    char text[32];
    // Seventeen significant digits bring back any double, so the loop ends there at the latest;
    // 0.1 already stops at one digit, while a NaN equals nothing and runs through every precision.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

std::optional<double> parse_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        // strtod alone would also take leading blanks, hexadecimal, "inf" and "nan"; this
        // character set shuts them out beforehand.
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // Text such as "1-2" passes the character test but stops strtod early, and "1e999" overflows
    // to infinity; both give no value.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace karvex::libtool
