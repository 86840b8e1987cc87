// The messages of the expression compiler, as texts before they are
// blank-filled to the 80-character message line, made without allocating. A
// position is the place of the character in the statement text (1 to 144).
#pragma once

#include <string_view>

#include "io/reporter.hpp"

namespace karvex {

// A character that belongs to no class (lower-case letters included).
MessageText unrecognized_character_text(int position);
// A letter while a constant is accumulated.
MessageText letter_in_constant_text(int position);
// A ninth character of a symbol or constant; `token` is the 8-character buffer.
MessageText token_too_long_text(std::string_view token, int position);
// A "." in a symbol.
MessageText decimal_in_symbol_text(std::string_view token);
// A second "." in a constant; the buffer holds the constant up to it.
MessageText multiple_decimals_text(std::string_view token);
// A ":" not preceded by a three-character fluid-type name.
MessageText fluid_prefix_error_text(std::string_view token);
// A ")" with no "(" open.
MessageText open_parenthesis_missing_text(int position);
// A new symbol absent from the symbol table (a warning: scanning goes on).
MessageText unknown_symbol_text(std::string_view token);

inline constexpr std::string_view close_parenthesis_missing_text = " Close parenthesis not found";
inline constexpr std::string_view operands_mismatch_text =
    " Operators and operands do not match in expression";
inline constexpr std::string_view too_many_symbols_text = " Too many symbols in equation, at most 9";
inline constexpr std::string_view too_many_constants_text = " Too many constants in equation, at most 19";
inline constexpr std::string_view too_many_codes_text = " Expression too long, at most 70 codes";
inline constexpr std::string_view nested_too_deeply_text = " Expression nested too deeply, at most 10 levels";

}  // namespace karvex
