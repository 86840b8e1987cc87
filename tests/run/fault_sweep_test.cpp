// The I/O fault sweep: a representative source is compiled once to record
// every file operation of the run, then once per operation with that one
// operation failing. Every run must end normally; a failure that the run
// reports is counted, shown in a box and leaves no library; a run that
// counts no error keeps a library identical to the fault-free one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "run/file_set.hpp"
#include "run/run.hpp"
#include "source/card_loop.hpp"
#include "support/library_check.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"
#include "text/fixed.hpp"

namespace karvex {
namespace {

// D and L equations with gaps in both classes, continuation cards, a
// two-line constant record and a two-line RPN record, and a symbol outside
// the symbol table (a note in the report).
const char* const sweep_source =
    "* Fault sweep source\n"
    "D1000D PUMP HEAD          I-P MAX=500\n"
    "D1000E PRES*144/(DENS*CAP)\n"
    "D1001D PIPE VELOCITY      METRIC MIN=1 MAX=30\n"
    "D1001E FLOWRATE/(0.7854*DIA**2)\n"
    "D1003D ELEVEN TERMS       I-P\n"
    "D1003E 1.1*AREA+2.2*DIA+3.3*HEAD+4.4*AREA+5.5*DIA+6.6*HEAD+7.7*AREA+8.8*DIA\n"
    "D1003F +9.9*HEAD+10.5*AREA+11.5*DIA\n"
    "L1000D LINE SIZE          I-P MAX=SCH40\n"
    "L1000E SQRT(FLOWRATE/(VISCOS*3.5))\n"
    "* the line drop\n"
    "L1002D LINE PRESSURE DROP METRIC MAX=250\n"
    "L1002E LIQ:PRES-PRES2\n"
    "L1002F *FACTOR\n";

// The same source with a header card that has no expression card: a counted
// error that lets the run go on, so the library is assembled and then
// discarded by the closing sequence.
const std::string failing_source = std::string(sweep_source) + "D1004D NO EXPRESSION      I-P\n";

const std::vector<std::string> output_names = {"KARVEXQN.ERR", "KARVEXQN.REP", "KARVEXQN.RPN", "KARVEXQN.CTX",
                                               "TMP$FIL",      "TMP$EQN",      "DIAG.LOG"};

struct Outcome {
    int error_count = 0;
    std::vector<test::Box> boxes;
    std::vector<FileOpRecord> ops;
    std::map<std::string, std::string> files;  // outputs on disk after the run
    bool has(const std::string& name) const { return files.count(name) != 0; }
    const std::string& file(const std::string& name) const { return files.at(name); }
};

// One whole run in a fresh directory with the source and DIAG.FIL: the steps
// of compiler_main, on a Run the test can look into afterwards.
Outcome run_source(const std::string& source, const FaultPlan& plan) {
    test::TempDir dir;
    test::write_file("KARVEXQN.DAT", source);
    test::write_file("DIAG.FIL", "");
    test::RecordingPlatform platform;
    FileLayer files;
    files.plan = plan;
    files.record_ops = true;
    auto run = std::make_unique<Run>(platform, files);
    if (open_file_set(*run) == Flow::go_on) run_card_loop(*run);
    close_file_set(*run);

    Outcome out;
    out.error_count = run->messages.error_count;
    out.boxes = platform.boxes;
    out.ops = files.ops;
    for (const std::string& name : output_names) {
        if (test::file_exists(name)) out.files[name] = test::read_file(name);
    }
    return out;
}

std::string describe(long index, const FileOpRecord& op) {
    return "operation " + std::to_string(index) + " (" + file_op_name(op.op) + " " + op.name + ")";
}

class FaultSweep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clean_ = new Outcome(run_source(sweep_source, {}));
        failing_ = new Outcome(run_source(failing_source, {}));
    }
    static void TearDownTestSuite() {
        delete clean_;
        delete failing_;
        clean_ = failing_ = nullptr;
    }

