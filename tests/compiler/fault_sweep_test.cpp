// The I/O fault sweep: a representative source is compiled once to record
// every call the run makes to the system on a file, then once per call with
// that one call failing (a write, a read, an lseek, an ftruncate, an open, a
// close, an unlink or a rename, of its named file). Every run must end normally, and every failure it meets
// is either reported (counted, shown in a box that names its file, and no
// library of its own left behind) or one that the run's rules let pass in
// silence, which then changed none of the run's outputs.
// Three runs are swept: a clean source in an empty directory, the same
// source over the outputs and scratch files of an earlier run, and a source
// with an error, whose library is assembled and then discarded.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "io/file_layer.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/fault_rule.hpp"
#include "support/library_check.hpp"
#include "support/observed_run.hpp"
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
                                               "TMP$FIL",      "TMP$EQN",      "DIAG.LOG",     "TMP$RPN",
                                               "TMP$CTX"};

// Outputs and scratch files of an earlier run, which the opening phase
// removes or reuses.
const std::map<std::string, std::string> stale_files = {
    {"KARVEXQN.RPN", "earlier library\n"},
    {"KARVEXQN.CTX", "earlier directory copy\n"},
    {"KARVEXQN.ERR", "earlier error\n"},
    {"KARVEXQN.REP", "earlier report\n"},
    {"DIAG.LOG", "earlier log\n"},
    // Longer than the run's body lines: the run cuts what stands behind them.
    {"TMP$FIL", " 1N     OLD\n 0N\n 1N       81\n" + std::string(100, 'x') + std::string(8000, '\n')},
    {"TMP$EQN", std::string(82 * 3, 'x') + "\n"},
};

struct Scenario {
    const char* what;
    std::string source;
    const std::map<std::string, std::string>* stale;  // files there before the run, or none
};

struct Outcome {
    int error_count = 0;
    std::vector<test::Box> boxes;
    std::vector<FileOpRecord> ops;
    std::size_t ops_before_close = 0;
    std::map<std::string, std::string> files;  // outputs on disk after the run
    bool has(const std::string& name) const { return files.count(name) != 0; }
    const std::string& file(const std::string& name) const { return files.at(name); }
};

// One whole run in a fresh directory with the source, DIAG.FIL and the stale
// files.
Outcome run_scenario(const Scenario& scenario, const FaultPlan& plan) {
    test::TempDir dir;
    test::write_file("KARVEXQN.DAT", scenario.source);
    test::write_file("DIAG.FIL", "");
    if (scenario.stale != nullptr) {
        for (const auto& [name, content] : *scenario.stale) test::write_file(name, content);
    }
    test::ObservedRun observed = test::run_observed(plan);

    Outcome out;
    out.error_count = observed.error_count;
    out.boxes = std::move(observed.boxes);
    out.ops = std::move(observed.ops);
    out.ops_before_close = observed.ops_before_close;
    for (const std::string& name : output_names) {
        if (test::file_exists(name)) out.files[name] = test::read_file(name);
    }
    return out;
}

std::string describe(long index, const FileOpRecord& op) {
    return "call " + std::to_string(index) + " (" + file_op_name(op.op) + " " + op.name + ")";
}

const Scenario clean_scenario{"clean source", sweep_source, nullptr};
const Scenario stale_scenario{"over an earlier run", sweep_source, &stale_files};
const Scenario failing_scenario{"source with an error", failing_source, nullptr};

