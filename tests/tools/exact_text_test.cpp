// The shortest text of a compiled expression: only the parentheses the
// compiler's binding needs, proven by compiling it; every statement the
// compiler accepts has one; and where no text gives the lists back, why.
#include <gtest/gtest.h>

#include <random>

#include "karvex_lib/exact_text.hpp"
#include "library/emit_equation.hpp"
#include "tools/lib_test_support.hpp"

namespace karvex::libtool {
namespace {

// The lists as the library holds them (constants shifted by the emitter);
// no value when the compiler refuses the text.
std::optional<CompiledStatement> library_body(const std::string& source) {
    int errors = 0;
    CompiledStatement s = test::compile_infix(source, &errors);
    if (errors != 0) return std::nullopt;
    for (int i = 0; i < s.constant_count; ++i) shift_constant(s.constant_list[static_cast<std::size_t>(i)]);
    return s;
}

bool same_lists(const CompiledStatement& a, const CompiledStatement& b) {
    if (a.symbol_count != b.symbol_count || a.constant_count != b.constant_count || a.rpn_count != b.rpn_count)
        return false;
    for (int i = 0; i < a.symbol_count; ++i)
        if (a.symbol_list[static_cast<std::size_t>(i)] != b.symbol_list[static_cast<std::size_t>(i)]) return false;
    for (int i = 0; i < a.constant_count; ++i)
        if (a.constant_list[static_cast<std::size_t>(i)] != b.constant_list[static_cast<std::size_t>(i)]) return false;
    for (int i = 0; i < a.rpn_count; ++i)
        if (a.rpn_list[static_cast<std::size_t>(i)] != b.rpn_list[static_cast<std::size_t>(i)]) return false;
    return true;
}

TEST(WriteExact, WritesOnlyTheParenthesesTheBindingNeeds) {
    struct Row {
        const char* source;
        const char* exact;
    };
    const Row rows[] = {
        // Runs group from the right; the other order needs none either.
        {"A-(B-C)", "A-B-C"},
        {"(A-B)-C", "(A-B)-C"},
        {"(A*B)/C", "A*B/C"},
        {"A/(B*C)", "A/B*C"},
        {"(A/B)*C", "(A/B)*C"},
        {"A+(B*C)", "A+B*C"},
        {"(A+B)*C", "(A+B)*C"},
        {"A**(B**C)", "A**B**C"},
        {"(A**B)**C", "(A**B)**C"},
        {"A**(B*C)", "A**(B*C)"},
        {"(A*B)+(C*D)", "A*B+C*D"},
        {"((A+B)-C)-D", "(A+B-C)-D"},
        {"(A+B)-C", "A+B-C"},
        // A sign or a function takes what follows up to an operator but a power.
        {"-(A**2)", "-A**2"},
        {"(-A)**2", "(-A)**2"},
        {"(-A)*B", "-A*B"},
        {"-(A*B)", "-(A*B)"},
        {"A*(-B)", "A*-B"},
        {"A**(-B)", "A**-B"},
        {"SQRT(A)**2", "SQRT(A**2)"},
        {"(SQRT(A))**2", "(SQRT(A))**2"},
        {"SQRT(HEAD)/2", "SQRT(HEAD)/2"},
        // ... so a sign may follow a function's name, and a power its parentheses.
        {"SQRT(-A)", "SQRT-A"},
        {"EXP(-A*B)", "EXP(-A*B)"},
        {"EXP(-(A*B))", "EXP-(A*B)"},
        {"SQRT((A+B)**2)", "SQRT(A+B)**2"},
        {"ALOG((SQRT(A))**B)*2", "ALOG(SQRT(A))**B*2"},
        {"SQRT(LIQ:A)**EXP", "SQRT(LIQ:A)**EXP"},
        {"2*EXP-EXP", "2*EXP-EXP"},
        // A fluid prefix takes everything to the end of its parentheses.
        {"LIQ:(A*B)+C", "LIQ:A*B+C"},
        {"(GAS:A)+B", "(GAS:A)+B"},
        {"A*(LIQ:B)+C", "A*(LIQ:B)+C"},
        {"A**RLF:(B+C)", "A**RLF:B+C"},
        {"SQRT(STM:A+B)*C", "SQRT(STM:A+B)*C"},
        {"LIQ:-DENS * SQRT(2 * HEAD)/3.5", "LIQ:-DENS*SQRT(2*HEAD)/3.5"},
        // "-" after ")" is a subtraction.
        {"(A*B)-(C)", "A*B-C"},
        // CALC, and a name of a function, only as the last token; a symbol
        // named CALC there is put in parentheses, unless met before.
        {"A*CALC", "A*CALC"},
        {"A+(B*CALC)", "A+B*(CALC)"},
        {"CALC*A+CALC", "CALC*A+CALC"},
        {"A*EXP", "A*EXP"},
        {"CALC", "CALC"},
        {"2 * DIA + 2.0", "2*DIA+2.0"},
        {"", ""},
    };
    for (const Row& r : rows) {
        const std::optional<CompiledStatement> body = library_body(r.source);
        ASSERT_TRUE(body.has_value()) << r.source;
        const ExactText e = write_exact(*body);
        EXPECT_TRUE(e.exact) << r.source << ": " << e.why;
        EXPECT_EQ(e.text, r.exact) << r.source;
        EXPECT_EQ(e.why, "") << r.source;
        // Independently of write_exact's own proof: the text compiles back.
        const std::optional<CompiledStatement> again = library_body(r.exact);
        ASSERT_TRUE(again.has_value()) << r.exact;
        EXPECT_TRUE(same_lists(*again, *body)) << r.source << " -> " << r.exact;
    }
}

TEST(WriteExact, FindsATextWhereEveryGroupingWrittenOutDoesNotFit) {
    // The walkthrough's equation: 11 levels once every grouping is written out.
    const std::string source = "Y1+CAPFLOW**(5.**5.-5.-JPRES+Y1**RLF:(.5+144+Y1+Y1*5.+JPRES**JPRES))";
    const ExactText e = write_exact(*library_body(source));
    ASSERT_TRUE(e.exact) << e.why;
    EXPECT_EQ(e.text, "Y1+CAPFLOW**(5.**5.-5.-JPRES+Y1**RLF:.5+144+Y1+Y1*5.+JPRES**JPRES)");
    EXPECT_EQ(e.levels, 3);
}

TEST(WriteExact, SplitsATextLongerThanACardAtTheContinuationCard) {
    std::string source = "A";
    while (source.size() < 100) source += "*AREA+DIA";
    const ExactText e = write_exact(*library_body(source));
    ASSERT_TRUE(e.exact) << e.why;
    const std::vector<std::string> cards = card_texts(e.text);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].size(), 72u);
    EXPECT_EQ(cards[0] + cards[1], e.text);
}

