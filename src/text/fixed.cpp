#include "text/fixed.hpp"

namespace karvex {

std::string pad(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string int_field(long long value, int width) {
    std::string digits = std::to_string(value);
    if (width <= 0) return std::string();
    if (static_cast<int>(digits.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

std::string trim_right(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return std::string(text.substr(0, n));
}

std::string columns(std::string_view text, int first, int last) {
    std::string out;
    if (last < first) return out;
    out.reserve(static_cast<std::size_t>(last - first + 1));
    for (int c = first; c <= last; ++c) {
        std::size_t i = static_cast<std::size_t>(c - 1);
        out.push_back(c >= 1 && i < text.size() ? text[i] : ' ');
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
