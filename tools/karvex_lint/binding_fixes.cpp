#include "karvex_lint/binding_fixes.hpp"

#include <algorithm>

#include "expr/operators.hpp"
#include "expr/token_codes.hpp"

namespace karvex::lint::binding {

namespace {

// How tightly the conventional reading holds a node, by its grammar: a
// sum, a term, a signed factor, a power, a primary. A node in parentheses
// is a primary; only a node in parentheses satisfies `enclosed`; a fluid
// prefix takes the rest of its parenthesis, so as an operand it is always
// put in parentheses.
enum Level : int {
    fluid_level = 0,
    sum_level = 1,
    term_level = 2,
    signed_level = 3,
    power_level = 4,
    primary_level = 5,
    enclosed = 6
};

class Planner {
public:
    Planner(const Statement& s, const Tree& t)
        : s_(s), t_(t), match_(s.tokens.size(), -1), ranges_(t.nodes.size(), {0, -1}) {
        std::vector<std::size_t> open;
        for (std::size_t k = 0; k < s.tokens.size(); ++k) {
            if (s.tokens[k].type == TokenType::open) open.push_back(k);
            if (s.tokens[k].type == TokenType::close && !open.empty()) {
                match_[open.back()] = static_cast<int>(k);
                match_[k] = static_cast<int>(open.back());
                open.pop_back();
            }
        }
    }

    // The tokens node n stands over, with the parentheses inside it; found
    // once a node, as each is asked for again and again.
    std::pair<std::size_t, std::size_t> tokens_of(int n) const {
        std::pair<std::size_t, std::ptrdiff_t>& range = ranges_[static_cast<std::size_t>(n)];
        if (range.second < 0) {
            const Node& node = t_.nodes[static_cast<std::size_t>(n)];
            std::size_t first = static_cast<std::size_t>(s_.item(node.first).token);
            std::size_t last = static_cast<std::size_t>(s_.item(node.last).token);
            widen_to_parentheses(s_, first, last);
            range = {first, static_cast<std::ptrdiff_t>(last)};
        }
        return {range.first, static_cast<std::size_t>(range.second)};
    }

    bool is_enclosed(int n) const {
        const auto [first, last] = tokens_of(n);
        return first > 0 && last + 1 < s_.tokens.size() && s_.tokens[first - 1].type == TokenType::open &&
               match_[first - 1] == static_cast<int>(last + 1);
    }

    int level_of(int n) const {
        if (is_enclosed(n)) return enclosed;
        const Item& item = s_.item(t_.nodes[static_cast<std::size_t>(n)].item);
        switch (item.type) {
            case ItemType::operand:
            case ItemType::function: return primary_level;
            case ItemType::sign: return signed_level;
            case ItemType::fluid: return fluid_level;
            case ItemType::binary: break;
        }
        if (item.code == code_power) return power_level;
        if (item.code == code_multiply || item.code == code_divide) return term_level;
        return sum_level;
    }

    // Whether the token after the function's item opens its parenthesis.
    bool parenthesis_follows(int item) const {
        const std::size_t k = static_cast<std::size_t>(s_.item(item).token) + 1;
        return k < s_.tokens.size() && s_.tokens[k].type == TokenType::open;
    }

    // Node n in parentheses.
    void wrap(int n, std::vector<Insertion>& out) const {
        const auto [first, last] = tokens_of(n);
        out.push_back({s_.tokens[first].position, open_parenthesis});
        out.push_back({s_.tokens[last].end, close_parenthesis});
    }

    // The shortest: node n wrapped where it holds less tightly than its
    // place needs; only nodes inside `part` are written.
    void shortest(int n, int need, bool inside, int part, std::vector<Insertion>& out) const {
        inside = inside || n == part;
        const Node& node = t_.nodes[static_cast<std::size_t>(n)];
        if (inside && level_of(n) < need) wrap(n, out);
        const Item& item = s_.item(node.item);
        switch (item.type) {
            case ItemType::operand: return;
            case ItemType::sign: return shortest(node.right, signed_level, inside, part, out);
            case ItemType::function:
                return shortest(node.right, parenthesis_follows(node.item) ? enclosed : signed_level, inside, part,
                                out);
            case ItemType::fluid: return shortest(node.right, sum_level, inside, part, out);
            case ItemType::binary: break;
        }
        if (item.code == code_power) {
            shortest(node.left, primary_level, inside, part, out);
            return shortest(node.right, signed_level, inside, part, out);
        }
        const bool term = item.code == code_multiply || item.code == code_divide;
        shortest(node.left, term ? term_level : sum_level, inside, part, out);
        shortest(node.right, term ? signed_level : term_level, inside, part, out);
    }

    // Every grouping under n, n too, in parentheses where none encloses it.
    // A function in parentheses too: the compiler may give it more than
    // its parenthesis ("SQRT(X)**2" is SQRT(X**2)).
    void every(int n, int part, std::vector<Insertion>& out) const {
        const Node& node = t_.nodes[static_cast<std::size_t>(n)];
        if (s_.item(node.item).type == ItemType::operand) return;
        if (n != part && !is_enclosed(n)) wrap(n, out);
        if (node.left >= 0) every(node.left, part, out);
        if (node.right >= 0) every(node.right, part, out);
    }

private:
    const Statement& s_;
    const Tree& t_;
    std::vector<int> match_;  // the other parenthesis of each, -1 for other tokens
    mutable std::vector<std::pair<std::size_t, std::ptrdiff_t>> ranges_;  // of each node, second -1 until found
};

// In the order of the text; at one place the ")" before the "(".
// (Insertions of one character at one place are alike, so no order among
// them is needed.)
void in_text_order(std::vector<Insertion>& out) {
    std::sort(out.begin(), out.end(), [](const Insertion& a, const Insertion& b) {
        if (a.at != b.at) return a.at < b.at;
        return a.c == close_parenthesis && b.c == open_parenthesis;
    });
}

}  // namespace

std::pair<int, int> positions_of(const Statement& s, const Tree& t, int n) {
    const auto [first, last] = Planner(s, t).tokens_of(n);
    return {s.tokens[first].position, s.tokens[last].end};
}

void keep_compiled_grouping(const Statement& s, const Tree& compiled, int part, std::vector<Insertion>& out) {
    out.clear();
    out.reserve(2 * compiled.nodes.size());
    Planner(s, compiled).shortest(compiled.root, sum_level, false, part, out);
    in_text_order(out);
}

void write_conventional_grouping(const Statement& s, const Tree& conventional, int part, std::vector<Insertion>& out) {
    out.clear();
    out.reserve(2 * conventional.nodes.size());
    Planner(s, conventional).every(part, part, out);
    in_text_order(out);
}

}  // namespace karvex::lint::binding
