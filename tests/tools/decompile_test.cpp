// Writing a compiled expression back in infix: every grouping the compiler
// made is shown by parentheses, and compiling the text gives the same lists
// again, also where the text must end in CALC or in a function's name.
#include <gtest/gtest.h>

#include <set>

#include "karvex_lib/decompile.hpp"
#include "library/emit_equation.hpp"
#include "tools/lib_test_support.hpp"

namespace karvex::libtool {
namespace {

// The lists as the library holds them: constants shifted by the emitter.
CompiledStatement as_in_library(const std::string& infix) {
    int errors = 0;
    CompiledStatement s = test::compile_infix(infix, &errors);
    EXPECT_EQ(errors, 0) << infix;
    for (int i = 0; i < s.constant_count; ++i) shift_constant(s.constant_list[static_cast<std::size_t>(i)]);
    return s;
}

TEST(WriteInfix, MakesEveryGroupingExplicitAndCompilesBack) {
    struct Row {
        const char* source;
        const char* infix;
    };
    const Row rows[] = {
        // Binding from the right, and the usual result in the other order.
        {"A-B-C", "A - (B - C)"},
        {"A-B+C", "A - (B + C)"},
        {"A/B/C", "A / (B / C)"},
        {"A/B*C", "A / (B * C)"},
        {"A+B-C", "(A + B) - C"},
        {"A*B/C", "(A * B) / C"},
        {"A**B**C", "A ** (B ** C)"},
        // Unary minus and functions before a power are applied after it.
        {"-A**2", "-(A ** 2)"},
        {"SQRT(A)**2", "SQRT(A ** 2)"},
        {"(SQRT(A))**2", "(SQRT(A)) ** 2"},
        {"-A*B", "(-A) * B"},
        {"SQRT(HEAD)/2", "SQRT(HEAD) / 2"},
        {"A*-B", "A * (-B)"},
        {"A-(-B)", "A - (-B)"},
        {"-(A+B)", "-(A + B)"},
        {"A**-B", "A ** (-B)"},
        {"(A+B)-C", "(A + B) - C"},
        // Fluid prefixes govern what follows them on their level.
        {"DENS*LIQ:B", "DENS * (LIQ:B)"},
        {"LIQ:-DENS * SQRT(2 * HEAD)/3.5", "LIQ:(((-DENS) * SQRT(2 * HEAD)) / 3.5)"},
        {"(GAS:A)+B", "(GAS:A) + B"},
        {"ALOG10(A)+ALOG(B)-EXP(C)", "(ALOG10(A) + ALOG(B)) - EXP(C)"},
        // Constants as typed; 2 and 2.0 are two entries.
        {"2*DIA+2.0", "(2 * DIA) + 2.0"},
        {".5*5.+1234567*12345678", "(.5 * 5.) + (1234567 * 12345678)"},
        {"DENS", "DENS"},
        {"", ""},
        // CALC, and a symbol named like a function, are such only as the
        // last token: the text must end with them, outside parentheses.
        {"CALC", "CALC"},
        {"A+B*CALC", "A + B * CALC"},
        {"A*LIQ:B-CALC", "A * LIQ:B - CALC"},
        {"-CALC", "-CALC"},
        {"A*-CALC", "A * -CALC"},
        {"A*EXP", "A * EXP"},
        {"STM:CALC", "STM:CALC"},
        // A symbol named CALC must not end the text.
        {"(A+CALC)", "(A + CALC)"},
        {"A*(B+CALC)", "A * (B + CALC)"},
        {"CALC*A+CALC", "(CALC * A) + CALC"},
    };
    for (const Row& r : rows) {
        const CompiledStatement body = as_in_library(r.source);
        const std::optional<Infix> infix = write_infix(body);
        ASSERT_TRUE(infix.has_value()) << r.source;
        EXPECT_EQ(infix->text, r.infix) << r.source;
        EXPECT_TRUE(infix->exact) << r.source;
        // Only where CALC ends the text after an operation are groupings
        // left to the binding.
        const std::set<std::string> left_to_binding = {"A+B*CALC", "A*LIQ:B-CALC", "A*-CALC"};
        EXPECT_EQ(infix->all_grouped, left_to_binding.count(r.source) == 0) << r.source;
        // Independently of write_infix's own test: the text compiles back.
        int errors = 0;
        const CompiledStatement again = test::compile_infix(infix->text, &errors);
        EXPECT_EQ(errors, 0) << r.source;
        EXPECT_EQ(std::vector<int>(again.rpn_list.begin(), again.rpn_list.begin() + again.rpn_count),
                  std::vector<int>(body.rpn_list.begin(), body.rpn_list.begin() + body.rpn_count))
            << r.source;
    }
}

TEST(WriteInfix, DropsBlanksOnlyWhenTheTextWouldNotFitTwoCards) {
    // Six products of two long names: with blanks the text passes 144
    // positions, without them it fits.
    const std::string t = "(DIAMETER*PRESSURE)";
    const CompiledStatement body = as_in_library(t + "/" + t + "+" + t + "/" + t + "-" + t + "/" + t);
    const Infix infix = *write_infix(body);
    EXPECT_TRUE(infix.exact);
    EXPECT_EQ(infix.text,
              "(((DIAMETER*PRESSURE)/(DIAMETER*PRESSURE))+((DIAMETER*PRESSURE)/(DIAMETER*PRESSURE)))-"
              "((DIAMETER*PRESSURE)/(DIAMETER*PRESSURE))");
    EXPECT_EQ(write_infix(as_in_library("A*B+C"))->text, "(A * B) + C");
}

TEST(WriteInfix, LeavesGroupingsToTheBindingWhenParenthesesWouldNestTooDeeply) {
    // Fourteen terms of A*B nest eleven levels deep when every grouping is
    // written out; the compiler takes ten.
    std::string source;
    for (int i = 0; i < 14; ++i) source += std::string(i ? "+" : "") + "A*B";
    const Infix infix = *write_infix(as_in_library(source));
    EXPECT_TRUE(infix.exact);
    EXPECT_FALSE(infix.all_grouped);
    std::string expected;
    for (int i = 0; i < 13; ++i) expected += "(A * B) + ";
    EXPECT_EQ(infix.text, expected + "A * B");
}

TEST(WriteInfix, SaysWhenNoTextGivesTheCodesBack) {
    // A list no source can give: CALC before another operand.
    CompiledStatement body;
    body.symbol_count = 1;
    body.symbol_list[0] = "A       ";
    body.rpn_count = 3;
    body.rpn_list[0] = 99;
    body.rpn_list[1] = 81;
    body.rpn_list[2] = 24;
    const Infix infix = *write_infix(body);
    EXPECT_EQ(infix.text, "CALC + A");
    EXPECT_FALSE(infix.exact);
}

TEST(BuildTree, RefusesListsThatAreNotWellFormed) {
    struct Row {
        const char* what;
        std::vector<int> codes;
        std::string fault;
    };
    const std::vector<Row> rows = {
        {"operator without operands", {81, 24}, "at RPN position 2 (code 24, addition): an operand is missing"},
        {"function without operand", {11}, "at RPN position 1 (code 11, function SQRT): its operand is missing"},
        {"two values left", {81, 81}, "2 values are left at the end of the list"},
        {"open marker", {81, 91}, "at RPN position 2 (code 91, no token code)"},
        {"symbol not in the list", {82}, "at RPN position 1 (code 82, symbol 2, not in the list)"},
        {"constant not in the list", {51}, "at RPN position 1 (code 51, integer constant 1, not in the list)"},
    };
    for (const Row& r : rows) {
        CompiledStatement body;
        body.symbol_count = 1;
        body.symbol_list[0] = "A       ";
        body.rpn_count = static_cast<int>(r.codes.size());
        for (std::size_t i = 0; i < r.codes.size(); ++i) body.rpn_list[i] = r.codes[i];
        std::string fault;
        EXPECT_FALSE(build_tree(body, &fault).has_value()) << r.what;
        EXPECT_EQ(fault, r.fault) << r.what;
        EXPECT_FALSE(write_infix(body).has_value()) << r.what;
    }
}

TEST(CodeMeaning, NamesEveryKindOfCode) {
    const CompiledStatement body = as_in_library("AREA*2.5+7");
    struct Row {
        int code;
        const char* meaning;
    };
    const Row rows[] = {{1, "fluid prefix LIQ:"},     {5, "fluid prefix SLR:"},  {11, "function SQRT"},
                        {13, "function ALOG10"},      {14, "function EXP"},      {15, "unary minus"},
                        {21, "power"},                {22, "multiplication"},    {23, "division"},
                        {24, "addition"},             {25, "subtraction"},       {31, "decimal constant 2.5"},
                        {52, "integer constant 7"},   {81, "symbol AREA"},       {99, "CALC"},
                        {0, "no token code"},         {92, "no token code"},     {6, "no token code"}};
    for (const Row& r : rows) EXPECT_EQ(code_meaning(r.code, body), r.meaning) << r.code;
}

}  // namespace
}  // namespace karvex::libtool
