/*
 * Turns token codes into words for messages and RPN lists into expression trees. Constant and
 * symbol codes carry a place, counted from 1, in the lists of the equation passed along, so the
 * same code can mean different things in two equations. build_tree() reads the list once with a
 * stack of node indexes, and on a fault names the place through rpn_place() and code_meaning().
 */
#include "runtime/codes.hpp"

#include "expr/operators.hpp"
#include "expr/token_codes.hpp"
#include "runtime/library_file.hpp"

namespace karvex::runtime {

namespace {

// Holds only for codes that pass is_fluid_code(): the code is used as a table index without a
// check, code 1 being the first entry.
std::string fluid_name(int code) { return std::string(fluid_table[static_cast<std::size_t>(code - 1)]); }

std::string function_name(int code) {
    return std::string(function_table[static_cast<std::size_t>(code - function_code_base - 1)]);
}

}  // namespace

std::string operand_text(int code, const CompiledStatement& body) {
    if (code == code_calc) return std::string(calc_name);
    if (is_decimal_code(code) || is_integer_code(code)) {
        const int place = code - (is_decimal_code(code) ? decimal_code_base : integer_code_base);
        // A place beyond the list gives an empty text, not an error; code_meaning() makes the same
        // test to say so in words.
        if (place > body.constant_count) return {};
        return trim_blanks(body.constant_list[static_cast<std::size_t>(place - 1)]);
    }
    if (is_symbol_code(code)) {
        const int place = code - symbol_code_base;
        if (place > body.symbol_count) return {};
        return trim_blanks(body.symbol_list[static_cast<std::size_t>(place - 1)]);
    }
    return {};
}

std::string code_meaning(int code, const CompiledStatement& body) {
    if (is_fluid_code(code)) return "fluid prefix " + fluid_name(code) + fluid_mark;
    if (is_function_code(code)) return "function " + function_name(code);
    if (code == code_unary_minus) return std::string(unary_minus.name);
    if (is_binary_code(code)) return std::string(binary_operator(code).name);
    if (code == code_calc) return "CALC";
    const std::string text = operand_text(code, body);
    if (is_decimal_code(code) || is_integer_code(code)) {
        const int place = code - (is_decimal_code(code) ? decimal_code_base : integer_code_base);
        const char* kind = is_decimal_code(code) ? "decimal constant" : "integer constant";
        if (place > body.constant_count) return std::string(kind) + " " + std::to_string(place) + ", not in the list";
        return std::string(kind) + " " + text;
    }
    if (is_symbol_code(code)) {
        const int place = code - symbol_code_base;
        if (place > body.symbol_count) return "symbol " + std::to_string(place) + ", not in the list";
        return "symbol " + text;
    }
    return "no token code";
}

// The position counts from 1 and must lie within the list. The code there may be invalid, as
// code_meaning() has words for that too.
std::string rpn_place(int position, const CompiledStatement& body) {
    const int code = body.rpn_list[static_cast<std::size_t>(position - 1)];
    return "RPN position " + std::to_string(position) + " (code " + std::to_string(code) + ", " +
           code_meaning(code, body) + ")";
}

std::optional<Tree> build_tree(const CompiledStatement& body, std::string* fault, int* fault_position) {
    Tree tree;
    // Holds indexes into tree.nodes, not codes, for the values no operation has taken yet.
    std::vector<int> values;
    auto fail = [&](int position, const std::string& why) -> std::optional<Tree> {
        if (fault != nullptr) *fault = "at " + rpn_place(position, body) + why;
        if (fault_position != nullptr) *fault_position = position;
        return std::nullopt;
    };
    for (int i = 0; i < body.rpn_count; ++i) {
        const int code = body.rpn_list[static_cast<std::size_t>(i)];
        Node node{code, -1, -1};
        // No reason is added because the description of the code already tells it, for example
        // "symbol 7, not in the list".
        if (!is_valid_code(code, body)) return fail(i + 1, "");
        if (is_binary_code(code)) {
            if (values.size() < 2) return fail(i + 1, ": an operand is missing");
            // The right operand was pushed last and so comes off first. For the list A, B,
            // subtraction, A is node 0 and B node 1, and node 2 gets left 0 and right 1; swapping
            // the two would compute B - A.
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
        // An operation's result is a value in turn. Operands thus come before the operations that
        // use them in tree.nodes.
        values.push_back(static_cast<int>(tree.nodes.size()) - 1);
    }
    if (values.size() > 1) {
        if (fault != nullptr) *fault = std::to_string(values.size()) + " values are left at the end of the list";
        if (fault_position != nullptr) *fault_position = 0;
        return std::nullopt;
    }
    // An empty list is no fault: it gives a tree without nodes and root -1, which callers must
    // expect.
    tree.root = values.empty() ? -1 : values.back();
    return tree;
}

}  // namespace karvex::runtime
