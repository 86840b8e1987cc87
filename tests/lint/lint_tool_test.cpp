// karvex-lint as a user meets it: the text form with the card and a caret,
// colour only on a terminal and never with NO_COLOR, the summary, the exit
// statuses, one-line usage errors, the default source found by the
// compiler's case rule, --list-names, --version and --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "karvex/version.hpp"
#include "karvex_lint/apply_fixes.hpp"
#include "karvex_lint/output.hpp"
#include "karvex_lint/tool.hpp"
#include "lint/lint_support.hpp"

namespace karvex::lint::test {
namespace {

using karvex::test::TempDir;
using karvex::test::write_file;

struct Ran {
    int status;
    std::string out;
    std::string err;
};

Ran lint(const std::vector<std::string>& words, Terminal terminal = Terminal()) {
    std::ostringstream out, err;
    const int status = run_tool(words, out, err, terminal);
    return {status, out.str(), err.str()};
}

int count_lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

TEST(LintTool, TextShowsEachDiagnosticWithItsCardACaretAndTheSummary) {
    TempDir dir;
    write_file("KARVEXQN.DAT", "D1000D PUMP I-P\nD1000E PRES-HEAD-DENS\nD1001D X I-P\nD1001E DENS)\n");
    const Ran r = lint({"KARVEXQN.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "KARVEXQN.DAT:2:12: warning: PRES-HEAD-DENS is compiled as PRES - (HEAD - DENS); the conventional "
              "reading is (PRES - HEAD) - DENS; write the parentheses you mean [-Wbinding]\n"
              "D1000E PRES-HEAD-DENS\n"
              "           ^\n"
              "KARVEXQN.DAT:2:12: note: to keep what the compiler does, write PRES-(HEAD-DENS) (every code stays)\n"
              "KARVEXQN.DAT:2:12: note: if the conventional reading is meant, write (PRES-HEAD)-DENS (the codes "
              "change)\n"
              "KARVEXQN.DAT:4:12: error: Open parenthesis not found, currently at column:    5\n"
              "D1001E DENS)\n"
              "           ^\n"
              "KARVEXQN.DAT:4:12: note: the message counts the positions of the statement: position 5 is card "
              "column 12\n"
              "KARVEXQN.DAT:4:12: note: the compiler stops here\n"
              "1 error, 1 warning in 2 equations (expression 1, binding 1)\n");
    EXPECT_EQ(r.err, "");
}

TEST(LintTool, ColourOnlyOnATerminalAndNeverWithNoColor) {
    TempDir dir;
    write_file("KARVEXQN.DAT", "D1000D PUMP I-P\nD1000E DENS)\n");
    EXPECT_EQ(lint({}, Terminal{false, false}).out.find('\033'), std::string::npos);
    EXPECT_NE(lint({}, Terminal{true, false}).out.find("\033[1;31merror:"), std::string::npos);
    EXPECT_EQ(lint({}, Terminal{true, true}).out.find('\033'), std::string::npos);
}

// SARIF names each file by a URI: absolute paths of both systems as file
// URIs, relative paths as relative references, every other byte escaped.
TEST(LintTool, FileNamesAsUris) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"/home/a b/KARVEXQN.DAT", "file:///home/a%20b/KARVEXQN.DAT"},
        {"C:\\Eng\\pumps.dat", "file:///C:/Eng/pumps.dat"},
        {"c:pumps.dat", "file:///c:pumps.dat"},
        {"sub\\x#1.dat", "sub/x%231.dat"},
        {"1:x", "1%3Ax"},
        {"", ""},
    };
    for (const auto& [path, uri] : rows) EXPECT_EQ(path_uri(path), uri) << path;
}

