// The binding warning on statements as the expression compiler compiles
// them: a warning exactly where the compiled grouping and the conventional
// reading may give different values, at the operator where they part, with
// both readings written out; none where they are equal for all values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "expr/compile_statement.hpp"
#include "karvex_lint/binding.hpp"
#include "lint/lint_support.hpp"
#include "support/recording.hpp"

namespace karvex::lint {
namespace {

struct Row {
    const char* statement;
    int position;         // 0: no warning
    const char* message;  // the readings, before "; write the parentheses you mean"
};

std::vector<BindingFinding> findings_of(const std::string& text) {
    StatementText statement(text);
    const StatementText before = statement;
    CompiledStatement compiled;
    karvex::test::RecordingReporter reporter;
    EXPECT_EQ(compile_statement(statement, statement_positions, compiled, reporter), Flow::go_on) << text;
    return binding_findings(before, statement_positions, compiled);
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        // Equal for all values: no warning.
        {"A+B+C", 0, ""},
        {"A*B*C", 0, ""},
        {"A*B/C", 0, ""},
        {"A+B-C", 0, ""},
        {"A*B+C", 0, ""},
        {"A+B*C", 0, ""},
        {"A-B*C", 0, ""},
        {"A**B**C", 0, ""},
        {"A**B*C", 0, ""},
        {"A*B**C*D", 0, ""},
        {"A-(B-C)", 0, ""},
        {"(A-B)-C", 0, ""},
        {"-A**2", 0, ""},
        {"-A*B", 0, ""},
        {"A*-B*C", 0, ""},
        {"A**-B**C", 0, ""},
        {"-(A+B)", 0, ""},
        {"SQRT(A)*B", 0, ""},
        {"DENS*LIQ:A+B", 0, ""},
        {"2 * DIA + 2.0", 0, ""},
        {"CALC", 0, ""},
        // A run of one operator, or an operator followed by a tighter one.
        {"A-B-C", 2, "A-B-C is compiled as A - (B - C); the conventional reading is (A - B) - C"},
        {"A-B+C", 2, "A-B+C is compiled as A - (B + C); the conventional reading is (A - B) + C"},
        {"A/B/C", 2, "A/B/C is compiled as A / (B / C); the conventional reading is (A / B) / C"},
        {"A/B*C", 2, "A/B*C is compiled as A / (B * C); the conventional reading is (A / B) * C"},
        {"A / B ** 2 * C", 3,
         "A/B**2*C is compiled as A / ((B ** 2) * C); the conventional reading is (A / (B ** 2)) * C"},
        // Unary minus and power in mixed runs.
        {"-A-B-C", 3, "-A-B-C is compiled as (-A) - (B - C); the conventional reading is ((-A) - B) - C"},
        {"A--B-C", 2, "A--B-C is compiled as A - ((-B) - C); the conventional reading is (A - (-B)) - C"},
        {"A-B**2-C", 2,
         "A-B**2-C is compiled as A - ((B ** 2) - C); the conventional reading is (A - (B ** 2)) - C"},
        {"A+B-C-D", 4, "A+B-C-D is compiled as (A + B) - (C - D); the conventional reading is ((A + B) - C) - D"},
        // A function applied after a power that follows it.
        {"SQRT(A)**2", 1, "SQRT(A)**2 is compiled as SQRT(A ** 2); the conventional reading is SQRT(A) ** 2"},
        {"EXP(A)**B*C", 1, "EXP(A)**B is compiled as EXP(A ** B); the conventional reading is EXP(A) ** B"},
        // Inside parentheses, a function or a fluid prefix: only that part.
        {"X*(A-B-C)", 5, "A-B-C is compiled as A - (B - C); the conventional reading is (A - B) - C"},
        {"ALOG10(A)-B-C", 10, "ALOG10(A)-B-C is compiled as ALOG10(A) - (B - C); the conventional reading is "
                              "(ALOG10(A) - B) - C"},
        {"SQRT(A/B/C)", 7, "A/B/C is compiled as A / (B / C); the conventional reading is (A / B) / C"},
        {"GAS:A-B-C", 6, "A-B-C is compiled as A - (B - C); the conventional reading is (A - B) - C"},
        {"((A))-B-C", 6, "((A))-B-C is compiled as A - (B - C); the conventional reading is (A - B) - C"},
        {"X*((A)-B-(C))", 7, "(A)-B-(C) is compiled as A - (B - C); the conventional reading is (A - B) - C"},
    };
    return table;
}

TEST(Binding, WarnsExactlyWhereTheReadingsDiffer) {
    for (const Row& row : rows()) {
        const std::vector<BindingFinding> got = findings_of(row.statement);
        if (row.position == 0) {
            EXPECT_TRUE(got.empty()) << row.statement << ": " << (got.empty() ? "" : got[0].message);
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << row.statement;
        EXPECT_EQ(got[0].position, row.position) << row.statement;
        EXPECT_EQ(got[0].message, std::string(row.message) + "; write the parentheses you mean") << row.statement;
    }
}

// The rule keeps the room of its lists from one statement to the next:
// over the table in turn, one way and back, short statements after long ones,
// it finds what it finds in each statement alone.
TEST(Binding, OneRuleOverManyStatementsFindsWhatEachGivesAlone) {
    std::vector<std::string> statements = {"(A-B-C)*(D/E/F)-SQRT(A/B/C)**2*GAS:(A-B-C)/X/Y/Z"};
    for (const Row& row : rows()) statements.push_back(row.statement);
    const std::size_t count = statements.size();
    for (std::size_t i = count; i-- > 0;) statements.push_back(statements[i]);
    BindingRule rule;
    for (const std::string& text : statements) {
        StatementText statement(text);
        const StatementText before = statement;
        CompiledStatement compiled;
        karvex::test::RecordingReporter reporter;
        ASSERT_EQ(compile_statement(statement, statement_positions, compiled, reporter), Flow::go_on) << text;
        const std::vector<BindingFinding> alone = findings_of(text);
        const std::vector<BindingFinding>& got = rule.findings(before, statement_positions, compiled);
        ASSERT_EQ(got.size(), alone.size()) << text;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].position, alone[k].position) << text;
            EXPECT_EQ(got[k].message, alone[k].message) << text;
        }
    }
}

