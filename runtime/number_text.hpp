// Numbers as the runtime and karvex-lib write and read them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karvex::runtime {

// The shortest decimal text that reads back as the same double, in plain
// notation where that is no longer than the exponent form: "100", "0.001",
// "288.75", "0.30000000000000004", "1e+300". Not-a-number and the
// infinities are "nan", "inf" and "-inf".
std::string number_text(double value);

// A finite decimal number written in full ("2", "-0.5", "1.5e3"); no value
// for anything else, "nan" and "inf" included.
std::optional<double> parse_number(std::string_view text);

}  // namespace karvex::runtime
