// Evaluating an equation by its RPN codes: hand-computed values, the
// compiler's binding from the right among them, and every refused case.
#include <gtest/gtest.h>

#include <cmath>

#include "karvex_lib/evaluate.hpp"
#include "tools/lib_test_support.hpp"

namespace karvex::libtool {
namespace {

using Values = std::map<std::string, double>;

TEST(Evaluate, GivesHandComputedValues) {
    struct Row {
        const char* source;
        Values values;
        double expected;
    };
    const Row rows[] = {
        // Binding from the right: A-B-C is A - (B - C), A/B*C is A / (B * C).
        {"A-B-C", {{"A", 10}, {"B", 4}, {"C", 1}}, 7},
        {"A-B+C", {{"A", 10}, {"B", 4}, {"C", 1}}, 5},
        {"A/B/C", {{"A", 24}, {"B", 4}, {"C", 2}}, 12},
        {"A/B*C", {{"A", 24}, {"B", 2}, {"C", 3}}, 4},
        {"A**B**C", {{"A", 2}, {"B", 3}, {"C", 2}}, 512},
        // The usual result in the other order.
        {"A+B-C", {{"A", 10}, {"B", 4}, {"C", 1}}, 13},
        {"A*B/C", {{"A", 24}, {"B", 2}, {"C", 3}}, 16},
        // Unary minus and functions before a power are applied after it.
        {"-A**2", {{"A", 3}}, -9},
        {"SQRT(A)**2", {{"A", -3}}, 3},
        {"-A*B", {{"A", 3}, {"B", 2}}, -6},
        {"A*-B", {{"A", 3}, {"B", 2}}, -6},
        {"(A+B)-C", {{"A", 1}, {"B", 2}, {"C", 4}}, -1},
        {"A**-B", {{"A", 2}, {"B", 2}}, 0.25},
        {"SQRT(A)", {{"A", 2.25}}, 1.5},
        {"ALOG(A)", {{"A", std::exp(2.0)}}, 2},
        {"ALOG10(A)", {{"A", 1000}}, 3},
        {"EXP(A)", {{"A", 0}}, 1},
        {"AREA*(DIA+2.5)", {{"AREA", 2}, {"DIA", 0.5}}, 6},
        {"2*DIA+2.0", {{"DIA", 1.5}}, 5},
        {".5*5.", {}, 2.5},
        {"7", {}, 7},
        {"2.5*CALC", {{"CALC", 4}}, 10},
        {"CALC*A+CALC", {{"CALC", 3}, {"A", 2}}, 9},
        {"A**B", {{"A", -2}, {"B", 3}}, -8},
        {"A**B", {{"A", 0}, {"B", 2}}, 0},
        {"A**B", {{"A", 0}, {"B", 0}}, 1},
    };
    for (const Row& r : rows) {
        const CompiledStatement body = test::compile_infix(r.source);
        const Evaluation e = evaluate(body, r.values);
        ASSERT_TRUE(e.ok) << r.source << ": " << e.error;
        EXPECT_NEAR(e.value, r.expected, 1e-12 * std::max(1.0, std::fabs(r.expected))) << r.source;
    }
}

TEST(Evaluate, RefusesOrReportsInsteadOfANumber) {
    // `undefined`: no value at these values only, which a sweep shows as a
    // point without a value; otherwise the equation cannot be evaluated.
    struct Row {
        const char* source;
        Values values;
        bool undefined;
        std::string error;
    };
    const std::string overflow = "overflow: the result is beyond the range of a double";
    const std::vector<Row> rows = {
        {"DENS*LIQ:B", {{"DENS", 1}, {"B", 2}}, false,
         "it uses the fluid prefix LIQ: at RPN position 3, whose meaning belongs to the program that loads the "
         "library"},
        {"A+B*CALC", {{"A", 1}}, false, "no value given for B, CALC"},
        {"", {}, false, "the RPN list is empty"},
        {"A/B", {{"A", 1}, {"B", 0}}, true, "at RPN position 3 (code 23, division): division by zero"},
        {"ALOG(A)", {{"A", 0}}, true,
         "at RPN position 2 (code 12, function ALOG): logarithm of the value 0, which is not above zero"},
        {"ALOG10(A)", {{"A", -1}}, true,
         "at RPN position 2 (code 13, function ALOG10): logarithm of the value -1, which is not above zero"},
        {"SQRT(A)", {{"A", -0.5}}, true,
         "at RPN position 2 (code 11, function SQRT): square root of the negative value -0.5"},
        {"EXP(A)", {{"A", 1000}}, true, "at RPN position 2 (code 14, function EXP): " + overflow},
        {"A*B", {{"A", 1e200}, {"B", 1e200}}, true, "at RPN position 3 (code 22, multiplication): " + overflow},
        {"A**B", {{"A", -8}, {"B", 0.5}}, true,
         "at RPN position 3 (code 21, power): power of a negative value to a fractional exponent"},
        {"A**B", {{"A", 0}, {"B", -1}}, true,
         "at RPN position 3 (code 21, power): division by zero: zero to a negative power"},
        // The position is the place in the list, the code its value.
        {"(A+B)*C/(D-E)", {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 2}, {"E", 2}}, true,
         "at RPN position 9 (code 23, division): division by zero"},
    };
    for (const Row& r : rows) {
        const Evaluation e = evaluate(test::compile_infix(r.source), r.values);
        EXPECT_FALSE(e.ok) << r.source;
        EXPECT_EQ(e.undefined, r.undefined) << r.source;
        EXPECT_EQ(e.error, r.error) << r.source;
    }
    CompiledStatement malformed;
    malformed.rpn_count = 1;
    malformed.rpn_list[0] = 24;
    const Evaluation e = evaluate(malformed, {});
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.undefined);
    EXPECT_EQ(e.error, "the RPN list is not well formed: at RPN position 1 (code 24, addition): an operand is missing");
}

TEST(NeededNames, ListsSymbolsAndCalcInOrderOfFirstUse) {
    EXPECT_EQ(needed_names(test::compile_infix("B*A+B*CALC")), (std::vector<std::string>{"B", "A", "CALC"}));
    EXPECT_EQ(needed_names(test::compile_infix("2*3")), std::vector<std::string>{});
}

}  // namespace
}  // namespace karvex::libtool
