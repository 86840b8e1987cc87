// JSON documents of karvex-lib: built as nlohmann/json values, whose members
// keep the order in which they were added, and written on one line with
// every number as number_text writes it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace karvex::libtool {

using Json = nlohmann::ordered_json;

// The value without blanks between its parts: objects, arrays, strings
// escaped (bytes that are not UTF-8 become U+FFFD), integers, numbers by
// number_text (null when not finite), true, false and null.
std::string json_text(const Json& value);

}  // namespace karvex::libtool
