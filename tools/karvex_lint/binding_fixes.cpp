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
    // `match` the other parenthesis of each token and `ranges` the tokens
    // each node of `t` stands over (Rewrites::start).
    Planner(const Statement& s, const Tree& t, const std::vector<int>& match, const std::vector<TokenRange>& ranges)
        : s_(s), t_(t), match_(match), ranges_(ranges) {}

    // The tokens node n stands over, with the parentheses inside it.
    TokenRange tokens_of(int n) const { return ranges_[static_cast<std::size_t>(n)]; }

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

    // The parentheses around node n: its "(" before the insertions under
    // it are made, its ")" after them. As the tokens of each node lie
    // within those of the node above it, and those of a left operand before
    // those of the right one, the insertions so come in the order of the
    // text, at one place the ")" before the "(" (insertions of one character
    // at one place are alike).
    void open(int n, std::vector<Insertion>& out) const {
        out.push_back({s_.tokens[tokens_of(n).first].position, open_parenthesis});
    }
    void close(int n, std::vector<Insertion>& out) const {
        out.push_back({s_.tokens[tokens_of(n).second].end, close_parenthesis});
    }

    // The shortest: node n wrapped where it holds less tightly than its
    // place needs; only nodes inside `part` are written.
    void shortest(int n, int need, bool inside, int part, std::vector<Insertion>& out) const {
        inside = inside || n == part;
        const Node& node = t_.nodes[static_cast<std::size_t>(n)];
        // Outside the part nothing is written: only the way down to it is
        // taken (the items under a node are a run holding those of each
        // node under it).
        if (!inside) {
            const Node& p = t_.nodes[static_cast<std::size_t>(part)];
            if (p.first < node.first || p.last > node.last) return;
        }
        const bool wrapped = inside && level_of(n) < need;
        if (wrapped) open(n, out);
        operands_shortest(node, inside, part, out);
        if (wrapped) close(n, out);
    }

    // Those of the operands of a node, each where its place needs.
    void operands_shortest(const Node& node, bool inside, int part, std::vector<Insertion>& out) const {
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
        const bool wrapped = n != part && !is_enclosed(n);
        if (wrapped) open(n, out);
        if (node.left >= 0) every(node.left, part, out);
        if (node.right >= 0) every(node.right, part, out);
        if (wrapped) close(n, out);
    }

private:
    const Statement& s_;
    const Tree& t_;
    const std::vector<int>& match_;          // the other parenthesis of each, -1 for other tokens
    const std::vector<TokenRange>& ranges_;  // of each node
};

}  // namespace

void Rewrites::start(const Statement& s, const Tree& compiled, const Tree& conventional) {
    s_ = &s;
    compiled_ = &compiled;
    conventional_ = &conventional;
    const std::size_t count = s.tokens.size();
    match_.assign(count, -1);
    open_.clear();
    // depth_[k]: the parentheses open before token k.
    depth_.resize(count + 1);
    depth_[0] = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const TokenType type = s.tokens[k].type;
        depth_[k + 1] = depth_[k] + (type == TokenType::open ? 1 : type == TokenType::close ? -1 : 0);
        if (type == TokenType::open) open_.push_back(k);
        if (type == TokenType::close && !open_.empty()) {
            match_[open_.back()] = static_cast<int>(k);
            match_[k] = static_cast<int>(open_.back());
            open_.pop_back();
        }
    }
    ranges_of(compiled, compiled_ranges_);
    ranges_of(conventional, conventional_ranges_);
}

// The tokens of each node, widened over the parentheses that its own
// tokens leave open (see widen_to_parentheses), made in the order of the
// nodes: the lowest depth within a node's tokens is the lowest of its
// operands' and of the few tokens between them, so each token is looked at
// once a tree.
void Rewrites::ranges_of(const Tree& t, std::vector<TokenRange>& ranges) {
    const Statement& s = *s_;
    ranges.resize(t.nodes.size());
    lowest_.resize(t.nodes.size());
    for (std::size_t n = 0; n < t.nodes.size(); ++n) {
        const Node& node = t.nodes[n];
        const std::size_t first = static_cast<std::size_t>(s.item(node.first).token);
        const std::size_t last = static_cast<std::size_t>(s.item(node.last).token);
        // The lowest of depth_[k + 1] for the tokens k from first to last.
        int lowest = depth_[first + 1];
        std::size_t k = first;
        const auto past = [&](int operand) {
            const Node& o = t.nodes[static_cast<std::size_t>(operand)];
            const std::size_t o_first = static_cast<std::size_t>(s.item(o.first).token);
            for (; k < o_first; ++k) lowest = std::min(lowest, depth_[k + 1]);
            lowest = std::min(lowest, lowest_[static_cast<std::size_t>(operand)]);
            k = static_cast<std::size_t>(s.item(o.last).token) + 1;
        };
        if (node.left >= 0) past(node.left);
        if (node.right >= 0) past(node.right);
        for (; k <= last; ++k) lowest = std::min(lowest, depth_[k + 1]);
        lowest_[n] = lowest;
        // As widen_to_parentheses: the depth the tokens end at and the
        // lowest they reach, from the depth before them.
        const int depth = depth_[last + 1] - depth_[first];
        const int low = std::min(0, lowest - depth_[first]);
        std::size_t from = first, to = last;
        for (int need = -low; need > 0 && from > 0 && s.tokens[from - 1].type == TokenType::open; --need) --from;
        for (int need = depth - low; need > 0 && to + 1 < s.tokens.size() && s.tokens[to + 1].type == TokenType::close;
             --need) {
            ++to;
        }
        ranges[n] = {from, to};
    }
}

std::pair<int, int> Rewrites::positions_of(int n) {
    const auto [first, last] = Planner(*s_, *compiled_, match_, compiled_ranges_).tokens_of(n);
    return {s_->tokens[first].position, s_->tokens[last].end};
}

void Rewrites::keep_compiled_grouping(int part, std::vector<Insertion>& out) {
    out.clear();
    out.reserve(2 * compiled_->nodes.size());
    Planner(*s_, *compiled_, match_, compiled_ranges_).shortest(compiled_->root, sum_level, false, part, out);
}

void Rewrites::write_conventional_grouping(int part, std::vector<Insertion>& out) {
    out.clear();
    out.reserve(2 * conventional_->nodes.size());
    Planner(*s_, *conventional_, match_, conventional_ranges_).every(part, part, out);
}

}  // namespace karvex::lint::binding
