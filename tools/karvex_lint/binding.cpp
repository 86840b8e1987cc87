#include "karvex_lint/binding.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

#include "expr/operators.hpp"
#include "expr/token_codes.hpp"
#include "karvex_lint/binding_fixes.hpp"
#include "karvex_lint/binding_messages.hpp"
#include "karvex_lint/binding_readings.hpp"
#include "karvex_lint/binding_tokens.hpp"

namespace karvex::lint {

using namespace binding;

namespace {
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
    // `parts` receives the two nodes where each finding's readings part.
    Comparison(const Statement& s, const Tree& compiled, const Tree& conventional, std::vector<Form>& compiled_forms,
               std::vector<Form>& conventional_forms, std::string& text, std::vector<std::pair<int, int>>& parts,
               Rewrites& rewrites)
        : s_(s), compiled_(compiled), conventional_(conventional), compiled_form_(s, compiled, compiled_forms),
          conventional_form_(s, conventional, conventional_forms), text_(text), parts_(parts), rewrites_(rewrites) {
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
        write_source(s_, compiled_.span(c), message);
        message.put(" is compiled as ");
        write_reading(s_, compiled_, c, message);
        message.put("; the conventional reading is ");
        write_reading(s_, conventional_, v, message);
        message.put("; write the parentheses you mean");
        BindingFinding& f = out.emplace_back();
        f.position = where + 1;
        f.message.assign(text_.data(), message.at());
        if (!rewrites_started_) rewrites_.start(s_, compiled_, conventional_);
        rewrites_started_ = true;
        rewrites_.keep_compiled_grouping(c, f.keeps_grouping);
        rewrites_.write_conventional_grouping(v, f.conventional);
        std::tie(f.first, f.end) = rewrites_.positions_of(c);
        parts_.push_back({c, v});
    }

private:
    const Statement& s_;
    const Tree& compiled_;
    const Tree& conventional_;
    NormalForm compiled_form_;
    NormalForm conventional_form_;
    std::string& text_;
    std::vector<std::pair<int, int>>& parts_;
    Rewrites& rewrites_;
    bool rewrites_started_ = false;  // for this statement, at its first finding
};

// Whether the two have the same symbol and constant lists.
bool same_operands(const CompiledStatement& a, const CompiledStatement& b) {
    return a.symbol_count == b.symbol_count && a.constant_count == b.constant_count &&
           a.symbol_list == b.symbol_list && a.constant_list == b.constant_list;
}

bool same_codes(const CompiledStatement& a, const CompiledStatement& b) {
    return same_operands(a, b) && a.rpn_count == b.rpn_count && a.rpn_list == b.rpn_list;
}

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
    std::vector<BindingFinding> findings;
    std::vector<std::pair<int, int>> parts;  // of each finding: the compiled and the conventional node
    std::vector<int> expected;  // the codes a rewrite is to compile to
    Rewrites rewrites;
};

BindingRule::BindingRule() : work_(std::make_unique<Workspace>()) {}
BindingRule::~BindingRule() = default;

std::vector<BindingFinding>& BindingRule::findings(std::string_view statement, int scan_length,
                                                   const CompiledStatement& compiled) {
    Workspace& w = *work_;
    std::vector<BindingFinding>& out = w.findings;
    out.clear();
    w.parts.clear();
    if (compiled.rpn_count <= 0) return out;
    Statement& s = w.statement;
    if (!tokenize(statement, scan_length, s) || !items_of(s)) return out;
    if (!read_compiled(s, compiled, w.compiled, w.stack, w.sizes, w.starts)) return out;
    if (!read_conventional(s, w.conventional)) return out;
    if (same_grouping(w.compiled, w.compiled.root, w.conventional, w.conventional.root)) return out;
    Comparison(s, w.compiled, w.conventional, w.compiled_forms, w.conventional_forms, w.text, w.parts, w.rewrites)
        .compare(w.compiled.root, w.conventional.root, out);
    return out;
}

bool BindingRule::proves(std::size_t index, Rewrite rewrite, const CompiledStatement& before,
                         const CompiledStatement& after) {
    Workspace& w = *work_;
    if (index >= w.parts.size()) return false;
    if (rewrite == Rewrite::keeps_grouping) return same_codes(before, after);
    // The codes the compiler writes for the compiled tree with the part
    // where the readings part taken as the conventional reading groups it:
    // each node after the nodes under it, as the code list has them.
    // Plain names, not a structured binding: the lambda below captures them.
    const int c = w.parts[index].first;
    const int v = w.parts[index].second;
    std::vector<int>& expected = w.expected;
    expected.clear();
    const auto code_of = [&w](const Node& node) {
        const Item& item = w.statement.item(node.item);
        return item.type == ItemType::operand ? w.statement.operand_codes[static_cast<std::size_t>(node.item)]
                                              : item.code;
    };
    const auto postorder = [&](const auto& self, const Tree& t, int n) -> void {
        if (n < 0) return;
        if (&t == &w.compiled && n == c) return self(self, w.conventional, v);
        const Node& node = t.nodes[static_cast<std::size_t>(n)];
        self(self, t, node.left);
        self(self, t, node.right);
        expected.push_back(code_of(node));
    };
    postorder(postorder, w.compiled, w.compiled.root);
    if (static_cast<int>(expected.size()) != after.rpn_count) return false;
    return std::equal(expected.begin(), expected.end(), after.rpn_list.begin()) && same_operands(before, after);
}

std::vector<BindingFinding> binding_findings(std::string_view statement, int scan_length,
                                             const CompiledStatement& compiled) {
    BindingRule rule;
    return std::move(rule.findings(statement, scan_length, compiled));
}

}  // namespace karvex::lint