TEST(WriteExact, SaysWhyNoTextGivesTheListsBack) {
    struct Row {
        const char* what;
        std::vector<int> codes;
        std::vector<const char*> symbols;
        std::vector<const char*> constants;
        std::string why;
    };
    const std::vector<Row> rows = {
        {"CALC before another operand",
         {99, 81, 24},
         {"A"},
         {},
         "CALC (code 99) is read only as the last token of the text, outside parentheses"},
        {"CALC inside parentheses",
         {81, 82, 99, 24, 22},
         {"A", "B"},
         {},
         "CALC (code 99) is read only as the last token of the text, outside parentheses"},
        {"a function's name not last",
         {81, 82, 24},
         {"EXP", "B"},
         {},
         "the symbol EXP is read as the function EXP before an operator: only the last token of the text can be "
         "that symbol"},
        {"symbols out of order",
         {82, 81, 24},
         {"A", "B"},
         {},
         "the codes use the symbols in another order than the symbol list holds them"},
        {"constants out of order",
         {32, 31, 24},
         {},
         {"1.5", "2.5"},
         "the codes use the constants in another order than the constant list holds them"},
        {"a symbol no code uses", {81}, {"A", "B"}, {}, "the symbol list holds 2 names, and the codes use 1"},
        {"a symbol listed twice", {81, 82, 24}, {"A", "A"}, {}, "the symbol list holds A twice"},
        {"a constant listed twice", {31, 32, 24}, {}, {"2.5", "2.5"}, "the constant list holds 2.5 twice"},
        {"an integer code for a decimal text",
         {51},
         {},
         {"2.5"},
         "constant 1 (2.5) has code 51, which is for a constant without a decimal point"},
        {"a name the scanner cannot read",
         {81},
         {"a"},
         {},
         "compiling the shortest text stops: SYMBOL in column:    1 is not recognized"},
        {"not well formed",
         {81, 24},
         {"A"},
         {},
         "the RPN list is not well formed: at RPN position 2 (code 24, addition): an operand is missing"},
    };
    for (const Row& r : rows) {
        CompiledStatement body;
        body.clear();
        body.symbol_count = static_cast<int>(r.symbols.size());
        for (std::size_t i = 0; i < r.symbols.size(); ++i) body.symbol_list[i] = r.symbols[i];
        body.constant_count = static_cast<int>(r.constants.size());
        for (std::size_t i = 0; i < r.constants.size(); ++i) {
            body.constant_list[i] = r.constants[i];
            shift_constant(body.constant_list[i]);
        }
        body.rpn_count = static_cast<int>(r.codes.size());
        for (std::size_t i = 0; i < r.codes.size(); ++i) body.rpn_list[i] = r.codes[i];
        const ExactText e = write_exact(body);
        EXPECT_FALSE(e.exact) << r.what;
        EXPECT_EQ(e.why, r.why) << r.what;
    }
}

