// The meaning of each token code of a compiled expression, and the
// expression tree its RPN list stands for: what a reader of the library
// checks and evaluates by.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "expr/token_codes.hpp"

namespace karvex::runtime {

// The symbol name, the constant text (without the blanks the library keeps
// around it) or "CALC" for an operand code; empty for any other code.
std::string operand_text(int code, const CompiledStatement& body);

// What a code means in this equation: "symbol AREA", "decimal constant 2.5",
// "multiplication", "function SQRT", "fluid prefix LIQ:" and so on; codes of
// no kind, and constants or symbols the lists do not hold, say so.
std::string code_meaning(int code, const CompiledStatement& body);

// A code of an RPN list that refers to something: an operator, function or
// fluid code, "CALC", or a constant or symbol within the equation's lists.
inline bool is_valid_code(int code, const CompiledStatement& body) {
    if (is_fluid_code(code) || is_function_code(code) || code == code_unary_minus || is_binary_code(code)) return true;
    if (code == code_calc) return true;
    if (is_decimal_code(code)) return code - decimal_code_base <= body.constant_count;
    if (is_integer_code(code)) return code - integer_code_base <= body.constant_count;
    if (is_symbol_code(code)) return code - symbol_code_base <= body.symbol_count;
    return false;
}

// One item of the expression: an operand, or an operation on one or two
// earlier nodes.
struct Node {
    int code = 0;
    int left = -1;    // the operand of a one-value operation
    int right = -1;
};

struct Tree {
    std::vector<Node> nodes;
    int root = -1;    // -1 for an empty list
};

// A place in the RPN list for messages: "RPN position 28 (code 23,
// division)", the position counted from 1.
std::string rpn_place(int position, const CompiledStatement& body);

// The tree of the RPN list. No value for a code that refers to nothing, an
// operation without its operands, or more than one value left; `fault` then
// says where ("at RPN position 4 (code 24, addition): an operand is missing").
// `fault_position`, when given, gets the position (from 1) of the code the
// fault is at, 0 for values left at the end.
std::optional<Tree> build_tree(const CompiledStatement& body, std::string* fault = nullptr,
                               int* fault_position = nullptr);

}  // namespace karvex::runtime
