// The statement text the expression compiler scans: the expression card's
// columns 8-79 in positions 1-72, a continuation card's in positions 73-144.
#pragma once

#include "text/fixed_text.hpp"

namespace karvex {

// Positions one card gives the statement, and the statement's whole length.
// The scan length of a statement is one or the other: 72 for an expression
// card alone, 144 once its continuation card has been joined.
inline constexpr int card_positions = 72;
inline constexpr int statement_positions = 2 * card_positions;

using StatementText = Fixed<statement_positions>;

}  // namespace karvex
