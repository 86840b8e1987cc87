// The binding warning: where the compiler's grouping of an expression gives
// another value than the conventional reading (power tightest and from the
// right, unary minus as in algebra, "*" and "/" alike and from the left, "+"
// and "-" alike and from the left).
//
// The compiled grouping is read from the code list the expression compiler
// made; the statement's tokens only say where each code stands in the text.
// When the two cannot be matched item for item, nothing is said.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expr/compiled_statement.hpp"

namespace karvex::lint {

struct BindingFinding {
    int position;         // in the statement text, from 1: the operator where the readings part
    std::string message;  // both readings, every grouping in parentheses
};

// The rule, with the room its work takes kept from one statement to the
// next.
class BindingRule {
public:
    BindingRule();
    ~BindingRule();
    BindingRule(const BindingRule&) = delete;
    BindingRule& operator=(const BindingRule&) = delete;

    // The findings of one statement, in place of those of the statement
    // before. `statement` is the statement text as the card loop made it,
    // before the expression compiler's power look-ahead blanked anything in
    // it; `compiled` is what the compiler made of it, without error.
    std::vector<BindingFinding>& findings(std::string_view statement, int scan_length,
                                          const CompiledStatement& compiled);

private:
    struct Workspace;
    std::unique_ptr<Workspace> work_;
};

// The same for one statement alone.
std::vector<BindingFinding> binding_findings(std::string_view statement, int scan_length,
                                             const CompiledStatement& compiled);

}  // namespace karvex::lint
