/*
 * Builds the expression compiler's message texts by chaining pieces onto a fresh MessageText
 * returned by value, so no call affects another; message_line then turns the text into the
 * reporter's line.
 */
#include "expr/expr_messages.hpp"

namespace karvex {

MessageText unrecognized_character_text(int position) {
    return MessageText().add(" SYMBOL in column: ").add_int(position, 4).add(" is not recognized");
}

MessageText letter_in_constant_text(int position) {
    return MessageText().add(" Error in constant in column: ").add_int(position, 3);
}

MessageText token_too_long_text(std::string_view token, int position) {
    return MessageText().add(" SYMBOL: ").add(token).add(" is too long in column:").add_int(position, 4);
}

MessageText decimal_in_symbol_text(std::string_view token) {
    return MessageText().add(" Decimal not allowed in SYMBOL: ").add(token);
}

MessageText multiple_decimals_text(std::string_view token) {
    return MessageText().add(" Multiple decimals found in constant: ").add(token);
}

MessageText fluid_prefix_error_text(std::string_view token) {
    // The names are spelled out here, not read from fluid_table, so a change to that table needs
    // the same change in this text.
    return MessageText().add(" Error in symbol encountered: ").add(token).add(" GAS,LIQ,STM,RLF,SLR expected");
}

MessageText open_parenthesis_missing_text(int position) {
    return MessageText().add(" Open parenthesis not found, currently at ").add("column:").add_int(position, 5);
}

MessageText unknown_symbol_text(std::string_view token) {
    // The quick sweep passes the name blank-filled to 8 characters, so X has seven blanks before
    // the closing quote.
    return MessageText().add(" Warning--SYMBOL: \"").add(token).add("\" not found in symbol list, may be incorrect");
}

}  // namespace karvex
