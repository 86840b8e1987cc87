#include "karvex_lib/limits.hpp"

#include <cstdio>
#include <cstdlib>

#include "karvex_lib/equation_text.hpp"
#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {

Limits limits_of(const records::HeaderRecord& h) {
    Limits l;
    if (const std::optional<std::string> low = minimum_of(h)) {
        l.minimum_text = *low;
        l.minimum = parse_number(*low);
    }
    if (const std::optional<std::string> high = maximum_of(h)) {
        l.maximum_text = *high;
        l.maximum = parse_number(*high);
    }
    return l;
}

std::string limit_flag(const Limits& limits, double value) {
    if (limits.minimum && value < *limits.minimum) return "below MIN=" + limits.minimum_text;
    if (limits.maximum && value > *limits.maximum) return "above MAX=" + limits.maximum_text;
    return {};
}

std::string value_text(double value, int precision) {
    if (precision <= 0) return number_text(value);
    return number_text(rounded(value, precision));
}

double rounded(double value, int precision) {
    if (precision <= 0) return value;
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    return std::strtod(text, nullptr);
}

}  // namespace karvex::libtool
