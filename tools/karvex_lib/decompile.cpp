#include "karvex_lib/decompile.hpp"

#include "expr/compile_statement.hpp"
#include "expr/operators.hpp"
#include "expr/token_codes.hpp"
#include "karvex_lib/library_file.hpp"
#include "io/reporter.hpp"
#include "library/emit_equation.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

std::string fluid_name(int code) { return std::string(fluid_table[static_cast<std::size_t>(code - 1)]); }

std::string function_name(int code) {
    return std::string(function_table[static_cast<std::size_t>(code - function_code_base - 1)]);
}

// How one candidate text is written.
struct Style {
    bool bare_spine = false;  // no parentheses on the way from the top to the last operand
    bool wrap = false;        // the whole text in parentheses
    bool spaced = true;       // blanks around binary operators
};

class Printer {
public:
    Printer(const CompiledStatement& body, const Tree& tree, Style style)
        : body_(body), tree_(tree), style_(style) {}

    std::string text() const {
        if (tree_.root < 0) return {};
        std::string out = print(tree_.root, true);
        return style_.wrap ? open_parenthesis + out + close_parenthesis : out;
    }

private:
    const Node& node(int n) const { return tree_.nodes[static_cast<std::size_t>(n)]; }

    // The node written out, without parentheses around itself.
    std::string print(int n, bool on_spine) const {
        const Node& x = node(n);
        if (is_operand_code(x.code)) return operand_text(x.code, body_);
        if (is_function_code(x.code)) return function_name(x.code) + open_parenthesis + print(x.left, false) + close_parenthesis;
        if (x.code == code_unary_minus) return std::string(unary_minus.text) + operand(x.left, on_spine, false);
        if (is_fluid_code(x.code)) return fluid_name(x.code) + fluid_mark + operand(x.left, on_spine, false);
        const Operator& op = binary_operator(x.code);
        const std::string gap = style_.spaced ? " " : "";
        return operand(x.left, false, x.code == code_power) + gap + std::string(op.text) + gap +
               operand(x.right, on_spine, false);
    }

    // The node as the operand of an operation: in parentheses unless it is
    // a single name or number, or a function (except before "**", which
    // would take the function's argument as its own left operand).
    std::string operand(int n, bool on_spine, bool left_of_power) const {
        const Node& x = node(n);
        const bool single = is_operand_code(x.code) || (is_function_code(x.code) && !left_of_power);
        if (single) return print(n, false);
        if (on_spine && style_.bare_spine) return print(n, true);
        return open_parenthesis + print(n, false) + close_parenthesis;
    }

    const CompiledStatement& body_;
    const Tree& tree_;
    Style style_;
};

// Reports nothing anywhere; only tells whether an error was met.
class SilentReporter : public Reporter {
public:
    void write_note(std::string_view) override {}
    void write_error(std::string_view line) override {
        if (!failed) message = trim_blanks(line);
        failed = true;
    }
    bool failed = false;
    std::string message;
};

}  // namespace

bool compiles_to(const std::string& text, const CompiledStatement& body, std::string* error) {
    if (text.size() > static_cast<std::size_t>(statement_positions)) return false;
    StatementText statement(text);
    const int scan = text.size() <= static_cast<std::size_t>(card_positions) ? card_positions : statement_positions;
    CompiledStatement out;
    SilentReporter reporter;
    if (compile_statement(statement, scan, out, reporter) == Flow::run_stop || reporter.failed) {
        if (error != nullptr) *error = reporter.message;
        return false;
    }
    if (out.symbol_count != body.symbol_count || out.constant_count != body.constant_count ||
        out.rpn_count != body.rpn_count)
        return false;
    for (int i = 0; i < out.symbol_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (out.symbol_list[k] != body.symbol_list[k]) return false;
    }
    for (int i = 0; i < out.constant_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Name constant = out.constant_list[k];
        shift_constant(constant);
        if (constant != body.constant_list[k]) return false;
    }
    for (int i = 0; i < out.rpn_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (out.rpn_list[k] != body.rpn_list[k]) return false;
    }
    return true;
}

std::optional<Infix> write_infix(const CompiledStatement& body) {
    std::optional<Tree> tree = build_tree(body);
    if (!tree) return std::nullopt;
    // Every grouping in parentheses first, with blanks, then without; only
    // then the groupings on the way to the last operand left to the binding.
    const Style styles[] = {{false, false, true},  {false, true, true}, {false, false, false},
                            {false, true, false}, {true, false, true}, {true, false, false}};
    for (const Style& style : styles) {
        std::string text = Printer(body, *tree, style).text();
        if (compiles_to(text, body)) return Infix{text, true, !style.bare_spine};
    }
    return Infix{Printer(body, *tree, styles[0]).text(), false, true};
}

}  // namespace karvex::libtool
