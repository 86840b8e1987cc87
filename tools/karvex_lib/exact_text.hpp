// The shortest source text of a compiled expression: the equation written
// under the compiler's own binding, with only the parentheses that binding
// needs and no blanks, proven by compiling it again.
#pragma once

#include <string>
#include <vector>

#include "expr/compiled_statement.hpp"

namespace karvex::libtool {

struct ExactText {
    // Empty when no text gives the codes back (and for an empty list, whose
    // text is empty too: `exact` tells them apart).
    std::string text;
    bool exact = false;
    // Why no text gives the equation's lists back, when none does.
    std::string why;
    // The longest the text grows to, in nesting levels of parentheses and
    // fluid prefixes (the compiler takes at most 10).
    int levels = 0;
};

// The text of `body` as the fewest positions it can be written in under the
// compiler's binding: "**", "*", "/", "+", "-" each bind tighter than the
// next and a run of them groups from the right, a sign or a function takes
// what follows up to the next operator but a power, and a fluid prefix takes
// everything to the end of its parentheses or of the text. It is compiled
// with the compiler's own compile_statement (72 positions, or 144 for an
// expression card and a continuation card) and counts as exact only when
// that gives this equation's symbol, constant and RPN lists; `why` says what
// keeps any text from doing so.
ExactText write_exact(const CompiledStatement& body);

// The text as source cards carry it: the expression card's 72 positions,
// then the continuation card's.
std::vector<std::string> card_texts(const std::string& text);

}  // namespace karvex::libtool
