// The three lists of one compiled statement, as the expression compiler
// leaves them for the emitter. Each has a fixed capacity.
#pragma once

#include <array>

#include "expr/token_codes.hpp"
#include "text/fixed_text.hpp"

namespace karvex {

// A symbol name or constant text of a list: 8 characters, blank-filled.
using Name = Fixed<name_width>;

struct CompiledStatement {
    std::array<Name, max_symbols> symbol_list;
    int symbol_count = 0;
    std::array<Name, max_constants> constant_list;
    int constant_count = 0;
    std::array<int, max_codes> rpn_list{};
    int rpn_count = 0;

    // Every slot blank, every code 0, every count 0: the lists as each
    // statement starts them.
    void clear() {
        for (Name& name : symbol_list) name.blank();
        for (Name& text : constant_list) text.blank();
        rpn_list.fill(0);
        symbol_count = constant_count = rpn_count = 0;
    }
};

}  // namespace karvex
