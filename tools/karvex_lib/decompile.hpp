// Reading a compiled expression back as the infix text in the source
// language, with every grouping written out in parentheses; the meaning of
// each code and the tree of a list come from the runtime (runtime/codes.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "expr/statement_text.hpp"
#include "runtime/codes.hpp"

namespace karvex::libtool {

using namespace karvex::runtime;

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
