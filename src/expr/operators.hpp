// The operators of the expression language: how the source writes each one
// and the token code it compiles to. Both scanners take their operator
// characters and codes from here, and so does the reader that writes an
// expression back.
#pragma once

#include <array>
#include <string_view>

#include "expr/token_codes.hpp"

namespace karvex {

struct Operator {
    int code;
    std::string_view text;   // as the source writes it
    std::string_view name;
};

// The binary operators, in code order: "**" is the power, made of two "*".
inline constexpr std::array<Operator, 5> binary_operators{{
    {code_power, "**", "power"},
    {code_multiply, "*", "multiplication"},
    {code_divide, "/", "division"},
    {code_add, "+", "addition"},
    {code_subtract, "-", "subtraction"},
}};
// A "-" with no value before it is the sign of what follows.
inline constexpr Operator unary_minus{code_unary_minus, "-", "unary minus"};

inline constexpr char open_parenthesis = '(';
inline constexpr char close_parenthesis = ')';
inline constexpr char fluid_mark = ':';  // after a fluid-type name

// The characters that are an operator token each: the single-character
// binary operators and the parentheses. The power is two "*" tokens that the
// scanners join.
inline constexpr std::string_view operator_characters = "*/+-()";

constexpr const Operator& binary_operator(int code) {
    return binary_operators[static_cast<std::size_t>(code - code_power)];
}

// The code of each binary operator written as one character, by that
// character; 0 for every other character.
constexpr std::array<unsigned char, 256> make_binary_codes() {
    std::array<unsigned char, 256> codes{};
    for (const Operator& op : binary_operators) {
        if (op.text.size() == 1) codes[static_cast<unsigned char>(op.text[0])] = static_cast<unsigned char>(op.code);
    }
    return codes;
}
inline constexpr std::array<unsigned char, 256> binary_codes = make_binary_codes();

constexpr int binary_code_of(char ch) { return binary_codes[static_cast<unsigned char>(ch)]; }

inline constexpr char power_character = binary_operator(code_power).text[0];

constexpr bool table_in_code_order() {
    for (std::size_t i = 0; i < binary_operators.size(); ++i) {
        if (binary_operators[i].code != code_power + static_cast<int>(i)) return false;
    }
    return binary_operators.back().code == code_subtract;
}
static_assert(table_in_code_order(), "the binary operators stand in code order, power to subtraction");
static_assert(binary_operator(code_power).text.size() == 2 && binary_operator(code_power).text[1] == power_character &&
                  binary_code_of(power_character) == code_multiply,
              "the power is written as two of the multiplication's character");
static_assert(unary_minus.text == binary_operator(code_subtract).text, "the sign is written as the subtraction");

}  // namespace karvex
