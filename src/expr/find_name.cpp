/*
 * Orders names as blank-filled fields and finds one by binary search, which needs a table sorted
 * by this same comparison.
 */
#include "expr/find_name.hpp"

#include <algorithm>

namespace karvex {

int compare_names(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Without the casts, a character above 127 would sort below the letters where char is
        // signed.
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    // The rest of the longer text stands against the blanks of the shorter.
    for (std::size_t i = common; i < a.size(); ++i) {
        if (a[i] != ' ') return static_cast<unsigned char>(a[i]) < ' ' ? -1 : 1;
    }
    for (std::size_t i = common; i < b.size(); ++i) {
        // The signs are swapped because b is the longer text here: "A" against "AB" gives -1.
        if (b[i] != ' ') return static_cast<unsigned char>(b[i]) < ' ' ? 1 : -1;
    }
    return 0;
}

int find_name(const std::string_view* table, int entry_count, std::string_view key) {
    return find_name_by(table, entry_count, key, compare_names);
}

}  // namespace karvex
