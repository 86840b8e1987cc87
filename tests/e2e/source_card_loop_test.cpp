// The card loop and the header card over real sources, run by the karvex
// program in a temporary directory: the report, the error file and whether
// the library and the directory copy are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_fixture.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using test::line80;

struct Outcome {
    std::vector<std::string> report;
    std::vector<std::string> error_file;
    bool error_file_exists = false;
    bool library_kept = false;
    bool directory_kept = false;
    std::string boxes;  // what the program showed in message boxes
};

Outcome run_karvex(const std::string& source) {
    test::TempDir dir;
    test::write_file("KARVEXQN.DAT", source);
    Outcome out;
    std::string command = std::string("'") + KARVEX_BINARY + "' '\"./KARVEXQN.DAT\"' KARVEXQN.RPN KARVEXQN.CTX";
    EXPECT_EQ(test::run_command(command, &out.boxes), 0);
    out.report = test::read_lines("KARVEXQN.REP");
    out.error_file_exists = test::file_exists("KARVEXQN.ERR");
    out.error_file = test::read_lines("KARVEXQN.ERR");
    out.library_kept = test::file_exists("KARVEXQN.RPN");
    out.directory_kept = test::file_exists("KARVEXQN.CTX");
    return out;
}

std::string deck(const std::vector<std::string>& cards, const std::string& line_end = "\n") {
    std::string text;
    for (const auto& c : cards) text += c + line_end;
    return text;
}

std::string processing(const std::string& card) { return " Processing: " + card.substr(0, 40); }
std::string out_of_sequence(const std::string& saved_id, const std::string& card) {
    // 82 characters as composed; the report keeps the first 80.
    return (" Sequence numbers out of sequence: " + saved_id + " " + line80(card).substr(0, 40)).substr(0, 80);
}

const std::string decoding = " ***ERROR*** Decoding the following line:";
const std::string missing = " **ERROR** Did not find equation for item: ";
const std::string bad_number = " ERROR in equation number specified";

const std::string h1 = "D1001D PUMP HEAD          I-P";
const std::string e1 = "D1001E AREA*DIA";
const std::string f1 = "D1001F *HEAD";
const std::string h2 = "D1002D PIPE FLOW METRIC MIN=5 MAX=90";
const std::string e2 = "D1002E FLOWRATE/AREA";
const std::string hl = "L1001D LINE SIZE I-P MAX=SCH40";
const std::string el = "L1001E DIA*DENS";

struct Case {
    const char* what;
    std::vector<std::string> cards;
    // The report: in full for a run that stops, its first lines for a run
    // that reaches the end of the source (the library assembly adds its own).
    std::vector<std::string> report;
    bool reaches_end;
    // Both lines of the error file; empty for a run without errors, which
    // keeps the library and leaves no error file.
    std::vector<std::string> error_file;
};

std::vector<std::string> lines80(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(line80(t));
    return out;
}

void check(const Case& c, const Outcome& out) {
    std::vector<std::string> want = lines80(c.report);
    if (c.reaches_end) {
        ASSERT_GE(out.report.size(), want.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(out.report.begin(), out.report.begin() + static_cast<long>(want.size())),
                  want)
            << c.what;
    } else {
        EXPECT_EQ(out.report, want) << c.what;
    }
    bool failed = !c.error_file.empty();
    EXPECT_EQ(out.error_file_exists, failed) << c.what;
    if (failed) {
        EXPECT_EQ(out.error_file, lines80(c.error_file)) << c.what;
    }
    EXPECT_EQ(out.library_kept, !failed) << c.what;
    EXPECT_EQ(out.directory_kept, !failed) << c.what;
    EXPECT_EQ(out.boxes, "") << c.what;
}

void run_cases(const std::vector<Case>& cases, const std::string& line_end = "\n") {
    for (const Case& c : cases) check(c, run_karvex(deck(c.cards, line_end)));
}

// Sources without an error: the library and the directory copy stay.
TEST(SourceCardLoop, WellFormedSources) {
    run_cases({
        {"no cards", {}, {}, true, {}},
        {"only comment cards", {"* first", "*    D1001D I-P", "*"}, {}, true, {}},
        {"one equation", {h1, e1}, {processing(h1)}, true, {}},
        {"comments around an equation", {"* pumps", h1, "* the head", e1, "* end"}, {processing(h1)}, true, {}},
        {"expression and continuation as the last cards", {h1, e1, f1}, {processing(h1)}, true, {}},
        {"two equations with continuation", {h1, e1, f1, h2, e2}, {processing(h1), processing(h2)}, true, {}},
        {"two expression cards after one header", {h1, e1, e1}, {processing(h1)}, true, {}},
        {"a D and an L card with the same number", {h1, e1, hl, el}, {processing(h1), processing(hl)}, true, {}},
        {"a number used twice in its class", {h1, e1, h1, e1}, {processing(h1), processing(h1)}, true, {}},
        {"equation numbers 1000 and 9999",
         {"D1000D LOW I-P", "D1000E AREA", "L9999D HIGH METRIC", "L9999E DIA"},
         {processing("D1000D LOW I-P"), processing("L9999D HIGH METRIC")},
         true,
         {}},
    });
}

