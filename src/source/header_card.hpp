// parse_header_card: settles everything about an equation but its
// expression: number and class, record number and header destination, unit
// system, minimum, maximum and name. It also keeps the used-number flags and
// the highest number of each class.
#pragma once

#include <string>
#include <string_view>

#include "io/flow.hpp"
#include "io/reporter.hpp"
#include "source/header_state.hpp"

namespace karvex {

// The lowest equation number a header card may carry: its record number,
// 2, is the first after the control record.
inline constexpr long lowest_equation_number = 1000;
inline constexpr long record_number_offset = 998;

// Parses the header card `card` (column 6 "D"). `saved_id` is the card loop's
// saved identification; on acceptance it holds columns 1-6 of this card.
// Flow::run_stop when the equation number or the class cannot be
// established; errors in the optional parts are reported and parsing goes on.
Flow parse_header_card(std::string_view card, std::string& saved_id, HeaderState& header,
                       NumberBook& numbers, Reporter& reporter);

}  // namespace karvex
