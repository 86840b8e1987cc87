// The binding rule's fixes: the parentheses to add to a statement so that a
// reading of it is written out, computed from the trees, never from text.
#pragma once

#include <vector>

#include "karvex_lint/binding.hpp"
#include "karvex_lint/binding_readings.hpp"

namespace karvex::lint::binding {

// The shortest set of parentheses that makes the conventional reading of
// the statement group the items under node `part` of `compiled` as the
// compiler does: a node is put in parentheses only where the conventional
// reading would take it otherwise. The rest of the statement is left alone.
void keep_compiled_grouping(const Statement& s, const Tree& compiled, int part, std::vector<Insertion>& out);

// Parentheses around every grouping under node `part` of `conventional`
// (not `part` itself) that none encloses yet, so that the compiler groups those items as the
// conventional reading does.
// The statement positions node `n` stands over, with the parentheses inside
// it: from the first to just past the last (from 0).
std::pair<int, int> positions_of(const Statement& s, const Tree& t, int n);

void write_conventional_grouping(const Statement& s, const Tree& conventional, int part, std::vector<Insertion>& out);

}  // namespace karvex::lint::binding