class FaultSweep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clean_ = new Outcome(run_scenario(clean_scenario, {}));
        stale_ = new Outcome(run_scenario(stale_scenario, {}));
        failing_ = new Outcome(run_scenario(failing_scenario, {}));
    }
    static void TearDownTestSuite() {
        delete clean_;
        delete stale_;
        delete failing_;
        clean_ = stale_ = failing_ = nullptr;
    }

    // Runs the scenario with operation `index` of its fault-free run
    // (`reference`) failing with `code`, and checks the outcome.
    static void sweep_one(const Scenario& scenario, const Outcome& reference, long index, int code) {
        const FileOpRecord& planned = reference.ops[static_cast<std::size_t>(index - 1)];
        SCOPED_TRACE(std::string(scenario.what) + ": " + describe(index, planned) + " failing with code " +
                     std::to_string(code));
        FaultPlan plan;
        plan.fail_global_index = index;
        plan.global_code = code;
        const Outcome out = run_scenario(scenario, plan);

        // The run up to the fault is the fault-free run; the fault hit the
        // operation planned, and no other operation failed.
        ASSERT_GE(out.ops.size(), static_cast<std::size_t>(index));
        const FileOpRecord& hit = out.ops[static_cast<std::size_t>(index - 1)];
        EXPECT_TRUE(hit.failed);
        EXPECT_EQ(hit.op, planned.op);
        EXPECT_EQ(hit.name, planned.name);
        EXPECT_EQ(std::count_if(out.ops.begin(), out.ops.end(), [](const FileOpRecord& r) { return r.failed; }), 1);

        // Scratch files the run opened go in every case; only a failed
        // removal can leave one. Those of an earlier run that this run never
        // reached stay as they were.
        for (const std::string scratch : {"TMP$FIL", "TMP$EQN"}) {
            if (hit.op == FileOp::remove && hit.name == scratch) continue;
            const bool opened = std::any_of(out.ops.begin(), out.ops.end(), [&](const FileOpRecord& r) {
                return r.op == FileOp::open && r.name == scratch && !r.failed;
            });
            if (opened || scenario.stale == nullptr) {
                EXPECT_FALSE(out.has(scratch)) << scratch;
            } else {
                EXPECT_TRUE(out.has(scratch) && out.file(scratch) == scenario.stale->at(scratch)) << scratch;
            }
        }

        // The library and the directory copy are written under names of
        // their own; a run leaves nothing under those, whatever failed, but
        // for a failed removal of the file itself.
        for (const std::string work : {"TMP$RPN", "TMP$CTX"}) {
            if (hit.op == FileOp::remove) continue;
            EXPECT_FALSE(out.has(work)) << work;
        }

        // Reported, or one of the failures the rules let pass.
        const bool reported = test::reported_in_a_box(out.boxes, hit.name);
        const bool silent_allowed = test::may_fail_unreported(hit, static_cast<std::size_t>(index), out.ops_before_close);
        EXPECT_TRUE(reported || silent_allowed) << "a failure the run met and did not report";
        if (reported) {
            EXPECT_GE(out.error_count, 1);
        }

        if (out.error_count == 0) {
            // Whatever failed changed nothing: the library and the directory
            // copy are those of the fault-free run of the clean source, the
            // report and the log those of the fault-free run.
            ASSERT_TRUE(out.has("KARVEXQN.RPN") && out.has("KARVEXQN.CTX")) << "library not kept without an error";
            EXPECT_EQ(out.file("KARVEXQN.RPN"), clean_->file("KARVEXQN.RPN"));
            EXPECT_EQ(out.file("KARVEXQN.CTX"), clean_->file("KARVEXQN.CTX"));
            EXPECT_TRUE(out.boxes.empty()) << out.boxes.front().text;
            // Only a failure to remove the empty error file leaves it.
            if (out.has("KARVEXQN.ERR")) {
                EXPECT_EQ(hit.name, "KARVEXQN.ERR");
                EXPECT_EQ(out.file("KARVEXQN.ERR"), "");
            }
            EXPECT_EQ(out.file("KARVEXQN.REP"), reference.file("KARVEXQN.REP"));
            // The log is left out only when its open failed.
            if (hit.op == FileOp::open && hit.name == "DIAG.LOG") {
                if (scenario.stale == nullptr) {
                    EXPECT_FALSE(out.has("DIAG.LOG"));
                }
            } else {
                EXPECT_EQ(out.file("DIAG.LOG"), reference.file("DIAG.LOG"));
            }
            return;
        }

        // A run with an error leaves no library or directory copy of its
        // own: either none, an emptied one, or the earlier run's untouched.
        for (const char* name : {"KARVEXQN.RPN", "KARVEXQN.CTX"}) {
            if (!out.has(name) || out.file(name).empty()) continue;
            EXPECT_TRUE(scenario.stale != nullptr && out.file(name) == scenario.stale->at(name))
                << name << " left behind a failed run";
        }
        if (reference.error_count == 0) {
            // One failed operation is one counted error, shown with its file
            // and code.
            EXPECT_EQ(out.error_count, 1);
            ASSERT_EQ(out.boxes.size(), 1u);
            const std::string& line = out.boxes[0].text;
            EXPECT_TRUE(test::names_the_file(line, hit.name)) << line;
            EXPECT_NE(line.find(".  Error code=" + int_field(code, 6)), std::string::npos) << line;
            // A failed transfer says which way it went: writing for a
            // write and a truncate, and for a seek before either on the same
            // file (the place a handing over writes at) or after a write (the
            // rewind that ends a written file), but for the seek of a record
            // read that follows a write in a direct file; reading for a read
            // and the seek that places it.
            if (line.find(" Error writing ") == 0 || line.find(" Error reading ") == 0) {
                const auto i = static_cast<std::size_t>(index - 1);
                const auto is = [&](std::size_t at, FileOp a, FileOp b) {
                    if (at >= reference.ops.size()) return false;
                    const FileOpRecord& op = reference.ops[at];
                    return op.name == hit.name && (op.op == a || op.op == b);
                };
                const bool writes_next = is(i + 1, FileOp::write, FileOp::truncate);
                const bool after_writing = i > 0 && is(i - 1, FileOp::write, FileOp::truncate);
                const bool reads_next = is(i + 1, FileOp::read, FileOp::read);
                const bool direct = hit.name == "TMP$EQN" || hit.name == "TMP$RPN";
                const bool writing = hit.op == FileOp::write || hit.op == FileOp::truncate ||
                                     (hit.op == FileOp::seek && (writes_next || (after_writing && !(direct && reads_next))));
                EXPECT_EQ(line.find(writing ? " Error writing " : " Error reading "), 0u) << line;
            }
            // Where this run could write the error file, it ends with that
            // line.
            const bool earlier = scenario.stale != nullptr && out.has("KARVEXQN.ERR") &&
                                 out.file("KARVEXQN.ERR") == scenario.stale->at("KARVEXQN.ERR");
            if (out.has("KARVEXQN.ERR") && !out.file("KARVEXQN.ERR").empty() && !earlier) {
                const std::string& err = out.file("KARVEXQN.ERR");
                EXPECT_EQ(err.size(), 2 * (80 + std::string(platform_line_end).size())) << err;
                EXPECT_NE(err.find(line), std::string::npos) << err;
            }
        } else if (!out.boxes.empty()) {
            // The failure is shown with its code, after the source's error
            // itself when it is the error file that fails.
            EXPECT_LE(out.boxes.size(), 2u);
            EXPECT_NE(out.boxes.back().text.find(".  Error code=" + int_field(code, 6)), std::string::npos)
                << out.boxes.back().text;
        }
    }

    static void sweep(const Scenario& scenario, const Outcome& reference, int code) {
        for (long index = 1; index <= static_cast<long>(reference.ops.size()); ++index)
            sweep_one(scenario, reference, index, code);
    }

    static Outcome* clean_;
    static Outcome* stale_;
    static Outcome* failing_;
};

