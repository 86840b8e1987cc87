#include "karvex_lint/binding.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "expr/operators.hpp"
#include "expr/statement_text.hpp"
#include "expr/token_codes.hpp"

namespace karvex::lint {

namespace {

// ---- The statement's tokens ----

enum class TokenType { word, operator_char, open, close, colon };

struct Token {
    TokenType type;
    int position;   // of its first character, from 0
    int text_at;    // its text in Statement::chars: a word without the blanks
    int text_size;  // inside it, "**" for a power
};

// What a token is to the conversion: an item of the compiled expression.
// Parentheses and the ":" of a fluid prefix are no items.
enum class ItemType { operand, binary, sign, function, fluid };

struct Item {
    ItemType type;
    int code;       // the token code the compiler writes for it
    int token;      // its place in the token list
    int text_at;    // its token's text, kept here for the readers and writers
    int text_size;
};

// The statement as the readers see it. Its storage is kept from one
// statement to the next.
struct Statement {
    std::string chars;  // the tokens' texts, one after another, then text_padding characters
    std::vector<Token> tokens;
    std::vector<Item> items;
    // The compiler's code of each operand item, the same for the same text:
    // set as the code list is read back.
    std::vector<int> operand_codes;
    // The item at each token, -1 for a parenthesis or the ":" of a prefix.
    std::vector<int> item_at_token;
    // The texts lie inside chars as tokenize put them.
    std::string_view text(const Token& t) const {
        return std::string_view(chars.data() + t.text_at, static_cast<std::size_t>(t.text_size));
    }
    const Token& token_of(int item) const { return tokens[static_cast<std::size_t>(items[static_cast<std::size_t>(item)].token)]; }
    std::string_view text_of(int item) const {
        const Item& i = items[static_cast<std::size_t>(item)];
        return std::string_view(chars.data() + i.text_at, static_cast<std::size_t>(i.text_size));
    }
    const Item& item(int i) const { return items[static_cast<std::size_t>(i)]; }
};

// The characters after the tokens' texts in Statement::chars: room to
// copy a short text as a whole word.
constexpr std::size_t text_padding = 8;

constexpr bool word_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'; }

// The characters a name or number runs on over: its own and the blank. A
// table, as the tokenizer asks it of nearly every character of a source.
struct WordRun {
    bool table[256] = {};
    constexpr WordRun() {
        for (int c = 0; c < 256; ++c) table[c] = word_char(static_cast<char>(c)) || c == ' ';
    }
    bool operator()(char c) const { return table[static_cast<unsigned char>(c)]; }
};
constexpr WordRun word_run;

// Splits the scanned positions into tokens as the expression compiler reads
// them: blanks are passed over, also inside a name or number, and a "*"
// followed at once by "*" is a power (its look-ahead may read past the scan
// length). False for a character the compiler would refuse.
bool tokenize(std::string_view statement, int scan_length, Statement& s) {
    const std::size_t size = std::min(statement.size(), static_cast<std::size_t>(statement_positions));
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(scan_length, 0)), size);
    // The tokens' texts take at most the scanned characters, and one more
    // for a power whose second "*" lies past the scan length.
    s.chars.resize(end + 1 + text_padding);
    std::size_t used = 0;
    s.tokens.clear();
    // A token of one character, or of the power's two.
    auto add = [&s, &used](TokenType type, std::size_t position, char c, int length) {
        s.tokens.push_back({type, static_cast<int>(position), static_cast<int>(used), length});
        s.chars[used] = c;
        s.chars[used + 1] = c;  // within the padding when not the power's
        used += static_cast<std::size_t>(length);
    };
    for (std::size_t i = 0; i < end;) {
        const char c = statement[i];
        if (c == ' ') {
            ++i;
        } else if (word_char(c)) {
            const std::size_t start = i;
            const std::size_t first = used;
            for (; i < end && word_run(statement[i]); ++i) {
                if (statement[i] != ' ') s.chars[used++] = statement[i];
            }
            s.tokens.push_back({TokenType::word, static_cast<int>(start), static_cast<int>(first),
                                static_cast<int>(used - first)});
        } else if (binary_code_of(c) != 0) {
            const bool power = c == power_character && i + 1 < size && statement[i + 1] == power_character;
            const int length = power ? 2 : 1;  // the power's text is two power characters
            add(TokenType::operator_char, i, c, length);
            i += static_cast<std::size_t>(length);
        } else if (c == open_parenthesis || c == close_parenthesis || c == fluid_mark) {
            const TokenType type = c == open_parenthesis    ? TokenType::open
                                   : c == close_parenthesis ? TokenType::close
                                                            : TokenType::colon;
            add(type, i, c, 1);
            ++i;
        } else {
            return false;
        }
    }
    s.chars.resize(used + text_padding);
    return true;
}

