// parse_header_card: settles everything about an equation but its
// expression: number and class, unit system, minimum, maximum and name. It
// also keeps the highest number of each class.
#pragma once

#include "io/flow.hpp"
#include "io/reporter.hpp"
#include "library/number_book.hpp"
#include "library/records.hpp"
#include "source/card.hpp"

namespace karvex {

// Parses the header card `card` (column 6 "D") into `header`. `saved_id` is
// the card loop's saved identification; on acceptance it holds columns 1-6 of
// this card. Flow::run_stop when the equation number or the class cannot be
// established; errors in the optional parts are reported and parsing goes on.
// A number below 1000 is refused: its header record would fall on the control
// record or outside the file.
Flow parse_header_card(const Card& card, SavedId& saved_id, EquationHeader& header, NumberBook& numbers,
                       Reporter& reporter);

}  // namespace karvex
