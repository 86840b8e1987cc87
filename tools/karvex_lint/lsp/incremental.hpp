// The lint of an open text, kept from one change to the next: after a
// change only the equations the change touched are walked again.
//
// The walk's whole state is saved at points between equations (just after
// a header card it accepted), a few hundred lines apart. A changed text is
// walked on from the last saved point before its first changed line, until
// it reaches, past the change, the point of a saved walk whose state (its
// lines moved by the change) is its own state there: from that point on
// the old walk's findings are the new walk's, their lines moved. Whatever
// crosses equations (duplicates of a class and number, the card sequence
// rule, the suppressions of an equation, where the compiler stops, the
// library's size) is in the state compared, so the findings are always
// those a lint of the whole new text gives, in the same order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "karvex_lint/diagnostic.hpp"
#include "karvex_lint/source_walk.hpp"

namespace karvex::lint::lsp {

class IncrementalLint {
public:
    IncrementalLint() = default;
    // Points saved at least `spacing` lines apart (the tests' small sources).
    explicit IncrementalLint(long spacing) : spacing_(spacing) {}

    // The findings of `text` (every field but the card), as a lint of the
    // whole text finds them.
    const std::vector<Diagnostic>& lint(std::string_view text, const std::string& uri);
    const std::vector<Diagnostic>& found() const { return found_; }

    // The lines walked by the last lint (for the benchmark and the tests).
    long walked_lines() const { return walked_lines_; }

private:
    struct Point {
        long line = 0;          // of the header card
        std::size_t found = 0;  // the findings before it
        std::shared_ptr<SavedWalk> saved;
    };
    long spacing_ = 512;  // a change walks again at most this before it, and after it where the state is alike
    bool linted_ = false;
    std::string uri_;
    std::string text_;  // as last linted
    std::vector<Diagnostic> found_;
    std::vector<Point> points_;  // by line
    long walked_lines_ = 0;
};

}  // namespace karvex::lint::lsp
