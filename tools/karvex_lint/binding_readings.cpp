#include "karvex_lint/binding_readings.hpp"

#include "expr/operators.hpp"
#include "expr/token_codes.hpp"

namespace karvex::lint::binding {

namespace {

// Whether `text` is the operand the compiler stored for an operand code:
// its list entry is the text blank-filled to 8 characters.
bool is_operand_text(std::string_view text, int code, const CompiledStatement& c) {
    auto entry = [](const auto& list, int place, int count) -> std::string_view {
        return place >= 0 && place < count ? std::string_view(list[static_cast<std::size_t>(place)])
                                           : std::string_view();
    };
    std::string_view stored;
    if (code == code_calc) {
        stored = calc_name;
    } else if (is_symbol_code(code)) {
        stored = entry(c.symbol_list, code - symbol_code_base - 1, c.symbol_count);
    } else if (is_integer_code(code)) {
        stored = entry(c.constant_list, code - integer_code_base - 1, c.constant_count);
    } else {
        stored = entry(c.constant_list, code - decimal_code_base - 1, c.constant_count);
    }
    if (text.empty() || stored.substr(0, text.size()) != text) return false;
    return stored.find_first_not_of(' ', text.size()) == std::string_view::npos;
}

// The compiled grouping: the code list read back into a tree, whose items
// in the order of the text (each prefix before its operand, each binary
// operator between its operands) are the statement's items exactly.
//
// The code list gives every node after those below it, so the nodes under
// one node are a run of the list ending in it, and how many they are is
// known as it is read. The item of each node then follows from the top
// down without walking the tree: a node's items start where its place
// under its parent puts them, a binary operator's own item comes after
// those of its left operand, a prefix's before those of its operand.
class CompiledReader {
public:
    // `stack`, `sizes` and `starts` are room for the reader's work.
    CompiledReader(Statement& s, const CompiledStatement& c, Tree& tree, std::vector<int>& stack,
                   std::vector<int>& sizes, std::vector<int>& starts)
        : s_(s), c_(c), tree_(tree), stack_(stack), sizes_(sizes), starts_(starts) {
        // Set for every operand item as the nodes take their items; no other
        // is read.
        s_.operand_codes.resize(s_.items.size());
        tree_.clear();
        stack_.clear();
    }

    bool read() {
        // Each code is a node, and each node takes one item: there are as
        // many of both, or the text is not what the code list says.
        if (static_cast<std::size_t>(c_.rpn_count) != s_.items.size()) return false;
        std::vector<int>& stack = stack_;
        sizes_.resize(s_.items.size());
        for (int i = 0; i < c_.rpn_count; ++i) {
            const int code = c_.rpn_list[static_cast<std::size_t>(i)];
            int left = -1;
            int right = -1;
            if (is_binary_code(code)) {
                if (stack.size() < 2) return false;
                right = stack.back();
                stack.pop_back();
                left = stack.back();
                stack.pop_back();
            } else if (is_unary_code(code)) {
                if (stack.empty()) return false;
                right = stack.back();
                stack.pop_back();
            } else if (!is_operand_code(code)) {
                return false;
            }
            sizes_[static_cast<std::size_t>(i)] = 1 + (left >= 0 ? size(left) : 0) + (right >= 0 ? size(right) : 0);
            stack.push_back(tree_.add_bare(Node{-1, left, right}));
        }
        if (stack.size() != 1) return false;
        tree_.root = stack.back();
        return place();
    }

private:
    Statement& s_;
    const CompiledStatement& c_;
    Tree& tree_;
    std::vector<int>& stack_;
    std::vector<int>& sizes_;   // per node: the nodes under it, itself too
    std::vector<int>& starts_;  // per node: its first item

    int size(int n) const { return sizes_[static_cast<std::size_t>(n)]; }

    // Whether item i of the text is the one the code of node n stands for.
    bool fits(int n, int i) {
        const Item& item = s_.item(i);
        const int code = c_.rpn_list[static_cast<std::size_t>(n)];  // node n is code n
        if (!is_operand_code(code)) return item.type != ItemType::operand && item.code == code;
        if (item.type != ItemType::operand || !is_operand_text(s_.text_of(i), code, c_)) return false;
        s_.operand_codes[static_cast<std::size_t>(i)] = code;
        return true;
    }

