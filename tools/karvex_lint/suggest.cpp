#include "karvex_lint/suggest.hpp"

#include <algorithm>
#include <vector>

#include "expr/token_codes.hpp"

namespace karvex::lint {

int edit_distance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // Three rows of the table: two back (for a swap), the last, this one.
    std::vector<int> before(m + 1), last(m + 1), row(m + 1);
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
        before.swap(last);
        last.swap(row);
    }
    return last[m];
}

std::string nearest_known_name(std::string_view name) {
    const int allowed = name.size() <= 4 ? 1 : 2;
    std::string_view best;
    int best_distance = allowed + 1;
    auto consider = [&](std::string_view known) {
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

}  // namespace karvex::lint
