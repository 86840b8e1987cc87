/*
 * Walks a JSON value depth first, with every level of the recursion appending to the same output
 * string. Containers and floating-point numbers are written here, so that number_text decides how
 * a double reads at any depth. Strings, integers, booleans and null go through the JSON library's
 * own dump.
 */
#include "karvex_lib/json_text.hpp"

#include <cmath>

#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {

namespace {

std::string quoted(const std::string& text) {
    // The error handler has to be named: the default one is strict and throws on bytes that are
    // not UTF-8.
    return Json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write(const Json& value, std::string& out) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                out += quoted(key);
                out += ':';
                write(member, out);
            }
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first) out += ',';
                first = false;
                write(element, out);
            }
            out += ']';
            return;
        }
        case Json::value_t::string: out += quoted(value.get_ref<const std::string&>()); return;
        case Json::value_t::number_float: {
            const double number = value.get<double>();
            // JSON has no form for infinity or NaN, so null stands in for them.
            out += std::isfinite(number) ? number_text(number) : "null";
            return;
        }
        default: out += value.dump(); return;   // integers, booleans, null
    }
}

}  // namespace

std::string json_text(const Json& value) {
    std::string out;
    write(value, out);
    return out;
}

}  // namespace karvex::libtool
