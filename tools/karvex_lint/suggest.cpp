#include "karvex_lint/suggest.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "expr/token_codes.hpp"

namespace karvex::lint {

namespace {

// Rows for a name of up to 32 characters stand on the stack (names are at
// most 8).
constexpr std::size_t short_row = 33;

// The table's three rows: two back (for a swap), the last, this one; each of
// b.size() + 1 entries.
int distance_in(std::string_view a, std::string_view b, int* before, int* last, int* row) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    for (std::size_t j = 0; j <= m; ++j) last[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            const int change = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[m];
}

}  // namespace

int edit_distance(std::string_view a, std::string_view b) {
    const std::size_t m = b.size();
    if (m < short_row) {
        int rows[3][short_row];
        return distance_in(a, b, rows[0], rows[1], rows[2]);
    }
    std::vector<int> rows(3 * (m + 1));
    return distance_in(a, b, rows.data(), rows.data() + m + 1, rows.data() + 2 * (m + 1));
}

std::string nearest_known_name(std::string_view name) {
    const int allowed = name.size() <= 4 ? 1 : 2;
    std::string_view best;
    int best_distance = allowed + 1;
    auto consider = [&](std::string_view known) {
        // The distance is at least the difference of the lengths.
        const long longer = static_cast<long>(name.size()) - static_cast<long>(known.size());
        if (std::labs(longer) >= best_distance) return;
        const int d = edit_distance(name, known);
        if (d > 0 && d < best_distance) {
            best = known;
            best_distance = d;
        }
    };
    for (std::string_view known : symbol_table) consider(known);
    for (std::string_view known : function_table) consider(known);
    return std::string(best);
}

std::string_view NameSuggestions::nearest(std::string_view name) {
    if (name.size() > name_room) {
        // Longer than any symbol: not kept.
        slots_[0].last_use = 0;
        slots_[0].answer = nearest_known_name(name);
        return slots_[0].answer;
    }
    std::uint64_t hash = 0;
    for (char c : name) hash = hash * 31 + static_cast<unsigned char>(c);
    // The high bits of the product, where every character counts.
    Slot* const set = slots_ + ((hash * 0x9e3779b97f4a7c15ULL) >> 58) % (slots / ways) * ways;
    Slot* oldest = set;
    ++uses_;
    for (Slot* slot = set; slot < set + ways; ++slot) {
        if (slot->last_use != 0 && slot->name_length == name.size() &&
            std::memcmp(slot->name, name.data(), name.size()) == 0) {
            slot->last_use = uses_;
            return slot->answer;
        }
        if (slot->last_use < oldest->last_use) oldest = slot;
    }
    oldest->last_use = uses_;
    oldest->name_length = static_cast<unsigned char>(name.size());
    std::memcpy(oldest->name, name.data(), name.size());
    oldest->answer = nearest_known_name(name);
    return oldest->answer;
}

}  // namespace karvex::lint
