// Names of at most 8 characters as 8-byte keys, and the three fixed name
// tables in that form, for the expression compiler's two scanners.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "expr/compiled_statement.hpp"
#include "expr/find_name.hpp"
#include "expr/token_codes.hpp"

namespace karvex::name_keys {

// An 8-character name, blank-filled, as one number: its characters from the
// left, most significant first. Its order as a number is the name's order as
// text, and no name has the key 0.
using Key = std::uint64_t;
inline constexpr Key blank_key = 0x2020202020202020u;

constexpr Key key_of(std::string_view name) {
    Key key = 0;
    for (std::size_t i = 0; i < name_width; ++i) {
        key = (key << 8) | static_cast<unsigned char>(i < name.size() ? name[i] : ' ');
    }
    return key;
}

// `length` (1 to 8) characters shifted in from the right, as the key of the
// name they make, blank-filled on the right.
inline Key key_of_chars(Key chars, int length) {
    if (length >= name_width) return chars;
    const int fill = (name_width - length) * 8;
    return chars << fill | blank_key >> (64 - fill);
}

template <std::size_t N>
constexpr std::array<Key, N> keys_of(const std::array<std::string_view, N>& names) {
    std::array<Key, N> keys{};
    for (std::size_t i = 0; i < N; ++i) keys[i] = key_of(names[i]);
    return keys;
}

inline constexpr std::array<Key, symbol_table.size()> symbol_keys = keys_of(symbol_table);
inline constexpr std::array<Key, function_table.size()> function_keys = keys_of(function_table);
inline constexpr std::array<Key, fluid_table.size()> fluid_keys = keys_of(fluid_table);
inline constexpr Key calc_key = key_of(calc_name);

constexpr bool ascending(const std::array<Key, symbol_table.size()>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (!(keys[i - 1] < keys[i])) return false;
    }
    return true;
}
static_assert(ascending(symbol_keys), "the symbol table is kept in ascending order");

// Whether the symbol table holds a name: find_name's binary search over the
// table's names as keys.
inline bool known_symbol(Key key) {
    auto order = [](Key a, Key b) { return static_cast<int>(a > b) - static_cast<int>(a < b); };
    return find_name_by(symbol_keys.data(), static_cast<int>(symbol_keys.size()), key, order) >= 1;
}

// Function code (11-14) of a symbol, 0 for none, without a branch on the
// name. A symbol longer than six characters is never a function, and none
// has a function's key.
inline int function_code(Key key) {
    int code = code_none;
    for (std::size_t f = 0; f < function_keys.size(); ++f) {
        code |= function_keys[f] == key ? function_code_base + static_cast<int>(f) + 1 : 0;
    }
    return code;
}

// Fluid code (1-5) of a three-character symbol, 0 for none.
inline int fluid_code(Key key) {
    for (std::size_t t = 0; t < fluid_keys.size(); ++t) {
        if (fluid_keys[t] == key) return static_cast<int>(t) + 1;
    }
    return 0;
}

// The 8 characters of a key into an 8-character list entry.
inline void write_name(Key key, std::string& slot) {
    char name[name_width];
    for (std::size_t i = 0; i < name_width; ++i) {
        name[i] = static_cast<char>(static_cast<unsigned char>(key >> (56 - 8 * i)));
    }
    std::memcpy(&slot[0], name, name_width);  // the entry holds 8 characters
}

// A key as the messages show a token: 8 characters.
inline std::string name_of(Key key) {
    std::string name(name_width, ' ');
    write_name(key, name);
    return name;
}

}  // namespace karvex::name_keys