int place_in(std::string_view name, const std::string_view* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i] == name) return static_cast<int>(i) + 1;
    }
    return 0;
}

static_assert(unary_minus.text.size() == 1 && binary_operator(code_power).text.size() == 2,
              "an operator token is one character but the power's two");

// The items of the tokens: a name before an operator character may be a
// function, before ":" a fluid prefix; "-" is a sign unless an operand or
// ")" stands before it.
bool items_of(Statement& s) {
    const std::vector<Token>& tokens = s.tokens;
    std::vector<Item>& items = s.items;
    // At most one item a token: written in turn, then cut to those made.
    items.resize(tokens.size());
    std::size_t count = 0;
    auto add = [&items, &count](ItemType type, int code, int at, const Token& t) {
        items[count++] = Item{type, code, at, t.text_at, t.text_size};
    };
    bool after_operand = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const std::string_view text = s.text(t);
        const int at = static_cast<int>(k);
        const TokenType next = k + 1 < tokens.size() ? tokens[k + 1].type : TokenType::word;
        const bool next_is_operator =
            k + 1 < tokens.size() && (next == TokenType::operator_char || next == TokenType::open || next == TokenType::close);
        switch (t.type) {
        case TokenType::word: {
            const int f = next_is_operator && text.size() <= static_cast<std::size_t>(max_function_name)
                              ? place_in(text, function_table.data(), function_table.size())
                              : 0;
            if (f > 0) {
                add(ItemType::function, function_code_base + f, at, t);
                after_operand = false;
            } else if (k + 1 < tokens.size() && next == TokenType::colon) {
                const int fluid = place_in(text, fluid_table.data(), fluid_table.size());
                if (fluid == 0) return false;
                add(ItemType::fluid, fluid, at, t);
                ++k;  // the ":"
                after_operand = false;
            } else {
                add(ItemType::operand, 0, at, t);
                after_operand = true;
            }
            break;
        }
        case TokenType::operator_char: {
            // One character, or the power's two.
            if (text.size() == binary_operator(code_power).text.size()) {
                add(ItemType::binary, code_power, at, t);
            } else if (text[0] == unary_minus.text[0] && !after_operand) {
                add(ItemType::sign, unary_minus.code, at, t);
            } else {
                add(ItemType::binary, binary_code_of(text[0]), at, t);
            }
            after_operand = false;
            break;
        }
        case TokenType::open:
            after_operand = false;
            break;
        case TokenType::close:
            after_operand = true;
            break;
        case TokenType::colon:
            return false;
        }
    }
    items.resize(count);
    s.item_at_token.assign(tokens.size(), -1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        s.item_at_token[static_cast<std::size_t>(items[i].token)] = static_cast<int>(i);
    }
    return true;
}

// ---- Trees over the items ----

struct Node {
    int item;          // the item at its root
    int left = -1;     // a binary operator's operands; a prefix's operand in right
    int right = -1;
    int first = -1;    // the first and last item under it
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

// Whether `text` is the operand the compiler stored for an operand code:
// its list entry is the text blank-filled to 8 characters.
bool is_operand_text(std::string_view text, int code, const CompiledStatement& c) {
    auto entry = [](const auto& list, int place, int count) -> std::string_view {
        return place >= 0 && place < count ? std::string_view(list[static_cast<std::size_t>(place)]) : std::string_view();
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
        return i >= 0 && s_.item(i).type == ItemType::binary && (s_.item(i).code == code_a || s_.item(i).code == code_b);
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

    int sum() {
        int left = term();
        while (left >= 0 && peek_binary(code_add, code_subtract)) {
            const int op = take();
            left = binary(op, left, term());
        }
        return left;
    }

    int term() {
        int left = signed_factor();
        while (left >= 0 && peek_binary(code_multiply, code_divide)) {
            const int op = take();
            left = binary(op, left, signed_factor());
        }
        return left;
    }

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
        case ItemType::operand:
            take();
            return tree_.add(Node{i});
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
        default:
            return -1;
        }
    }
};

// ---- Comparing the readings ----

