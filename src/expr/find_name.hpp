// Comparison of fixed-width names and the binary search of a sorted name table.
#pragma once

#include <cstring>
#include <string_view>

namespace karvex {

// Compares two texts as fixed-width fields: the shorter is extended with
// blanks, then character by character by character code. Negative when a is
// lower, 0 when equal, positive when a is higher.
int compare_names(std::string_view a, std::string_view b);

inline bool same_name(std::string_view a, std::string_view b) {
    // Two full 8-character names, the common case, compare as one block.
    constexpr std::size_t full = 8;
    if (a.size() == full && b.size() == full) return std::memcmp(a.data(), b.data(), full) == 0;
    return compare_names(a, b) == 0;
}

// Binary search of the first `entry_count` entries of a table sorted as the
// symbol table is. Returns the key's place (1 or more) when the table holds
// it. Otherwise: 0 when the key is above every entry, else minus the place of
// the last entry lower than the key (0 when there is none).
// `order(key, entry)` is negative, 0 or positive as the key is lower than,
// equal to or higher than the entry.
template <typename Entry, typename Key, typename Order>
int find_name_by(const Entry* table, int entry_count, const Key& key, Order order) {
    int low = 1;
    int high = entry_count;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int result = order(key, table[middle - 1]);
        if (result < 0) {
            high = middle - 1;
        } else if (result > 0) {
            low = middle + 1;
        } else {
            return middle;
        }
    }
    return low > entry_count ? 0 : -high;
}

int find_name(const std::string_view* table, int entry_count, std::string_view key);

}  // namespace karvex