TEST(LintTool, ExitStatusesAndWerror) {
    TempDir dir;
    write_file("clean.dat", "D1000D PUMP I-P\nD1000E DENS\n");
    write_file("warned.dat", "D1000D PUMP I-P\nD1000E DENSE\n");
    write_file("wrong.dat", "D1000D PUMP I-P\nD1000E DENS)\n");
    EXPECT_EQ(lint({"clean.dat"}).status, 0);
    EXPECT_EQ(lint({"warned.dat"}).status, 0);
    EXPECT_EQ(lint({"--werror", "warned.dat"}).status, 1);
    EXPECT_EQ(lint({"-Werror", "-Wno-unknown-symbol", "warned.dat"}).status, 0);
    EXPECT_EQ(lint({"wrong.dat"}).status, 1);
    EXPECT_EQ(lint({"clean.dat", "wrong.dat"}).status, 1);
    // A file that cannot be read: one line on standard error, status 2, and
    // the other files still checked.
    const Ran missing = lint({"wrong.dat", "no-such.dat"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "karvex-lint: no-such.dat: cannot open: No such file or directory\n");
    EXPECT_NE(missing.out.find("wrong.dat:2:12: error:"), std::string::npos);
    // A baseline that cannot be written: the same.
    const Ran unwritten = lint({"--write-baseline", "no-such-folder/base.txt", "clean.dat"});
    EXPECT_EQ(unwritten.status, 2);
    EXPECT_EQ(unwritten.err, "karvex-lint: no-such-folder/base.txt: cannot write: No such file or directory\n");
}

// A source that is no regular file is refused at once, without waiting
// for a writer or reading without end; a link to a regular file is read.
TEST(LintTool, ASourceThatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    write_file("clean.dat", "D1000D PUMP I-P\nD1000E DENS\n");
    ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);
    std::filesystem::create_symlink("pipe.dat", "to-pipe.dat");
    std::filesystem::create_symlink("/dev/zero", "to-zero.dat");
    std::filesystem::create_symlink("clean.dat", "to-clean.dat");
    struct Row {
        std::string path;
        int status;
        std::string err;
    };
    std::vector<Row> rows = {
        {"pipe.dat", 2, "karvex-lint: pipe.dat: cannot open: a named pipe, not a regular file\n"},
        {"to-pipe.dat", 2, "karvex-lint: to-pipe.dat: cannot open: a named pipe, not a regular file\n"},
        {"/dev/zero", 2, "karvex-lint: /dev/zero: cannot open: a device, not a regular file\n"},
        {"to-zero.dat", 2, "karvex-lint: to-zero.dat: cannot open: a device, not a regular file\n"},
        {"/dev/null", 2, "karvex-lint: /dev/null: cannot open: a device, not a regular file\n"},
        {".", 2, "karvex-lint: .: cannot open: Is a directory\n"},
        // An open that fails (here not for an interrupt) is reported as it failed.
        {"clean.dat/KARVEXQN.DAT", 2, "karvex-lint: clean.dat/KARVEXQN.DAT: cannot open: Not a directory\n"},
        {"to-clean.dat", 0, ""},
    };
    // A block device (a loop device's node), where the system lets it be
    // made and opened.
    if (::mknod("block.dat", S_IFBLK | 0600, makedev(7, 0)) == 0) {
        if (const int fd = ::open("block.dat", O_RDONLY | O_NONBLOCK); fd >= 0) {
            ::close(fd);
            rows.push_back({"block.dat", 2, "karvex-lint: block.dat: cannot open: a device, not a regular file\n"});
        }
    }
    for (const Row& r : rows) {
        const Ran ran = lint({r.path});
        EXPECT_EQ(ran.status, r.status) << r.path;
        EXPECT_EQ(ran.err, r.err) << r.path;
    }
    // The other files of the line are still checked.
    const Ran both = lint({"pipe.dat", "to-clean.dat"});
    EXPECT_EQ(both.out, "0 errors, 0 warnings in 1 equation\n");
}

