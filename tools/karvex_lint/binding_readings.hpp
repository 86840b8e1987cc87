// The binding rule's two readings of one statement's items, as trees: the
// compiled grouping, read back from the code list the expression compiler
// made, and the conventional reading, by recursive descent over the tokens.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "karvex_lint/binding_tokens.hpp"

namespace karvex::lint::binding {

struct Node {
    int item;       // the item at its root
    int left = -1;  // a binary operator's operands; a prefix's operand in right
    int right = -1;
    int first = -1;  // the first and last item under it
    int last = -1;
};

// Every node is added after the nodes below it, so each operand of node n
// is a node before n; and the nodes under a node are a run of the nodes
// ending in it, as many as its items.
struct Tree {
    std::vector<Node> nodes;
    int root = -1;
    void clear() {
        nodes.clear();
        root = -1;
    }
    // A node with its item: its first and last item follow from its operands.
    int add(Node n) {
        n.first = n.left >= 0 ? nodes[static_cast<std::size_t>(n.left)].first : n.item;
        n.last = n.right >= 0 ? nodes[static_cast<std::size_t>(n.right)].last : n.item;
        return add_bare(n);
    }
    // A node whose items are given later.
    int add_bare(Node n) {
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }
    std::pair<int, int> span(int n) const {
        const Node& node = nodes[static_cast<std::size_t>(n)];
        return {node.first, node.last};
    }
};

// The compiled grouping: the code list read back into a tree over the
// statement's items; false when the two cannot be matched item for item.
// `stack`, `sizes` and `starts` are room for the reader's work. Sets the
// compiler's code of each operand item in `s`.
bool read_compiled(Statement& s, const CompiledStatement& c, Tree& tree, std::vector<int>& stack,
                   std::vector<int>& sizes, std::vector<int>& starts);

// The conventional reading of the same items; false when the tokens make
// no expression.
bool read_conventional(const Statement& s, Tree& tree);

}  // namespace karvex::lint::binding
