/*
 * Maps the kind of a compiler message to a fixed line of advice through a linear search of a
 * constant table. A kind without a row gives an empty string, which tells the caller there is
 * nothing to add.
 */
#include "karvex_lint/error_notes.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace karvex::lint {

namespace {

// The length is written out, so a new row needs the 15 raised with it: a sixteenth row would not
// compile, and a missing one would leave an empty pair at the end. The limits in the texts (1000
// to 9999, 70 codes, eleventh level) are plain words tied to no constant, so a changed limit must
// be changed here too.
constexpr std::array<std::pair<MessageKind, std::string_view>, 15> notes{{
    {MessageKind::missing_equation,
     "a header card needs its expression card (E in column 6, the same columns 1-5) right after it"},
    {MessageKind::second_continuation,
     "a statement takes one continuation card at most: shorten the expression or split the equation in two"},
    {MessageKind::number_error, "the equation number in columns 2-5 runs from 1000 to 9999"},
    {MessageKind::unknown_line_type, "column 1 of a header card is D (a sizing equation) or L (a line equation)"},
    {MessageKind::unit_missing, "write I-P or METRIC on the header card, after the name"},
    {MessageKind::minimum_on_line_equation, "a line equation takes no minimum: remove MIN="},
    {MessageKind::minimum_error, "MIN= takes 1 to 8 digits, straight after the sign"},
    {MessageKind::maximum_error, "MAX= of a D equation takes 1 to 8 digits, straight after the sign"},
    {MessageKind::line_maximum_error,
     "MAX= of an L equation takes digits, or a text whose first character is no digit"},
    {MessageKind::too_many_symbols,
     "this is the tenth symbol of the statement: split the equation, the result of one a symbol of the other"},
    {MessageKind::too_many_constants,
     "this is the twentieth constant of the statement: split the equation, or join constants into one"},
    {MessageKind::too_many_codes, "the statement compiles to more than 70 codes here: split the equation in two"},
    {MessageKind::nested_too_deeply, "this opens the eleventh level of nesting: take out parentheses not needed"},
    {MessageKind::close_parenthesis_missing, "a \"(\" of the statement is never closed: add the \")\""},
    {MessageKind::operands_mismatch, "an operator lacks an operand, or two operands stand without one between them"},
}};

}  // namespace

std::string what_to_do(MessageKind kind) {
    for (const auto& [k, note] : notes) {
        // The first match wins, so a second row for the same kind would never be reached.
        if (k == kind) return std::string(note);
    }
    return std::string();
}

}  // namespace karvex::lint
