// The working storage of one statement, shared by the scanner and the RPN
// conversion, and the guarded steps that add to the compiled lists. A fresh
// StatementWork is made for every statement; nothing passes from one
// statement to the next.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "expr/compiled_statement.hpp"
#include "expr/token_codes.hpp"
#include "run/flow.hpp"
#include "run/reporter.hpp"

namespace karvex {

inline constexpr int max_levels = 10;         // nesting levels of one statement
inline constexpr int max_stack_entries = 70;  // entries on one level's operator stack

// What opened a nesting level. Level 1 is the statement itself; "(" and a
// fluid prefix each open one above the current level.
enum class LevelOpener { statement, parenthesis, fluid_prefix };

struct StatementWork {
    std::string token = std::string(name_width, ' ');  // the symbol or constant being accumulated
    int token_length = 0;
    bool in_symbol = false;
    bool in_constant = false;
    bool decimal_seen = false;

    // One operator stack per nesting level; index 0 is level 1.
    std::array<std::array<int, max_stack_entries>, max_levels> stacks{};
    std::array<int, max_levels> stack_top{};
    std::array<LevelOpener, max_levels> opened_by{};
    int nesting_level = 1;
    int open_count = 0;    // "(" read and not yet closed
    int last_code = code_none;

    // Back to between tokens: blank buffer, no flags.
    void clear_token();
    // The current level's stack entries and count.
    int& top() { return stack_top[static_cast<std::size_t>(nesting_level - 1)]; }
    std::array<int, max_stack_entries>& stack() {
        return stacks[static_cast<std::size_t>(nesting_level - 1)];
    }
};

// One statement being compiled: its working storage, the lists it fills and
// where its messages go.
struct Compilation {
    StatementWork work;
    CompiledStatement& out;
    Reporter& reporter;

    // Reports an error that ends the statement and stops the run.
    Flow fail(std::string_view text);
};

// Each fixed capacity of the compiled lists is guarded here and nowhere else.

// Appends one code to rpn_list (at most 70).
Flow emit_code(Compilation& c, int code);
// Adds `name` to symbol_list (at most 9); `place` receives its place.
Flow add_symbol(Compilation& c, std::string_view name, int& place);
// Adds `text` to constant_list (at most 19); `place` receives its place.
Flow add_constant(Compilation& c, std::string_view text, int& place);

}  // namespace karvex
