// The console program meeting what a user's machine does to it: writes the
// system refuses (a file-size limit, a full disk), an address-space limit,
// and being killed at any moment. Each run is the real program in a
// temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_fixture.hpp"
#include "support/generated_source.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace karvex {
namespace {

using test::equations;
using test::line80;

// The program on the source in the current directory, after `before` (shell
// commands, environment settings); returns what it wrote to standard error.
std::string run_karvex(const std::string& before = "") {
    std::string err;
    const std::string command =
        before + " exec '" + KARVEX_BINARY + "' '\"./KARVEXQN.DAT\"' KARVEXQN.RPN KARVEXQN.CTX";
    EXPECT_EQ(test::run_command(command, &err), 0) << command;
    return err;
}

std::string writing_line(const std::string& name, int code) {
    const std::string digits = std::to_string(code);
    return line80(" Error writing " + name + ".  Error code=" + std::string(6 - digits.size(), ' ') + digits);
}

// A source of one D and one L equation.
const std::string d_and_l = "D1000D A METRIC\nD1000E AREA\nL1000D B I-P\nL1000E DIA\n";

// What a run that met a failed write leaves: the failure in the error file
// after the line before it, and neither the library, its directory copy nor
// a scratch file.
void expect_reported_and_nothing_kept(const std::string& line) {
    const std::vector<std::string> err = test::read_lines("KARVEXQN.ERR");
    ASSERT_EQ(err.size(), 2u);
    EXPECT_EQ(err[1], line);
    for (const char* name : {"KARVEXQN.RPN", "KARVEXQN.CTX", "TMP$FIL", "TMP$EQN", "TMP$RPN", "TMP$CTX"}) {
        EXPECT_FALSE(test::file_exists(name)) << name;
    }
}

// A file-size limit, as ulimit -f sets it (in blocks of 512 bytes): the
// write that takes the file past the limit fails with EFBIG, whether the
// caller left SIGXFSZ at its default (the program ignores it itself) or
// ignored it. Each source makes one file of the run the first to pass it.
TEST(SystemWriteFailures, AFileSizeLimitIsAFailedWriteOfTheFileThatMeetsIt) {
    struct Row {
        const char* name;
        std::string source;
        int blocks;
    } rows[] = {
        // The library's last records reach the system at the read for the
        // directory copy.
        {"KARVEXQN.RPN", d_and_l, 1},
        // The header of L 9999 waits at its place in TMP$EQN until that of
        // L 1000 is written.
        {"TMP$EQN", "L9999D A I-P\nL9999E AREA\nL1000D B I-P\nL1000E DIA\n", 100},
        {"TMP$FIL", equations('L', 1000, 200, "AREA*DIA+HEAD"), 32},
        // Header cards that each draw errors and no equation: the report
        // grows, nothing else does.
        {"KARVEXQN.REP", [] {
             std::string s;
             for (int i = 0; i < 30; ++i) s += "D1000D NO UNIT\n";
             return s;
         }(), 4},
    };
    // The signal at its default in the test, so that the first row's shell
    // hands it on so.
    ::signal(SIGXFSZ, SIG_DFL);
    for (const Row& row : rows) {
        for (const char* signal : {"trap - XFSZ;", "trap '' XFSZ;"}) {
            SCOPED_TRACE(std::string(row.name) + ", " + signal);
            test::TempDir dir;
            test::write_file("KARVEXQN.DAT", row.source);
            const std::string err = run_karvex("ulimit -f " + std::to_string(row.blocks) + "; " + signal);
            const std::string line = writing_line(row.name, EFBIG);
            EXPECT_EQ(err, "[Est Sys Msg] " + line + "\n");
            expect_reported_and_nothing_kept(line);
        }
    }
}

// A full disk at a chosen write(2) of a chosen file, for every file the run
// writes: the failure is reported as a failed write of that file, whichever
// call of the run handed the bytes over.
TEST(SystemWriteFailures, AFullDiskIsAFailedWriteOfEveryFileTheRunWrites) {
    // The library and its directory copy are written under names of their
    // own until the run ends; their failures are reported under the names
    // the user knows.
    struct Row {
        const char* name;
        int occurrence;
        const char* written_as = nullptr;
    } rows[] = {
        {"KARVEXQN.RPN", 2, "TMP$RPN"}, {"KARVEXQN.RPN", 3, "TMP$RPN"},  // the last: at the read for the directory copy
        {"KARVEXQN.CTX", 1, "TMP$CTX"}, {"KARVEXQN.REP", 1}, {"TMP$FIL", 1},
        {"TMP$EQN", 1},  // at the assembly's read of the L header
        {"DIAG.LOG", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " write " + std::to_string(row.occurrence));
        test::TempDir dir;
        test::write_file("KARVEXQN.DAT", d_and_l);
        test::write_file("DIAG.FIL", "");
        const std::string err = run_karvex(std::string("LD_PRELOAD='") + KARVEX_WRITE_FAULT +
                                           "' ASAN_OPTIONS=verify_asan_link_order=0 KARVEX_FAIL_WRITE='" +
                                           (row.written_as != nullptr ? row.written_as : row.name) + ":" +
                                           std::to_string(row.occurrence) + ":28'");
        const std::string line = writing_line(row.name, 28);
        EXPECT_EQ(err, "[Est Sys Msg] " + line + "\n");
        expect_reported_and_nothing_kept(line);
    }
    // The error file itself: the error is shown, then the failure line,
    // which goes to the report in its place.
    test::TempDir dir;
    test::write_file("KARVEXQN.DAT", d_and_l + "D1001D NO EXPRESSION I-P\n");
    const std::string err = run_karvex(std::string("LD_PRELOAD='") + KARVEX_WRITE_FAULT +
                                       "' ASAN_OPTIONS=verify_asan_link_order=0 KARVEX_FAIL_WRITE='KARVEXQN.ERR:1:28'");
    const std::string error = line80(" **ERROR** Did not find equation for item: D1001D");
    const std::string failure = line80(" Error writing 'KARVEXQN.ERR'.  Error code=    28");
    EXPECT_EQ(err, "[Est Sys Msg] " + error + "\n[Est Sys Msg] " + failure + "\n");
    const std::vector<std::string> report = test::read_lines("KARVEXQN.REP");
    EXPECT_EQ(std::count(report.begin(), report.end(), failure), 1);
    EXPECT_EQ(std::count(report.begin(), report.end(), error), 0);
    EXPECT_FALSE(test::file_exists("KARVEXQN.RPN"));
}

// A status query that fails right after the open that created a file: the
// open fails with the query's code, reported with its verb, and the file it
// made goes with it; nothing stands under the library's names.
TEST(SystemWriteFailures, AFailedStatusQueryAfterACreationRemovesWhatItMade) {
    struct Row {
        const char* queried;  // the file whose first status query fails
        const char* line;
    } rows[] = {
        {"TMP$RPN", " Error creating KARVEXQN.RPN.  Error code=     5"},
        {"TMP$CTX", " Error creating KARVEXQN.CTX.  Error code=     5"},
        {"TMP$FIL", " Error accessing TMP$FIL.  Error code=     5"},
        {"TMP$EQN", " Error accessing TMP$EQN.  Error code=     5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.queried);
        test::TempDir dir;
        test::write_file("KARVEXQN.DAT", d_and_l);
        const std::string err = run_karvex(std::string("LD_PRELOAD='") + KARVEX_WRITE_FAULT +
                                           "' ASAN_OPTIONS=verify_asan_link_order=0 KARVEX_FAIL_FSTAT='" + row.queried +
                                           ":1:5'");
        EXPECT_EQ(err, "[Est Sys Msg] " + line80(row.line) + "\n");
        expect_reported_and_nothing_kept(line80(row.line));
    }
}

// Every descriptor the run may have in use at once taken (the standard
// three, the directory's lock and the six files the run keeps open): the
// run ends without an error and leaves no error file beside its library.
// (The library and its copy are closed before the empty error file is
// opened to be removed; should that open fail all the same, the file is
// removed by its name: the file set's tests make it fail.)
// (Not under the sanitizers, whose checks open files of their own.)
TEST(SystemLimits, ADescriptorLimitLeavesNoErrorFileBesideASoundLibrary) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' checks need descriptors beyond the limit";
#else
    test::TempDir dir;
    test::write_file("KARVEXQN.DAT", d_and_l);
    // The program gets the standard three alone, whatever this process was
    // handed; prlimit sets the limit for the program alone (a shell's own
    // redirection would need a descriptor above it).
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    std::string err;
    EXPECT_EQ(test::run_command(std::string("exec prlimit --nofile=10 '") + KARVEX_BINARY +
                                    "' '\"./KARVEXQN.DAT\"' KARVEXQN.RPN KARVEXQN.CTX",
                                &err),
              0);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(test::file_exists("KARVEXQN.ERR"));
    EXPECT_EQ(test::read_lines("KARVEXQN.CTX").size(), 3u);  // the control record and two headers
    EXPECT_TRUE(test::file_exists("KARVEXQN.RPN"));
    EXPECT_FALSE(test::file_exists("TMP$RPN"));
#endif
}

// A run stays within a few megabytes of address space, whatever its source:
// a line of 64 million blanks compiles, and a file without a line end
// of 256 MB is one undecodable card. (Not under AddressSanitizer, which
// reserves terabytes of address space.)
TEST(SystemLimits, UnderAnAddressSpaceLimitTheRunEndsNormally) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit";
#else
    {
        test::TempDir dir;
        test::write_file("KARVEXQN.DAT",
                         "D1000D PUMP HEAD I-P\nD1000E AREA" + std::string(64 << 20, ' ') + "\nD1001D DIA I-P\n" +
                             "D1001E DIA\n");
        EXPECT_EQ(run_karvex("ulimit -v 60000;"), "");
        EXPECT_FALSE(test::file_exists("KARVEXQN.ERR"));
        EXPECT_TRUE(test::file_exists("KARVEXQN.RPN"));
        EXPECT_EQ(test::read_lines("KARVEXQN.CTX").size(), 3u);
    }
    {
        test::TempDir dir;
        FILE* f = std::fopen("KARVEXQN.DAT", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), 256LL << 20), 0);  // NUL bytes, and no line end
        std::fclose(f);
        EXPECT_EQ(run_karvex("ulimit -v 60000;"), "");
        const std::vector<std::string> err = test::read_lines("KARVEXQN.ERR");
        ASSERT_EQ(err.size(), 2u);
        EXPECT_EQ(err[0], line80(" ***ERROR*** Decoding the following line:"));
        EXPECT_EQ(err[1], std::string(80, '\0'));
        EXPECT_TRUE(test::file_exists("KARVEXQN.REP"));
        EXPECT_FALSE(test::file_exists("KARVEXQN.RPN"));
        EXPECT_FALSE(test::file_exists("TMP$FIL"));
    }