TEST(LintTool, UsageErrorsAreOneLineWithStatus2) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--format", "xml"}, {"--format"}, {"-Wno-nothing"}, {"-Wnothing"}, {"--fix=all"},
             {"--dry-run"}}) {
        const Ran r = lint(words);
        EXPECT_EQ(r.status, 2) << words[0];
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("karvex-lint: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(". Try 'karvex-lint --help'.\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(LintTool, TheDefaultSourceIsFoundByTheCompilersCaseRule) {
    TempDir dir;
    write_file("karvexqn.dat", "D1000D PUMP I-P\nD1000E DENS)\n");
    const Ran r = lint({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("karvexqn.dat:2:12: error:", 0), 0u) << r.out;
    TempDir empty;
    const Ran none = lint({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "karvex-lint: KARVEXQN.DAT: cannot open: No such file or directory\n");
}

TEST(LintTool, NamesVersionAndHelp) {
    const Ran names = lint({"--list-names"});
    EXPECT_EQ(names.status, 0);
    EXPECT_EQ(count_lines(names.out), 43 + 4 + 5);
    EXPECT_EQ(names.out.rfind("symbol AREA\nsymbol AREAH\n", 0), 0u);
    EXPECT_NE(names.out.find("\nfunction ALOG10\n"), std::string::npos);
    EXPECT_NE(names.out.find("\nfluid SLR:\n"), std::string::npos);
    EXPECT_EQ(lint({"--version"}).out, std::string("karvex-lint ") + project_version + "\n");
    const Ran help = lint({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: karvex-lint [--format text|json|sarif] [--werror] [-Wno-KIND]", 0), 0u);
    for (const KindInfo& k : warning_kinds) EXPECT_NE(help.out.find("  " + std::string(k.name) + " "), std::string::npos);
}

TEST(LintTool, TheProgramWritesNothingToDisk) {
    TempDir dir;
    write_file("KARVEXQN.DAT", "D1000D PUMP I-P\nD1000E DENS)\n");
    const std::string command = std::string(KARVEX_LINT_BINARY) + " >out.txt 2>err.txt";
    EXPECT_EQ(karvex::test::run_command(command), 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3);  // the source and the two redirections
}

std::string contents(const std::string& path) { return karvex::test::read_file(path); }

// --fix applies only what keeps every code; --fix=intent also a keyword and
// a known name written in lower case, each listed; --dry-run changes nothing.
TEST(LintTool, FixAppliesWhatKeepsTheCodesAndIntentTheEvidentRest) {
    TempDir dir;
    const std::string source = "D1000D PUMP HEAD I-p Max=5\nD1000E PRES*dens\nD1001D X I-P\nD1001E PRES-HEAD-DENS\n";
    write_file("KARVEXQN.DAT", source);
    const Ran dry = lint({"--fix=intent", "--dry-run"});
    EXPECT_EQ(contents("KARVEXQN.DAT"), source);
    EXPECT_NE(dry.out.find("+D1000D PUMP HEAD I-P MAX=5\n"), std::string::npos) << dry.out;
    const Ran kept = lint({"--fix"});
    EXPECT_EQ(contents("KARVEXQN.DAT"),
              "D1000D PUMP HEAD I-p Max=5\nD1000E PRES*dens\nD1001D X I-P\nD1001E PRES-(HEAD-DENS)\n");
    EXPECT_EQ(kept.err, "KARVEXQN.DAT:4: fixed: make the compiled grouping explicit: PRES-(HEAD-DENS)\n");
    const Ran intent = lint({"--fix=intent"});
    EXPECT_EQ(contents("KARVEXQN.DAT"),
              "D1000D PUMP HEAD I-P MAX=5\nD1000E PRES*DENS\nD1001D X I-P\nD1001E PRES-(HEAD-DENS)\n");
    EXPECT_EQ(intent.err,
              "KARVEXQN.DAT:1: fixed: write I-P in upper case\nKARVEXQN.DAT:1: fixed: write MAX= in upper case\n"
              "KARVEXQN.DAT:2: fixed: write DENS in upper case\n");
    EXPECT_EQ(lint({}).status, 0);
}

// The diff --dry-run shows: three lines of context, hunks apart where the
// changes are far apart, and a text that ends shorter than the other.
TEST(LintTool, FixDiffHunks) {
    struct Row {
        std::string before, after, diff;
    };
    const std::string lines = "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\n";
    const std::vector<Row> rows = {
        {lines, lines, ""},
        {lines, "A\nB\nC\nD\nx\nF\nG\nH\nI\nJ\n", "@@ -2,7 +2,7 @@\n B\n C\n D\n-E\n+x\n F\n G\n H\n"},
        {lines, "x\nB\nC\nD\nE\nF\nG\nH\nI\ny\n",
         "@@ -1,4 +1,4 @@\n-A\n+x\n B\n C\n D\n@@ -7,4 +7,4 @@\n G\n H\n I\n-J\n+y\n"},
        {lines, "A\n", "@@ -1,10 +1,1 @@\n A\n-B\n-C\n-D\n-E\n-F\n-G\n-H\n-I\n-J\n"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(unified_diff("S.DAT", r.before, r.after), r.diff.empty() ? "" : "--- S.DAT\n+++ S.DAT\n" + r.diff)
            << r.after;
    }
}

// Triage of a large source: a suppression card for one equation's warnings
// of a kind, listed and reported when it keeps nothing; names the loading
// program defines; a baseline, in which a card moved to another line is no
// new finding.
TEST(LintTool, SuppressionsKnownNamesAndABaseline) {
    TempDir dir;
    write_file("KARVEXQN.DAT",
               "*LINT ALLOW binding\nD1000D PUMP I-P\nD1000E PRES-HEAD-DENS\n"
               "*LINT ALLOW case\nD1001D X I-P\nD1001E PRES-HEAD-QQQ\n");
    const Ran listed = lint({"--list-suppressions"});
    EXPECT_EQ(listed.out,
              "KARVEXQN.DAT:1: allows binding in D1000: 1 warning not shown\n"
              "KARVEXQN.DAT:4: allows case in D1001: 0 warnings not shown\n");
    const Ran all = lint({});
    EXPECT_EQ(all.out.find("KARVEXQN.DAT:3:"), std::string::npos) << all.out;  // the binding warning of D1000
    EXPECT_NE(all.out.find("KARVEXQN.DAT:4:1: warning: this suppression allows nothing in D1001: remove it "
                           "[-Wsuppression]\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("\"QQQ     \" not found"), std::string::npos);
    write_file("names.txt", "qqq OTHER\n");
    EXPECT_EQ(lint({"--known-names", "names.txt"}).out.find("\"QQQ     \" not found"), std::string::npos);
    write_file("other.txt", "OTHER\n");  // a list without QQQ leaves its warning
    EXPECT_NE(lint({"--known-names", "other.txt"}).out.find("\"QQQ     \" not found"), std::string::npos);

    // Three warnings in the baseline; the source then gains a comment card
    // at the top (every line moves) and a new finding.
    EXPECT_EQ(lint({"--write-baseline", "base.txt"}).status, 0);
    write_file("KARVEXQN.DAT",
               "* moved\n*LINT ALLOW binding\nD1000D PUMP I-P\nD1000E PRES-HEAD-DENS\n"
               "*LINT ALLOW case\nD1001D X I-P\nD1001E PRES-HEAD-QQQ\nD1002D Y I-P\nD1002E A/B*C\n");
    const Ran later = lint({"--baseline", "base.txt", "-Wno-unknown-symbol", "--werror"});
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(count_lines(later.out.substr(0, later.out.find("\n0 errors"))), 4) << later.out;  // the new one alone
    EXPECT_EQ(later.out.rfind("KARVEXQN.DAT:9:", 0), 0u) << later.out;
    EXPECT_NE(later.out.find("; 2 findings of the baseline left out\n"), std::string::npos) << later.out;
}

// --fix=intent moves a character of column 80 of an expression card, which
// the compiler never reads, onto the continuation card, adding one where the
// statement has none (after the last card too, ended by a line end or not).
TEST(LintTool, FixOfIntentMovesColumn80OntoTheContinuationCard) {
    TempDir dir;
    const std::string full = "D1001E PRES*2.31/SPGR+HEAD*(DENS+2.0)+AREA*(1.0+DIA*3.0)+PRES*4.0+HEAD*5.5+DENS*";
    ASSERT_EQ(full.size(), 80u);
    for (const std::string last_end : {"\n", ""}) {
        write_file("KARVEXQN.DAT", "D1000D X I-P\nD1000E PRES" + std::string(68, ' ') +
                                       "+\nD1000F HEAD\n"
                                       "D1001D Y I-P\n" +
                                       full + last_end);
        EXPECT_EQ(lint({"--fix=intent", "-Wno-binding"}).status, 0);
        EXPECT_EQ(karvex::test::read_file("KARVEXQN.DAT"),
                  "D1000D X I-P\nD1000E PRES\nD1000F +HEAD\nD1001D Y I-P\n" + full.substr(0, 79) + "\nD1001F *\n")
            << "last card ended by \"" << last_end << "\"";
    }
}

}  // namespace
}  // namespace karvex::lint::test
