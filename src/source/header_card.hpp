// parse_header_card: settles everything about an equation but its
// expression: number and class, record number and header destination, unit
// system, minimum, maximum and name. It also keeps the used-number flags and
// the highest number of each class.
#pragma once

#include <string>
#include <string_view>

#include "run/flow.hpp"
#include "run/reporter.hpp"
#include "source/header_state.hpp"

namespace karvex {

// The lowest equation number a header card may carry: its record number,
// 2, is the first after the control record.
inline constexpr long lowest_equation_number = 1000;
inline constexpr long record_number_offset = 998;

// The messages of the header card, before they are blank-filled.
inline constexpr std::string_view processing_text = " Processing: ";
inline constexpr std::string_view number_error_text = " ERROR in equation number specified";
inline constexpr std::string_view unknown_line_type_text = " Unknown line type: ";
inline constexpr std::string_view unit_missing_text = " I-P or METRIC indicator not found";
inline constexpr std::string_view minimum_on_line_equation_text = " Minimum NOT allowed for line equations";
inline constexpr std::string_view minimum_error_text = " Error in minimum value specified";
inline constexpr std::string_view maximum_error_text = " Error in maximum value specified";
inline constexpr std::string_view line_maximum_error_text = " Error in maximum specified";

// Parses the header card `card` (column 6 "D"). `saved_id` is the card loop's
// saved identification; on acceptance it holds columns 1-6 of this card.
// Flow::run_stop when the equation number or the class cannot be
// established; errors in the optional parts are reported and parsing goes on.
Flow parse_header_card(std::string_view card, std::string& saved_id, HeaderState& header,
                       NumberBook& numbers, Reporter& reporter);

}  // namespace karvex
