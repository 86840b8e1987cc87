// The rules of the card loop for the cards it has classified by column 6:
// a header card goes to the header parser, an expression card starts the
// statement text, a continuation card joins it. Each rule takes the loop's
// state and reports through the Reporter; Flow::run_stop when the card
// stops the run. Reading the cards and the order of the stages are the
// loop's own.
#pragma once

#include <string_view>

#include "io/flow.hpp"
#include "io/reporter.hpp"
#include "library/number_book.hpp"
#include "library/records.hpp"
#include "source/card_state.hpp"
#include "source/header_card.hpp"

namespace karvex {

// A header card ("D" in column 6): parsed into the equation's header;
// `columns`, when given, receives where its fields stand.
Flow accept_header_card(CardState& cards, EquationHeader& header, NumberBook& numbers, Reporter& reporter,
                        HeaderColumns* columns = nullptr);

// An expression card ("E"): accepted when its columns 1-5 are those of the
// saved identification and a header card stands behind it (before any header
// card a card with blank columns 1-5 is out of sequence too). Its columns
// 8-80 start the statement text, scanned to 72.
Flow accept_expression_card(CardState& cards, Reporter& reporter);

// A continuation card ("F") after an expression card: accepted when its
// columns 1-5 are those of the saved identification and the statement has no
// continuation card yet. Its columns 8-79 join the statement, scanned to 144.
Flow accept_continuation_card(CardState& cards, Reporter& reporter);

// The end of the source: a last header card without its expression card is
// reported.
void end_of_source(const CardState& cards, Reporter& reporter);

// The leads of the two errors of the card rules, as the reporter receives
// them: the card (and the saved identification) follow.
inline constexpr std::string_view out_of_sequence_text = " Sequence numbers out of sequence: ";
inline constexpr std::string_view second_continuation_text = " Only ONE continuation card allowed: ";

}  // namespace karvex