#endif
}

std::map<std::string, std::string> files_of_the_run() {
    std::map<std::string, std::string> out;
    for (const char* name : {"KARVEXQN.RPN", "KARVEXQN.CTX", "KARVEXQN.REP", "KARVEXQN.ERR", "DIAG.LOG", "TMP$FIL",
                             "TMP$EQN", "TMP$RPN", "TMP$CTX"}) {
        if (test::file_exists(name)) out[name] = test::read_file(name);
    }
    return out;
}

// The program started straight from this process, as a calling program
// starts it.
pid_t start_karvex() {
    static const std::string program = KARVEX_BINARY;
    static const std::string argument = "\"./KARVEXQN.DAT\"";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), const_cast<char*>("a"),
                    const_cast<char*>("b"), nullptr};
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    return child;
}

// A run killed (signal 9) at twenty moments or more of its work never leaves
// a library or a directory copy under its name that is not complete (the
// fault-free run's, byte for byte), and never spoils the next one: run
// again, it leaves the files a run in a clean directory leaves. The figures
// go to standard output; KARVEX_KILL_MOMENTS sets the number of moments.
TEST(Interrupted, AKilledRunDoesNotSpoilTheNextOne) {
    const std::string source = equations('D', 1000, 1200, "SQRT(FLOWRATE/(0.7854*DIA**2))+2.5*HEAD") +
                               equations('L', 1000, 1200, "LIQ:PRES-PRES2*FACTOR");
    std::map<std::string, std::string> clean;
    std::chrono::microseconds whole{};
    {
        test::TempDir dir;
        test::write_file("KARVEXQN.DAT", source);
        test::write_file("DIAG.FIL", "");
        // The shortest of three runs: the kills are to fall inside the run.
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ::waitpid(start_karvex(), nullptr, 0);
            const auto took =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            if (i == 0 || took < whole) whole = took;
        }
        clean = files_of_the_run();
        ASSERT_EQ(clean.count("KARVEXQN.ERR"), 0u);
        ASSERT_EQ(clean.count("KARVEXQN.RPN"), 1u);
    }
    std::mt19937 pick(20261224);
    int interrupted = 0;  // kills that found the run at its work, its scratch files there
    int complete = 0;     // kills after which a complete library stood under its name
    int none = 0;         // kills after which no library stood under its name
    const char* setting = std::getenv("KARVEX_KILL_MOMENTS");
    const int moments = setting != nullptr ? std::atoi(setting) : 20;
    // Twenty moments at least; on a loaded machine, where a run may take
    // longer or shorter than the one measured, more rounds of them until
    // five kills have found the run at its work.
    int moment = 0;
    for (; moment < moments || (interrupted < 5 && moment < 200); ++moment) {
        // Spread over the whole run, with a little of chance in each.
        const auto at = whole * (moment % 20) / 20 + std::chrono::microseconds(pick() % 500);
        SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of a " + std::to_string(whole.count()) +
                     " us run");
        test::TempDir dir;
        test::write_file("KARVEXQN.DAT", source);
        test::write_file("DIAG.FIL", "");
        const pid_t child = start_karvex();
        std::this_thread::sleep_for(at);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        interrupted += test::file_exists("TMP$FIL") ? 1 : 0;
        // What stands under the names: nothing, or the complete file.
        for (const char* name : {"KARVEXQN.RPN", "KARVEXQN.CTX"}) {
            if (test::file_exists(name)) {
                EXPECT_TRUE(test::read_file(name) == clean.at(name)) << name << " not complete";
            }
        }
        if (test::file_exists("KARVEXQN.RPN")) {
            EXPECT_TRUE(test::file_exists("KARVEXQN.CTX")) << "a library without its directory copy";
            ++complete;
        } else {
            ++none;
        }
        run_karvex();
        const auto after = files_of_the_run();
        EXPECT_EQ(after.size(), clean.size());
        for (const auto& [name, content] : clean) {
            EXPECT_TRUE(after.count(name) == 1 && after.at(name) == content) << name;
        }
    }
    std::printf("%d kills: %d found the run at its work; then %d times a complete library under its name, %d "
                "times none, never a partial one\n",
                moment, interrupted, complete, none);
    EXPECT_GE(interrupted, 5) << "too few kills found the run at its work";
}

}  // namespace
}  // namespace karvex