    // Runs `source` with operation `index` of its fault-free run failing with
    // `code`: the run up to the fault is the fault-free run, the fault hits
    // the operation planned and no other operation fails.
    static Outcome run_failing(const std::string& source, const Outcome& reference, long index, int code) {
        const FileOpRecord& expected_op = reference.ops[static_cast<std::size_t>(index - 1)];
        FaultPlan plan;
        plan.fail_global_index = index;
        plan.global_code = code;
        Outcome out = run_source(source, plan);
        EXPECT_GE(out.ops.size(), static_cast<std::size_t>(index));
        if (out.ops.size() < static_cast<std::size_t>(index)) return out;
        const FileOpRecord& hit = out.ops[static_cast<std::size_t>(index - 1)];
        EXPECT_TRUE(hit.failed);
        EXPECT_EQ(hit.op, expected_op.op);
        EXPECT_EQ(hit.name, expected_op.name);
        EXPECT_EQ(std::count_if(out.ops.begin(), out.ops.end(), [](const FileOpRecord& r) { return r.failed; }), 1);
        // Scratch files go in every case; only a failed removal can leave one.
        for (const char* scratch : {"TMP$FIL", "TMP$EQN"}) {
            if (!(hit.op == FileOp::remove && hit.name == scratch)) {
                EXPECT_FALSE(out.has(scratch)) << scratch;
            }
        }
        return out;
    }

    // Runs with operation `index` failing with `code` and checks the outcome
    // against the fault-free run.
    static void sweep_one(long index, int code) {
        const FileOpRecord& expected_op = clean_->ops[static_cast<std::size_t>(index - 1)];
        SCOPED_TRACE(describe(index, expected_op) + " failing with code " + std::to_string(code));
        const Outcome out = run_failing(sweep_source, *clean_, index, code);
        if (out.ops.size() < static_cast<std::size_t>(index)) return;
        const FileOpRecord& hit = out.ops[static_cast<std::size_t>(index - 1)];

        // A failure is shown exactly when it is counted.
        EXPECT_EQ(out.boxes.empty(), out.error_count == 0) << "error_count " << out.error_count;
        if (out.error_count == 0) {
            // Whatever failed changed nothing: the library and the directory
            // copy are those of the fault-free run.
            ASSERT_TRUE(out.has("KARVEXQN.RPN") && out.has("KARVEXQN.CTX")) << "library not kept without an error";
            EXPECT_EQ(out.file("KARVEXQN.RPN"), clean_->file("KARVEXQN.RPN"));
            EXPECT_EQ(out.file("KARVEXQN.CTX"), clean_->file("KARVEXQN.CTX"));
            // Only a failure to remove the empty error file leaves it.
            if (out.has("KARVEXQN.ERR")) {
                EXPECT_EQ(hit.name, "KARVEXQN.ERR");
                EXPECT_EQ(out.file("KARVEXQN.ERR"), "");
            }
            if (hit.name != "KARVEXQN.REP") {
                EXPECT_EQ(out.file("KARVEXQN.REP"), clean_->file("KARVEXQN.REP"));
            }
            return;
        }
        // One failed operation is one counted error, reported with its code;
        // the library and the directory copy are gone.
        EXPECT_EQ(out.error_count, 1);
        EXPECT_FALSE(out.has("KARVEXQN.RPN"));
        EXPECT_FALSE(out.has("KARVEXQN.CTX"));
        ASSERT_EQ(out.boxes.size(), 1u);
        const std::string& line = out.boxes[0].text;
        EXPECT_NE(line.find(" " + hit.name + ".  Error code=" + int_field(code, 6)), std::string::npos) << line;
        // Where the error file could be written, it ends with that line.
        if (out.has("KARVEXQN.ERR") && !out.file("KARVEXQN.ERR").empty()) {
            const std::string& err = out.file("KARVEXQN.ERR");
            EXPECT_EQ(err.size(), 2 * (80 + std::string(platform_line_end).size())) << err;
            EXPECT_NE(err.find(line), std::string::npos) << err;
        }
    }

