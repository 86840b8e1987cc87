#include "karvex_lib/exact_text.hpp"

#include <algorithm>
#include <optional>

#include "expr/operators.hpp"
#include "expr/statement_text.hpp"
#include "expr/token_codes.hpp"
#include "karvex_lib/decompile.hpp"
#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

namespace {

inline constexpr int max_levels = 10;  // nesting levels the compiler takes

// What a written part leaves waiting on its nesting level, which decides
// how the operator after it binds: the highest code waiting (0 for none),
// or a fluid prefix whose level takes all that follows. `fault` says why the
// part cannot be read back as written, whatever follows.
struct Written {
    std::string text;
    int waiting = 0;
    bool fluid_open = false;
    std::string fault;
};

// A written part followed by the binary operator `code` ends before it: the
// operator moves out every code waiting below it, except a power, which
// moves out none.
bool ends_before(const Written& w, int code) {
    if (w.fluid_open) return false;
    if (w.waiting == 0) return true;
    return code != code_power && w.waiting < code;
}

// Of two ways to write a part, one that can be read back, then the
// shorter; the first on a tie.
const Written& better(const Written& first, const Written& second) {
    if (first.fault.empty() != second.fault.empty()) return first.fault.empty() ? first : second;
    return second.text.size() < first.text.size() ? second : first;
}

bool names_a_function(const std::string& name) {
    return std::find(function_table.begin(), function_table.end(), name) != function_table.end();
}

// Writes a tree with the fewest parentheses: each part is written for what
// follows it (a binary operator's code, or 0 for the end of the text or of
// its parentheses), and put in parentheses only when it would not end there.
class ShortestPrinter {
public:
    ShortestPrinter(const CompiledStatement& body, const Tree& tree) : body_(body), tree_(tree) {}

    Written write_all() const { return tree_.root < 0 ? Written{"", 0, false, {}} : write(tree_.root, 0, true); }

private:
    const Node& node(int n) const { return tree_.nodes[static_cast<std::size_t>(n)]; }

    static Written grouped(const Written& inner) {
        return Written{open_parenthesis + inner.text + close_parenthesis, 0, false, inner.fault};
    }

    // Joins written pieces: the text, what the last leaves waiting besides
    // `code`, and the first fault.
    static Written joined(const std::string& before, const Written& last, int code,
                          const std::string& earlier_fault = {}) {
        return Written{before + last.text, std::max(last.waiting, code), last.fluid_open,
                       earlier_fault.empty() ? last.fault : earlier_fault};
    }

    // `follow` is the code of the binary operator after the part, 0 for
    // none; `last` says the part ends the whole text outside parentheses.
    Written write(int n, int follow, bool last) const {
        const Node& x = node(n);
        if (is_operand_code(x.code)) return operand(n, last);
        if (is_function_code(x.code)) return function(x, follow, last);
        if (x.code == code_unary_minus) return sign(x, follow, last);
        if (is_fluid_code(x.code)) {
            const std::string prefix = std::string(fluid_table[static_cast<std::size_t>(x.code - 1)]) + fluid_mark;
            if (follow != 0) return grouped(joined(prefix, write(x.left, 0, false), 0));
            Written w = joined(prefix, write(x.left, 0, last), 0);
            w.fluid_open = true;
            return w;
        }
        // A binary operator: its left part must end before it.
        const Written left = left_operand(x);
        return joined(left.text + std::string(binary_operator(x.code).text), right_operand(x, follow, last), x.code,
                      left.fault);
    }

    Written left_operand(const Node& x) const {
        const Written left = write(x.left, x.code, false);
        return ends_before(left, x.code) ? left : grouped(write(x.left, 0, false));
    }

    // The right operand of a binary operator: in parentheses when it is an
    // operation looser than the operator (a power never is), which would
    // take this one's result as its own left operand.
    Written right_operand(const Node& x, int follow, bool last) const {
        const Node& r = node(x.right);
        const bool needs_group = is_binary_code(r.code) && r.code != code_power && r.code > x.code;
        return needs_group ? grouped(write(x.right, 0, false)) : write(x.right, follow, last);
    }

    // The sign waits for the next operator but a power: what it applies to
    // holds no other operator outside parentheses.
    Written sign(const Node& x, int follow, bool last) const {
        const Node& a = node(x.left);
        const bool needs_group = is_binary_code(a.code) && a.code != code_power;
        const Written w = needs_group ? grouped(write(x.left, 0, false)) : write(x.left, follow, last);
        return joined(std::string(unary_minus.text), w, x.code);
    }

    // A function waits for the next operator but a power, as a sign does,
    // so its argument need not stand in its parentheses whole: a sign may
    // follow the name at once (EXP-A is EXP(-A)), and a power after the
    // parentheses is still the argument's (SQRT(A+B)**2 is SQRT((A+B)**2)).
    Written function(const Node& x, int follow, bool last) const {
        const std::string name(function_table[static_cast<std::size_t>(x.code - function_code_base - 1)]);
        const Written whole = joined(name, grouped(write(x.left, 0, false)), x.code);
        const Node& a = node(x.left);
        if (a.code == code_unary_minus) return better(whole, joined(name, write(x.left, follow, last), x.code));
        if (a.code != code_power) return whole;
        const Written base = grouped(write(a.left, 0, false));
        const Written power = joined(base.text + std::string(binary_operator(code_power).text),
                                     right_operand(a, follow, last), code_power, base.fault);
        return better(whole, joined(name, power, x.code));
    }

