#include "expr/compile_statement.hpp"
#include "expr/quick_compile.hpp"
#include "expr/quick_conversion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/recording.hpp"

namespace karvex {
namespace {

// Records, besides the padded lines, the width of every line handed over.
class WidthCheckingReporter : public test::RecordingReporter {
public:
    std::vector<std::size_t> widths;
    void write_note(std::string_view line) override {
        widths.push_back(line.size());
        RecordingReporter::write_note(line);
    }
    void write_error(std::string_view line) override {
        widths.push_back(line.size());
        RecordingReporter::write_error(line);
    }
};

std::string blank_filled(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// The text at the start of the statement, blank-filled to 144 positions.
std::string statement(const std::string& text) { return blank_filled(text, 144); }

std::string line80(const std::string& text) { return blank_filled(text, 80); }

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A text with the given pieces at the given positions (1-based), blanks elsewhere.
std::string at_positions(std::vector<std::pair<int, std::string>> pieces) {
    std::string out(144, ' ');
    for (const auto& [position, piece] : pieces) {
        out.replace(static_cast<std::size_t>(position - 1), piece.size(), piece);
    }
    return out;
}

std::string unknown_symbol_line(const std::string& name) {
    return line80(" Warning--SYMBOL: \"" + blank_filled(name, 8) +
                  "\" not found in symbol list, may be incorrect");
}

struct Result {
    StatementText text;
    Flow flow = Flow::go_on;
    CompiledStatement out;
    WidthCheckingReporter reporter;

    std::vector<int> rpn() const {
        return std::vector<int>(out.rpn_list.begin(), out.rpn_list.begin() + out.rpn_count);
    }
    std::vector<std::string> names(const Name* list, int count) const {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) texts.push_back(list[i].str());
        return texts;
    }
};

// Compiles the text, and checks that the full scanner alone, without the
// quick sweep in front of it, gives the same lists, text, messages and result.
Result compile(const std::string& text, int scan_length) {
    Result r;
    r.text = text;  // cut or blank-filled to the 144 positions
    r.flow = compile_statement(r.text, scan_length, r.out, r.reporter);

    Result full;
    full.text = text;
    full.flow = compile_statement_fully(full.text, scan_length, full.out, full.reporter);
    const std::string label = "'" + text + "' scan " + std::to_string(scan_length);
    EXPECT_EQ(full.flow, r.flow) << label;
    EXPECT_EQ(full.text, r.text) << label;
    EXPECT_EQ(full.rpn(), r.rpn()) << label;
    EXPECT_EQ(full.out.symbol_count, r.out.symbol_count) << label;
    EXPECT_EQ(full.out.symbol_list, r.out.symbol_list) << label;
    EXPECT_EQ(full.out.constant_count, r.out.constant_count) << label;
    EXPECT_EQ(full.out.constant_list, r.out.constant_list) << label;
    EXPECT_EQ(full.out.rpn_list, r.out.rpn_list) << label;
    EXPECT_EQ(full.reporter.lines.size(), r.reporter.lines.size()) << label;
    for (std::size_t i = 0; i < std::min(full.reporter.lines.size(), r.reporter.lines.size()); ++i) {
        EXPECT_EQ(full.reporter.lines[i].line, r.reporter.lines[i].line) << label;
        EXPECT_EQ(full.reporter.lines[i].error, r.reporter.lines[i].error) << label;
    }
    return r;
}

std::vector<std::string> padded(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(blank_filled(n, 8));
    return out;
}

void expect_full_width_lines(const WidthCheckingReporter& reporter, const std::string& row) {
    for (std::size_t w : reporter.widths) EXPECT_EQ(w, 80u) << row;
}

struct CompileCase {
    std::string text;  // placed at the statement's start unless 144 long already
    std::vector<std::string> symbols;
    std::vector<std::string> constants;
    std::vector<int> rpn;
    std::vector<std::string> unknown;  // names that draw the warning, in order
    int scan_length = 72;
};

std::vector<CompileCase> compile_cases() {
    std::vector<int> nine_ones(9, 1);
    std::vector<int> nested_fluids{81};
    nested_fluids.insert(nested_fluids.end(), nine_ones.begin(), nine_ones.end());

    std::vector<int> seventy_codes{81, 15};  // -A+A+...+A, 35 operands
    for (int i = 0; i < 34; ++i) seventy_codes.push_back(81);
    for (int i = 0; i < 34; ++i) seventy_codes.push_back(24);

    std::vector<int> minus_run{81};  // 69 unary minuses before A
    for (int i = 0; i < 69; ++i) minus_run.push_back(15);

    std::vector<int> nine_symbols{81, 82, 83, 84, 85, 86, 87, 88, 89, 24, 24, 24, 24, 24, 24, 24, 24};
    std::vector<int> nine_symbols_and_calc{81, 82, 83, 84, 85, 86, 87, 88, 89, 99};
    for (int i = 0; i < 9; ++i) nine_symbols_and_calc.push_back(24);

    std::vector<int> parenthesised_codes(18, 81);  // (A)+(A)+...+(A), 18 operands
    for (int i = 0; i < 17; ++i) parenthesised_codes.push_back(24);
    std::vector<int> nineteen_constants;
    std::string nineteen_text;
    std::vector<std::string> nineteen_list;
    for (int k = 1; k <= 19; ++k) {
        nineteen_constants.push_back(50 + k);
        nineteen_text += (k > 1 ? "+" : "") + std::to_string(k);
        nineteen_list.push_back(std::to_string(k));
    }
    for (int k = 1; k < 19; ++k) nineteen_constants.push_back(24);

    return {
        // The worked examples.
        {"AREA * (DIA+2.5)", {"AREA", "DIA"}, {"2.5"}, {81, 82, 31, 24, 22}, {}},
        {"LIQ:-DENS * SQRT(2 * HEAD)/3.5", {"DENS", "HEAD"}, {"2", "3.5"},
         {81, 15, 51, 82, 22, 11, 22, 32, 23, 1}, {}},
        // Binding: equal codes never pop each other, so runs bind from the right.
        {"A-B-C", {"A", "B", "C"}, {}, {81, 82, 83, 25, 25}, {"A", "B", "C"}},
        {"A-B+C", {"A", "B", "C"}, {}, {81, 82, 83, 24, 25}, {"A", "B", "C"}},
        {"A/B/C", {"A", "B", "C"}, {}, {81, 82, 83, 23, 23}, {"A", "B", "C"}},
        {"A/B * C", {"A", "B", "C"}, {}, {81, 82, 83, 22, 23}, {"A", "B", "C"}},
        {"A+B-C", {"A", "B", "C"}, {}, {81, 82, 24, 83, 25}, {"A", "B", "C"}},
        {"A * B/C", {"A", "B", "C"}, {}, {81, 82, 22, 83, 23}, {"A", "B", "C"}},
        {"A ** B ** C", {"A", "B", "C"}, {}, {81, 82, 83, 21, 21}, {"A", "B", "C"}},
        {"-A ** 2", {"A"}, {"2"}, {81, 51, 21, 15}, {"A"}},
        {"SQRT(A) ** 2", {"A"}, {"2"}, {81, 51, 21, 11}, {"A"}},
        {"-A * B", {"A", "B"}, {}, {81, 15, 82, 22}, {"A", "B"}},
        {"SQRT(HEAD)/2", {"HEAD"}, {"2"}, {81, 11, 51, 23}, {}},
        {"DENS * LIQ:B", {"DENS", "B"}, {}, {81, 82, 1, 22}, {"B"}},
        // Single operands.
        {"DENS", {"DENS"}, {}, {81}, {}},
        {"CALC", {}, {}, {99}, {}},
        // Unary minus after an operator or "(".
        {"A * -B", {"A", "B"}, {}, {81, 82, 15, 22}, {"A", "B"}},
        {"A-(-B)", {"A", "B"}, {}, {81, 82, 15, 25}, {"A", "B"}},
        {"-(A+B)", {"A", "B"}, {}, {81, 82, 24, 15}, {"A", "B"}},
        {"A ** -B", {"A", "B"}, {}, {81, 82, 15, 21}, {"A", "B"}},
        {"A * (B-C)", {"A", "B", "C"}, {}, {81, 82, 83, 25, 22}, {"A", "B", "C"}},
        {"(A)", {"A"}, {}, {81}, {"A"}},
        // Functions.
        {"ALOG10(A)", {"A"}, {}, {81, 13}, {"A"}},
        {"EXP(2)", {}, {"2"}, {51, 14}, {}},
        {"EXP", {"EXP"}, {}, {81}, {"EXP"}},  // at the end of the text a function name is a symbol
        // Codes refer to the equation's own lists.
        {"AREA+DENS", {"AREA", "DENS"}, {}, {81, 82, 24}, {}},
        {"2 * DIA + 2.0", {"DIA"}, {"2", "2.0"}, {51, 81, 22, 32, 24}, {}},
        {"2.5*AREA+2.5", {"AREA"}, {"2.5"}, {31, 81, 22, 31, 24}, {}},
        {"A+A*A", {"A"}, {}, {81, 81, 81, 22, 24}, {"A"}},  // one warning per distinct name
        // Blanks never end a token.
        {"DENS ITY", {"DENSITY"}, {}, {81}, {}},
        {"1 000", {}, {"1000"}, {51}, {}},
        {"A 2", {"A2"}, {}, {81}, {"A2"}},
        // Decimal constants may begin or end with the point.
        {".5", {}, {".5"}, {31}, {}},
        {"5.", {}, {"5."}, {31}, {}},
        {".", {}, {"."}, {31}, {}},
        {"12345678", {}, {"12345678"}, {51}, {}},
        // "CALC" is 99 only as the last token and only when not yet a symbol.
        {"CALC*2", {"CALC"}, {"2"}, {81, 51, 22}, {"CALC"}},
        {"2*CALC", {}, {"2"}, {51, 99, 22}, {}},
        {"CALC+CALC", {"CALC"}, {}, {81, 81, 24}, {"CALC"}},
        // A "-" after ")" subtracts.
        {"(A+B)-C", {"A", "B", "C"}, {}, {81, 82, 24, 83, 25}, {"A", "B", "C"}},
        {"(AREA)-(DIA)-2", {"AREA", "DIA"}, {"2"}, {81, 82, 51, 25, 25}, {}},
        // A fluid prefix inside parentheses closes with them.
        {"(GAS:A)+B", {"A", "B"}, {}, {81, 2, 82, 24}, {"A", "B"}},
        {"(LIQ:GAS:A)*B", {"A", "B"}, {}, {81, 2, 1, 82, 22}, {"A", "B"}},
        {"SLR:(STM:DENS+1)", {"DENS"}, {"1"}, {81, 51, 24, 3, 5}, {}},
        // Nothing to compile.
        {"", {}, {}, {}, {}},
        {"()", {}, {}, {}, {}},
        // Capacities at their limits.
        {repeat("(", 9) + "A" + repeat(")", 9), {"A"}, {}, {81}, {"A"}},
        {repeat("LIQ:", 9) + "A", {"A"}, {}, nested_fluids, {"A"}},
        {"AREA+CAP+DENS+DIA+DUTY+HEAD+HGT+LTH+POWER",
         {"AREA", "CAP", "DENS", "DIA", "DUTY", "HEAD", "HGT", "LTH", "POWER"}, {}, nine_symbols, {}},
        {nineteen_text, {}, nineteen_list, nineteen_constants, {}},
        {"-" + repeat("A+", 34) + "A", {"A"}, {}, seventy_codes, {"A"}},
        // More than 70 tokens, but fewer codes: the quick sweep leaves it.
        {repeat("(A)+", 17) + "(A)", {"A"}, {}, parenthesised_codes, {"A"}},
        // "CALC" at the end takes no place in a full symbol list.
        {"AREA+CAP+DENS+DIA+DUTY+HEAD+HGT+LTH+POWER+CALC",
         {"AREA", "CAP", "DENS", "DIA", "DUTY", "HEAD", "HGT", "LTH", "POWER"}, {}, nine_symbols_and_calc, {}},
        {repeat("-", 69) + "A", {"A"}, {}, minus_run, {"A"}},
        // Position 72 runs on into position 73 only with a continuation card.
        {at_positions({{70, "DEN"}, {73, "S"}}), {"DENS"}, {}, {81}, {}, 144},
        {at_positions({{70, "DEN"}, {73, "S"}}), {"DEN"}, {}, {81}, {"DEN"}, 72},
        {at_positions({{1, "AREA"}, {73, "abc?"}}), {"AREA"}, {}, {81}, {}, 72},
        {at_positions({{70, "LIQ"}, {73, ":A"}}), {"LIQ"}, {}, {81}, {"LIQ"}, 72},
        {at_positions({{1, "A"}, {72, "**"}, {74, "B"}}), {"A", "B"}, {}, {81, 82, 21}, {"A", "B"}, 144},
        {at_positions({{1, "AREA"}, {140, "+DIA"}}), {"AREA", "DIA"}, {}, {81, 82, 24}, {}, 144},
    };
}

TEST(CompileStatement, CompilesTheListsOfEachStatement) {
    for (const CompileCase& row : compile_cases()) {
        const std::string text = row.text.size() == 144 ? row.text : statement(row.text);
        const std::string label = "'" + text.substr(0, 80) + "' scan " + std::to_string(row.scan_length);
        Result r = compile(text, row.scan_length);
        EXPECT_EQ(r.flow, Flow::go_on) << label;
        EXPECT_EQ(r.reporter.errors, 0) << label;
        EXPECT_EQ(r.names(r.out.symbol_list.data(), r.out.symbol_count), padded(row.symbols)) << label;
        EXPECT_EQ(r.names(r.out.constant_list.data(), r.out.constant_count), padded(row.constants)) << label;
        EXPECT_EQ(r.rpn(), row.rpn) << label;
        std::vector<std::string> notes;
        for (const auto& line : r.reporter.lines) notes.push_back(line.line);
        std::vector<std::string> expected_notes;
        for (const std::string& name : row.unknown) expected_notes.push_back(unknown_symbol_line(name));
        EXPECT_EQ(notes, expected_notes) << label;
        expect_full_width_lines(r.reporter, label);
        // Slots past the counts stay blank.
        for (int i = r.out.symbol_count; i < max_symbols; ++i) {
            EXPECT_EQ(r.out.symbol_list[i], "        ") << label;
        }
        for (int i = r.out.constant_count; i < max_constants; ++i) {
            EXPECT_EQ(r.out.constant_list[i], "        ") << label;
        }
    }
}

struct ErrorCase {
    std::string text;
    std::string message;        // the exact error text, blank-filled to 80 when compared
    std::vector<int> rpn{};     // the list as far as it was built, when given
    int scan_length = 72;
    std::vector<std::string> unknown{};  // names warned of before the error, when given
};

std::vector<ErrorCase> error_cases() {
    std::string twenty_constants;
    for (int k = 1; k <= 20; ++k) twenty_constants += (k > 1 ? "+" : "") + std::to_string(k);
    const std::string nested = " Expression nested too deeply, at most 10 levels";
    const std::string too_long = " Expression too long, at most 70 codes";
    const std::string mismatch = " Operators and operands do not match in expression";
    const std::string unclosed = " Close parenthesis not found";
    return {
        // E1: a character of no class; the statement ends at the first error.
        {"a+?", " SYMBOL in column:    1 is not recognized"},
        {"AREA=DIA", " SYMBOL in column:    5 is not recognized"},
        {"liq:AREA", " SYMBOL in column:    1 is not recognized"},
        {"AREA+DIA,", " SYMBOL in column:    9 is not recognized"},
        {at_positions({{1, "AREA+"}, {100, "q"}}), " SYMBOL in column:  100 is not recognized", {}, 144},
        // E2: a letter in a constant, also as its ninth character.
        {"2 A", " Error in constant in column:   3"},
        {"1E5", " Error in constant in column:   2"},
        {"12345678A", " Error in constant in column:   9"},
        {at_positions({{1, "AREA*"}, {143, "2X"}}), " Error in constant in column: 144", {}, 144},
        // E3: a ninth character of a symbol or constant.
        {"ABCDEFGHI", " SYMBOL: ABCDEFGH is too long in column:   9"},
        {"123456789", " SYMBOL: 12345678 is too long in column:   9"},
        {"AREA+ABCD EFGH I", " SYMBOL: ABCDEFGH is too long in column:  16"},
        {"1234567.9", " SYMBOL: 1234567. is too long in column:   9"},
        // E4 and E5: points.
        {"A.5", " Decimal not allowed in SYMBOL: A       "},
        {"1.2.3", " Multiple decimals found in constant: 1.2     "},
        {"1.234567.", " Multiple decimals found in constant: 1.234567"},
        // E6: ":" without a fluid-type name before it.
        {"AREA+:B", " Error in symbol encountered:          GAS,LIQ,STM,RLF,SLR expected"},
        {":AREA", " Error in symbol encountered:          GAS,LIQ,STM,RLF,SLR expected"},
        {"ABC:A", " Error in symbol encountered: ABC      GAS,LIQ,STM,RLF,SLR expected"},
        {"LIQU:A", " Error in symbol encountered: LIQU     GAS,LIQ,STM,RLF,SLR expected"},
        {"LI:A", " Error in symbol encountered: LI       GAS,LIQ,STM,RLF,SLR expected"},
        {"A2B:A", " Error in symbol encountered: A2B      GAS,LIQ,STM,RLF,SLR expected"},
        {"1.5:A", " Error in symbol encountered: 1.5      GAS,LIQ,STM,RLF,SLR expected"},
        // E7: ")" with no "(" open.
        {"AREA)", " Open parenthesis not found, currently at column:    5"},
        {"(AREA))", " Open parenthesis not found, currently at column:    7"},
        {at_positions({{1, "AREA"}, {120, ")"}}), " Open parenthesis not found, currently at column:  120", {}, 144},
        // A "(" never closed.
        {"(AREA+DIA", unclosed},
        {"((AREA)", unclosed},
        {"(GAS:AREA", unclosed},
        // Operators without their operands, or values left over.
        {"(A)2", mismatch, {81, 51}},
        {"A(B)", mismatch, {81, 82}},
        {"ALOG1(A)", mismatch, {81, 82}},
        {"EXP * 2", mismatch, {14, 51, 22}},
        {"A***B", mismatch, {81, 21, 82, 22}},
        {"**A", mismatch, {81, 21}},
        {"AREA+", mismatch, {81, 24}},
        {"+AREA", mismatch, {81, 24}},
        {"-", mismatch, {15}},
        {"SQRT()", mismatch, {11}},
        // A "-" after ")" is a subtraction, even after an empty pair.
        {"SQRT()-A", mismatch, {11, 81, 25}},
        // Too few values for some operators, and as many values added later.
        {"(/A/B/)(C)(D)", mismatch, {81, 82, 23, 23, 23, 83, 84}},
        // Blanks join two names or two numbers into one, which then lacks
        // the operand an operator needs.
        {"AREA DIA+", mismatch, {81, 24}, 72, {"AREADIA"}},
        {"2 3+", mismatch, {51, 24}},
        {at_positions({{58, "AREA"}, {70, "DIA+"}}), mismatch, {81, 24}, 144, {"AREADIA"}},  // blanks over bit 64
        // Capacities.
        {"AREA+CAP+DENS+DIA+DUTY+HEAD+HGT+LTH+POWER+VOL", " Too many symbols in equation, at most 9"},
        {twenty_constants, " Too many constants in equation, at most 19"},
        {repeat("A+", 35) + "A", too_long},
        // The 71st code is one that a ")" moves out, of a fluid prefix's level
        // and of the parenthesis' own.
        {"(LIQ:" + repeat("A+", 35) + "A)", too_long, {}, 144},
        {"(" + repeat("A+", 35) + "A)", too_long, {}, 144},
        {repeat("-", 70) + "A", too_long},
        {repeat("-", 71) + "A", too_long},
        {repeat("+", 71) + "A", too_long},
        {repeat("(", 10) + "A" + repeat(")", 10), nested},
        {repeat("LIQ:", 10) + "A", nested},
    };
}

TEST(CompileStatement, ReportsEachErrorWithItsExactLineAndStops) {
    for (const ErrorCase& row : error_cases()) {
        const std::string text = row.text.size() == 144 ? row.text : statement(row.text);
        const std::string label = "'" + text.substr(0, 80) + "'";
        Result r = compile(text, row.scan_length);
        EXPECT_EQ(r.flow, Flow::run_stop) << label;
        ASSERT_EQ(r.reporter.errors, 1) << label;
        ASSERT_FALSE(r.reporter.lines.empty()) << label;
        EXPECT_TRUE(r.reporter.lines.back().error) << label;
        EXPECT_EQ(r.reporter.lines.back().line, line80(row.message)) << label;
        expect_full_width_lines(r.reporter, label);
        if (!row.rpn.empty()) {
            EXPECT_EQ(r.rpn(), row.rpn) << label;
        }
        if (!row.unknown.empty()) {
            std::vector<std::string> notes;
            for (std::size_t i = 0; i + 1 < r.reporter.lines.size(); ++i) notes.push_back(r.reporter.lines[i].line);
            std::vector<std::string> expected_notes;
            for (const std::string& name : row.unknown) expected_notes.push_back(unknown_symbol_line(name));
            EXPECT_EQ(notes, expected_notes) << label;
        }
        EXPECT_LE(r.out.rpn_count, max_codes) << label;
    }
}

TEST(CompileStatement, WarningsComeAsNotesAndScanningGoesOn) {
    Result r = compile(statement("FLOW+AREA*FLOW/Q"), 72);
    EXPECT_EQ(r.flow, Flow::go_on);
    ASSERT_EQ(r.reporter.lines.size(), 2u);
    EXPECT_FALSE(r.reporter.lines[0].error);
    EXPECT_EQ(r.reporter.lines[0].line,
              line80(" Warning--SYMBOL: \"FLOW    \" not found in symbol list, may be incorrect"));
    EXPECT_EQ(r.reporter.lines[1].line, unknown_symbol_line("Q"));
    EXPECT_EQ(r.rpn(), (std::vector<int>{81, 82, 81, 22, 83, 23, 24}));

    // A warning before the error that stops the statement stays in front of it.
    Result stopped = compile(statement("FLOW+a"), 72);
    EXPECT_EQ(stopped.flow, Flow::run_stop);
    ASSERT_EQ(stopped.reporter.lines.size(), 2u);
    EXPECT_FALSE(stopped.reporter.lines[0].error);
    EXPECT_TRUE(stopped.reporter.lines[1].error);
}

// The power look-ahead reads position p + 1 even past the scan length, and
// overwrites the second "*" there; at position 144 there is no next position.
TEST(CompileStatement, PowerLookAheadAtTheEndOfTheScan) {
    struct Row {
        std::string text;
        int scan_length;
        Flow flow;
        std::vector<int> rpn;
        std::size_t watched;  // 0-based index whose character is checked afterwards
        char watched_after;
    } rows[] = {
        // "**" in columns 79-80 of a single expression card: a power, column 80 blanked.
        {at_positions({{1, "A"}, {72, "**"}}), 72, Flow::run_stop, {81, 21}, 72, ' '},
        // Column 80 holds something else: a multiplication, column 80 untouched.
        {at_positions({{1, "A"}, {72, "*X"}}), 72, Flow::run_stop, {81, 22}, 72, 'X'},
        // With a continuation card the power joins the two halves.
        {at_positions({{1, "A"}, {72, "**B"}}), 144, Flow::go_on, {81, 82, 21}, 72, ' '},
        // "**" in positions 143-144, the last two: a power, position 144 blanked.
        {at_positions({{1, "A"}, {143, "**"}}), 144, Flow::run_stop, {81, 21}, 143, ' '},
        // "*" in position 144 is a multiplication: no position follows it.
        {at_positions({{1, "A"}, {144, "*"}}), 144, Flow::run_stop, {81, 22}, 143, '*'},
        {"A***B", 5, Flow::run_stop, {81, 21, 82, 22}, 2, ' '},
    };
    for (Row& row : rows) {
        const std::string label = "'" + row.text.substr(0, 80) + "' scan " + std::to_string(row.scan_length);
        Result r = compile(row.text, row.scan_length);
        EXPECT_EQ(r.flow, row.flow) << label;
        EXPECT_EQ(r.rpn(), row.rpn) << label;
        EXPECT_EQ(r.text[row.watched], row.watched_after) << label;
    }
}

TEST(CompileStatement, EachStatementStartsAfresh) {
    CompiledStatement out;
    WidthCheckingReporter reporter;
    StatementText first("(AREA+DIA*2");
    EXPECT_EQ(compile_statement(first, 72, out, reporter), Flow::run_stop);
    StatementText second("HEAD");
    EXPECT_EQ(compile_statement(second, 72, out, reporter), Flow::go_on);
    EXPECT_EQ(out.symbol_count, 1);
    EXPECT_EQ(out.symbol_list[0], "HEAD    ");
    EXPECT_EQ(out.symbol_list[1], "        ");
    EXPECT_EQ(out.constant_count, 0);
    EXPECT_EQ(out.constant_list[0], "        ");
    ASSERT_EQ(out.rpn_count, 1);
    EXPECT_EQ(out.rpn_list[0], 81);
}

// Arbitrary texts and scan lengths: every list stays within its capacity,
// every code is one of the vocabulary, a statement that compiles has
// matching operands, and one that stops has reported exactly one error.
TEST(CompileStatement, ArbitraryTextStaysWithinTheTables) {
    // The second alphabet holds only characters of the language, so that long
    // statements reach the capacities.
    const std::string alphabets[] = {"ABCDEGLIQSTMRFQX0123456789.:*/+-()  ()-*a=", "AB1.+-*/()   ((--**+"};
    std::mt19937 random(20240611u);
    const int scan_lengths[] = {72, 144, 0, -5, 200, 30, 144};
    for (int round = 0; round < 4000; ++round) {
        const std::size_t size = round % 9 == 0 ? random() % 150 : 144;
        std::string text(size, ' ');
        const std::string& alphabet = alphabets[round % 2];
        for (char& ch : text) ch = alphabet[random() % alphabet.size()];
        const int scan_length = scan_lengths[round % 7];
        const std::string label = "'" + text + "' scan " + std::to_string(scan_length);
        Result r = compile(text, scan_length);
        ASSERT_GE(r.out.symbol_count, 0) << label;
        ASSERT_LE(r.out.symbol_count, max_symbols) << label;
        ASSERT_LE(r.out.constant_count, max_constants) << label;
        ASSERT_LE(r.out.rpn_count, max_codes) << label;
        int values = 0;  // values an evaluator would hold
        bool underflow = false;
        for (int code : r.rpn()) {
            const bool operand = (code >= 31 && code <= 49) || (code >= 51 && code <= 69) ||
                                 (code >= 81 && code <= 89) || code == 99;
            const bool one_in = (code >= 1 && code <= 5) || (code >= 11 && code <= 15);
            const bool two_in = code >= 21 && code <= 25;
            ASSERT_TRUE(operand || one_in || two_in) << code << " in " << label;
            if (operand) {
                ++values;
            } else {
                underflow = underflow || values < (two_in ? 2 : 1);
                values -= two_in ? 1 : 0;
            }
        }
        if (r.flow == Flow::go_on) {
            EXPECT_EQ(r.reporter.errors, 0) << label;
            EXPECT_FALSE(underflow) << label;
            EXPECT_TRUE(r.out.rpn_count == 0 || values == 1) << label;
        } else {
            EXPECT_EQ(r.reporter.errors, 1) << label;
        }
    }
}

// The quick conversion reads its stack a step of entries at a time, from
// the top down; in a room of its own on the heap, where the sanitizer sees
// the bytes past it, every read of a statement whose operators find the
// stack empty stays inside the room: in "A+B*C" the "+" finds it empty,
// the "*" leaves the "+", and the end pops both down to the bottom mark.
TEST(QuickConversion, PopsTheEmptyStackWithinItsRoom) {
    const auto room = std::make_unique<QuickConversionRoom>();
    QuickConversion conversion(*room);
    conversion.word(81, code_none);
    EXPECT_TRUE(conversion.push_operator(code_add, code_add, 0));
    conversion.word(82, code_none);
    EXPECT_TRUE(conversion.push_operator(code_multiply, code_multiply, 0));
    conversion.word(83, code_none);
    EXPECT_TRUE(conversion.finish());
    CompiledStatement out;
    conversion.write_codes(out);
    EXPECT_EQ(std::vector<int>(out.rpn_list.begin(), out.rpn_list.begin() + out.rpn_count),
              (std::vector<int>{81, 82, 83, 22, 24}));
}

// The quick sweep takes the common well-formed statement itself, and hands
// every statement that draws an error to the full scanner untouched.
TEST(CompileStatement, QuickSweepTakesCommonStatementsAndLeavesErrorsAlone) {
    const std::string common[] = {
        "AREA * (DIA+2.5)",
        "LIQ:-DENS * SQRT(2 * HEAD)/3.5",
        "FLOWRATE * SQRT(2 * 32.174 * HEAD) / (AREA * 0.7854 * DIAMETER**2)",
        "GAS:PWRDRVR - SPGR + SPGR * -3 * ALOG(3) / ALOG(3 / -(SPGR - 3))",
        "0.5 + TMP**3 / .25 / FLOWRATE * FLOWRATE**2 - PRES2 + Q",
        "SLR:(STM:DENS+1) * CALC",
        "2*CALC",
    };
    for (const std::string& text : common) {
        StatementText statement_text(text);
        CompiledStatement out;
        WidthCheckingReporter reporter;
        EXPECT_TRUE(quick_compile(statement_text, 72, out, reporter)) << text;
        const Result full = compile(statement(text), 72);  // the same lists, text and warnings
        EXPECT_EQ(out.rpn_list, full.out.rpn_list) << text;
        EXPECT_EQ(out.symbol_list, full.out.symbol_list) << text;
        EXPECT_EQ(out.constant_list, full.out.constant_list) << text;
        EXPECT_EQ(statement_text, full.text) << text;
        EXPECT_EQ(reporter.lines.size(), full.reporter.lines.size()) << text;
    }
    for (const ErrorCase& row : error_cases()) {
        const std::string text = row.text.size() == 144 ? row.text : statement(row.text);
        StatementText statement_text(text);
        CompiledStatement out;
        WidthCheckingReporter reporter;
        EXPECT_FALSE(quick_compile(statement_text, row.scan_length, out, reporter)) << text;
        EXPECT_EQ(statement_text, text) << text;
        EXPECT_TRUE(reporter.lines.empty()) << text;
    }
}

}  // namespace
}  // namespace karvex