// A reading in a form where the readings that are equal for all values are
// equal: sums flattened into a list of signed terms, products into a list of
// factors with the exponent 1 or -1, signs gathered at the front of a term;
// the order of the operands stays, as the compiler never changes it. Each
// list is kept as a hash that joins by arithmetic (the list of a + b is that
// of a, then that of b shifted past it), so no list is ever built; a sum of
// more than one term inside a product, a power, a function and a fluid
// prefix are single factors, hashed from what they hold.
struct Form {
    // The list of signed terms, when it is more than one term: its hash, and
    // term_base to its length. A list of one term is made from the term
    // when it is asked for (terms_of), as most terms are factors of a
    // product whose list of terms no one asks for.
    std::uint64_t terms = 0, terms_shift = 1;
    int term_count = 0;
    // When the list is one term: its sign and its list of factors.
    int sign = 1;
    std::uint64_t factors = 0, factors_shift = 1;
    // The code when the form is that of an operand alone, else 0: its
    // hashes stand in a table.
    int operand = 0;
};

namespace hashing {

constexpr std::uint64_t mixed(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
constexpr std::uint64_t mixed(std::uint64_t a, std::uint64_t b) { return mixed(mixed(a) ^ (b * 0xff51afd7ed558ccdULL)); }

constexpr std::uint64_t term_base = 0x9e3779b97f4a7c15ULL;    // odd: a shift in the list of terms
constexpr std::uint64_t factor_base = 0xc2b2ae3d27d4eb4fULL;  // odd: a shift in the list of factors

// The hashes of an operand, for every code below 100: an operand is half
// the nodes of a tree, and its hashes are asked for again and again (a sum
// or a power of operands asks them all).
struct OperandHashes {
    std::uint64_t of[100] = {};     // as a factor
    std::uint64_t term[100] = {};   // as a term, its one factor
    std::uint64_t whole[100] = {};  // the form as one factor
    constexpr OperandHashes() {
        for (int code = 0; code < 100; ++code) {
            of[code] = mixed(static_cast<std::uint64_t>(code), 1);
            term[code] = mixed(of[code], factor_base);
            whole[code] = mixed(term[code], term_base);
        }
    }
};
constexpr OperandHashes operand_hashes;
static_assert(code_calc < 100 && symbol_code_base + max_symbols < 100, "every operand code has its hash");

}  // namespace hashing

class NormalForm {
public:
    // The forms of every node of `t` into `forms`, in the order of the
    // nodes: those below a node are made before it.
    NormalForm(const Statement& s, const Tree& t, std::vector<Form>& forms) : forms_(forms) {
        forms_.resize(t.nodes.size());
        for (std::size_t n = 0; n < t.nodes.size(); ++n) made(s, t.nodes[n], forms_[n]);
    }

    // The form of node n, as one number; equal readings give equal numbers.
    std::uint64_t of(int n) const { return as_factor(form(n)); }

private:
    static constexpr std::uint64_t term_base = hashing::term_base;
    static constexpr std::uint64_t factor_base = hashing::factor_base;

    std::vector<Form>& forms_;

    static std::uint64_t mixed(std::uint64_t x) { return hashing::mixed(x); }
    static std::uint64_t mixed(std::uint64_t a, std::uint64_t b) { return hashing::mixed(a, b); }

    // The hash of a term (without its sign) from its list of factors.
    static std::uint64_t term_hash(const Form& f) { return mixed(f.factors, f.factors_shift); }
    // The list of signed terms.
    static std::uint64_t terms_of(const Form& f) {
        if (f.term_count != 1) return f.terms;
        if (f.operand != 0) return hashing::operand_hashes.term[f.operand];
        return f.sign > 0 ? term_hash(f) : 0 - term_hash(f);
    }
    static std::uint64_t terms_shift_of(const Form& f) { return f.term_count == 1 ? term_base : f.terms_shift; }
    // A whole form as one factor.
    static std::uint64_t as_factor(const Form& f) {
        if (f.operand != 0) return hashing::operand_hashes.whole[f.operand];
        return mixed(terms_of(f), terms_shift_of(f));
    }

    // A form of one term of one factor.
    static void factor(std::uint64_t hash, Form& f) {
        f.factors = hash;
        f.factors_shift = factor_base;
        f.term_count = 1;
        f.sign = 1;
        f.operand = 0;
    }

    // The sign and list of factors of f as one term of a product: a sum of
    // more than one term is one factor.
    static void as_term(const Form& f, int& sign, std::uint64_t& factors, std::uint64_t& factors_shift) {
        if (f.term_count == 1) {
            sign = f.sign;
            factors = f.factors;
            factors_shift = f.factors_shift;
        } else {
            sign = 1;
            factors = as_factor(f);
            factors_shift = factor_base;
        }
    }

