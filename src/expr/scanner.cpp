#include "expr/scanner.hpp"

#include "expr/expr_messages.hpp"
#include "expr/find_name.hpp"
#include "expr/rpn_conversion.hpp"

namespace karvex {
namespace {

bool is_operator_character(char ch) {
    return ch == '*' || ch == '/' || ch == '+' || ch == '-' || ch == '(' || ch == ')';
}

// Adds one character to the token buffer; a ninth is too long.
Flow add_to_token(Compilation& c, char ch, int position) {
    StatementWork& w = c.work;
    if (w.token_length >= name_width) return c.fail(token_too_long_text(w.token, position));
    w.token[static_cast<std::size_t>(w.token_length)] = ch;
    ++w.token_length;
    return Flow::go_on;
}

// Place (1 or more) of the token in the first `count` entries of a list, 0
// when absent. All 8 characters are compared.
template <typename List>
int place_in(const List& list, int count, std::string_view token) {
    for (int i = 0; i < count; ++i) {
        if (same_name(list[static_cast<std::size_t>(i)], token)) return i + 1;
    }
    return 0;
}

// The token ends as an operand: its code goes to rpn_list.
Flow emit_operand(Compilation& c, int code) {
    if (emit_code(c, code) == Flow::run_stop) return Flow::run_stop;
    c.work.last_code = code;
    c.work.clear_token();
    return Flow::go_on;
}

// A symbol ends: its place in symbol_list, or a new entry (with a warning
// when the symbol table does not know it). At the end of the text "CALC"
// that is not yet a symbol of the statement gives code 99.
Flow end_symbol(Compilation& c, bool at_end_of_text) {
    StatementWork& w = c.work;
    int place = place_in(c.out.symbol_list, c.out.symbol_count, w.token);
    if (place == 0) {
        if (at_end_of_text && same_name(w.token, calc_name)) return emit_operand(c, code_calc);
        if (add_symbol(c, w.token, place) == Flow::run_stop) return Flow::run_stop;
        if (find_name(symbol_table.data(), static_cast<int>(symbol_table.size()), w.token) < 1) {
            c.reporter.write_note(message_line(unknown_symbol_text(w.token)));
        }
    }
    return emit_operand(c, symbol_code_base + place);
}

// A constant ends: texts as typed, one place per distinct text; the code
// tells a decimal constant from one of digits only.
Flow end_constant(Compilation& c) {
    StatementWork& w = c.work;
    int place = place_in(c.out.constant_list, c.out.constant_count, w.token);
    if (place == 0 && add_constant(c, w.token, place) == Flow::run_stop) return Flow::run_stop;
    return emit_operand(c, (w.decimal_seen ? decimal_code_base : integer_code_base) + place);
}

// Function code (11-14) of a symbol of at most six characters, 0 for none.
int function_code(const StatementWork& w) {
    if (w.token_length > max_function_name) return code_none;
    const std::string_view name(w.token.data(), static_cast<std::size_t>(w.token_length));
    for (std::size_t f = 0; f < function_table.size(); ++f) {
        if (same_name(name, function_table[f])) return function_code_base + static_cast<int>(f) + 1;
    }
    return code_none;
}

// The token in progress ends at an operator character.
Flow end_token_at_operator(Compilation& c) {
    StatementWork& w = c.work;
    if (w.in_symbol) {
        const int code = function_code(w);
        if (code == code_none) return end_symbol(c, false);
        w.clear_token();
        return push_function(c, code);
    }
    if (w.in_constant) return end_constant(c);
    return Flow::go_on;
}

// ":" after a three-character symbol: a fluid-type name opens a fluid prefix.
Flow fluid_prefix(Compilation& c) {
    StatementWork& w = c.work;
    for (std::size_t t = 0; t < fluid_table.size(); ++t) {
        if (same_name(w.token, fluid_table[t])) {
            w.clear_token();
            return push_fluid(c, static_cast<int>(t) + 1);
        }
    }
    return c.fail(fluid_prefix_error_text(w.token));
}

}  // namespace

char statement_char(const std::string& text, int position) {
    const auto i = static_cast<std::size_t>(position - 1);
    return position >= 1 && i < text.size() ? text[i] : ' ';
}

Flow scan_character(Compilation& c, std::string& text, int position) {
    StatementWork& w = c.work;
    const char ch = statement_char(text, position);
    if (ch == ' ') return Flow::go_on;  // a blank never ends a token
    if (is_operator_character(ch)) {
        if (end_token_at_operator(c) == Flow::run_stop) return Flow::run_stop;
        return convert_operator(c, text, position);
    }
    if (ch >= 'A' && ch <= 'Z') {
        if (w.in_constant) return c.fail(letter_in_constant_text(position));
        w.in_symbol = true;
        return add_to_token(c, ch, position);
    }
    if (ch == ':') {
        if (w.in_symbol && w.token_length == fluid_name_length) return fluid_prefix(c);
        return c.fail(fluid_prefix_error_text(w.token));
    }
    if (ch >= '0' && ch <= '9') {
        if (!w.in_symbol) w.in_constant = true;
        return add_to_token(c, ch, position);
    }
    if (ch == '.') {
        if (w.in_symbol) return c.fail(decimal_in_symbol_text(w.token));
        if (w.in_constant && w.decimal_seen) return c.fail(multiple_decimals_text(w.token));
        w.in_constant = true;
        w.decimal_seen = true;
        return add_to_token(c, ch, position);
    }
    return c.fail(unrecognized_character_text(position));
}

Flow end_last_token(Compilation& c) {
    if (c.work.in_symbol) return end_symbol(c, true);
    if (c.work.in_constant) return end_constant(c);
    return Flow::go_on;
}

}  // namespace karvex
