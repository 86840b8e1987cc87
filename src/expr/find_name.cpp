#include "expr/find_name.hpp"

#include <algorithm>

namespace karvex {

int compare_names(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    // The rest of the longer text stands against the blanks of the shorter.
    for (std::size_t i = common; i < a.size(); ++i) {
        if (a[i] != ' ') return static_cast<unsigned char>(a[i]) < ' ' ? -1 : 1;
    }
    for (std::size_t i = common; i < b.size(); ++i) {
        if (b[i] != ' ') return static_cast<unsigned char>(b[i]) < ' ' ? 1 : -1;
    }
    return 0;
}

int find_name(const std::string_view* table, int entry_count, std::string_view key) {
    int low = 1;
    int high = entry_count;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = compare_names(key, table[middle - 1]);
        if (order < 0) {
            high = middle - 1;
        } else if (order > 0) {
            low = middle + 1;
        } else {
            return middle;
        }
    }
    return low > entry_count ? 0 : -high;
}

}  // namespace karvex
