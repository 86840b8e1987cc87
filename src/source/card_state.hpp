// The card loop's own state: the card held, the saved identification and the
// statement being collected.
#pragma once

#include <string>

#include "expr/statement_text.hpp"
#include "source/card.hpp"

namespace karvex {

struct CardState {
    Card card;                 // the card read last
    std::string line;          // for a reader that takes the line as a string (karvex-lint): its first 80 characters
    SavedId saved_id;          // six blanks at the start
    StatementText statement;
    int scan_length = card_positions;
    bool header_seen = false;  // a header card has been accepted this run

    CardState() { line.reserve(card_columns); }
};

}  // namespace karvex
