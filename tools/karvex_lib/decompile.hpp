// Reading a compiled expression back: the meaning of each token code, the
// expression tree its RPN list stands for, and the infix text in the source
// language with every grouping written out in parentheses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "expr/statement_text.hpp"

namespace karvex::libtool {

// The symbol name, the constant text (without the blanks the library keeps
// around it) or "CALC" for an operand code; empty for any other code.
std::string operand_text(int code, const CompiledStatement& body);

// What a code means in this equation: "symbol AREA", "decimal constant 2.5",
// "multiplication", "function SQRT", "fluid prefix LIQ:" and so on; codes of
// no kind, and constants or symbols the lists do not hold, say so.
std::string code_meaning(int code, const CompiledStatement& body);

// A code of an RPN list that refers to something: an operator, function or
// fluid code, "CALC", or a constant or symbol within the equation's lists.
bool is_valid_code(int code, const CompiledStatement& body);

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
std::optional<Tree> build_tree(const CompiledStatement& body, std::string* fault = nullptr);

struct Infix {
    std::string text;
    // Compiling the text gives this equation's symbol, constant and RPN
    // lists again.
    bool exact = false;
    // Every grouping is written in parentheses. When not, the operators
    // outside parentheses each apply to all that follows them.
    bool all_grouped = true;
};

// The expression in infix, every operand of an operation that is not a
// single name, number or function call put in parentheses, with blanks
// around the binary operators; the blanks are dropped when the text would
// not fit 144 positions. Where no such text compiles back to the same lists
// (an expression that ends in CALC, or in a name that is also a function's,
// must end with that name, outside any parentheses; a long one may not fit),
// the groupings on the way to the last operand are left to the compiler's
// own binding. No value for a list that is not well formed.
std::optional<Infix> write_infix(const CompiledStatement& body);

// Whether compiling `text` (72 positions, or 144 when it is longer) gives the
// symbol, constant and RPN lists of `body`, whose constants are as the
// library holds them. When compiling stops at an error, `error` (if given)
// gets the compiler's message without its trailing blanks.
bool compiles_to(const std::string& text, const CompiledStatement& body, std::string* error = nullptr);

}  // namespace karvex::libtool
