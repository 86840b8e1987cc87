/*
 * Checks where a message ends up: in the report, in the error file, in a message box, or in
 * several of these. The fixture opens a run's files, the tests send notes and errors through its
 * Messages, and the files are then read back and compared whole, so an extra line fails as surely
 * as a missing one. Unit fields that read 0 after a failure mark a file as unavailable, and the
 * later calls in a test check what still gets through.
 */
#include "io/messages.hpp"

#include <gtest/gtest.h>

#include "support/run_fixture.hpp"

namespace karvex {
namespace {

using test::line80;

class MessagesTest : public ::testing::Test, public test::RunFixture {
protected:
    void SetUp() override {
        put("KARVEXQN.DAT", "");
        ASSERT_EQ(open_files(), Flow::go_on);
    }
    void TearDown() override { close_files(); }
    Messages& msg() { return run->messages; }
    // Flushes before reading, so that lines still held in the file layer are compared too. The
    // unit is a literal because units.unit_report reads 0 after a failure.
    std::string report() {
        files.flush(21);  // the report's unit, also once it is marked unavailable
        return contents("KARVEXQN.REP");
    }
};

TEST_F(MessagesTest, NoteGoesToTheReportOnlyAndIsNotCounted) {
    msg().write_note(" Processing: D1000 D PUMP");
    EXPECT_EQ(msg().error_count, 0);
    EXPECT_EQ(msg().last_message, line80(" Processing: D1000 D PUMP"));
    EXPECT_EQ(report(), line80(" Processing: D1000 D PUMP") + "\n");
    EXPECT_EQ(contents("KARVEXQN.ERR"), "");
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(MessagesTest, ErrorFileHoldsTheLineBeforeAndTheError) {
    msg().write_note(" Processing: D1000 D");
    msg().write_error(" first error");
    EXPECT_EQ(contents("KARVEXQN.ERR"), line80(" Processing: D1000 D") + "\n" + line80(" first error") + "\n");
    msg().write_error(" second error");
    // The file is replaced at each error, not appended to: the first error has moved up to be the
    // line before, and the note is gone.
    EXPECT_EQ(contents("KARVEXQN.ERR"), line80(" first error") + "\n" + line80(" second error") + "\n");
    EXPECT_EQ(msg().error_count, 2);
    EXPECT_EQ(report(), line80(" Processing: D1000 D") + "\n" + line80(" first error") + "\n" +
                            line80(" second error") + "\n");
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(MessagesTest, FirstErrorOfTheRunFollowsABlankLine) {
    msg().write_error(" an error");
    // With no earlier message, the line before is 80 blanks, not an absent line.
    EXPECT_EQ(contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line80(" an error") + "\n");
}

TEST_F(MessagesTest, LongMessagesAreCutTo80) {
    msg().write_error(" " + std::string(100, 'X'));
    // The input has 101 characters; the leading blank and 79 of the X's remain.
    EXPECT_EQ(msg().last_message, " " + std::string(79, 'X'));
}

TEST_F(MessagesTest, ErrorFileRemovedDuringTheRun) {
    std::remove(dir.file("KARVEXQN.ERR").c_str());
    msg().write_error(" the error");
    ASSERT_EQ(platform.boxes.size(), 2u);
    // The error that could not be saved is shown first, then the reason.
    EXPECT_EQ(platform.boxes[0].text, line80(" the error"));
    EXPECT_EQ(platform.boxes[0].caption, "Est Sys Msg");
    EXPECT_EQ(platform.boxes[0].kind, BoxKind::error_at_focus);
    std::string failure = line80(" Error opening 'KARVEXQN.ERR'.  Error code=     2");
    EXPECT_EQ(platform.boxes[1].text, failure);
    EXPECT_EQ(run->units.unit_error, 0);
    // The original error appears in its box alone; the report receives just the failure line.
    EXPECT_EQ(report(), failure + "\n");
    EXPECT_EQ(msg().last_message, failure);
    // Later errors go to the report only, without boxes.
    msg().write_error(" later");
    EXPECT_EQ(platform.boxes.size(), 2u);
    // The failure line is not counted: " the error" and " later" make 2.
    EXPECT_EQ(msg().error_count, 2);
    EXPECT_EQ(report(), failure + "\n" + line80(" later") + "\n");
    EXPECT_FALSE(has("KARVEXQN.ERR"));
}

TEST_F(MessagesTest, ErrorFileThatCannotBeClosed) {
    // The 2 selects the second close of this file, and 29 is the code it returns.
    calls.plan.faults.push_back({"KARVEXQN.ERR", FileOp::close, 2, 29});  // the first closed the empty file at the open
    msg().write_error(" the error");
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[1].text, line80(" Error closing 'KARVEXQN.ERR'.  Error code=    29"));
    EXPECT_EQ(run->units.unit_error, 0);
    EXPECT_EQ(report(), line80(" Error closing 'KARVEXQN.ERR'.  Error code=    29") + "\n");
}

TEST_F(MessagesTest, FileErrorOnTheErrorFileWritesNothing) {
    int unit = run->units.unit_error;
    msg().write_file_error(unit, "KARVEXQN.ERR", "closing", 13);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, line80(" Error closing KARVEXQN.ERR.  Error code=    13"));
    EXPECT_EQ(run->units.unit_error, 0);
    // Unlike a failure met inside write_error, this one takes the report out of use as well.
    EXPECT_EQ(run->units.unit_report, 0);
    EXPECT_EQ(msg().error_count, 1);
    EXPECT_EQ(contents("KARVEXQN.ERR"), "");
    // The report is unavailable: neither notes nor errors reach it.
    msg().write_note(" a note");
    EXPECT_EQ(report(), "");
}

TEST_F(MessagesTest, FileErrorOnTheReport) {
    msg().write_note(" before");
    // The blanks that pad the name are dropped before the full stop.
    msg().write_file_error(run->units.unit_report, "KARVEXQN.REP          ", "creating", 17);
    std::string line = line80(" Error creating KARVEXQN.REP.  Error code=    17");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, line);
    EXPECT_EQ(run->units.unit_report, 0);
    // The error file is still usable, so it gets the line before and the failure.
    EXPECT_EQ(contents("KARVEXQN.ERR"), line80(" before") + "\n" + line + "\n");
    EXPECT_EQ(report(), line80(" before") + "\n");
    // last_message stays as it was while the report is unavailable.
    EXPECT_EQ(msg().last_message, line80(" before"));
}

TEST_F(MessagesTest, ShowMessageLengthRules) {
    msg().show_message(std::string(400, 'a'), 400);
    msg().show_message(std::string("ab\0cd", 5), 5);
    msg().show_message("abcdef", 3);
    ASSERT_EQ(platform.boxes.size(), 3u);
    // The text ends at the earliest of three limits: the length passed, the first NUL, or 299
    // characters.
    EXPECT_EQ(platform.boxes[0].text, std::string(299, 'a'));
    EXPECT_EQ(platform.boxes[1].text, "ab");
    EXPECT_EQ(platform.boxes[2].text, "abc");
}

TEST(FileErrorLine, Format) {
    EXPECT_EQ(file_error_line("openning", "KARVEXQN.DAT", 2),
              line80(" Error openning KARVEXQN.DAT.  Error code=     2"));
    // The explicit length 9 keeps both NULs in the argument, and the line must drop them. The code
    // field is six columns wide, so seven digits become six asterisks.
    EXPECT_EQ(file_error_line("accessing", std::string("TMP$FIL\0\0", 9), 1234567),
              line80(" Error accessing TMP$FIL.  Error code=******"));
}

}  // namespace
}  // namespace karvex
