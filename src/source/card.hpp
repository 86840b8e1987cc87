// The 80-column card and what the card loop and the header parser share
// about it: its columns, the sequence field, the statement text it fills and
// the messages that name a card.
#pragma once

#include <string>
#include <string_view>

#include "io/reporter.hpp"

namespace karvex {

inline constexpr int type_column = 6;       // "D", "E" or "F"
inline constexpr int sequence_columns = 5;  // class letter and equation number
inline constexpr int text_column = 8;       // first column of the expression text
inline constexpr int short_scan = 72;       // scan length of an expression card alone
inline constexpr int long_scan = 144;       // scan length with a continuation card

// A line of the source as a card: blank-filled to 80 columns; columns past 80
// are dropped.
std::string make_card(std::string_view line);

// Column c (from 1) of a card; a blank past its end.
char card_column(std::string_view card, int c);

// Whether columns 1-5 of the card equal columns 1-5 of the saved
// identification, character by character.
bool same_sequence(std::string_view card, std::string_view saved_id);

// The identification of an accepted card, columns 1-6, into `saved_id`'s own
// storage.
void save_id(std::string& saved_id, std::string_view card);

// The first column at which `keyword` stands wholly inside columns 1-80, or 0.
int find_keyword(std::string_view card, std::string_view keyword);

// An accepted expression card: positions 1-73 receive columns 8-80, positions
// 74-144 become blanks. Column 80 so stands in position 73, just past a scan
// length of 72.
void start_statement(std::string& statement, std::string_view card);

// An accepted continuation card: positions 73-144 receive columns 8-79 (its
// column 80 is dropped); positions 1-72 stay.
void join_continuation(std::string& statement, std::string_view card);

// A card that cannot be decoded: the caption, then the card itself, both as
// errors.
void report_undecodable(Reporter& reporter, std::string_view card);

// A header card with no expression card behind it, named by its saved
// identification.
void report_missing_equation(Reporter& reporter, std::string_view saved_id);

}  // namespace karvex
