#include "expr/rpn_conversion.hpp"

#include "expr/compile_statement.hpp"
#include "expr/expr_messages.hpp"

namespace karvex {
namespace {

// The binary operator characters and the codes they push.
struct BinaryOperator {
    char character;
    int code;
};
constexpr BinaryOperator binary_operators[] = {
    {'*', code_multiply}, {'/', code_divide}, {'+', code_add}, {'-', code_subtract}};

int binary_code(char character) {
    for (const BinaryOperator& op : binary_operators) {
        if (op.character == character) return op.code;
    }
    return code_none;
}

// Adds one entry on the current level's stack (at most 70 entries).
Flow push(Compilation& c, int code) {
    StatementWork& w = c.work;
    if (w.top() >= max_stack_entries) return c.fail(nested_too_deeply_text);
    w.stack()[static_cast<std::size_t>(w.top())] = code;
    ++w.top();
    return Flow::go_on;
}

// Opens the level above the current one (at most 10 levels).
Flow open_level(Compilation& c, LevelOpener opener) {
    StatementWork& w = c.work;
    if (w.nesting_level >= max_levels) return c.fail(nested_too_deeply_text);
    ++w.nesting_level;
    w.top() = 0;
    w.opened_by[static_cast<std::size_t>(w.nesting_level - 1)] = opener;
    return Flow::go_on;
}

// Moves the current level's entries that are strictly lower than `code` to
// rpn_list, top entry first. An equal entry stays.
Flow pop_below(Compilation& c, int code) {
    StatementWork& w = c.work;
    while (w.top() > 0 && w.stack()[static_cast<std::size_t>(w.top() - 1)] < code) {
        if (emit_code(c, w.stack()[static_cast<std::size_t>(w.top() - 1)]) == Flow::run_stop) {
            return Flow::run_stop;
        }
        --w.top();
    }
    return Flow::go_on;
}

// Moves every entry of the current level to rpn_list, top entry first.
constexpr int above_every_code = code_calc + 1;
Flow move_out_level(Compilation& c) { return pop_below(c, above_every_code); }

// A binary operator: pop below its code, then push it.
Flow binary(Compilation& c, int code) {
    if (pop_below(c, code) == Flow::run_stop || push(c, code) == Flow::run_stop) return Flow::run_stop;
    c.work.last_code = code;
    return Flow::go_on;
}

// A pushed code that pops nothing: power, unary minus, function, fluid.
Flow push_waiting(Compilation& c, int code) {
    if (push(c, code) == Flow::run_stop) return Flow::run_stop;
    c.work.last_code = code;
    return Flow::go_on;
}

Flow open_parenthesis(Compilation& c) {
    StatementWork& w = c.work;
    if (push(c, code_open) == Flow::run_stop) return Flow::run_stop;
    if (open_level(c, LevelOpener::parenthesis) == Flow::run_stop) return Flow::run_stop;
    ++w.open_count;
    w.last_code = code_open;
    return Flow::go_on;
}

// ")" closes the innermost open parenthesis: the levels that fluid prefixes
// opened inside it are moved out first, then the parenthesis's own level;
// the open marker below is removed without being written.
Flow close_parenthesis(Compilation& c, int position) {
    StatementWork& w = c.work;
    if (w.open_count == 0) return c.fail(open_parenthesis_missing_text(position));
    --w.open_count;
    while (w.nesting_level > 1 &&
           w.opened_by[static_cast<std::size_t>(w.nesting_level - 1)] == LevelOpener::fluid_prefix) {
        if (move_out_level(c) == Flow::run_stop) return Flow::run_stop;
        --w.nesting_level;
    }
    if (move_out_level(c) == Flow::run_stop) return Flow::run_stop;
    --w.nesting_level;
    if (w.top() > 0) --w.top();  // the open marker
    w.last_code = code_close;
    return Flow::go_on;
}

}  // namespace

Flow convert_operator(Compilation& c, std::string& text, int position) {
    const char character = text[static_cast<std::size_t>(position - 1)];
    switch (character) {
        case '*': {
            const auto next = static_cast<std::size_t>(position);  // position p + 1
            if (position < statement_text_positions && next < text.size() && text[next] == '*') {
                text[next] = ' ';
                return push_waiting(c, code_power);
            }
            return binary(c, code_multiply);
        }
        case '-':
            // A sign unless a symbol, a constant or a ")" stands just before it.
            if (is_operand_code(c.work.last_code) || c.work.last_code == code_close) {
                return binary(c, code_subtract);
            }
            return push_waiting(c, code_unary_minus);
        case '(':
            return open_parenthesis(c);
        case ')':
            return close_parenthesis(c, position);
        default:
            return binary(c, binary_code(character));
    }
}

Flow push_function(Compilation& c, int function_code) { return push_waiting(c, function_code); }

Flow push_fluid(Compilation& c, int fluid_code) {
    if (push_waiting(c, fluid_code) == Flow::run_stop) return Flow::run_stop;
    return open_level(c, LevelOpener::fluid_prefix);
}

Flow finish_conversion(Compilation& c) {
    StatementWork& w = c.work;
    if (w.open_count > 0) return c.fail(close_parenthesis_missing_text);
    for (; w.nesting_level >= 1; --w.nesting_level) {
        if (move_out_level(c) == Flow::run_stop) return Flow::run_stop;
    }
    w.nesting_level = 1;
    if (!operands_match(c.out)) return c.fail(operands_mismatch_text);
    return Flow::go_on;
}

bool operands_match(const CompiledStatement& compiled) {
    if (compiled.rpn_count == 0) return true;
    int values = 0;
    for (int i = 0; i < compiled.rpn_count; ++i) {
        const int code = compiled.rpn_list[static_cast<std::size_t>(i)];
        if (is_operand_code(code)) {
            ++values;
        } else if (is_binary_code(code)) {
            if (values < 2) return false;
            --values;
        } else if (!is_unary_code(code) || values < 1) {
            return false;
        }
    }
    return values == 1;
}

}  // namespace karvex
