// The three lists of one compiled statement, as the expression compiler
// leaves them for the emitter. Each has a fixed capacity.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace karvex {

inline constexpr int max_symbols = 9;
inline constexpr int max_constants = 19;
inline constexpr int max_codes = 70;
inline constexpr int name_width = 8;

struct CompiledStatement {
    std::array<std::string, max_symbols> symbol_list;      // 8 characters each
    int symbol_count = 0;
    std::array<std::string, max_constants> constant_list;  // 8 characters each
    int constant_count = 0;
    std::array<int, max_codes> rpn_list{};
    int rpn_count = 0;

    CompiledStatement() { clear(); }
    void clear() {
        for (std::string& name : symbol_list) blank(name);
        for (std::string& text : constant_list) blank(text);
        rpn_list.fill(0);
        symbol_count = constant_count = rpn_count = 0;
    }

private:
    // Eight blanks, in place when the slot already holds eight characters.
    static void blank(std::string& slot) {
        if (slot.size() == name_width) {
            std::memcpy(&slot[0], "        ", name_width);
        } else {
            slot.assign(name_width, ' ');
        }
    }
};

}  // namespace karvex
