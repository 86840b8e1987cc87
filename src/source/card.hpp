// The 80-column card and what the card rules and the header parser share
// about it: its columns, the sequence field, the statement text it fills and
// the messages that name a card.
#pragma once

#include <string_view>

#include "expr/statement_text.hpp"
#include "io/reporter.hpp"
#include "text/fixed_text.hpp"

namespace karvex {

inline constexpr int card_columns = 80;
inline constexpr int type_column = 6;       // "D", "E" or "F"
inline constexpr int sequence_columns = 5;  // class letter and equation number
inline constexpr int text_column = 8;       // first column of the expression text

// A line of the source as a card: blank-filled to 80 columns; columns past 80
// are dropped.
using Card = Fixed<card_columns>;
// Columns 1-6 of the last accepted header, expression or continuation card.
using SavedId = Fixed<type_column>;

// Whether columns 1-5 of the card equal columns 1-5 of the saved
// identification, character by character.
bool same_sequence(const Card& card, const SavedId& saved_id);

// The identification of an accepted card: its columns 1-6.
void save_id(SavedId& saved_id, const Card& card);

// An accepted expression card: positions 1-73 receive columns 8-80, positions
// 74-144 become blanks. Column 80 so stands in position 73, just past a scan
// length of 72.
void start_statement(StatementText& statement, const Card& card);

// An accepted continuation card: positions 73-144 receive columns 8-79 (its
// column 80 is dropped); positions 1-72 stay.
void join_continuation(StatementText& statement, const Card& card);

// A card that cannot be decoded: the caption, then the card itself, both as
// errors.
void report_undecodable(Reporter& reporter, const Card& card);

// A header card with no expression card behind it, named by its saved
// identification: when the last accepted card was a header card, its missing
// equation is reported.
void check_missing_equation(Reporter& reporter, const SavedId& saved_id);

// The captions of those two, as the reporter receives them.
inline constexpr std::string_view undecodable_text = " ***ERROR*** Decoding the following line:";
inline constexpr std::string_view missing_equation_text = " **ERROR** Did not find equation for item: ";

}  // namespace karvex
