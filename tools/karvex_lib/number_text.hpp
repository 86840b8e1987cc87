// Numbers as karvex-lib writes and reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karvex::libtool {

// The shortest decimal text that reads back as the same double ("11.5",
// "0.1", "1e+300").
std::string number_text(double value);

// A finite decimal number written in full ("2", "-0.5", "1.5e3"); no value
// for anything else, "nan" and "inf" included.
std::optional<double> parse_number(std::string_view text);

}  // namespace karvex::libtool