    // "CALC" as code 99, and a symbol named as a function, are read so only
    // as the text's last token; a symbol named CALC there is read as code 99
    // unless it was met before, so it is put in parentheses.
    Written operand(int n, bool last) const {
        const int code = node(n).code;
        const std::string name = operand_text(code, body_);
        Written w{name, 0, false, {}};
        if (code == code_calc && !last)
            w.fault = "CALC (code 99) is read only as the last token of the text, outside parentheses";
        if (is_symbol_code(code) && names_a_function(name) && !last)
            w.fault = "the symbol " + name + " is read as the function " + name +
                      " before an operator: only the last token of the text can be that symbol";
        if (is_symbol_code(code) && name == calc_name && last && !met_before(n, code))
            w.text = open_parenthesis + name + close_parenthesis;
        return w;
    }

    // Whether an operand of the same code stands before node `n` in the RPN
    // list (the nodes are in RPN order).
    bool met_before(int n, int code) const {
        for (int i = 0; i < n; ++i)
            if (node(i).code == code) return true;
        return false;
    }

    const CompiledStatement& body_;
    const Tree& tree_;
};

// The deepest nesting level the text reaches: "(" and a fluid prefix each
// open one; ")" closes its own and every fluid prefix's inside it.
int levels_of(const std::string& text) {
    std::vector<char> open;
    std::size_t deepest = 0;
    for (char c : text) {
        if (c == open_parenthesis || c == fluid_mark) open.push_back(c);
        if (c == close_parenthesis) {
            while (!open.empty() && open.back() == fluid_mark) open.pop_back();
            if (!open.empty()) open.pop_back();
        }
        deepest = std::max(deepest, open.size());
    }
    return static_cast<int>(deepest) + 1;
}

// Why the lists cannot come from any text: each symbol and constant enters
// its list when the text first uses it, once, and a constant's code says
// whether its text holds a decimal point.
std::string list_fault(const CompiledStatement& body) {
    std::vector<int> symbols;
    std::vector<int> constants;
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        const bool decimal = is_decimal_code(code);
        if (decimal || is_integer_code(code)) {
            const int place = code - (decimal ? decimal_code_base : integer_code_base);
            const bool has_point = operand_text(code, body).find('.') != std::string::npos;
            if (has_point != decimal)
                return "constant " + std::to_string(place) + " (" + operand_text(code, body) + ") has code " +
                       std::to_string(code) + ", which is for a constant " + (decimal ? "with" : "without") +
                       " a decimal point";
            if (std::find(constants.begin(), constants.end(), place) == constants.end()) constants.push_back(place);
        }
        if (is_symbol_code(code) && std::find(symbols.begin(), symbols.end(), code) == symbols.end())
            symbols.push_back(code);
    }
    for (std::size_t k = 0; k < symbols.size(); ++k)
        if (symbols[k] != symbol_code_base + static_cast<int>(k) + 1)
            return "the codes use the symbols in another order than the symbol list holds them";
    for (std::size_t k = 0; k < constants.size(); ++k)
        if (constants[k] != static_cast<int>(k) + 1)
            return "the codes use the constants in another order than the constant list holds them";
    if (static_cast<int>(symbols.size()) != body.symbol_count)
        return "the symbol list holds " + std::to_string(body.symbol_count) + " names, and the codes use " +
               std::to_string(symbols.size());
    if (static_cast<int>(constants.size()) != body.constant_count)
        return "the constant list holds " + std::to_string(body.constant_count) + " texts, and the codes use " +
               std::to_string(constants.size());
    for (int i = 0; i < body.symbol_count; ++i)
        for (int j = 0; j < i; ++j)
            if (body.symbol_list[static_cast<std::size_t>(i)] == body.symbol_list[static_cast<std::size_t>(j)])
                return "the symbol list holds " + operand_text(symbol_code_base + i + 1, body) + " twice";
    for (int i = 0; i < body.constant_count; ++i)
        for (int j = 0; j < i; ++j)
            if (body.constant_list[static_cast<std::size_t>(i)] == body.constant_list[static_cast<std::size_t>(j)])
                return "the constant list holds " + trim_blanks(body.constant_list[static_cast<std::size_t>(i)]) +
                       " twice";
    return {};
}

}  // namespace

ExactText write_exact(const CompiledStatement& body) {
    ExactText result;
    std::string fault;
    const std::optional<Tree> tree = build_tree(body, &fault);
    if (!tree) {
        result.why = "the RPN list is not well formed: " + fault;
        return result;
    }
    const Written written = ShortestPrinter(body, *tree).write_all();
    const std::string& text = written.text;
    result.levels = levels_of(text);
    std::string error;
    if (compiles_to(text, body, &error)) {
        result.text = text;
        result.exact = true;
        return result;
    }
    const std::string lists = list_fault(body);
    if (!lists.empty()) {
        result.why = lists;
    } else if (!written.fault.empty()) {
        result.why = written.fault;
    } else if (text.size() > static_cast<std::size_t>(statement_positions)) {
        result.why = "the shortest text takes " + std::to_string(text.size()) + " positions, more than the " +
                     std::to_string(statement_positions) + " of an expression card and a continuation card";
    } else if (result.levels > max_levels) {
        result.why = "the shortest text needs " + std::to_string(result.levels) +
                     " levels of parentheses and fluid prefixes, more than " + std::to_string(max_levels);
    } else if (!error.empty()) {
        result.why = "compiling the shortest text stops: " + error;
    } else {
        result.why = "compiling the shortest text gives other lists";
    }
    return result;
}

std::vector<std::string> card_texts(const std::string& text) {
    std::vector<std::string> cards;
    for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(card_positions))
        cards.push_back(text.substr(at, static_cast<std::size_t>(card_positions)));
    return cards;
}

}  // namespace karvex::libtool
