// The conversion half of compile_statement: one operator stack per nesting
// level, from which operator, function and fluid codes move into rpn_list so
// that every operator follows its operands.
//
// Binding: a lower code binds tighter, and a stacked entry is moved out only
// when it is strictly lower than the incoming operator, so equal operators
// never pop each other: A-B-C is A - (B - C) and A/B*C is A / (B * C). These
// rules are part of the library format.
#pragma once

#include <string>

#include "expr/compiled_statement.hpp"
#include "expr/statement_work.hpp"

namespace karvex {

// One of "*", "/", "+", "-", "(" and ")" at position p of the statement text,
// after the token before it has been ended. A "*" followed by "*" at p + 1 is
// the power operator; the second "*" is overwritten with a blank.
Flow convert_operator(Compilation& c, std::string& text, int position);

// A function name ended by an operator character: its code waits on the
// current level.
Flow push_function(Compilation& c, int function_code);

// A fluid prefix: its code waits on the current level, and a new level opens
// for the part of the expression that it governs.
Flow push_fluid(Compilation& c, int fluid_code);

// The end of the text, after the last token has been ended: refuses a "("
// left open, empties every level into rpn_list, and refuses a list whose
// operators and operands do not match.
Flow finish_conversion(Compilation& c);

// True when every operator of the list finds its operands and exactly one
// value is left; an empty list matches.
bool operands_match(const CompiledStatement& compiled);

}  // namespace karvex