Outcome* FaultSweep::clean_ = nullptr;
Outcome* FaultSweep::stale_ = nullptr;
Outcome* FaultSweep::failing_ = nullptr;

// The fault-free runs: the clean source keeps a sound library, the same over
// an earlier run's files, and the source with an error keeps none. Together
// they make every kind of call, so that the sweeps cover each.
TEST_F(FaultSweep, FaultFreeRunsAndTheOperationsTheyUse) {
    EXPECT_EQ(clean_->error_count, 0);
    EXPECT_TRUE(clean_->boxes.empty());
    ASSERT_TRUE(clean_->has("KARVEXQN.RPN"));
    ASSERT_TRUE(clean_->has("KARVEXQN.CTX"));
    EXPECT_FALSE(clean_->has("KARVEXQN.ERR"));
    EXPECT_EQ(test::library_fault(clean_->file("KARVEXQN.RPN"), clean_->file("KARVEXQN.CTX"), platform_line_end), "");
    EXPECT_EQ(stale_->error_count, 0);
    ASSERT_TRUE(stale_->has("KARVEXQN.RPN"));
    EXPECT_EQ(stale_->file("KARVEXQN.RPN"), clean_->file("KARVEXQN.RPN"));
    EXPECT_GE(failing_->error_count, 1);
    EXPECT_FALSE(failing_->has("KARVEXQN.RPN"));

    std::set<FileOp> kinds;
    for (const Outcome* o : {clean_, stale_, failing_}) {
        for (const FileOpRecord& op : o->ops) kinds.insert(op.op);
    }
    for (FileOp op : {FileOp::open, FileOp::write, FileOp::read, FileOp::seek, FileOp::truncate, FileOp::close,
                      FileOp::remove, FileOp::rename}) {
        EXPECT_EQ(kinds.count(op), 1u) << file_op_name(op);
    }
    // The removals of an earlier run's outputs, and of this run's library in
    // the error branch of the closing sequence (under its working name).
    auto removes = [](const Outcome& o, const std::string& name) {
        return std::count_if(o.ops.begin(), o.ops.end(),
                             [&](const FileOpRecord& r) { return r.op == FileOp::remove && r.name == name; });
    };
    for (const char* name : {"KARVEXQN.ERR", "KARVEXQN.REP", "KARVEXQN.RPN", "KARVEXQN.CTX"}) {
        EXPECT_GE(removes(*stale_, name), 1) << name;
    }
    EXPECT_EQ(removes(*failing_, "TMP$RPN"), 1);
    EXPECT_EQ(removes(*failing_, "TMP$CTX"), 1);
}