// Cards that do not fit the grammar: each stops the run at once, nothing
// more is read and the library is not kept.
TEST(SourceCardLoop, CardsThatStopTheRun) {
    const std::string blank(80, ' ');
    const std::string star_f = "*    F a remark";
    const std::string before_any = "D1001E AREA*DIA";
    const std::string blank_id = "     E AREA*DIA";
    const std::string wrong_f = "D1002F *HEAD";
    const std::string second_f = "D1001F *DIA";
    run_cases({
        {"a blank line after a header", {h1, "", e1}, {processing(h1), decoding, blank}, false, {decoding, blank}},
        {"a blank line first", {"", h1, e1}, {decoding, blank}, false, {decoding, blank}},
        {"a lower-case type letter", {h1, "D1001e AREA*DIA"}, {processing(h1), decoding, "D1001e AREA*DIA"}, false,
         {decoding, "D1001e AREA*DIA"}},
        {"a continuation card after a header", {h1, f1}, {processing(h1), decoding, f1}, false, {decoding, f1}},
        {"a comment between expression and continuation", {h1, e1, "* between", f1}, {processing(h1), decoding, f1},
         false, {decoding, f1}},
        {"a comment card with F in column 6 after an expression card", {h1, e1, star_f, h2, e2},
         {processing(h1), out_of_sequence("D1001E", star_f)}, false,
         {processing(h1), out_of_sequence("D1001E", star_f)}},
        {"an expression card before any header card", {before_any, h1},
         {out_of_sequence("      ", before_any)}, false, {blank, out_of_sequence("      ", before_any)}},
        {"an expression card with blank columns 1-5 before any header card", {blank_id, h1, e1},
         {out_of_sequence("      ", blank_id)}, false, {blank, out_of_sequence("      ", blank_id)}},
        {"an expression card of another number", {h1, e2}, {processing(h1), out_of_sequence("D1001D", e2)}, false,
         {processing(h1), out_of_sequence("D1001D", e2)}},
        {"an expression card of the other class", {h1, el}, {processing(h1), out_of_sequence("D1001D", el)}, false,
         {processing(h1), out_of_sequence("D1001D", el)}},
        {"a continuation card of another number", {h1, e1, wrong_f},
         {processing(h1), out_of_sequence("D1001E", wrong_f)}, false,
         {processing(h1), out_of_sequence("D1001E", wrong_f)}},
        {"a second continuation card", {h1, e1, f1, second_f, h2, e2},
         {processing(h1), " Only ONE continuation card allowed: " + second_f}, false,
         {processing(h1), " Only ONE continuation card allowed: " + second_f}},
        {"a second continuation card of another number", {h1, e1, f1, wrong_f},
         {processing(h1), out_of_sequence("D1001F", wrong_f)}, false,
         {processing(h1), out_of_sequence("D1001F", wrong_f)}},
        // Columns 2-5 " 101" read as 101, below the lowest equation number:
        // the header card stops the run before its expression card "101 ".
        {"the 101 sequence case", {"D 101D PUMP I-P", "D101 E AREA"}, {processing("D 101D PUMP I-P"), bad_number},
         false, {processing("D 101D PUMP I-P"), bad_number}},
    });
}

// The out-of-sequence message is cut to 80 characters: the last two columns
// of the card text fall away, and the run does not fail on it.
TEST(SourceCardLoop, OutOfSequenceLineKeepsItsFirstEightyCharacters) {
    const std::string card = "D1002E AREA*DIA + DENS*HEAD + FLOWRATE*DIA";
    Outcome out = run_karvex(deck({h1, card}));
    ASSERT_EQ(out.report.size(), 2u);
    EXPECT_EQ(out.report[1], " Sequence numbers out of sequence: D1001D D1002E AREA*DIA + DENS*HEAD + FLOWRATE");
    EXPECT_EQ(out.error_file.size(), 2u);
    EXPECT_FALSE(out.library_kept);
}

