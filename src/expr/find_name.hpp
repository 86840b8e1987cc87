// Comparison of fixed-width names and the binary search of a sorted name table.
#pragma once

#include <string_view>

namespace karvex {

// Compares two texts as fixed-width fields: the shorter is extended with
// blanks, then character by character by character code. Negative when a is
// lower, 0 when equal, positive when a is higher.
int compare_names(std::string_view a, std::string_view b);

// Binary search of the first `entry_count` entries of a table sorted as the
// symbol table is. Returns the key's place (1 or more) when the table holds
// it. Otherwise: 0 when the key is above every entry, else minus the place of
// the last entry lower than the key (0 when there is none).
// `order(key, entry)` is negative, 0 or positive as the key is lower than,
// equal to or higher than the entry.
//
// The search halves the span of entries that may still hold the key until
// it knows how many entries are lower than the key; each halving takes the
// upper or lower half by a selection rather than a jump, so the search costs
// the same whatever the key. The result is that of the classic search on
// low and high: there, at the end, low is one more than that count and high
// is that count.
template <typename Entry, typename Key, typename Order>
int find_name_by(const Entry* table, int entry_count, const Key& key, Order order) {
    int lower = 0;  // entries known to be lower than the key
    for (int span = entry_count; span > 0;) {
        const int half = span / 2;
        const bool higher = order(key, table[lower + half]) > 0;
        lower = higher ? lower + half + 1 : lower;
        span = higher ? span - half - 1 : half;
    }
    if (lower < entry_count && order(key, table[lower]) == 0) return lower + 1;
    return lower == entry_count ? 0 : -lower;
}

int find_name(const std::string_view* table, int entry_count, std::string_view key);

}  // namespace karvex
