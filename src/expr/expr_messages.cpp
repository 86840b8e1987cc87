#include "expr/expr_messages.hpp"

#include "text/fixed.hpp"

namespace karvex {

std::string unrecognized_character_text(int position) {
    return " SYMBOL in column: " + int_field(position, 4) + " is not recognized";
}

std::string letter_in_constant_text(int position) {
    return " Error in constant in column: " + int_field(position, 3);
}

std::string token_too_long_text(std::string_view token, int position) {
    return " SYMBOL: " + std::string(token) + " is too long in column:" + int_field(position, 4);
}

std::string decimal_in_symbol_text(std::string_view token) {
    return " Decimal not allowed in SYMBOL: " + std::string(token);
}

std::string multiple_decimals_text(std::string_view token) {
    return " Multiple decimals found in constant: " + std::string(token);
}

std::string fluid_prefix_error_text(std::string_view token) {
    return " Error in symbol encountered: " + std::string(token) + " GAS,LIQ,STM,RLF,SLR expected";
}

std::string open_parenthesis_missing_text(int position) {
    return std::string(" Open parenthesis not found, currently at ") + "column:" + int_field(position, 5);
}

std::string unknown_symbol_text(std::string_view token) {
    return " Warning--SYMBOL: \"" + std::string(token) + "\" not found in symbol list, may be incorrect";
}

}  // namespace karvex