    // Gives every node its item, from the root down (a parent after its
    // operands in the list, so before them going backwards).
    bool place() {
        starts_.resize(tree_.nodes.size());  // each set by its parent before it is read
        starts_[static_cast<std::size_t>(tree_.root)] = 0;
        for (int n = tree_.root; n >= 0; --n) {
            Node& node = tree_.nodes[static_cast<std::size_t>(n)];
            const int start = starts_[static_cast<std::size_t>(n)];
            node.item = node.left >= 0 ? start + size(node.left) : start;
            node.first = start;
            node.last = start + size(n) - 1;
            if (node.left >= 0) starts_[static_cast<std::size_t>(node.left)] = start;
            if (node.right >= 0) starts_[static_cast<std::size_t>(node.right)] = node.item + 1;
            if (!fits(n, node.item)) return false;
        }
        return true;
    }
};

// The conventional reading of the same items, by recursive descent over
// the tokens: sums of terms, terms of signed factors, a power's exponent a
// signed factor, a function of its parenthesis (or of a signed factor), a
// fluid prefix of the rest of its parenthesis.
class ConventionalReader {
public:
    ConventionalReader(const Statement& s, Tree& tree) : s_(s), tree_(tree) { tree_.clear(); }

    bool read() {
        const int root = sum();
        if (root < 0 || at_ != s_.tokens.size()) return false;
        tree_.root = root;
        return true;
    }

private:
    const Statement& s_;
    Tree& tree_;
    std::size_t at_ = 0;

    // The item at the current token, or -1 (a parenthesis, the end).
    int peek_item() const {
        if (at_ >= s_.tokens.size()) return -1;
        return s_.item_at_token[at_];
    }
    bool peek_type(TokenType type) const { return at_ < s_.tokens.size() && s_.tokens[at_].type == type; }
    bool peek_binary(int code_a, int code_b) const {
        const int i = peek_item();
        return i >= 0 && s_.item(i).type == ItemType::binary &&
               (s_.item(i).code == code_a || s_.item(i).code == code_b);
    }
    // Moves past the current item (and a fluid prefix's ":").
    int take() {
        const int i = peek_item();
        at_ = static_cast<std::size_t>(s_.item(i).token) + (s_.item(i).type == ItemType::fluid ? 2 : 1);
        return i;
    }

    int binary(int item, int left, int right) {
        if (left < 0 || right < 0) return -1;
        return tree_.add(Node{item, left, right});
    }

    // Operands joined from the left by the binary operators of two codes.
    int chain(int (ConventionalReader::*operand)(), int code_a, int code_b) {
        int left = (this->*operand)();
        while (left >= 0 && peek_binary(code_a, code_b)) {
            const int op = take();
            left = binary(op, left, (this->*operand)());
        }
        return left;
    }

    int sum() { return chain(&ConventionalReader::term, code_add, code_subtract); }

    int term() { return chain(&ConventionalReader::signed_factor, code_multiply, code_divide); }

    int signed_factor() {
        const int i = peek_item();
        if (i >= 0 && s_.item(i).type == ItemType::sign) {
            take();
            const int operand = signed_factor();
            return operand < 0 ? -1 : tree_.add(Node{i, -1, operand});
        }
        return power();
    }

    int power() {
        const int base = primary();
        if (base < 0 || !peek_binary(code_power, code_power)) return base;
        const int op = take();
        return binary(op, base, signed_factor());
    }

    int primary() {
        if (peek_type(TokenType::open)) {
            ++at_;
            const int inner = sum();
            if (inner < 0 || !peek_type(TokenType::close)) return -1;
            ++at_;
            return inner;
        }
        const int i = peek_item();
        if (i < 0) return -1;
        switch (s_.item(i).type) {
            case ItemType::operand: take(); return tree_.add(Node{i});
            case ItemType::function: {
                take();
                const int argument = peek_type(TokenType::open) ? primary() : signed_factor();
                return argument < 0 ? -1 : tree_.add(Node{i, -1, argument});
            }
            case ItemType::fluid: {
                take();
                const int rest = sum();
                return rest < 0 ? -1 : tree_.add(Node{i, -1, rest});
            }
            default: return -1;
        }
    }
};

}  // namespace

bool read_compiled(Statement& s, const CompiledStatement& c, Tree& tree, std::vector<int>& stack,
                   std::vector<int>& sizes, std::vector<int>& starts) {
    return CompiledReader(s, c, tree, stack, sizes, starts).read();
}

bool read_conventional(const Statement& s, Tree& tree) { return ConventionalReader(s, tree).read(); }

}  // namespace karvex::lint::binding
