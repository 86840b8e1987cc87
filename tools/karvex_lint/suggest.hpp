// "Did you mean": the known name nearest to a misspelt symbol.
#pragma once

#include <string>
#include <string_view>

namespace karvex::lint {

// The number of single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn one name into the other.
int edit_distance(std::string_view a, std::string_view b);

// The symbol or function name within a small edit distance of `name` (one
// for a name of up to 4 characters, two beyond), the nearest first, and of
// equal ones the first in the tables; empty when none is that near.
std::string nearest_known_name(std::string_view name);

}  // namespace karvex::lint