    static void product(const Form& a, const Form& b, int exponent, Form& f) {
        int left_sign = 1, right_sign = 1;
        std::uint64_t left = 0, left_shift = 1, right = 0, right_shift = 1;
        as_term(a, left_sign, left, left_shift);
        as_term(b, right_sign, right, right_shift);
        f.sign = left_sign * right_sign;
        const std::uint64_t right_factors = exponent > 0 ? right : 0 - right;
        f.factors = left + left_shift * right_factors;
        f.factors_shift = left_shift * right_shift;
        f.term_count = 1;
        f.operand = 0;
    }

    static void sum(const Form& a, const Form& b, int sign, Form& f) {
        const std::uint64_t b_terms = terms_of(b);
        const std::uint64_t right = sign > 0 ? b_terms : 0 - b_terms;
        const std::uint64_t a_shift = terms_shift_of(a);
        f.terms = terms_of(a) + a_shift * right;
        f.terms_shift = a_shift * terms_shift_of(b);
        f.term_count = a.term_count + b.term_count;
        f.operand = 0;
    }

    static void negated(const Form& from, Form& f) {
        f = from;
        f.terms = 0 - f.terms;
        f.sign = -f.sign;
        f.operand = 0;
    }

    const Form& form(int n) const { return forms_[static_cast<std::size_t>(n)]; }

    void made(const Statement& s, const Node& node, Form& f) const {
        const Item& item = s.item(node.item);
        switch (item.type) {
        case ItemType::operand: {
            const int code = s.operand_codes[static_cast<std::size_t>(node.item)];
            factor(hashing::operand_hashes.of[code], f);
            f.operand = code;
            return;
        }
        case ItemType::sign:
            return negated(form(node.right), f);
        case ItemType::function:
        case ItemType::fluid:
            return factor(mixed(as_factor(form(node.right)), static_cast<std::uint64_t>(item.code) * 2 +
                                                                  (item.type == ItemType::function ? 1 : 0) + 100),
                          f);
        case ItemType::binary:
            break;
        }
        const Form& left = form(node.left);
        const Form& right = form(node.right);
        switch (item.code) {
        case code_add:
            return sum(left, right, 1, f);
        case code_subtract:
            return sum(left, right, -1, f);
        case code_multiply:
            return product(left, right, 1, f);
        case code_divide:
            return product(left, right, -1, f);
        default:
            return factor(mixed(mixed(as_factor(left), 3), as_factor(right)), f);
        }
    }
};

// Writes a message onto room made large enough for it beforehand.
class TextCursor {
public:
    explicit TextCursor(char* at) : at_(at) {}
    void put(char c) { *at_++ = c; }
    void put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    // A token's text, followed in Statement::chars by its padding: most are
    // a name, a number or an operator, copied as one word of text_padding
    // characters rather than by a call (the room of a message has as much
    // to spare).
    void put_token_text(std::string_view text) {
        if (text.size() > text_padding) return put(text);
        std::memcpy(at_, text.data(), text_padding);
        at_ += text.size();
    }
    char* at() const { return at_; }

private:
    char* at_;
};

// A reading written out with every grouping in parentheses, onto `out`,
// by walking the tree: the plain way, kept to check ReadingWriter against.
void write_reading(const Statement& s, const Tree& t, int n, TextCursor& out);

void write_operand(const Statement& s, const Tree& t, int n, TextCursor& out) {
    const ItemType type = s.item(t.nodes[static_cast<std::size_t>(n)].item).type;
    if (type == ItemType::operand || type == ItemType::function) return write_reading(s, t, n, out);
    out.put(open_parenthesis);
    write_reading(s, t, n, out);
    out.put(close_parenthesis);
}

void write_reading(const Statement& s, const Tree& t, int n, TextCursor& out) {
    const Node& node = t.nodes[static_cast<std::size_t>(n)];
    const std::string_view text = s.text_of(node.item);
    switch (s.item(node.item).type) {
    case ItemType::operand:
        out.put(text);
        return;
    case ItemType::sign:
        out.put(unary_minus.text);
        return write_operand(s, t, node.right, out);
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
    case ItemType::binary:
        break;
    }
    write_operand(s, t, node.left, out);
    out.put(' ');
    out.put(text);
    out.put(' ');
    write_operand(s, t, node.right, out);
}

// The first and last item under node n.
std::pair<int, int> span_of(const Tree& t, int n) {
    const Node& node = t.nodes[static_cast<std::size_t>(n)];
    std::pair<int, int> span{node.item, node.item};
    if (node.left >= 0) span.first = span_of(t, node.left).first;
    if (node.right >= 0) span.second = span_of(t, node.right).second;
    return span;
}

// A reading written out with every grouping in parentheses. Under a node
// the items stand in the order of the text in every reading, so a reading
// is those items, each with the "(" opened before it and the ")" closed
// after it: counted from the nodes under the node, then written in one
// pass. A message writes two readings over nearly every item; this costs
// less than walking the trees.
class ReadingWriter {
public:
    // `opens` and `closes` are room for the counts.
    ReadingWriter(const Statement& s, std::vector<int>& opens, std::vector<int>& closes)
        : s_(s), opens_(opens), closes_(closes) {
        // Every count is back to 0 once its reading is written, so the room
        // only grows, with zeros.
        if (opens_.size() < s.items.size()) opens_.resize(s.items.size(), 0);
        if (closes_.size() < s.items.size()) closes_.resize(s.items.size(), 0);
    }