TEST(WriteExact, SaysWhenTheShortestTextIsTooLongOrTooDeep) {
    // 35 operands in a run that groups from the left: every pair needs its
    // parentheses, 34 of them nested.
    CompiledStatement body;
    body.clear();
    body.symbol_count = 1;
    body.symbol_list[0] = "A";
    body.rpn_list[0] = 81;
    body.rpn_count = 1;
    for (int i = 0; i < 11; ++i) {
        body.rpn_list[static_cast<std::size_t>(body.rpn_count++)] = 81;
        body.rpn_list[static_cast<std::size_t>(body.rpn_count++)] = 25;
    }
    ExactText e = write_exact(body);
    EXPECT_FALSE(e.exact);
    EXPECT_EQ(e.why, "the shortest text needs 11 levels of parentheses and fluid prefixes, more than 10");
    // A run of "-" from the right takes no parentheses, but 35 names of 8 letters do not fit two cards.
    body.clear();
    body.symbol_count = 9;
    const char* names[] = {"AREAW", "CAPACITY", "CAPFLOW", "DIAMETER", "FLOWRATE", "PRESSURE", "PWRDRVR", "VISCOS", "DENSITY"};
    for (int i = 0; i < 9; ++i) body.symbol_list[static_cast<std::size_t>(i)] = names[i];
    for (int i = 0; i < 18; ++i) body.rpn_list[static_cast<std::size_t>(body.rpn_count++)] = 81 + i % 9;
    for (int i = 0; i < 17; ++i) body.rpn_list[static_cast<std::size_t>(body.rpn_count++)] = 25;
    e = write_exact(body);
    EXPECT_FALSE(e.exact);
    EXPECT_EQ(e.why.rfind("the shortest text takes ", 0), 0u) << e.why;
    EXPECT_NE(e.why.find("more than the 144 of an expression card and a continuation card"), std::string::npos);
}

// Statements drawn from the language's tokens at random, kept where the
// compiler accepts them: each has a text that gives its lists back, since
// its own source is one. Counted, so that a generator that stopped making
// accepted statements fails too.
TEST(WriteExact, EveryStatementTheCompilerAcceptsHasOne) {
    const std::vector<std::string> operands = {"A", "DENS", "B", "CALC", "EXP", "2", "2.5", ".5", "7", "AREA"};
    const std::vector<std::string> operators = {"+", "-", "*", "/", "**"};
    const std::vector<std::string> prefixes = {"-", "SQRT(", "ALOG(", "LIQ:", "GAS:", "(", "(", "-("};
    std::mt19937 rng(20261225);
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    int accepted = 0;
    int exact = 0;
    for (int round = 0; round < 60000; ++round) {
        std::string text;
        int open = 0;
        const int terms = 1 + static_cast<int>(rng() % 9);
        for (int t = 0; t < terms; ++t) {
            while (rng() % 3 == 0) {
                const std::string p = pick(prefixes);
                text += p;
                open += p.back() == '(' ? 1 : 0;
            }
            text += pick(operands);
            while (open > 0 && rng() % 3 == 0) {
                text += ")";
                --open;
            }
            if (t + 1 < terms) text += pick(operators);
        }
        text += std::string(static_cast<std::size_t>(open), ')');
        if (text.size() > 144) continue;
        const std::optional<CompiledStatement> body = library_body(text);
        if (!body) continue;
        ++accepted;
        const ExactText e = write_exact(*body);
        EXPECT_TRUE(e.exact) << text << ": " << e.why;
        if (!e.exact) continue;
        ++exact;
        EXPECT_LE(e.text.size(), text.size()) << text << " -> " << e.text;
        const std::optional<CompiledStatement> again = library_body(e.text);
        EXPECT_TRUE(again && same_lists(*again, *body)) << text << " -> " << e.text;
    }
    EXPECT_GT(accepted, 20000);
    EXPECT_EQ(exact, accepted);
    std::cout << exact << " of " << accepted << " accepted statements have an exact text\n";
}

}  // namespace
}  // namespace karvex::libtool
