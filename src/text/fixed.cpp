/*
 * Cuts, fills and reads blank-padded fields. The builders of fixed-width text start from a string
 * of blanks at the final width and write over it, so what the source lacks stays blank. The
 * integer reader sets its output only on success.
 */
#include "text/fixed.hpp"

#include <algorithm>

namespace karvex {

std::string pad(std::string_view text, std::size_t width) {
    std::string out(width, ' ');
    text.copy(out.data(), width);
    return out;
}

std::string int_field(long long value, int width) {
    if (width <= 0) return std::string();
    std::string out(static_cast<std::size_t>(width), ' ');
    put_int_field(out.data(), out.size(), value);
    return out;
}

std::string trim_right(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return std::string(text.substr(0, n));
}

std::string columns(std::string_view text, int first, int last) {
    if (last < first) return std::string();
    std::string out(static_cast<std::size_t>(last - first + 1), ' ');
    // The columns that the text has, copied in one piece; the rest stay blank.
    const long from = std::max(first, 1);
    const long to = std::min(static_cast<long>(last), static_cast<long>(text.size()));
    if (from <= to) {
        // Text "ABC" with columns 0 to 5 gives from 1 and to 3: three characters land at offset 1,
        // and the result is " ABC  ".
        text.copy(out.data() + (from - first), static_cast<std::size_t>(to - from + 1),
                  static_cast<std::size_t>(from - 1));
    }
    return out;
}

bool read_int_field(std::string_view field, long& value) {
    bool negative = false;
    bool sign_seen = false;
    bool digit_seen = false;
    long v = 0;
    for (char c : field) {
        if (c == ' ') continue;
        // One sign is taken, and only before the first digit: "- 5" reads as -5, while "5-" and
        // "+-5" fall through to the digit test and fail.
        if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
            sign_seen = true;
            negative = (c == '-');
            continue;
        }
        if (c < '0' || c > '9') return false;
        digit_seen = true;
        v = v * 10 + (c - '0');
        if (v > 1000000000L) return false;
    }
    // A sign with no digit behind it is no integer.
    if (sign_seen && !digit_seen) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace karvex