    // The failing source: whatever fails on the way, no library and no
    // directory copy stay behind, and every box is a reported failure.
    static void sweep_one_failing(long index, int code) {
        SCOPED_TRACE("failing source, " + describe(index, failing_->ops[static_cast<std::size_t>(index - 1)]) +
                     " failing with code " + std::to_string(code));
        const Outcome out = run_failing(failing_source, *failing_, index, code);
        EXPECT_GE(out.error_count, 1);
        EXPECT_FALSE(out.has("KARVEXQN.RPN") && !out.file("KARVEXQN.RPN").empty()) << "library left behind";
        EXPECT_FALSE(out.has("KARVEXQN.CTX") && !out.file("KARVEXQN.CTX").empty()) << "directory copy left behind";
        // The failure, when it is shown, is shown with its code (after the
        // error itself when it is the error file that fails).
        EXPECT_LE(out.boxes.size(), 2u);
        if (!out.boxes.empty()) {
            EXPECT_NE(out.boxes.back().text.find(".  Error code=" + int_field(code, 6)), std::string::npos)
                << out.boxes.back().text;
        }
    }

    static Outcome* clean_;
    static Outcome* failing_;
};

Outcome* FaultSweep::clean_ = nullptr;
Outcome* FaultSweep::failing_ = nullptr;

// The fault-free run keeps a sound library and uses every kind of file
// operation, so that the sweep below covers each.
TEST_F(FaultSweep, FaultFreeRunKeepsASoundLibraryAndUsesEveryOperation) {
    EXPECT_EQ(clean_->error_count, 0);
    EXPECT_TRUE(clean_->boxes.empty());
    ASSERT_TRUE(clean_->has("KARVEXQN.RPN"));
    ASSERT_TRUE(clean_->has("KARVEXQN.CTX"));
    EXPECT_FALSE(clean_->has("KARVEXQN.ERR"));
    EXPECT_EQ(test::library_fault(clean_->file("KARVEXQN.RPN"), clean_->file("KARVEXQN.CTX"), platform_line_end), "");
    std::set<FileOp> kinds;
    for (const FileOpRecord& op : clean_->ops) kinds.insert(op.op);
    for (FileOp op : {FileOp::open, FileOp::write, FileOp::read, FileOp::seek, FileOp::truncate, FileOp::flush,
                      FileOp::close, FileOp::remove}) {
        EXPECT_EQ(kinds.count(op), 1u) << file_op_name(op);
    }
}

TEST_F(FaultSweep, EveryOperationFailingInTurn) {
    for (long index = 1; index <= static_cast<long>(clean_->ops.size()); ++index) sweep_one(index, 28);
}

// A run with an error in its source, which assembles the library and then
// discards it: the removals of the closing sequence fail in turn too.
TEST_F(FaultSweep, FailedRunLeavesNoLibraryWhateverFails) {
    ASSERT_GE(failing_->error_count, 1);
    ASSERT_FALSE(failing_->has("KARVEXQN.RPN"));
    const auto removes = std::count_if(failing_->ops.begin(), failing_->ops.end(), [](const FileOpRecord& r) {
        return r.op == FileOp::remove && (r.name == "KARVEXQN.RPN" || r.name == "KARVEXQN.CTX");
    });
    EXPECT_EQ(removes, 2);
    for (long index = 1; index <= static_cast<long>(failing_->ops.size()); ++index) sweep_one_failing(index, 28);
}

// A failed run whose library and directory copy cannot be removed empties
// them: nothing that looks like a complete library stays behind.
TEST_F(FaultSweep, FailedRunEmptiesALibraryItCannotRemove) {
    for (const char* name : {"KARVEXQN.RPN", "KARVEXQN.CTX"}) {
        SCOPED_TRACE(name);
        FaultPlan plan;
        plan.faults.push_back({name, FileOp::remove, 1, 13});
        const Outcome out = run_source(failing_source, plan);
        EXPECT_GE(out.error_count, 1);
        ASSERT_TRUE(out.has(name));
        EXPECT_EQ(out.file(name), "");
        EXPECT_TRUE(out.boxes.empty());
    }
}

// Other status codes for the operations that fail most often in practice.
TEST_F(FaultSweep, OpenWriteAndReadFailingWithOtherCodes) {
    const std::map<FileOp, std::vector<int>> codes = {
        {FileOp::open, {2, 13}}, {FileOp::write, {5, 122}}, {FileOp::read, {5}}};
    for (long index = 1; index <= static_cast<long>(clean_->ops.size()); ++index) {
        auto found = codes.find(clean_->ops[static_cast<std::size_t>(index - 1)].op);
        if (found == codes.end()) continue;
        for (int code : found->second) sweep_one(index, code);
    }
}

}  // namespace
}  // namespace karvex
