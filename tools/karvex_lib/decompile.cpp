#include "karvex_lib/decompile.hpp"

#include "expr/compile_statement.hpp"
#include "expr/token_codes.hpp"
#include "karvex_lib/library_file.hpp"
#include "library/emit_equation.hpp"
#include "run/reporter.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

constexpr int fluid_count = static_cast<int>(fluid_table.size());
constexpr int function_count = static_cast<int>(function_table.size());

bool is_fluid(int code) { return code >= 1 && code <= fluid_count; }
bool is_function(int code) { return code > function_code_base && code <= function_code_base + function_count; }
bool is_decimal(int code) { return code > decimal_code_base && code <= decimal_code_base + max_constants; }
bool is_integer(int code) { return code > integer_code_base && code <= integer_code_base + max_constants; }
bool is_symbol(int code) { return code > symbol_code_base && code <= symbol_code_base + max_symbols; }

// The binary operators as the source writes them, and their names.
struct Operation {
    int code;
    const char* text;
    const char* name;
};
constexpr Operation binary_operations[] = {{code_power, "**", "power"},
                                           {code_multiply, "*", "multiplication"},
                                           {code_divide, "/", "division"},
                                           {code_add, "+", "addition"},
                                           {code_subtract, "-", "subtraction"}};

const Operation& binary_operation(int code) { return binary_operations[code - code_power]; }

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
        return style_.wrap ? "(" + out + ")" : out;
    }

private:
    const Node& node(int n) const { return tree_.nodes[static_cast<std::size_t>(n)]; }

    // The node written out, without parentheses around itself.
    std::string print(int n, bool on_spine) const {
        const Node& x = node(n);
        if (is_operand_code(x.code)) return operand_text(x.code, body_);
        if (is_function(x.code)) return function_name(x.code) + "(" + print(x.left, false) + ")";
        if (x.code == code_unary_minus) return "-" + operand(x.left, on_spine, false);
        if (is_fluid(x.code)) return fluid_name(x.code) + ":" + operand(x.left, on_spine, false);
        const Operation& op = binary_operation(x.code);
        const std::string gap = style_.spaced ? " " : "";
        return operand(x.left, false, x.code == code_power) + gap + op.text + gap + operand(x.right, on_spine, false);
    }

    // The node as the operand of an operation: in parentheses unless it is
    // a single name or number, or a function (except before "**", which
    // would take the function's argument as its own left operand).
    std::string operand(int n, bool on_spine, bool left_of_power) const {
        const Node& x = node(n);
        const bool single = is_operand_code(x.code) || (is_function(x.code) && !left_of_power);
        if (single) return print(n, false);
        if (on_spine && style_.bare_spine) return print(n, true);
        return "(" + print(n, false) + ")";
    }

    const CompiledStatement& body_;
    const Tree& tree_;
    Style style_;
};

// Reports nothing anywhere; only tells whether an error was met.
class SilentReporter : public Reporter {
public:
    void write_note(std::string_view) override {}
    void write_error(std::string_view) override { failed = true; }
    bool failed = false;
};

}  // namespace

std::string operand_text(int code, const CompiledStatement& body) {
    if (code == code_calc) return std::string(calc_name);
    if (is_decimal(code) || is_integer(code)) {
        const int place = code - (is_decimal(code) ? decimal_code_base : integer_code_base);
        if (place > body.constant_count) return {};
        return trim_blanks(body.constant_list[static_cast<std::size_t>(place - 1)]);
    }
    if (is_symbol(code)) {
        const int place = code - symbol_code_base;
        if (place > body.symbol_count) return {};
        return trim_blanks(body.symbol_list[static_cast<std::size_t>(place - 1)]);
    }
    return {};
}

bool is_valid_code(int code, const CompiledStatement& body) {
    if (is_fluid(code) || is_function(code) || code == code_unary_minus || is_binary_code(code)) return true;
    if (code == code_calc) return true;
    if (is_decimal(code)) return code - decimal_code_base <= body.constant_count;
    if (is_integer(code)) return code - integer_code_base <= body.constant_count;
    if (is_symbol(code)) return code - symbol_code_base <= body.symbol_count;
    return false;
}

std::string code_meaning(int code, const CompiledStatement& body) {
    if (is_fluid(code)) return "fluid prefix " + fluid_name(code) + ":";
    if (is_function(code)) return "function " + function_name(code);
    if (code == code_unary_minus) return "unary minus";
    if (is_binary_code(code)) return binary_operation(code).name;
    if (code == code_calc) return "CALC";
    const std::string text = operand_text(code, body);
    if (is_decimal(code) || is_integer(code)) {
        const int place = code - (is_decimal(code) ? decimal_code_base : integer_code_base);
        const char* kind = is_decimal(code) ? "decimal constant" : "integer constant";
        if (place > body.constant_count) return std::string(kind) + " " + std::to_string(place) + ", not in the list";
        return std::string(kind) + " " + text;
    }
    if (is_symbol(code)) {
        const int place = code - symbol_code_base;
        if (place > body.symbol_count) return "symbol " + std::to_string(place) + ", not in the list";
        return "symbol " + text;
    }
    return "no token code";
}

std::string rpn_place(int position, const CompiledStatement& body) {
    const int code = body.rpn_list[static_cast<std::size_t>(position - 1)];
    return "RPN position " + std::to_string(position) + " (code " + std::to_string(code) + ", " +
           code_meaning(code, body) + ")";
}

std::optional<Tree> build_tree(const CompiledStatement& body, std::string* fault) {
    Tree tree;
    std::vector<int> values;
    auto fail = [&](int position, const std::string& why) -> std::optional<Tree> {
        if (fault != nullptr) *fault = "at " + rpn_place(position, body) + why;
        return std::nullopt;
    };
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        Node node{code, -1, -1};
        if (!is_valid_code(code, body)) return fail(i + 1, "");
        if (is_binary_code(code)) {
            if (values.size() < 2) return fail(i + 1, ": an operand is missing");
            node.right = values.back();
            values.pop_back();
            node.left = values.back();
            values.pop_back();
        } else if (!is_operand_code(code)) {
            if (values.empty()) return fail(i + 1, ": its operand is missing");
            node.left = values.back();
            values.pop_back();
        }
        tree.nodes.push_back(node);
        values.push_back(static_cast<int>(tree.nodes.size()) - 1);
    }
    if (values.size() > 1) {
        if (fault != nullptr) *fault = std::to_string(values.size()) + " values are left at the end of the list";
        return std::nullopt;
    }
    tree.root = values.empty() ? -1 : values.back();
    return tree;
}

bool compiles_to(const std::string& text, const CompiledStatement& body) {
    if (text.size() > static_cast<std::size_t>(statement_positions)) return false;
    std::string statement = pad(text, static_cast<std::size_t>(statement_positions));
    const int scan = text.size() <= static_cast<std::size_t>(card_positions) ? card_positions : statement_positions;
    CompiledStatement out;
    SilentReporter reporter;
    if (compile_statement(statement, scan, out, reporter) == Flow::run_stop || reporter.failed) return false;
    if (out.symbol_count != body.symbol_count || out.constant_count != body.constant_count ||
        out.rpn_count != body.rpn_count)
        return false;
    for (int i = 0; i < out.symbol_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (pad(out.symbol_list[k], name_width) != pad(body.symbol_list[k], name_width)) return false;
    }
    for (int i = 0; i < out.constant_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::string constant = pad(out.constant_list[k], name_width);
        shift_constant(constant);
        if (constant != pad(body.constant_list[k], name_width)) return false;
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