    void write(const Tree& t, int n, TextCursor& out) {
        const auto [first, last] = t.span(n);
        // The nodes under n, n too: the run of nodes ending in n.
        for (int m = n - (last - first); m <= n; ++m) {
            const Node& node = t.nodes[static_cast<std::size_t>(m)];
            switch (s_.item(node.item).type) {
            case ItemType::operand:
                break;
            case ItemType::function:
                ++closes_[static_cast<std::size_t>(node.last)];
                break;
            case ItemType::binary:
                group(t, node.left);
                group(t, node.right);
                break;
            default:
                group(t, node.right);
                break;
            }
        }
        for (int i = first; i <= last; ++i) {
            int& open = opens_[static_cast<std::size_t>(i)];
            for (; open > 0; --open) out.put(open_parenthesis);
            const std::string_view text = s_.text_of(i);
            switch (s_.item(i).type) {
            case ItemType::operand:
                out.put_token_text(text);
                break;
            case ItemType::sign:
                out.put(unary_minus.text);
                break;
            case ItemType::function:
                out.put_token_text(text);
                out.put(open_parenthesis);
                break;
            case ItemType::fluid:
                out.put_token_text(text);
                out.put(fluid_mark);
                break;
            case ItemType::binary:
                out.put(' ');
                out.put_token_text(text);
                out.put(' ');
                break;
            }
            int& close = closes_[static_cast<std::size_t>(i)];
            for (; close > 0; --close) out.put(close_parenthesis);
        }
    }

private:
    // An operand in parentheses unless it is a name or a function.
    void group(const Tree& t, int n) {
        const Node& node = t.nodes[static_cast<std::size_t>(n)];
        const ItemType type = s_.item(node.item).type;
        if (type == ItemType::operand || type == ItemType::function) return;
        ++opens_[static_cast<std::size_t>(node.first)];
        ++closes_[static_cast<std::size_t>(node.last)];
    }