// A statement of the generated table: runs of every operator over names
// and numbers, signs, parentheses, functions and fluid prefixes, with
// blanks here and there.
std::string generated_statement(std::mt19937& rng) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const operands[] = {"A", "B", "C", "DENS", "X1", "2", "0.5", "62.4", "3."};
    static const char* const operators[] = {"+", "-", "*", "/", "**"};
    static const char* const functions[] = {"SQRT", "EXP", "ALOG", "ALOG10"};
    static const char* const fluids[] = {"LIQ", "GAS"};
    std::string text;
    auto blank = [&] {
        if (pick(4) == 0) text += ' ';
    };
    std::function<void(int)> sum = [&](int depth) {
        const int terms = 1 + pick(depth == 0 ? 7 : 4);
        for (int t = 0; t < terms; ++t) {
            if (t > 0) {
                blank();
                text += operators[pick(5)];
                blank();
            }
            if (pick(6) == 0) text += '-';
            const int kind = depth < 2 ? pick(8) : 0;
            if (kind == 1) {
                text += '(';
                if (pick(4) == 0) {
                    text += fluids[pick(2)];
                    text += ':';
                }
                sum(depth + 1);
                text += ')';
            } else if (kind == 2) {
                text += functions[pick(4)];
                text += '(';
                sum(depth + 1);
                text += ')';
            } else {
                text += operands[pick(9)];
            }
        }
    };
    sum(0);
    return text;
}

