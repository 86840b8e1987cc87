#include "library/emit_equation.hpp"

#include <gtest/gtest.h>

#include "library/records.hpp"
#include "library/writer_fixture.hpp"

namespace karvex {
namespace {

using test::line80;

TEST(ShiftConstant, OncePerConstantWhenTheLastCharacterIsBlank) {
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"2.5     ", " 2.5    "}, {"1       ", " 1      "}, {"1234567 ", " 1234567"},
        {"12345678", "12345678"}, {"        ", "        "}, {"3.14159 ", " 3.14159"},
    };
    for (const Row& r : rows) {
        Name c(r.in);
        shift_constant(c);
        EXPECT_EQ(c, r.out) << "'" << r.in << "'";
    }
}

class EmitEquation : public ::testing::Test, public test::WriterRun {};

// body_record_count is 3, 4 or 5 by the constant and code counts, and each
// equation's body_offset is where its symbol record lies in TMP$FIL.
TEST_F(EmitEquation, BodyRecordCountsAndOffsets) {
    open();
    struct Row {
        int constants, codes;
        int count;
    } rows[] = {{0, 0, 3}, {9, 35, 3}, {10, 35, 4}, {9, 36, 4}, {10, 36, 5}, {19, 70, 5}};
    long offset = 1;
    long number = 1000;
    for (const Row& r : rows) {
        ASSERT_EQ(emit('D', number, "EQ", 1, r.constants, r.codes), Flow::go_on);
        EXPECT_EQ(writer.body_record_count, r.count) << r.constants << " constants, " << r.codes << " codes";
        auto h = records::parse_header_record(record(units.LUD, records::d_header_record(number)));
        ASSERT_TRUE(h.has_value()) << r.constants << " constants, " << r.codes << " codes";
        EXPECT_EQ(h->body_offset, offset) << r.constants << " constants, " << r.codes << " codes";
        EXPECT_EQ(h->body_record_count, r.count) << r.constants << " constants, " << r.codes << " codes";
        offset += r.count;
        ++number;
    }
    EXPECT_EQ(writer.body_offset, offset);
    EXPECT_EQ(lines(units.LUT, "TMP$FIL").size(), static_cast<std::size_t>(offset - 1));
}

// The body lines in TMP$FIL: the symbol record, the shifted constants, the
// codes; an empty statement still has three lines.
TEST_F(EmitEquation, BodyLinesInTheScratchFile) {
    open();
    ASSERT_EQ(emit('D', 1000, "EMPTY", 0, 0, 0), Flow::go_on);
    const EquationHeader two = header('D', 1001, "TWO");
    fill(2, 2, 3);
    statement.constant_list[1] = "12345678";
    ASSERT_EQ(emit(two), Flow::go_on);
    std::vector<std::string> want = {
        line80(" 0N"),
        line80(" 0N"),
        line80(" 0N"),
        line80(" 2N     S1      S2"),
        line80(" 2N      1.5    12345678"),
        line80(" 3N       818283"),
    };
    EXPECT_EQ(lines(units.LUT, "TMP$FIL"), want);
    EXPECT_EQ(statement.constant_list[0], " 1.5    ");
}

// A D header goes to the library at its record number, an L header to
// TMP$EQN only; the same number again replaces the earlier header.
TEST_F(EmitEquation, HeaderDestinations) {
    open();
    ASSERT_EQ(emit('D', 1002, "D FIRST", 1, 0, 1), Flow::go_on);
    ASSERT_EQ(emit('L', 1001, "L ONE", 1, 0, 1), Flow::go_on);
    const EquationHeader again = header('D', 1002, "D AGAIN");
    fill(1, 0, 1);
    ASSERT_EQ(emit(again), Flow::go_on);

    const std::string d_header = record(units.LUD, 4);
    EXPECT_EQ(d_header, records::header_record(again.fields, 7, 3));
    EXPECT_EQ(d_header.substr(0, 7), "D AGAIN");
    const std::string l_header = record(units.LUE, 3);
    EXPECT_EQ(l_header.substr(0, 5), "L ONE");
    EXPECT_EQ(l_header.substr(43, 7), "    4 3");
    EXPECT_EQ(contents(units.LUD, "KARVEXQN.RPN").find("L ONE"), std::string::npos)
        << "the L header reached the library";
    EXPECT_TRUE(writer.d_written[1002]);
    EXPECT_TRUE(writer.l_written[1001]);
    EXPECT_FALSE(writer.l_written[1002]);
}