    const Statement& s_;
    std::vector<int>& opens_;   // per item, 0 between messages
    std::vector<int>& closes_;  // per item, 0 between messages
};

// Tokens first..last widened to the parentheses that enclose part of them.
void widen_to_parentheses(const Statement& s, std::size_t& first, std::size_t& last) {
    int depth = 0;
    int lowest = 0;
    for (std::size_t k = first; k <= last; ++k) {
        depth += s.tokens[k].type == TokenType::open ? 1 : s.tokens[k].type == TokenType::close ? -1 : 0;
        lowest = std::min(lowest, depth);
    }
    for (int need = -lowest; need > 0 && first > 0 && s.tokens[first - 1].type == TokenType::open; --need) --first;
    for (int need = depth - lowest; need > 0 && last + 1 < s.tokens.size() && s.tokens[last + 1].type == TokenType::close;
         --need) {
        ++last;
    }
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

// Whether two trees over the same items group them alike.
bool same_grouping(const Tree& a, int m, const Tree& b, int n) {
    if ((m < 0) != (n < 0)) return false;
    if (m < 0) return true;
    const Node& x = a.nodes[static_cast<std::size_t>(m)];
    const Node& y = b.nodes[static_cast<std::size_t>(n)];
    return x.item == y.item && same_grouping(a, x.left, b, y.left) && same_grouping(a, x.right, b, y.right);
}

class Comparison {
public:
    // The rest is room: for the forms, the trees' layouts, a message and
    // the writer's counts.
    Comparison(const Statement& s, const Tree& compiled, const Tree& conventional, std::vector<Form>& compiled_forms,
               std::vector<Form>& conventional_forms, std::string& text, std::vector<int>& opens,
               std::vector<int>& closes, ReadingWriting writing)
        : s_(s), compiled_(compiled), conventional_(conventional), compiled_form_(s, compiled, compiled_forms),
          conventional_form_(s, conventional, conventional_forms), text_(text), writer_(s, opens, closes),
          writing_(writing) {
        // The source takes at most the tokens' texts; a reading takes each
        // item's text with at most 4 characters more (the blanks around a
        // binary operator or a function's parentheses, and the parentheses
        // around an operand that is not a name).
        const std::size_t room = 3 * s.chars.size() + 4 * 2 * s.items.size() + 128;
        if (text_.size() < room) text_.resize(room);
    }

    // Nodes c and v stand over the same items. Where their values may differ
    // and they are not grouped alike at the top, they part there; otherwise
    // their operands are compared in turn.
    void compare(int c, int v, std::vector<BindingFinding>& out) {
        if (compiled_form_.of(c) == conventional_form_.of(v)) return;
        const Node& cn = compiled_.nodes[static_cast<std::size_t>(c)];
        const Node& vn = conventional_.nodes[static_cast<std::size_t>(v)];
        if (cn.item == vn.item) {
            if (cn.left >= 0 && vn.left >= 0) compare(cn.left, vn.left, out);
            if (cn.right >= 0 && vn.right >= 0) compare(cn.right, vn.right, out);
            return;
        }
        const int where = std::min(s_.token_of(cn.item).position, s_.token_of(vn.item).position);
        TextCursor message(text_.data());
        if (writing_ == ReadingWriting::by_walk) {
            write_source(s_, span_of(compiled_, c), message);
            message.put(" is compiled as ");
            write_reading(s_, compiled_, c, message);
            message.put("; the conventional reading is ");
            write_reading(s_, conventional_, v, message);
        } else {
            write_source(s_, compiled_.span(c), message);
            message.put(" is compiled as ");
            writer_.write(compiled_, c, message);
            message.put("; the conventional reading is ");
            writer_.write(conventional_, v, message);
        }
        message.put("; write the parentheses you mean");
        out.push_back({where + 1, std::string(text_.data(), message.at())});
    }

private:
    const Statement& s_;
    const Tree& compiled_;
    const Tree& conventional_;
    NormalForm compiled_form_;
    NormalForm conventional_form_;
    std::string& text_;
    ReadingWriter writer_;
    ReadingWriting writing_;
};

}  // namespace

// What the rule keeps from one statement to the next: the room of its
// lists, which a source's statements use again and again.
struct BindingRule::Workspace {
    Statement statement;
    Tree compiled;
    Tree conventional;
    std::vector<int> stack;
    std::vector<int> sizes;
    std::vector<int> starts;
    std::vector<Form> compiled_forms;
    std::vector<Form> conventional_forms;
    std::string text;
    std::vector<int> opens;
    std::vector<int> closes;
    std::vector<BindingFinding> findings;
};

BindingRule::BindingRule(ReadingWriting writing) : work_(std::make_unique<Workspace>()), writing_(writing) {}
BindingRule::~BindingRule() = default;

std::vector<BindingFinding>& BindingRule::findings(std::string_view statement, int scan_length,
                                                   const CompiledStatement& compiled) {
    Workspace& w = *work_;
    std::vector<BindingFinding>& out = w.findings;
    out.clear();
    if (compiled.rpn_count <= 0) return out;
    Statement& s = w.statement;
    if (!tokenize(statement, scan_length, s) || !items_of(s)) return out;
    if (!CompiledReader(s, compiled, w.compiled, w.stack, w.sizes, w.starts).read()) return out;
    if (!ConventionalReader(s, w.conventional).read()) return out;
    if (same_grouping(w.compiled, w.compiled.root, w.conventional, w.conventional.root)) return out;
    Comparison(s, w.compiled, w.conventional, w.compiled_forms, w.conventional_forms, w.text, w.opens, w.closes, writing_)
        .compare(w.compiled.root, w.conventional.root, out);
    return out;
}

std::vector<BindingFinding> binding_findings(std::string_view statement, int scan_length,
                                             const CompiledStatement& compiled, ReadingWriting writing) {
    BindingRule rule(writing);
    return std::move(rule.findings(statement, scan_length, compiled));
}

}  // namespace karvex::lint
