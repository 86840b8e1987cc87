// What a card loses or keeps in silence: text past column 80, column 80 of
// an expression or continuation card, and control characters.
#pragma once

#include <string_view>
#include <vector>

#include "io/file_layer.hpp"
#include "karvex_lint/diagnostic.hpp"

namespace karvex::lint {

// The part a card plays in the card loop's road.
enum class CardRole { header, expression, continuation, undecodable };

// Whether the source line carried text past column 80, which the card
// drops: anything there but blanks, as the line reader tells of what
// followed the card. The one place that decides it.
bool text_past_card(const LineRest& rest);

// The columns and control warnings of the card read from `line` (the card
// is its first 80 columns; `rest` what followed them on the line). On a
// header card the name runs from column 8 to `name_last` (below 8 when there
// is none); a control character there goes into the library.
void check_card(std::string_view line, const LineRest& rest, CardRole role, int name_last, std::vector<Finding>& out);

}  // namespace karvex::lint
