// The run and memory: once its files are open a run allocates nothing,
// whatever the source holds, so no input can end it by a failed allocation;
// and an allocation that fails before then is reported, never the end of
// the process. This binary counts every allocation of the program and can
// make a chosen one fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "compiler/compiler_main.hpp"
#include "compiler/file_set.hpp"
#include "compiler/card_loop.hpp"
#include "compiler/run.hpp"
#include "io/file_layer.hpp"
#include "library/assemble_library.hpp"
#include "memory/counting_allocator.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using test::counted;
using test::counting;
using test::fail_at;

// A platform that keeps what it is shown in storage made beforehand.
class QuietPlatform : public Platform {
public:
    QuietPlatform() { last_box.reserve(400); }
    int boxes = 0;
    std::string last_box;
    void show_box(const std::string& text, const std::string&, BoxKind) override {
        ++boxes;
        last_box.assign(text);
    }
    bool change_directory(const std::string&) override { return true; }
    bool can_open_for_reading(const std::string&) override { return true; }
};

std::string cards(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::string example_source() {
    std::ifstream in(std::string(KARVEX_EXAMPLES) + "/KARVEXQN.DAT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Source {
    const char* what;
    std::string text;
    bool diag = true;
    FaultPlan plan = {};
};

std::vector<Source> sources() {
    const std::string ok = cards({"D1000D PUMP HEAD I-P", "D1000E PRES*2.31/SPGR"});
    std::vector<Source> out = {
        {"the example, every kind of record and note", example_source()},
        {"the example without the log", example_source(), false},
        {"header errors that let the run go on",
         cards({"D1000D NO UNIT MIN=X MAX=Y", "D1000E A", "L1000D LINE MIN=5 MAX=1A", "L1000E B", "D1001D NONE I-P",
                "D1002D LAST METRIC"})},
        {"a line of a million blanks, and text past column 80", "D1000D PUMP I-P\nD1000E AREA" +
                                                                    std::string(1000000, ' ') + "\nD1001D X" +
                                                                    std::string(100, ' ') + "I-P TEXT\nD1001E DIA\n"},
        {"no line end at all", std::string(3000000, 'x')},
        {"binary bytes",
         [] {
             std::string s;
             for (int i = 0; i < 200000; ++i) s += static_cast<char>((i * 7919) % 251);
             return s;
         }()},
        {"a file error after the open: the library's write refused", ok, true,
         FaultPlan{{{"TMP$RPN", FileOp::write, 1, 28}}}},
        {"the log's write refused", ok, true, FaultPlan{{{"DIAG.LOG", FileOp::write, 1, 28}}}},
        {"the report's write refused", ok, true, FaultPlan{{{"KARVEXQN.REP", FileOp::write, 1, 28}}}},
        {"the error file refused", cards({"D1000D NO UNIT", "D1000E A"}), true,
         FaultPlan{{{"KARVEXQN.ERR", FileOp::open, 2, 13}}}},
    };
    // Every error that stops the run.
    const char* stopping[] = {
        "D1000D A I-P\nD1000E AREA+?\n",        "D1000D A I-P\nD1000E 2A\n",
        "D1000D A I-P\nD1000E ABCDEFGHI\n",     "D1000D A I-P\nD1000E A.5\n",
        "D1000D A I-P\nD1000E 1.2.3\n",         "D1000D A I-P\nD1000E XYZ:A\n",
        "D1000D A I-P\nD1000E A)\n",            "D1000D A I-P\nD1000E (A\n",
        "D1000D A I-P\nD1000E A+\n",            "D1000D A I-P\nD1000E A+B+C+D+E+F+G+H+I+J\n",
        "D1000D A I-P\nD1000E ((((((((((A))))))))))\n",
        "D1000D A I-P\nD1000E -----------------------------------------------------------------------A\n",
        "D1000D A I-P\nD1000E A\nD1000F +B\nD1000F +C\n",
        "D1000D A I-P\nD1001E A\n",             "D1000D A I-P\n\n",
        "X1000D A I-P\n",                       "D0999D A I-P\n",
        "D10A0D A I-P\n",
    };
    for (const char* text : stopping) out.push_back({"a source that stops the run", text});
    return out;
}

void lay_out(const Source& s) {
    test::write_file("KARVEXQN.DAT", s.text);
    if (s.diag) test::write_file("DIAG.FIL", "");
}

TEST(RunMemory, NothingIsAllocatedOnceTheFilesAreOpen) {
    for (const Source& s : sources()) {
        test::TempDir dir;
        lay_out(s);
        QuietPlatform platform;
        FaultySystemCalls calls;
        calls.record_ops = false;  // it would allocate
        calls.plan = s.plan;
        FileLayer files(platform_line_end, calls);
        auto run = std::make_unique<karvex::Run>(platform, files);
        ASSERT_EQ(open_file_set(run->files, run->units, run->messages), Flow::go_on) << s.what;
        counted = 0;
        counting = true;
        // The road of run_compiler once the files are open.
        if (run_card_loop(*run) == Flow::go_on) {
            static_cast<void>(assemble_library(run->numbers, run->writer, run->library));
        }
        close_file_set(run->files, run->units, run->messages);
        counting = false;
        EXPECT_EQ(counted, 0) << s.what << ": " << s.text.substr(0, 60);
        // The runs went through what they were meant to.
        EXPECT_TRUE(test::file_exists("KARVEXQN.REP")) << s.what;
        if (!s.plan.faults.empty()) {
            EXPECT_GE(platform.boxes, 1) << s.what;
        }
    }
}

// Every allocation of a whole run (those of its state and of its opening
// phase; there are no others) made to fail in turn: the run ends normally,
// and either it says so (a box: the failed open with code 12, or the run's
// state that could not be made) or it did its whole job.
// A whole run of the source in the current directory, with allocation
// `fail` failing (0: none); returns how many allocations it made.
long counted_run(QuietPlatform& platform, const Source& source, long fail) {
    lay_out(source);
    FileLayer files;
    counted = 0;
    fail_at = fail;
    counting = true;
    compiler_main(platform, files);
    counting = false;
    fail_at = 0;
    return counted;
}

// A caller's line or record whose room cannot be made is a failed read with
// the system's code for it, never a thrown exception.
TEST(FileLayerMemory, RoomThatCannotBeMadeIsAFailedRead) {
    test::TempDir dir;
    {
        std::ofstream("LINES") << "a line\n";
        std::ofstream("RECORDS") << std::string(40, 'A') << "\n";  // longer than a string holds in itself
    }
    FileLayer files;
    ASSERT_EQ(files.open(1, "LINES", OpenStatus::old_file, Organisation::sequential, 0, Access::read), 0);
    ASSERT_EQ(files.open(2, "RECORDS", OpenStatus::old_file, Organisation::direct, 40, Access::read), 0);
    std::string line;
    std::string record;
    int code = 0;
    counted = 0;
    fail_at = 1;
    counting = true;
    const ReadResult got = files.read_line(1, line, code);
    counted = 0;
    const int record_code = files.read_record(2, 1, record);
    counting = false;
    fail_at = 0;
    EXPECT_EQ(got, ReadResult::error);
    EXPECT_EQ(code, ENOMEM);
    EXPECT_EQ(record_code, ENOMEM);
    // With room, the same reads give the line and the record.
    EXPECT_EQ(files.read_line(1, line, code), ReadResult::ok);
    EXPECT_EQ(line, "a line");
    EXPECT_EQ(files.read_record(2, 1, record), 0);
    EXPECT_EQ(record, std::string(40, 'A'));
}

TEST(RunMemory, AFailedAllocationIsReportedNeverTheEnd) {
    const Source source{"the example", example_source()};
    std::string clean_library;
    long allocations = 0;
    {
        test::TempDir dir;
        QuietPlatform platform;
        allocations = counted_run(platform, source, 0);
        ASSERT_EQ(platform.boxes, 0);
        clean_library = test::read_file("KARVEXQN.RPN");
        ASSERT_FALSE(clean_library.empty());
    }
    ASSERT_GT(allocations, 0);
    for (long k = 1; k <= allocations; ++k) {
        test::TempDir dir;
        QuietPlatform platform;
        counted_run(platform, source, k);
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations) + " failing");
        if (platform.boxes == 0) {
            EXPECT_EQ(test::read_file("KARVEXQN.RPN"), clean_library);
            EXPECT_FALSE(test::file_exists("KARVEXQN.ERR"));
            continue;
        }
        const bool reported = platform.last_box.find("Error code=    12") != std::string::npos ||
                              platform.last_box == " Not enough memory to start the run";
        EXPECT_TRUE(reported) << platform.last_box;
        EXPECT_FALSE(test::file_exists("KARVEXQN.RPN") && test::read_file("KARVEXQN.RPN") == clean_library);
    }
}

}  // namespace
}  // namespace karvex
