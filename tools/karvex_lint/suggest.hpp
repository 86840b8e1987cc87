// "Did you mean": the known name nearest to a misspelt symbol.
#pragma once

#include <cstddef>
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

// nearest_known_name for the names of one source, which come again and
// again: the answers for the names asked last stand in a small table of
// fixed size, by a hash of the name, so that a name is looked up once.
class NameSuggestions {
public:
    std::string_view nearest(std::string_view name);

private:
    static constexpr std::size_t slots = 256;
    static constexpr std::size_t name_room = 8;   // a symbol has at most 8 characters
    struct Slot {
        bool used = false;
        unsigned char name_length = 0;
        char name[name_room] = {};
        std::string answer;
    };
    Slot slots_[slots];
};

}  // namespace karvex::lint
