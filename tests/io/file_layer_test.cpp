#include "io/file_layer.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(FileLayer, SequentialFileHoldsExactlyWhatWasWrittenSinceTheOpen) {
    TempDir dir;
    write_file("SEQ", "one\ntwo\nthree\n");
    FileLayer files;
    ASSERT_EQ(files.open(11, "SEQ", OpenStatus::unknown, Organisation::sequential), 0);
    ASSERT_EQ(files.write_line(11, "new"), 0);
    ASSERT_EQ(files.close(11, Disposition::keep), 0);
    EXPECT_EQ(read_file("SEQ"), "new\n");
}

TEST(FileLayer, EndAndRewindThenReadBack) {
    TempDir dir;
    write_file("SEQ", "stale line 1\nstale line 2\nstale line 3\n");
    FileLayer files;
    ASSERT_EQ(files.open(11, "SEQ", OpenStatus::unknown, Organisation::sequential), 0);
    files.write_line(11, "a");
    files.write_line(11, "b  ");
    ASSERT_EQ(files.end_and_rewind(11), 0);
    std::string line;
    int code = 0;
    EXPECT_EQ(files.read_line(11, line, code), ReadResult::ok);
    EXPECT_EQ(line, "a");
    EXPECT_EQ(files.read_line(11, line, code), ReadResult::ok);
    EXPECT_EQ(line, "b  ");
    EXPECT_EQ(files.read_line(11, line, code), ReadResult::end);
    files.close(11, Disposition::remove);
    EXPECT_FALSE(test::file_exists("SEQ"));
}

TEST(FileLayer, ReadsLinesEndingInCrLfAndOverlongLines) {
    TempDir dir;
    std::string longline(700, 'x');
    write_file("IN", "a\r\nb\n" + longline + "\nlast");
    FileLayer files;
    ASSERT_EQ(files.open(8, "IN", OpenStatus::old_file, Organisation::sequential), 0);
    std::string line;
    int code = 0;
    std::vector<std::string> got;
    while (files.read_line(8, line, code) == ReadResult::ok) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", longline, "last"}));
}

TEST(FileLayer, DirectRecordsByNumberInAnyOrder) {
    TempDir dir;
    FileLayer files("\r\n");
    ASSERT_EQ(files.open(10, "LIB", OpenStatus::new_file, Organisation::direct, 82), 0);
    std::string r1(80, '1'), r3(80, '3'), r2(80, '2');
    r1 += ": ";
    r3 += ": ";
    r2 += ": ";
    ASSERT_EQ(files.write_record(10, 3, r3), 0);
    ASSERT_EQ(files.write_record(10, 1, r1), 0);
    ASSERT_EQ(files.write_record(10, 2, r2), 0);
    std::string back;
    ASSERT_EQ(files.read_record(10, 3, back), 0);
    EXPECT_EQ(back, r3);
    EXPECT_NE(files.read_record(10, 4, back), 0);  // beyond the end
    ASSERT_EQ(files.read_record(10, 1, back), 0);
    EXPECT_EQ(back, r1);
    files.close(10, Disposition::keep);
    EXPECT_EQ(read_file("LIB"), r1 + "\r\n" + r2 + "\r\n" + r3 + "\r\n");
}

TEST(FileLayer, OpenStatuses) {
    TempDir dir;
    FileLayer files;
    EXPECT_NE(files.open(1, "NONE", OpenStatus::old_file, Organisation::sequential), 0);
    write_file("THERE", "x\n");
    EXPECT_NE(files.open(1, "THERE", OpenStatus::new_file, Organisation::sequential), 0);
    EXPECT_EQ(files.open(1, "THERE", OpenStatus::old_file, Organisation::sequential), 0);
    EXPECT_EQ(files.close(1, Disposition::keep), 0);
    EXPECT_EQ(files.close(1, Disposition::remove), 0);  // not open: nothing happens
    EXPECT_TRUE(test::file_exists("THERE"));
}

TEST(FileLayer, FaultPlanFailsTheChosenOccurrence) {
    TempDir dir;
    FileLayer files;
    files.plan.faults.push_back({"OUT", FileOp::write, 2, 28});
    ASSERT_EQ(files.open(3, "OUT", OpenStatus::unknown, Organisation::sequential), 0);
    EXPECT_EQ(files.write_line(3, "1"), 0);
    EXPECT_EQ(files.write_line(3, "2"), 28);
    EXPECT_EQ(files.write_line(3, "3"), 0);
    files.close(3, Disposition::keep);
    EXPECT_EQ(read_file("OUT"), "1\n3\n");

    FileLayer counted;
    counted.record_ops = true;
    counted.plan.fail_global_index = 2;
    counted.plan.global_code = 9;
    EXPECT_EQ(counted.open(3, "OUT", OpenStatus::unknown, Organisation::sequential), 0);
    EXPECT_NE(counted.write_line(3, "x"), 0);  // the truncate before the first write is op 2
    ASSERT_GE(counted.ops.size(), 2u);
    EXPECT_TRUE(counted.ops[1].failed);
}

// Without a plan and without recording, the layer counts nothing: the
// seam costs an ordinary run one branch. A plan set later counts from then on.
TEST(FileLayer, NothingCountedWithoutAPlan) {
    TempDir dir;
    FileLayer files;
    ASSERT_EQ(files.open(3, "OUT", OpenStatus::unknown, Organisation::sequential), 0);
    EXPECT_EQ(files.write_line(3, "1"), 0);
    EXPECT_EQ(files.op_count(), 0);
    files.plan.faults.push_back({"OUT", FileOp::write, 1, 28});
    EXPECT_EQ(files.write_line(3, "2"), 28);
    EXPECT_EQ(files.op_count(), 1);
    files.close(3, Disposition::keep);
}

TEST(FileLayer, ResolveCase) {
    TempDir dir;
    FileLayer files;
    EXPECT_EQ(files.resolve_case("KARVEXQN.DAT"), "KARVEXQN.DAT");
    write_file("karvexqn.dat", "");
    EXPECT_EQ(files.resolve_case("KARVEXQN.DAT"), "karvexqn.dat");
    write_file("KarvexQN.dat", "");
    EXPECT_EQ(files.resolve_case("KARVEXQN.DAT"), "KARVEXQN.DAT");  // two matches: none taken
}

}  // namespace
}  // namespace karvex
