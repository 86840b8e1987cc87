// How a run opens its files, with real links, a named pipe and a file the
// run may not write: no file of a run is written through a link planted in
// its directory, the source is only read, and a scratch file it may not
// write is refused at its open.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compiler/compiler_main.hpp"
#include "io/file_layer.hpp"
#include "compiler/file_set.hpp"
#include "support/run_fixture.hpp"

namespace karvex {
namespace {

namespace fs = std::filesystem;
using test::line80;

const std::string both_classes = "D1000D PUMP HEAD I-P\nD1000E PRES*2.31/SPGR\nL1000D LINE SIZE I-P\nL1000E DIA\n";
const std::string victim_bytes = "somebody else's file\n";

bool is_link(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

std::string file_line(const std::string& verb, const std::string& name, int code) {
    return line80(" Error " + verb + " " + name + ".  Error code=" + std::string(6 - std::to_string(code).size(), ' ') +
                  std::to_string(code));
}

// A link under the name of every file the run writes, to a file elsewhere
// that must keep its bytes, or to a place where nothing is and where nothing
// may appear. The replace rule removes the link and makes its own file; the
// scratch files refuse it and the run ends at their open; the log is left
// out.
TEST(PlantedLinks, NoFileOfTheRunIsWrittenThroughALink) {
    struct Row {
        const char* name;
        bool replaced;      // the link gives way to the run's own file
        bool refused;       // the open fails: " Error accessing NAME."
    } rows[] = {
        {"KARVEXQN.ERR", true, false}, {"KARVEXQN.REP", true, false}, {"KARVEXQN.RPN", true, false},
        {"KARVEXQN.CTX", true, false}, {"TMP$FIL", false, true},      {"TMP$EQN", false, true},
        {"DIAG.LOG", false, false},
    };
    for (const Row& row : rows) {
        for (bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (dangling ? ", a link to nothing" : ", a link to a file"));
            test::TempDir elsewhere(false);
            test::RunFixture fx;
            const std::string target = elsewhere.file("target");
            if (!dangling) test::write_file(target, victim_bytes);
            fs::create_symlink(target, fx.dir.file(row.name));
            fx.put("KARVEXQN.DAT", both_classes);
            fx.put("DIAG.FIL", "");
            compiler_main(fx.platform, fx.files);

            if (dangling) {
                EXPECT_FALSE(test::file_exists(target));
            } else {
                EXPECT_EQ(test::read_file(target), victim_bytes);
            }
            if (row.refused) {
                const std::string line = file_line("accessing", row.name, ELOOP);
                ASSERT_EQ(fx.platform.boxes.size(), 1u);
                EXPECT_EQ(fx.platform.boxes[0].text, line);
                EXPECT_EQ(fx.contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line + "\n");
                EXPECT_FALSE(fx.has("KARVEXQN.RPN"));
                EXPECT_TRUE(is_link(fx.dir.file(row.name)));  // never opened, so not removed
                continue;
            }
            EXPECT_TRUE(fx.platform.boxes.empty());
            EXPECT_TRUE(fx.has("KARVEXQN.RPN"));
            EXPECT_FALSE(fx.has("KARVEXQN.ERR"));
            if (row.replaced) {
                EXPECT_FALSE(is_link(fx.dir.file(row.name)));
            } else {
                EXPECT_TRUE(is_link(fx.dir.file(row.name)));  // the log is left out
            }
        }
    }
}

// The source is only read: it may be a link to a file kept elsewhere.
TEST(PlantedLinks, TheSourceMayBeALink) {
    test::TempDir elsewhere(false);
    test::RunFixture fx;
    test::write_file(elsewhere.file("equations.dat"), both_classes);
    fs::create_symlink(elsewhere.file("equations.dat"), fx.dir.file("KARVEXQN.DAT"));
    compiler_main(fx.platform, fx.files);
    EXPECT_TRUE(fx.platform.boxes.empty());
    EXPECT_TRUE(fx.has("KARVEXQN.RPN"));
    EXPECT_EQ(test::read_file(elsewhere.file("equations.dat")), both_classes);
}

// The error file is opened again for every error: a link put in its place
// during the run, symbolic or hard, is refused there, and its target keeps
// its bytes.
TEST(PlantedLinks, AnErrorFileTurnedIntoALinkDuringTheRun) {
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
        test::RunFixture fx;
        const std::string target = fx.dir.file("target");
        test::write_file(target, victim_bytes);
        fx.put("KARVEXQN.DAT", "");
        ASSERT_EQ(fx.open_files(), Flow::go_on);
        fs::remove(fx.dir.file("KARVEXQN.ERR"));
        if (hard) {
            fs::create_hard_link(target, fx.dir.file("KARVEXQN.ERR"));
        } else {
            fs::create_symlink(target, fx.dir.file("KARVEXQN.ERR"));
        }
        fx.run->messages.write_error(" an error");
        fx.close_files();
        const int code = hard ? EMLINK : ELOOP;
        ASSERT_EQ(fx.platform.boxes.size(), 2u);
        EXPECT_EQ(fx.platform.boxes[1].text,
                  line80(" Error opening 'KARVEXQN.ERR'.  Error code=" +
                         std::string(6 - std::to_string(code).size(), ' ') + std::to_string(code)));
        EXPECT_EQ(test::read_file(target), victim_bytes);
    }
}

// Each open of the file layer on a link: those that may write, and the
// read-only open of a file to be removed, refuse it; "NEW" fails when
// anything stands under the name, a link to nothing included; only the
// source's open follows a link.
TEST(PlantedLinks, TheFileLayerOpensOnALink) {
    struct Row {
        const char* what;
        OpenStatus status;
        Access access;
        int to_file;     // the open's result on a link to a file
        int to_nothing;  // on a link to nothing
    } rows[] = {
        {"NEW", OpenStatus::new_file, Access::read_write, EEXIST, EEXIST},
        {"UNKNOWN", OpenStatus::unknown, Access::read_write, ELOOP, ELOOP},
        {"OLD for writing", OpenStatus::old_file, Access::read_write, ELOOP, ELOOP},
        {"OLD to be removed", OpenStatus::old_file, Access::read, ELOOP, ELOOP},
        {"OLD, the source", OpenStatus::old_file, Access::read_via_link, 0, ENOENT},
    };
    for (const Row& row : rows) {
        for (bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (dangling ? ", a link to nothing" : ", a link to a file"));
            test::TempDir dir;
            test::TempDir elsewhere(false);
            const std::string target = elsewhere.file("target");
            if (!dangling) test::write_file(target, victim_bytes);
            fs::create_symlink(target, "NAME");
            FileLayer files;
            EXPECT_EQ(files.open(1, "NAME", row.status, Organisation::sequential, 0, row.access),
                      dangling ? row.to_nothing : row.to_file);
            files.close(1, Disposition::keep);
            if (dangling) {
                EXPECT_FALSE(test::file_exists(target));
            } else {
                EXPECT_EQ(test::read_file(target), victim_bytes);
            }
        }
    }
}

