// The token codes of a compiled expression and the three fixed name tables.
// Every code is written into the library unchanged, so the values are part of
// the library format.
#pragma once

#include <array>
#include <string_view>

namespace karvex {

// The capacities of a compiled statement's lists, and the width of a name or
// constant in them. The ranges of the symbol and constant codes below are
// as wide as the lists are long.
inline constexpr int max_symbols = 9;
inline constexpr int max_constants = 19;
inline constexpr int max_codes = 70;
inline constexpr int name_width = 8;

// Token codes. A lower operator, function or fluid code binds tighter.
inline constexpr int code_none = 0;             // no token yet in the statement
// 1-5: fluid code, the place of the fluid-type name in fluid_table.
inline constexpr int function_code_base = 10;   // 11-14: 10 + place in function_table
inline constexpr int code_unary_minus = 15;
inline constexpr int code_power = 21;
inline constexpr int code_multiply = 22;
inline constexpr int code_divide = 23;
inline constexpr int code_add = 24;
inline constexpr int code_subtract = 25;
inline constexpr int decimal_code_base = 30;    // 31-49: 30 + place in constant_list
inline constexpr int integer_code_base = 50;    // 51-69: 50 + place in constant_list
inline constexpr int symbol_code_base = 80;     // 81-89: 80 + place in symbol_list
inline constexpr int code_open = 91;            // "(" held on an operator stack
inline constexpr int code_close = 92;           // never stored: last_code after ")"
inline constexpr int code_calc = 99;            // "CALC" as the statement's last token

// Symbol table: the known symbol names, in ascending order of character codes
// with a shorter name extended by blanks. It only decides whether a new symbol
// draws a warning; the place of a name enters no code.
inline constexpr std::array<std::string_view, 43> symbol_table{
    "AREA",   "AREAH",    "AREAL",   "AREAW",  "CAP",    "CAPACITY", "CAPFLOW", "CAPREF", "DENS",
    "DENSITY", "DIA",     "DIA1",    "DIA2",   "DIAMETER", "DTMP",   "DTMP2",   "DUTY",   "FLOW2",
    "FLOWRATE", "HEAD",   "HEIGHT",  "HGT",    "HGT1",   "HGT2",     "JPRES",   "LENGTH", "LTH",
    "MWGT",   "NITEMS",   "POWER",   "PRES",   "PRES2",  "PRESSURE", "PWRDRVR", "RAT",    "SPGR",
    "TMP",    "TMP2",     "VISCOS",  "VOL",    "VOLUME", "WIDTH",    "WTH"};

// Function table: function code = 10 + place.
inline constexpr std::array<std::string_view, 4> function_table{"SQRT", "ALOG", "ALOG10", "EXP"};
inline constexpr int max_function_name = 6;  // a longer symbol is never a function

// Fluid-type table: fluid code = place. A prefix is the name and ":".
inline constexpr std::array<std::string_view, 5> fluid_table{"LIQ", "GAS", "STM", "RLF", "SLR"};
inline constexpr int fluid_name_length = 3;

inline constexpr std::string_view calc_name = "CALC";


// What each code is. A fluid code is the place of a fluid-type name, a
// function code 10 plus the place of a function name, a constant code 30 (a
// decimal point in the text) or 50 (digits only) plus the constant's place in
// constant_list, a symbol code 80 plus its place in symbol_list.
constexpr bool is_fluid_code(int code) { return code >= 1 && code <= static_cast<int>(fluid_table.size()); }
constexpr bool is_function_code(int code) {
    return code > function_code_base && code <= function_code_base + static_cast<int>(function_table.size());
}
constexpr bool is_decimal_code(int code) {
    return code > decimal_code_base && code <= decimal_code_base + max_constants;
}
constexpr bool is_integer_code(int code) {
    return code > integer_code_base && code <= integer_code_base + max_constants;
}
constexpr bool is_symbol_code(int code) { return code > symbol_code_base && code <= symbol_code_base + max_symbols; }
// The code of the constant at `place` (from 1) of constant_list.
constexpr int constant_code(bool decimal, int place) { return (decimal ? decimal_code_base : integer_code_base) + place; }
// A value of the expression: a symbol, a constant, or "CALC".
constexpr bool is_operand_code(int code) {
    return is_decimal_code(code) || is_integer_code(code) || is_symbol_code(code) || code == code_calc;
}
constexpr bool is_binary_code(int code) { return code >= code_power && code <= code_subtract; }
// Unary minus, the functions and the fluid codes take one value and give one.
constexpr bool is_unary_code(int code) {
    return code == code_unary_minus || is_function_code(code) || is_fluid_code(code);
}

}  // namespace karvex
