// The console program started as a user or a calling program starts it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_fixture.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using test::line80;
using test::TempDir;

// Runs the console program through a shell command and checks its exit status, its standard error
// and the files it leaves. The program's path is single-quoted here but `args` is appended as it
// stands, so each test does its own quoting: the shell strips the outer single quotes, and any
// double quotes inside them reach the program. The tests use relative file names, so each keeps
// its TempDir alive to the end.
std::string karvex(const std::string& args) { return std::string("'") + KARVEX_BINARY + "' " + args; }

// Counts the entries directly in `dir`; a subdirectory counts as one and is not entered.
std::size_t files_in(const std::string& dir) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(ConsoleProgram, WithoutArgumentsShowsTheUsageAndTouchesNothing) {
    TempDir dir;
    std::string err;
    EXPECT_EQ(test::run_command(karvex(""), &err), 0);
    EXPECT_EQ(err, "[Command Line:] KARVEX \".\\karvexqn.dat\" karvexqn.rpn karvexqn.ctx\n");
    EXPECT_EQ(files_in(dir.path()), 0u);
}

TEST(ConsoleProgram, MissingSourceInAnEmptyDirectory) {
    TempDir dir;
    test::write_file("KARVEXQN.RPN", "earlier");
    test::write_file("KARVEXQN.CTX", "earlier copy");
    std::string err;
    EXPECT_EQ(test::run_command(karvex("'\"./KARVEXQN.DAT\"' a b"), &err), 0);
    // Code 2 is ENOENT. The error file gets a blank line ahead of this one, while the report holds
    // this line alone.
    std::string line = line80(" Error openning KARVEXQN.DAT.  Error code=     2");
    EXPECT_EQ(err, "[Error] Could not open file ./KARVEXQN.DAT for reading\n[Est Sys Msg] " + line + "\n");
    EXPECT_EQ(test::read_file("KARVEXQN.ERR"), std::string(80, ' ') + "\n" + line + "\n");
    EXPECT_EQ(test::read_file("KARVEXQN.REP"), line + "\n");
    EXPECT_EQ(test::read_file("KARVEXQN.RPN"), "earlier");
    EXPECT_EQ(test::read_file("KARVEXQN.CTX"), "earlier copy");
}

// An empty source is a run without errors, so the library is made and the old error file goes.
// Outputs land beside the source, not in the starting directory.
TEST(ConsoleProgram, ShellTypedPathRunsInTheSourceDirectory) {
    TempDir dir;
    std::filesystem::create_directory("eq");
    test::write_file("eq/karvexqn.dat", "");
    test::write_file("eq/KARVEXQN.ERR", "old\n");
    std::string err;
    EXPECT_EQ(test::run_command(karvex("eq/karvexqn.dat karvexqn.rpn karvexqn.ctx"), &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(test::file_exists("eq/KARVEXQN.REP"));
    EXPECT_TRUE(test::file_exists("eq/KARVEXQN.RPN"));
    EXPECT_FALSE(test::file_exists("eq/KARVEXQN.ERR"));
    EXPECT_FALSE(test::file_exists("eq/TMP$FIL"));
    EXPECT_FALSE(test::file_exists("eq/TMP$EQN"));
    EXPECT_FALSE(test::file_exists("KARVEXQN.REP"));
}

// The shell leaves the backslash alone inside single quotes. The lower-case name still has to find
// KARVEXQN.DAT.
TEST(ConsoleProgram, UsageLineAsWindowsPassesIt) {
    TempDir dir;
    test::write_file("KARVEXQN.DAT", "");
    std::string err;
    EXPECT_EQ(test::run_command(karvex("'\".\\karvexqn.dat\"' karvexqn.rpn karvexqn.ctx"), &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(test::file_exists("KARVEXQN.RPN"));
}

TEST(ConsoleProgram, ShellBoxesEndWithStatusZero) {
    TempDir dir;
    // With fewer than three arguments the box repeats them, double quotes included; with three,
    // the path is shown without its quotes. A bare file name has an empty directory part, so the
    // change of directory fails.
    struct Row {
        std::string args;
        std::string err;
    } rows[] = {
        {"'\"./K.DAT\"'", "[Error reading KarVex system command line] \"./K.DAT\"\n"},
        {"'\"only\"' two", "[Error reading KarVex system command line] \"only\" two\n"},
        {"'\"KARVEXQN.DAT\"' a b", "[Error] Could not open file KARVEXQN.DAT for reading\n[Error changing directory] \n"},
        // An empty path, typed and between the quotes: the probe's box, then the change of directory's.
        {"'' a b", "[Error] Could not open file  for reading\n[Error changing directory] \n"},
        {"'\"\"' a b", "[Error] Could not open file  for reading\n[Error changing directory] \n"},
        {"'\"/no/such/dir/KARVEXQN.DAT\"' a b",
         "[Error] Could not open file /no/such/dir/KARVEXQN.DAT for reading\n[Error changing directory] /no/such/dir/\n"},
    };
    for (const Row& r : rows) {
        std::string err;
        EXPECT_EQ(test::run_command(karvex(r.args), &err), 0) << r.args;
        EXPECT_EQ(err, r.err) << r.args;
    }
    // All rows share one directory, so a file left by any of them shows here.
    EXPECT_EQ(files_in(dir.path()), 0u);
}

}  // namespace
}  // namespace karvex
