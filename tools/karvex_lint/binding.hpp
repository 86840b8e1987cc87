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

// A character to add to a statement: `c` before the character at `at`
// (from 0) of the statement text.
struct Insertion {
    int at;
    char c;
    bool operator==(const Insertion& o) const { return at == o.at && c == o.c; }
};

struct BindingFinding {
    int position;         // in the statement text, from 1: the operator where the readings part
    std::string message;  // both readings, every grouping in parentheses
    // The parentheses that make the compiled grouping explicit (the shortest
    // such rewrite), and those that make the compiler take the conventional
    // reading, in the order of the text. Neither is proven yet: see proves().
    std::vector<Insertion> keeps_grouping;
    std::vector<Insertion> conventional;
    // The part of the statement where the readings part, as written, with
    // the parentheses inside it: from `first` to just before `end` (from 0).
    int first = 0;
    int end = 0;
};

// Which rewrite of a finding a proof is about.
enum class Rewrite { keeps_grouping, conventional };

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

    // Whether a rewrite of finding `index` of the last findings() does what
    // it says, judged on what the compiler made of the statement the cards
    // make once it is applied: every code the same; or the codes of the
    // conventional reading where the readings parted, every other the same.
    bool proves(std::size_t index, Rewrite rewrite, const CompiledStatement& before, const CompiledStatement& after);

private:
    struct Workspace;
    std::unique_ptr<Workspace> work_;
};

// The same for one statement alone.
std::vector<BindingFinding> binding_findings(std::string_view statement, int scan_length,
                                             const CompiledStatement& compiled);

}  // namespace karvex::lint
