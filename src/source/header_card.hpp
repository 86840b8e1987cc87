// parse_header_card: settles everything about an equation but its
// expression: number and class, unit system, minimum, maximum and name. It
// also keeps the highest number of each class.
#pragma once

#include <string_view>

#include "io/flow.hpp"
#include "io/reporter.hpp"
#include "library/number_book.hpp"
#include "library/records.hpp"
#include "source/card.hpp"

namespace karvex {

// The name of an equation stands in columns 8 to at most 31.
inline constexpr int name_last_column = 31;
// The keywords of a header card: the first character of each is "M" or "I".
inline constexpr std::string_view metric_keyword = "METRIC";
inline constexpr std::string_view ip_keyword = "I-P";
inline constexpr std::string_view minimum_keyword = "MIN=";
inline constexpr std::string_view maximum_keyword = "MAX=";
// "MIN=" and "MAX=": the value follows the keyword.
inline constexpr int value_keyword_width = 4;
static_assert(minimum_keyword.size() == value_keyword_width && maximum_keyword.size() == value_keyword_width,
              "the value follows MIN= and MAX= at the width of the keyword");

// Where the fields of a header card stand, for a caller that points at them:
// the column of the unit keyword found ("METRIC", else "I-P"), of "MIN=" and
// of "MAX=", each 80 when absent (no keyword can start there), and the last
// column of the name (below 8 when the card has none).
struct HeaderColumns {
    int unit = card_columns;
    int minimum = card_columns;
    int maximum = card_columns;
    int name_last = name_last_column;
};

// The first column of each keyword of a header card, 0 where it is not
// wholly inside columns 1-80, found in one pass over the card. A header card
// is read for its four keywords every time, so the card is read once for them
// all (a search of the card for each keyword costs a run of source (a) 2.5 %
// more instructions; the tests compare the two).
struct HeaderKeywords {
    int metric = 0;
    int ip = 0;
    int minimum = 0;  // "MIN="
    int maximum = 0;  // "MAX="
};
HeaderKeywords find_header_keywords(const Card& card);

// The messages of the header card, as the reporter receives them.
inline constexpr std::string_view processing_text = " Processing: ";
inline constexpr std::string_view number_error_text = " ERROR in equation number specified";
inline constexpr std::string_view unknown_line_type_text = " Unknown line type: ";
inline constexpr std::string_view unit_missing_text = " I-P or METRIC indicator not found";
inline constexpr std::string_view minimum_on_line_equation_text = " Minimum NOT allowed for line equations";
inline constexpr std::string_view minimum_error_text = " Error in minimum value specified";
inline constexpr std::string_view maximum_error_text = " Error in maximum value specified";
inline constexpr std::string_view line_maximum_error_text = " Error in maximum specified";

// Parses the header card `card` (column 6 "D") into `header`. `saved_id` is
// the card loop's saved identification; on acceptance it holds columns 1-6 of
// this card. Flow::run_stop when the equation number or the class cannot be
// established; errors in the optional parts are reported and parsing goes on.
// A number below 1000 is refused: its header record would fall on the control
// record or outside the file.
// `columns`, when given, receives where the card's fields stand; it is set
// once the card is accepted.
Flow parse_header_card(const Card& card, SavedId& saved_id, EquationHeader& header, NumberBook& numbers,
                       Reporter& reporter, HeaderColumns* columns = nullptr);

}  // namespace karvex