// Runs compiler_main in a child process, which first calls `prepare`, and
// which the alarm ends if it does not end by itself. Returns whether the
// child ended normally.
template <typename Prepare>
bool run_in_child(test::RunFixture& fx, Prepare prepare, unsigned seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        if (!prepare()) ::_exit(3);
        compiler_main(fx.platform, fx.files);
        ::_exit(fx.platform.boxes.empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

// A source that is not a regular file is refused at its open, at once: a
// named pipe without a writer would hold the run for ever, a device such as
// /dev/zero (here through a link, as a source may be) would feed it without
// end. The open box names the source with EINVAL, and no library is made.
TEST(SourceOpen, ASourceThatIsNotARegularFileIsRefusedAtOnce) {
    struct Row {
        const char* what;
        void (*make)(const std::string& path);
    } rows[] = {
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::RunFixture fx;
        row.make(fx.dir.file("KARVEXQN.DAT"));
        EXPECT_TRUE(run_in_child(fx, [] { return true; }, 10)) << "the run did not end";
        const std::string line = file_line("openning", "KARVEXQN.DAT", EINVAL);
        EXPECT_EQ(fx.contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line + "\n");
        EXPECT_EQ(fx.contents("KARVEXQN.REP"), line + "\n");
        EXPECT_FALSE(fx.has("KARVEXQN.RPN"));
        EXPECT_FALSE(fx.has("TMP$RPN"));
    }
}

// A hard link under the name of every file the run writes (a snapshot of
// the directory made with links leaves them), to a file elsewhere that must
// keep its bytes: the replace rule removes the name, and the other name
// keeps the file; the scratch files refuse it with EMLINK, and the run ends
// at their open; the log is left out.
TEST(PlantedLinks, NoFileOfTheRunIsWrittenThroughASecondName) {
    struct Row {
        const char* name;
        bool refused;  // the open fails: " Error accessing NAME."
    } rows[] = {
        {"KARVEXQN.ERR", false}, {"KARVEXQN.REP", false}, {"KARVEXQN.RPN", false}, {"KARVEXQN.CTX", false},
        {"TMP$FIL", true},       {"TMP$EQN", true},       {"DIAG.LOG", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::RunFixture fx;
        const std::string other = fx.dir.file("other name");
        test::write_file(other, victim_bytes);
        ASSERT_EQ(::link(other.c_str(), fx.dir.file(row.name).c_str()), 0);
        fx.put("KARVEXQN.DAT", both_classes);
        fx.put("DIAG.FIL", "");
        compiler_main(fx.platform, fx.files);
        EXPECT_EQ(test::read_file(other), victim_bytes);
        if (row.refused) {
            const std::string line = file_line("accessing", row.name, EMLINK);
            ASSERT_EQ(fx.platform.boxes.size(), 1u);
            EXPECT_EQ(fx.platform.boxes[0].text, line);
            EXPECT_EQ(fx.contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line + "\n");
            EXPECT_FALSE(fx.has("KARVEXQN.RPN"));
            continue;
        }
        EXPECT_TRUE(fx.platform.boxes.empty());
        EXPECT_TRUE(fx.has("KARVEXQN.RPN"));
        EXPECT_FALSE(fx.has("KARVEXQN.ERR"));
        // The log keeps its second name and is not written; every other
        // name is the run's own file by now.
        EXPECT_EQ(fx.contents(row.name) == victim_bytes, std::string(row.name) == "DIAG.LOG");
    }
}

// Each open of the file layer on a file with a second name: an open that may
// write a file it does not create refuses it; the read-only opens (of a file
// to be removed, and of the source) take it.
TEST(PlantedLinks, TheFileLayerOpensOnAFileWithASecondName) {
    struct Row {
        const char* what;
        OpenStatus status;
        Access access;
        int result;
    } rows[] = {
        {"NEW", OpenStatus::new_file, Access::read_write, EEXIST},
        {"UNKNOWN", OpenStatus::unknown, Access::read_write, EMLINK},
        {"OLD for writing", OpenStatus::old_file, Access::read_write, EMLINK},
        {"OLD to be removed", OpenStatus::old_file, Access::read, 0},
        {"OLD, the source", OpenStatus::old_file, Access::read_via_link, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        test::write_file("other", victim_bytes);
        ASSERT_EQ(::link("other", "NAME"), 0);
        FileLayer files;
        EXPECT_EQ(files.open(1, "NAME", row.status, Organisation::sequential, 0, row.access), row.result);
        files.close(1, Disposition::keep);
        EXPECT_EQ(test::read_file("other"), victim_bytes);
    }
}

// A scratch file left by another account that this one may not write: the
// open fails with its verb and the system's code, and the file keeps its
// bytes. Run as an account without rights over it (as root, the tests run
// it under "nobody").
TEST(ScratchOpen, AScratchFileTheRunMayNotWriteIsRefusedAtItsOpen) {
    for (const char* name : {"TMP$FIL", "TMP$EQN"}) {
        SCOPED_TRACE(name);
        test::RunFixture fx;
        const std::string stale = std::string(82, 'x') + "\n";
        fx.put(name, stale);
        fx.put("KARVEXQN.DAT", both_classes);
        ASSERT_EQ(::chmod(fx.dir.file(name).c_str(), 0444), 0);
        ASSERT_EQ(::chmod(fx.dir.path().c_str(), 0777), 0);
        const bool root = ::geteuid() == 0;
        const bool ended = run_in_child(
            fx, [root] { return !root || (::setgid(65534) == 0 && ::setuid(65534) == 0); }, 10);
        ASSERT_TRUE(ended) << "the run did not end, or could not change its account";
        const std::string line = file_line("accessing", name, EACCES);
        EXPECT_EQ(fx.contents("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line + "\n");
        EXPECT_EQ(fx.contents(name), stale);
        EXPECT_FALSE(fx.has("KARVEXQN.RPN"));
    }
}

}  // namespace
}  // namespace karvex