// Errors that let the run go on: counted, reported, and the library is
// assembled but not kept.
TEST(SourceCardLoop, ErrorsThatLetTheRunGoOn) {
    const std::string no_unit = "D1003D NO UNIT MAX=7";
    const std::string l_min = "L1001D LINE MIN=5 I-P";
    run_cases({
        {"a header card as the last card", {h1, e1, h2}, {processing(h1), processing(h2), missing + "D1002D"}, true,
         {processing(h2), missing + "D1002D"}},
        {"a header card as the only card", {h1}, {processing(h1), missing + "D1001D"}, true,
         {processing(h1), missing + "D1001D"}},
        {"two header cards in a row", {h1, h2, e2}, {processing(h1), missing + "D1001D", processing(h2)}, true,
         {processing(h1), missing + "D1001D"}},
        {"a header card after a comment after a header card", {h1, "* none", h2, e2},
         {processing(h1), missing + "D1001D", processing(h2)}, true, {processing(h1), missing + "D1001D"}},
        {"no unit keyword", {no_unit, "D1003E AREA"}, {processing(no_unit), " I-P or METRIC indicator not found"},
         true, {processing(no_unit), " I-P or METRIC indicator not found"}},
        {"a minimum on an L card, then a good equation", {l_min, el, h1, e1},
         {processing(l_min), " Minimum NOT allowed for line equations", processing(h1)}, true,
         {processing(l_min), " Minimum NOT allowed for line equations"}},
        {"D card minimum with a decimal point", {"D1001D P I-P MIN=1.5", e1},
         {processing("D1001D P I-P MIN=1.5"), " Error in minimum value specified"}, true,
         {processing("D1001D P I-P MIN=1.5"), " Error in minimum value specified"}},
        {"D card maximum with a letter", {"D1001D P I-P MAX=9X", e1},
         {processing("D1001D P I-P MAX=9X"), " Error in maximum value specified"}, true,
         {processing("D1001D P I-P MAX=9X"), " Error in maximum value specified"}},
        {"L card maximum of digits and a letter", {"L1001D P I-P MAX=12A", el},
         {processing("L1001D P I-P MAX=12A"), " Error in maximum specified"}, true,
         {processing("L1001D P I-P MAX=12A"), " Error in maximum specified"}},
        {"several errors on one card, all reported", {"L1001D P MIN=1 MAX=3Z", el},
         {processing("L1001D P MIN=1 MAX=3Z"), " I-P or METRIC indicator not found",
          " Minimum NOT allowed for line equations", " Error in maximum specified"},
         true, {" Minimum NOT allowed for line equations", " Error in maximum specified"}},
    });
}

// Header cards whose number or class cannot be established stop the run.
TEST(SourceCardLoop, HeaderCardsThatStopTheRun) {
    const std::string letters = "D10A1D PUMP I-P";
    const std::string blanks = "D    D PUMP I-P";
    const std::string minus = "D-100D PUMP I-P";
    const std::string below = "D0999D PUMP I-P";
    const std::string klass = "X1001D PUMP I-P";
    run_cases({
        {"a letter in the number", {letters, e1}, {processing(letters), decoding, letters}, false, {decoding, letters}},
        {"four blanks", {blanks, e1}, {processing(blanks), bad_number}, false, {processing(blanks), bad_number}},
        {"a negative number", {minus, e1}, {processing(minus), bad_number}, false, {processing(minus), bad_number}},
        {"a number below 1000", {h1, e1, below, e1}, {processing(h1), processing(below), bad_number}, false,
         {processing(below), bad_number}},
        {"an unknown class letter", {klass, e1}, {processing(klass), " Unknown line type: " + klass}, false,
         {processing(klass), " Unknown line type: " + klass}},
    });
}

// Long lines: columns 81 onward are ignored, and the next line is the next
// card, however long the line.
TEST(SourceCardLoop, LongLines) {
    const std::string past_80 = std::string("D1001D PUMP") + std::string(69, ' ') + "METRIC MIN=5";
    const std::string long_header = line80(h1) + std::string(520, 'Z');
    const std::string long_expression = line80(e1) + std::string(520, '$');
    run_cases({
        {"keywords past column 80", {past_80, e1}, {processing(past_80), " I-P or METRIC indicator not found"}, true,
         {processing(past_80), " I-P or METRIC indicator not found"}},
        {"a 600-column header and expression", {long_header, long_expression, "* end"}, {processing(h1)}, true, {}},
        {"a long line before a blank one", {long_header, ""}, {processing(h1), decoding, std::string(80, ' ')}, false,
         {decoding, std::string(80, ' ')}},
    });
}

// A source saved with "\r\n" line endings reads as one with "\n": the "\r"
// is no part of the card (else "MAX=90" would read "90" and a "\r").
TEST(SourceCardLoop, CarriageReturnLineEnds) {
    run_cases({{"crlf", {h2, e2, h1, e1, f1}, {processing(h2), processing(h1)}, true, {}},
               {"crlf with an error", {h2, e2, h1, ""}, {processing(h2), processing(h1), decoding, ""}, false,
                {decoding, ""}}},
              "\r\n");
}

}  // namespace
}  // namespace karvex