TEST(EmitEquationLog, DiagnosticLineOnlyWhenTheLogIsOn) {
    for (bool diag : {false, true}) {
        test::WriterRun w;
        w.open(diag);
        ASSERT_EQ(w.emit('L', 1002, "LINE DROP", 1, 0, 1), Flow::go_on);
        ASSERT_EQ(w.emit('D', 1000, "PUMP HEAD", 1, 0, 1), Flow::go_on);
        std::vector<std::string> want;
        if (diag) {
            want = {"LINE DROP               IN        N            1 3     4     9",
                    "PUMP HEAD               IN        N            4 3     2    10"};
        }
        EXPECT_EQ(w.lines(w.units.unit_diag, "DIAG.LOG"), want) << "diag " << diag;
    }
}

// body_offset 99999 still fits its field; past it the run stops with the
// error, before anything of the equation is written.
TEST_F(EmitEquation, BodyOffsetPastItsFieldStopsTheRun) {
    open();
    writer.body_offset = 99999;
    ASSERT_EQ(emit('D', 1000, "LAST", 0, 0, 0), Flow::go_on);
    EXPECT_EQ(record(units.LUD, 2).substr(43, 7), "99999 3");
    EXPECT_EQ(writer.body_offset, 100002);

    ASSERT_EQ(emit(header('D', 1001, "TOO FAR")), Flow::run_stop);
    const std::string error = line80(" Equation library too large: more than 99999 body records");
    EXPECT_EQ(messages.error_count, 1);
    EXPECT_EQ(lines(units.LUT, "TMP$FIL").size(), 3u);
    EXPECT_EQ(contents(units.unit_error, "KARVEXQN.ERR"), std::string(80, ' ') + "\n" + error + "\n");
    EXPECT_EQ(contents(units.unit_report, "KARVEXQN.REP"), error + "\n");
}

// The check itself, with nothing but a reporter: the limit is inclusive.
TEST(CheckBodyOffset, RefusesOnlyPastTheField) {
    test::RecordingReporter reporter;
    EXPECT_EQ(check_body_offset(records::max_body_offset, reporter), Flow::go_on);
    EXPECT_EQ(reporter.errors, 0);
    EXPECT_EQ(check_body_offset(records::max_body_offset + 1, reporter), Flow::run_stop);
    ASSERT_EQ(reporter.lines.size(), 1u);
    EXPECT_EQ(reporter.lines[0].line, line80(" Equation library too large: more than 99999 body records"));
}

// A write refused by the system while equations are emitted is a file error
// that stops the run at the equation whose lines or records met it: the
// first write(2) of each file the emits write, which comes when its block
// is full (the library's sooner, its records going out of order).
TEST(EmitEquationFaults, FailedWriteIsAFileErrorThatStopsTheRun) {
    struct Row {
        const char* file;
        char klass;
        const char* line;
    } rows[] = {
        {"TMP$FIL", 'D', " Error writing TMP$FIL.  Error code=    28"},
        {"TMP$FIL", 'L', " Error writing TMP$FIL.  Error code=    28"},
        {"KARVEXQN.RPN", 'D', " Error writing KARVEXQN.RPN.  Error code=    28"},
        {"TMP$EQN", 'L', " Error writing TMP$EQN.  Error code=    28"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.file) + " " + r.klass);
        test::WriterRun w;
        w.open(false, {{r.file, FileOp::write, 1, 28}});
        long number = 1000;
        Flow flow = Flow::go_on;
        for (; number < 2000 && flow == Flow::go_on; ++number) flow = w.emit(r.klass, number, "FULL DISK", 1, 10, 36);
        EXPECT_EQ(flow, Flow::run_stop);
        EXPECT_GT(number, 1002);  // the refusal came when a block was handed over, not at once
        EXPECT_EQ(w.messages.error_count, 1);
        ASSERT_EQ(w.platform.boxes.size(), 1u);
        EXPECT_EQ(w.platform.boxes[0].text, line80(r.line));
        const std::string report = w.contents(w.units.unit_report, "KARVEXQN.REP");
        ASSERT_GE(report.size(), 81u);
        EXPECT_EQ(report.substr(report.size() - 81), line80(r.line) + "\n");
    }
}

}  // namespace
}  // namespace karvex
