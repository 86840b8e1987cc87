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
// fixed size, so that a name is looked up once. A hash of the name picks a
// set of a few slots, where the slot used longest ago gives way: names
// that share a set do not push each other out in turn.
class NameSuggestions {
public:
    std::string_view nearest(std::string_view name);

private:
    static constexpr std::size_t slots = 256;
    static constexpr std::size_t ways = 4;        // the slots of a set
    static constexpr std::size_t name_room = 8;   // a symbol has at most 8 characters
    struct Slot {
        unsigned long last_use = 0;  // 0: never used
        unsigned char name_length = 0;
        char name[name_room] = {};
        std::string answer;
    };
    Slot slots_[slots];
    unsigned long uses_ = 0;
};

}  // namespace karvex::lint
