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

// A fixed name table as a set of keys: a key's slot is the top bits of its
// product with a multiplier chosen, when the program is built, so that no
// two names of the table share a slot. Each slot holds the key of its name
// and the name's place (from 1) in the table; empty slots hold 0, which no
// name has, and place 0. Looking a key up is one slot read and one
// comparison, without a branch.
template <int SlotBits>
struct KeySlots {
    static constexpr std::size_t slot_count = std::size_t{1} << SlotBits;
    std::uint64_t multiplier = 0;
    std::array<Key, slot_count> keys{};
    std::array<int, slot_count> places{};

    constexpr std::size_t slot(Key key) const { return static_cast<std::size_t>((key * multiplier) >> (64 - SlotBits)); }
    bool holds(Key key) const { return keys[slot(key)] == key; }
    // The place of `key` in the table, 0 when the table does not hold it.
    int place_of(Key key) const {
        const std::size_t s = slot(key);
        return places[s] & -static_cast<int>(keys[s] == key);
    }
};

template <int SlotBits, std::size_t N>
constexpr KeySlots<SlotBits> make_key_slots(const std::array<Key, N>& table) {
    KeySlots<SlotBits> slots;
    std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
    for (int attempt = 0; attempt < 100000; ++attempt) {
        slots.multiplier = multiplier;
        bool taken[KeySlots<SlotBits>::slot_count] = {};
        bool clash = false;
        for (Key key : table) {
            const std::size_t slot = slots.slot(key);
            clash = clash || taken[slot];
            taken[slot] = true;
        }
        if (!clash) {
            for (std::size_t i = 0; i < N; ++i) {
                slots.keys[slots.slot(table[i])] = table[i];
                slots.places[slots.slot(table[i])] = static_cast<int>(i) + 1;
            }
            return slots;
        }
        multiplier = (multiplier * 6364136223846793005u + 1442695040888963407u) | 1u;
    }
    slots.multiplier = 0;
    return slots;
}

// The symbol table as such a set, for both scanners. It holds exactly the
// names find_name finds (the tests compare the two).
inline constexpr KeySlots<8> symbol_slots = make_key_slots<8>(symbol_keys);
static_assert(symbol_slots.multiplier != 0, "a multiplier gives every name of the symbol table a slot of its own");

inline bool in_symbol_set(Key key) { return symbol_slots.holds(key); }

inline constexpr KeySlots<3> function_slots = make_key_slots<3>(function_keys);
static_assert(function_slots.multiplier != 0, "a multiplier gives every function name a slot of its own");

// The names of the function and fluid-type tables have the lengths that the
// rules give them, so a symbol's key alone tells whether it is one of them.
constexpr bool all_lengths_within(const std::string_view* names, std::size_t count, std::size_t low,
                                  std::size_t high) {
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].size() < low || names[i].size() > high) return false;
    }
    return true;
}
static_assert(all_lengths_within(function_table.data(), function_table.size(), 1, max_function_name),
              "no function name is longer than a function may be");
static_assert(all_lengths_within(fluid_table.data(), fluid_table.size(), fluid_name_length, fluid_name_length),
              "every fluid-type name has the length of a fluid prefix");

// Function code (11-14) of a symbol, 0 for none, without a branch on the
// name. A symbol longer than six characters is never a function, and none
// has a function's key.
inline int function_code(Key key) {
    const int place = function_slots.place_of(key);
    return place + (function_code_base & -static_cast<int>(place != 0));
}

// Fluid code (1-5) of a symbol, 0 for none. Only a three-character symbol
// has a fluid-type name's key.
inline int fluid_code(Key key) {
    for (std::size_t t = 0; t < fluid_keys.size(); ++t) {
        if (fluid_keys[t] == key) return static_cast<int>(t) + 1;
    }
    return 0;
}

// The 8 characters of a key into a list entry.
inline void write_name(Key key, Name& slot) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const Key in_order = __builtin_bswap64(key);  // the first character at the lowest address
    std::memcpy(slot.data(), &in_order, name_width);
#else
    char name[name_width];
    for (std::size_t i = 0; i < name_width; ++i) {
        name[i] = static_cast<char>(static_cast<unsigned char>(key >> (56 - 8 * i)));
    }
    std::memcpy(slot.data(), name, name_width);
#endif
}

// A key as the messages show a token: 8 characters.
inline Name name_of(Key key) {
    Name name;
    write_name(key, name);
    return name;
}

}  // namespace karvex::name_keys
