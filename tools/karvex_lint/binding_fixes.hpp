// The binding rule's fixes: the parentheses to add to a statement so that a
// reading of it is written out, computed from the trees, never from text.
#pragma once

#include <vector>

#include "karvex_lint/binding.hpp"
#include "karvex_lint/binding_readings.hpp"

namespace karvex::lint::binding {

// The tokens a node stands over, with the parentheses inside it: the first
// and the last.
using TokenRange = std::pair<std::size_t, std::size_t>;

// The parentheses to add to one statement, for each of its findings in
// turn; what they share (which parentheses match, the tokens of each node)
// found once a statement, in room kept from one statement to the next.
class Rewrites {
public:
    // The statement and its two trees, kept by reference until the next.
    void start(const Statement& s, const Tree& compiled, const Tree& conventional);

    // The shortest set of parentheses that makes the conventional reading
    // of the statement group the items under node `part` of the compiled
    // tree as the compiler does: a node is put in parentheses only where the
    // conventional reading would take it otherwise. The rest of the
    // statement is left alone.
    void keep_compiled_grouping(int part, std::vector<Insertion>& out);

    // Parentheses around every grouping under node `part` of the
    // conventional tree (not `part` itself) that none encloses yet, so that
    // the compiler groups those items as the conventional reading does.
    void write_conventional_grouping(int part, std::vector<Insertion>& out);

    // The statement positions node `n` of the compiled tree stands over,
    // with the parentheses inside it: from the first to just past the last
    // (from 0).
    std::pair<int, int> positions_of(int n);

private:
    void ranges_of(const Tree& t, std::vector<TokenRange>& ranges);

    const Statement* s_ = nullptr;
    const Tree* compiled_ = nullptr;
    const Tree* conventional_ = nullptr;
    std::vector<int> match_;  // the other parenthesis of each token, -1 for other tokens
    std::vector<std::size_t> open_;
    std::vector<int> depth_;   // of each token: the parentheses open before it
    std::vector<int> lowest_;  // of each node: the lowest depth after one of its tokens
    std::vector<TokenRange> compiled_ranges_;
    std::vector<TokenRange> conventional_ranges_;
};

}  // namespace karvex::lint::binding