// The rule keeps its room from one statement to the next: what it finds
// with the room of every statement before is what a fresh rule finds, for
// every statement of the table and of a generated one.
TEST(Binding, RoomKeptFromStatementToStatementChangesNoFinding) {
    std::vector<std::string> statements;
    for (const Row& row : rows()) statements.push_back(row.statement);
    std::mt19937 rng(20261224);
    for (int i = 0; i < 4000; ++i) statements.push_back(generated_statement(rng));
    BindingRule rule;
    int compiled_count = 0;
    int with_findings = 0;
    int below_the_top = 0;  // findings inside a part of the statement
    for (const std::string& text : statements) {
        if (text.size() > static_cast<std::size_t>(statement_positions)) continue;
        StatementText statement(text);
        const StatementText before = statement;
        CompiledStatement compiled;
        karvex::test::RecordingReporter reporter;
        if (compile_statement(statement, statement_positions, compiled, reporter) != Flow::go_on) continue;
        ++compiled_count;
        const std::vector<BindingFinding> fresh = binding_findings(before, statement_positions, compiled);
        const std::vector<BindingFinding>& got = rule.findings(before, statement_positions, compiled);
        ASSERT_EQ(got.size(), fresh.size()) << text;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].position, fresh[k].position) << text;
            EXPECT_EQ(got[k].message, fresh[k].message) << text;
        }
        with_findings += got.empty() ? 0 : 1;
        for (const BindingFinding& f : got) below_the_top += f.message.find(text + " is compiled") == 0 ? 0 : 1;
    }
    // The table reaches what it is for: most statements compile, and many
    // draw the warning, at the top and inside a part, many do not.
    EXPECT_GT(compiled_count, 2000);
    EXPECT_GT(with_findings, compiled_count / 4);
    EXPECT_LT(with_findings, compiled_count);
    EXPECT_GT(below_the_top, 200);
}

// Whole sources of twelve generated equations: the lint says of each
// equation what it says of it in a source of its own, at the same columns,
// so that nothing the rule keeps from one equation reaches the next.
TEST(Binding, EachEquationOfASourceWarnsAsItDoesAlone) {
    std::mt19937 rng(20261225);
    int binding_warnings = 0;
    for (int source = 0; source < 200; ++source) {
        std::vector<std::string> cards;
        std::vector<Diagnostic> alone;  // line numbers those of the whole source
        while (cards.size() < 24) {
            const std::string text = generated_statement(rng);
            if (text.size() > static_cast<std::size_t>(card_positions)) continue;
            const std::string number = std::to_string(1000 + cards.size() / 2);
            const std::vector<std::string> equation = {"D" + number + "D EQUATION I-P", "D" + number + "E " + text};
            std::vector<Diagnostic> own = test::lint_text(test::source_of(equation));
            if (std::any_of(own.begin(), own.end(), [](const Diagnostic& d) { return d.severity == Severity::error; }))
                continue;
            for (Diagnostic& d : own) {
                d.line += static_cast<long>(cards.size());
                binding_warnings += d.kind == "binding" ? 1 : 0;
                alone.push_back(d);
            }
            cards.insert(cards.end(), equation.begin(), equation.end());
        }
        const std::vector<Diagnostic> whole = test::lint_text(test::source_of(cards));
        std::string listing;
        for (const std::string& c : cards) listing += "  " + c + "\n";
        ASSERT_EQ(whole.size(), alone.size()) << listing;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            EXPECT_EQ(whole[k].line, alone[k].line) << listing;
            EXPECT_EQ(whole[k].column, alone[k].column) << listing;
            EXPECT_EQ(whole[k].kind, alone[k].kind) << listing;
            EXPECT_EQ(whole[k].message, alone[k].message) << listing;
        }
    }
    EXPECT_GT(binding_warnings, 500);  // the sources reach the rule
}

TEST(Binding, EachPartWhereTheReadingsPartIsNamed) {
    const std::vector<BindingFinding> got = findings_of("(A-B-C)*(D/E/F)");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].position, 3);
    EXPECT_EQ(got[1].position, 11);
}

}  // namespace
}  // namespace karvex::lint
