// The header's MIN and MAX as limits of an equation's value, and values as
// eval and sweep print them.
#pragma once

#include <optional>
#include <string>

#include "karvex_lib/library_file.hpp"
#include "library/records.hpp"

namespace karvex::libtool {

// The limits of a value are the runtime's (Limits, limits_of, range_of).

// "below MIN=1", "above MAX=500", or empty within the limits.
std::string limit_flag(const Limits& limits, double value);

// The value with `precision` significant digits (0: the shortest text that
// reads back exactly, as number_text writes it).
std::string value_text(double value, int precision);
// The value rounded to `precision` significant digits (0: as it is), for
// JSON, which writes a number as number_text does.
double rounded(double value, int precision);

inline constexpr int most_precision = 17;

}  // namespace karvex::libtool
