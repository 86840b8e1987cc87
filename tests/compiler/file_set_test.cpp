#include "compiler/file_set.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "compiler/compiler_main.hpp"
#include "support/fault_rule.hpp"
#include "support/run_fixture.hpp"

namespace karvex {
namespace {

using test::line80;

class FileSetTest : public ::testing::Test, public test::RunFixture {
protected:
    void run_once() { compiler_main(platform, files); }
};

TEST_F(FileSetTest, EmptySourceLeavesReportLibraryAndNoErrorOrScratchFile) {
    put("KARVEXQN.DAT", "");
    put("KARVEXQN.ERR", "old error\n");
    run_once();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_FALSE(has("KARVEXQN.ERR"));
    EXPECT_TRUE(has("KARVEXQN.REP"));
    EXPECT_TRUE(has("KARVEXQN.RPN"));
    EXPECT_TRUE(has("KARVEXQN.CTX"));
    EXPECT_FALSE(has("TMP$FIL"));
    EXPECT_FALSE(has("TMP$EQN"));
    EXPECT_FALSE(has("DIAG.LOG"));
}

TEST_F(FileSetTest, MissingSourceIsReportedAndEarlierLibrarySurvives) {
    put("KARVEXQN.RPN", "earlier library");
    put("KARVEXQN.CTX", "earlier copy");
    put("DIAG.FIL", "");
    run_once();
    std::string line = line80(" Error openning KARVEXQN.DAT.  Error code=     2");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, line);
    EXPECT_EQ(platform.boxes[0].caption, "Est Sys Msg");
    EXPECT_EQ(contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line + "\n");
    EXPECT_EQ(contents("KARVEXQN.REP"), line + "\n");
    EXPECT_EQ(contents("KARVEXQN.RPN"), "earlier library");
    EXPECT_EQ(contents("KARVEXQN.CTX"), "earlier copy");
    EXPECT_FALSE(has("TMP$FIL"));
    EXPECT_FALSE(has("TMP$EQN"));
    EXPECT_FALSE(has("DIAG.LOG"));
}

TEST_F(FileSetTest, SourceFoundWithoutRegardToCase) {
    put("karvexqn.dat", "");
    run_once();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_TRUE(has("KARVEXQN.RPN"));
    EXPECT_FALSE(has("KARVEXQN.ERR"));
}

// Every verb of the opening phase, produced by a failing call to the system.
TEST_F(FileSetTest, EveryFailureOfTheOpeningPhase) {
    struct Row {
        const char* file;
        FileOp op;
        int occurrence;
        bool existing;  // the file is there before the run
        const char* verb;
        bool error_file_written;  // the error file gets the blank line and the failure
        bool report_written;
        const char* called_on = nullptr;  // the name the call is made on, when not the file's own
    } rows[] = {
        {"KARVEXQN.ERR", FileOp::open, 1, true, "openning", false, false},
        {"KARVEXQN.ERR", FileOp::remove, 1, true, "deleting", false, false},
        {"KARVEXQN.ERR", FileOp::open, 1, false, "creating", false, false},
        {"KARVEXQN.ERR", FileOp::close, 1, false, "closing", false, false},
        {"KARVEXQN.REP", FileOp::open, 1, true, "openning", true, false},
        {"KARVEXQN.REP", FileOp::remove, 1, true, "deleting", true, false},
        {"KARVEXQN.REP", FileOp::open, 1, false, "creating", true, false},
        {"KARVEXQN.DAT", FileOp::open, 1, true, "openning", true, true},
        {"KARVEXQN.RPN", FileOp::open, 1, true, "openning", true, true},
        {"KARVEXQN.RPN", FileOp::remove, 1, true, "deleting", true, true},
        {"KARVEXQN.RPN", FileOp::open, 1, false, "creating", true, true, "TMP$RPN"},  // created under its working name
        {"TMP$RPN", FileOp::remove, 1, true, "deleting", true, true},  // a killed run's library, under its working name
        {"KARVEXQN.CTX", FileOp::open, 1, true, "openning", true, true},
        {"KARVEXQN.CTX", FileOp::remove, 1, true, "deleting", true, true},
        {"KARVEXQN.CTX", FileOp::open, 1, false, "creating", true, true, "TMP$CTX"},
        {"TMP$CTX", FileOp::remove, 1, true, "deleting", true, true},
        {"TMP$FIL", FileOp::open, 1, false, "accessing", true, true},
        {"TMP$EQN", FileOp::open, 1, false, "accessing", true, true},
    };
    for (const Row& r : rows) {
        test::RunFixture fx;
        fx.put("KARVEXQN.DAT", "");
        if (r.existing && std::string(r.file) != "KARVEXQN.DAT") fx.put(r.file, "stale\n");
        fx.calls.plan.faults.push_back({r.called_on != nullptr ? r.called_on : r.file, r.op, r.occurrence, 77});
        compiler_main(fx.platform, fx.files);
        std::string line = line80(std::string(" Error ") + r.verb + " " + r.file + ".  Error code=    77");
        SCOPED_TRACE(std::string(r.file) + " " + r.verb);
        ASSERT_EQ(fx.platform.boxes.size(), 1u);
        EXPECT_EQ(fx.platform.boxes[0].text, line);
        if (r.error_file_written) {
            EXPECT_EQ(fx.contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line + "\n");
        }
        if (r.report_written) {
            EXPECT_EQ(fx.contents("KARVEXQN.REP"), line + "\n");
        }
        // Nothing later in the order was touched.
        const char* order[] = {"KARVEXQN.ERR", "KARVEXQN.REP", "KARVEXQN.DAT", "KARVEXQN.RPN",
                               "KARVEXQN.CTX", "TMP$FIL",      "TMP$EQN"};
        bool later = false;
        for (const char* name : order) {
            if (later && std::string(name) != "KARVEXQN.DAT") {
                EXPECT_FALSE(fx.has(name)) << name;
            }
            if (std::string(name) == r.file) later = true;
        }
    }
}

// A run without errors leaves no error file, whatever the open of the empty
// one for its removal meets: the name is removed without it.
TEST_F(FileSetTest, NoErrorFileAfterARunWithoutErrorsWhateverItsLastOpenMeets) {
    for (int code : {EMFILE, EACCES}) {
        SCOPED_TRACE(code);
        test::RunFixture fx;
        fx.put("KARVEXQN.DAT", "");
        fx.calls.plan.faults.push_back({"KARVEXQN.ERR", FileOp::open, 2, code});
        compiler_main(fx.platform, fx.files);
        EXPECT_TRUE(fx.platform.boxes.empty());
        EXPECT_FALSE(fx.has("KARVEXQN.ERR"));
        EXPECT_TRUE(fx.has("KARVEXQN.RPN"));
    }
}

// The library and its directory copy are written under names of their own
// and put under theirs at the end: a rename that fails is reported as the
// failed creation of its file, and neither name then holds anything of the
// run. What a killed run left under the working names goes at the start.
TEST_F(FileSetTest, TheLibraryIsPutUnderItsNameOnlyAtTheEnd) {
    struct Row {
        const char* name;  // the file whose rename fails
    } rows[] = {{"KARVEXQN.CTX"}, {"KARVEXQN.RPN"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::RunFixture fx;
        fx.put("KARVEXQN.DAT", "D1000D PUMP HEAD I-P\nD1000E PRES*2.31/SPGR\n");
        fx.put("TMP$RPN", "a killed run's library\n");
        fx.put("TMP$CTX", "a killed run's copy\n");
        fx.calls.plan.faults.push_back({row.name, FileOp::rename, 1, 18});
        compiler_main(fx.platform, fx.files);
        const std::string line = line80(std::string(" Error creating ") + row.name + ".  Error code=    18");
        ASSERT_EQ(fx.platform.boxes.size(), 1u);
        EXPECT_EQ(fx.platform.boxes[0].text, line);
        EXPECT_EQ(fx.contents("KARVEXQN.ERR").substr(81), line + "\n");
        for (const char* name : {"KARVEXQN.RPN", "KARVEXQN.CTX", "TMP$RPN", "TMP$CTX", "TMP$FIL", "TMP$EQN"}) {
            EXPECT_FALSE(fx.has(name)) << name;
        }
    }
    // Without a failure: the killed run's files gone, the run's own under
    // the names.
    test::RunFixture fx;
    fx.put("KARVEXQN.DAT", "D1000D PUMP HEAD I-P\nD1000E PRES*2.31/SPGR\n");
    fx.put("TMP$RPN", "a killed run's library\n");
    fx.put("TMP$CTX", "a killed run's copy\n");
    compiler_main(fx.platform, fx.files);
    EXPECT_TRUE(fx.platform.boxes.empty());
    EXPECT_FALSE(fx.has("TMP$RPN"));
    EXPECT_FALSE(fx.has("TMP$CTX"));
    // The copy holds the library's control and header records.
    ASSERT_EQ(fx.contents("KARVEXQN.CTX").size(), 2 * 83u);
    EXPECT_EQ(fx.contents("KARVEXQN.RPN").substr(0, 2 * 83), fx.contents("KARVEXQN.CTX"));
    // The library is the last file to reach its name, after its copy.
    std::vector<std::string> renamed;
    for (const FileOpRecord& op : fx.calls.ops) {
        if (op.op == FileOp::rename) renamed.push_back(op.name);
    }
    EXPECT_EQ(renamed, (std::vector<std::string>{"KARVEXQN.CTX", "KARVEXQN.RPN"}));
}

TEST_F(FileSetTest, StaleScratchFilesAreReusedAndRemoved) {
    put("KARVEXQN.DAT", "");
    put("TMP$FIL", "old body line\nanother\n");
    put("TMP$EQN", std::string(83, 'x'));
    run_once();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_FALSE(has("TMP$FIL"));
    EXPECT_FALSE(has("TMP$EQN"));
    EXPECT_TRUE(has("KARVEXQN.RPN"));
}

TEST_F(FileSetTest, DiagnosticLogOnlyWithTheMarker) {
    put("KARVEXQN.DAT", "");
    put("DIAG.LOG", "kept as it is\n");
    run_once();
    EXPECT_EQ(contents("DIAG.LOG"), "kept as it is\n");

    put("DIAG.FIL", "");
    new_run();
    ASSERT_EQ(open_files(), Flow::go_on);
    run->messages.write_note(" a note");
    close_files();
    // Written from its start in this run: the old content is gone.
    EXPECT_EQ(contents("DIAG.LOG"), line80(" a note") + "\n");
}

TEST_F(FileSetTest, UnopenableDiagnosticLogIsSilent) {
    put("KARVEXQN.DAT", "");
    put("DIAG.FIL", "");
    calls.plan.faults.push_back({"DIAG.LOG", FileOp::open, 1, 5});
    run_once();
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_FALSE(has("DIAG.LOG"));
    EXPECT_TRUE(has("KARVEXQN.RPN"));
    EXPECT_FALSE(has("KARVEXQN.ERR"));
}

TEST_F(FileSetTest, RunWithAnErrorRemovesLibraryAndDirectoryCopy) {
    put("KARVEXQN.DAT", "");
    ASSERT_EQ(open_files(), Flow::go_on);
    run->messages.write_error(" some error");
    close_files();
    EXPECT_FALSE(has("KARVEXQN.RPN"));
    EXPECT_FALSE(has("KARVEXQN.CTX"));
    EXPECT_EQ(contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line80(" some error") + "\n");
    EXPECT_FALSE(has("TMP$FIL"));
    EXPECT_FALSE(has("TMP$EQN"));
    // An assembled library and its copy that the system refuses to remove
    // are emptied, so that nothing like a whole library stays behind.
    for (const char* work_name : {"TMP$RPN", "TMP$CTX"}) {
        SCOPED_TRACE(work_name);
        test::RunFixture fx;
        fx.put("KARVEXQN.DAT", "D1000D PUMP HEAD I-P\nD1000E PRES*2.31/SPGR\nD1001D NO EXPRESSION I-P\n");
        fx.calls.plan.faults.push_back({work_name, FileOp::remove, 1, EACCES});
        compiler_main(fx.platform, fx.files);
        EXPECT_TRUE(fx.has("KARVEXQN.ERR"));  // the run failed
        EXPECT_EQ(fx.contents(work_name), "");
        EXPECT_FALSE(fx.has("KARVEXQN.RPN"));
        EXPECT_FALSE(fx.has("KARVEXQN.CTX"));
    }
}

// A file of the run whose written records or lines the system refuses when
// they are handed over: the scratch files' at the reads of the assembly, the
// library's when its records leave their block or at the last check before
// it is kept, the other outputs' as the run ends. The failed write is
// reported as one, whichever operation met it, and the library and the
// directory copy are not kept.
TEST_F(FileSetTest, WritesRefusedWhenHandedOverAreReportedAndTheLibraryIsNotKept) {
    const std::string one = "D1000D PUMP HEAD I-P\nD1000E PRES*2.31/SPGR\n";
    const std::string both = one + "L1000D LINE SIZE I-P\nL1000E DIA\n";
    struct Row {
        const char* name;
        std::string source;
    } rows[] = {
        {"TMP$EQN", both}, {"TMP$FIL", both},     {"TMP$RPN", one},
        {"TMP$RPN", ""},  // the library, under its working name; with no directory copy its record goes at the end
        {"TMP$CTX", one},  {"KARVEXQN.REP", one}, {"DIAG.LOG", one},
    };
    for (const auto& [name, source] : rows) {
        SCOPED_TRACE(std::string(name) + (source.empty() ? ", empty source" : ""));
        test::RunFixture fx;
        fx.put("KARVEXQN.DAT", source);
        fx.put("DIAG.FIL", "");
        fx.calls.plan.faults.push_back({name, FileOp::write, 1, 28});
        compiler_main(fx.platform, fx.files);
        const std::string line = line80(" Error writing " + test::reported_name(name) + ".  Error code=    28");
        ASSERT_EQ(fx.platform.boxes.size(), 1u);
        EXPECT_EQ(fx.platform.boxes[0].text, line);
        EXPECT_EQ(fx.contents("KARVEXQN.ERR").substr(81), line + "\n");
        EXPECT_FALSE(fx.has("KARVEXQN.RPN"));
        EXPECT_FALSE(fx.has("KARVEXQN.CTX"));
    }
}

}  // namespace
}  // namespace karvex
