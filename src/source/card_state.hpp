// The card loop's own state: the card held, the saved identification and the
// statement being collected.
#pragma once

#include <string>

namespace karvex {

inline constexpr int card_columns = 80;
inline constexpr int statement_positions = 144;

struct CardState {
    std::string card = std::string(card_columns, ' ');
    std::string line;   // the source line last read (its first 80 characters), in storage kept for the run
    std::string saved_id = std::string(6, ' ');
    std::string statement = std::string(statement_positions, ' ');
    int scan_length = 72;
    bool statement_pending = false;
    bool input_ended = false;

    CardState() { line.reserve(card_columns); }
};

}  // namespace karvex
