#include "karvex_lint/binding_messages.hpp"

#include <algorithm>

#include "expr/operators.hpp"

namespace karvex::lint::binding {

namespace {

// An operand in parentheses unless it is a name or a function.
void write_operand(const Statement& s, const Tree& t, int n, TextCursor& out) {
    const ItemType type = s.item(t.nodes[static_cast<std::size_t>(n)].item).type;
    if (type == ItemType::operand || type == ItemType::function) return write_reading(s, t, n, out);
    out.put(open_parenthesis);
    write_reading(s, t, n, out);
    out.put(close_parenthesis);
}

}  // namespace

void write_reading(const Statement& s, const Tree& t, int n, TextCursor& out) {
    const Node& node = t.nodes[static_cast<std::size_t>(n)];
    const std::string_view text = s.text_of(node.item);
    switch (s.item(node.item).type) {
        case ItemType::operand: out.put(text); return;
        case ItemType::sign: out.put(unary_minus.text); return write_operand(s, t, node.right, out);
        case ItemType::function:
            out.put(text);
            out.put(open_parenthesis);
            write_reading(s, t, node.right, out);
            out.put(close_parenthesis);
            return;
        case ItemType::fluid:
            out.put(text);
            out.put(fluid_mark);
            return write_operand(s, t, node.right, out);
        case ItemType::binary: break;
    }
    write_operand(s, t, node.left, out);
    out.put(' ');
    out.put(text);
    out.put(' ');
    write_operand(s, t, node.right, out);
}

// The source of items first..last as written, blanks left out, with the
// parentheses that enclose part of it, onto `out`.
void write_source(const Statement& s, std::pair<int, int> span, TextCursor& out) {
    std::size_t first = static_cast<std::size_t>(s.item(span.first).token);
    std::size_t last = static_cast<std::size_t>(s.item(span.second).token);
    if (s.item(span.second).type == ItemType::fluid) ++last;
    // Most messages show the whole statement, where there is nothing more
    // to enclose.
    if (first > 0 || last + 1 < s.tokens.size()) widen_to_parentheses(s, first, last);
    for (std::size_t k = first; k <= last; ++k) out.put_token_text(s.text(s.tokens[k]));
}

}  // namespace karvex::lint::binding