TEST_F(FaultSweep, CleanSourceWithEveryOperationFailingInTurn) { sweep(clean_scenario, *clean_, 28); }

TEST_F(FaultSweep, EarlierRunsFilesWithEveryOperationFailingInTurn) { sweep(stale_scenario, *stale_, 28); }

TEST_F(FaultSweep, SourceWithAnErrorWithEveryOperationFailingInTurn) { sweep(failing_scenario, *failing_, 28); }

// Other status codes for the operations that fail most often in practice.
TEST_F(FaultSweep, OpenWriteAndReadFailingWithOtherCodes) {
    const std::map<FileOp, std::vector<int>> codes = {
        {FileOp::open, {2, 13}}, {FileOp::write, {5, 122}}, {FileOp::read, {5}}};
    for (long index = 1; index <= static_cast<long>(clean_->ops.size()); ++index) {
        auto found = codes.find(clean_->ops[static_cast<std::size_t>(index - 1)].op);
        if (found == codes.end()) continue;
        for (int code : found->second) sweep_one(clean_scenario, *clean_, index, code);
    }
}

// A failed run whose library and directory copy cannot be removed empties
// them: nothing that looks like a complete library stays behind, and
// nothing at all under the library's own names, which they never reached.
TEST_F(FaultSweep, FailedRunEmptiesALibraryItCannotRemove) {
    const struct {
        const char* name;
        const char* written_as;
    } rows[] = {{"KARVEXQN.RPN", "TMP$RPN"}, {"KARVEXQN.CTX", "TMP$CTX"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FaultPlan plan;
        plan.faults.push_back({row.written_as, FileOp::remove, 1, 13});
        const Outcome out = run_scenario(failing_scenario, plan);
        EXPECT_GE(out.error_count, 1);
        EXPECT_FALSE(out.has(row.name));
        ASSERT_TRUE(out.has(row.written_as));
        EXPECT_EQ(out.file(row.written_as), "");
        EXPECT_TRUE(out.boxes.empty());
    }
}

}  // namespace
}  // namespace karvex
