/*
 * Words a value's place against its limits and rounds values to significant digits by way of
 * decimal text.
 */
#include "karvex_lib/limits.hpp"

#include <cstdio>
#include <cstdlib>

#include "karvex_lib/equation_text.hpp"
#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {

std::string limit_flag(const Limits& limits, double value) {
    switch (range_of(limits, value)) {
        case -1: return "below MIN=" + limits.minimum_text;
        case 1: return "above MAX=" + limits.maximum_text;
        default: return {};
    }
}

std::string value_text(double value, int precision) {
    if (precision <= 0) return number_text(value);
    return number_text(rounded(value, precision));
}

double rounded(double value, int precision) {
    if (precision <= 0) return value;
    char text[64];
    // The e format puts one digit before the point, hence precision - 1 after it: with precision
    // 3, 1234.5 becomes 1.23e+03 and reads back as 1230.
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    return std::strtod(text, nullptr);
}

}  // namespace karvex::libtool
