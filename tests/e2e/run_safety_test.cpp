// The console program against what other processes and users put in its way:
// a second run in the same directory, a path typed with quotes, blanks and
// line ends, and a source that is not a regular file. Each run is the real
// program, started with an exact argument list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/recording.hpp"
#include "support/generated_source.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace karvex {
namespace {

namespace fs = std::filesystem;
using test::equations;
using test::line80;

// The program with these arguments, its standard error going to `err_path`.
pid_t start_program(const std::vector<std::string>& args, const std::string& err_path) {
    std::vector<std::string> all = {KARVEX_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Waits for the program at most `seconds` (a hang guard: one that has not
// ended by then is killed); returns whether it ended by itself with status 0.
bool ended_with_zero(pid_t child, int seconds = 60) {
    int status = 0;
    for (int waited = 0; waited < seconds * 100; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

// One run to its end; what it wrote to standard error.
std::string run_program(const std::vector<std::string>& args) {
    test::TempDir errors(false);
    const std::string err_path = errors.file("stderr");
    EXPECT_TRUE(ended_with_zero(start_program(args, err_path))) << args[0];
    return test::read_file(err_path);
}

// Every file of a directory with its bytes.
std::map<std::string, std::string> files_in(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        out[entry.path().filename().string()] =
            entry.is_regular_file() ? test::read_file(entry.path().string()) : std::string("(not a file)");
    }
    return out;
}

// Every name of a directory with what the system says of it: the bytes, the
// inode and the times of the last changes; and the directory's own, which
// change when a name is made or removed in it. The same after a run that
// touched nothing.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out = files_in(dir);
    out["."] = "the directory";
    for (auto& [name, content] : out) {
        struct stat st {};
        ::lstat((dir + "/" + name).c_str(), &st);
        content += "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_ctim.tv_nsec);
    }
    return out;
}

std::string busy_box(const std::string& directory) {
    return "[Error locking directory] Another KarVex run is working in directory " + directory + "\n";
}

// The directory locked by another process (here the test itself holds the
// lock a run takes): the run shows one box and touches no file, whatever
// path leads it there and whatever source was put in place by a rename.
// Once the lock is gone the next run works and removes what a killed run
// left under the library's working names.
TEST(OneRunAtATime, ARunThatFindsTheDirectoryLockedTouchesNothing) {
    enum class Way { directly, through_a_link, source_renamed };
    const struct {
        const char* what;
        Way way;
    } rows[] = {
        {"the directory itself", Way::directly},
        {"the directory through a link", Way::through_a_link},
        {"the source replaced by a rename", Way::source_renamed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir top(false);
        const std::string dir = top.file("jobs");
        fs::create_directory(dir);
        test::write_file(dir + "/KARVEXQN.DAT", "D1000D PUMP HEAD I-P\nD1000E PRES*2.31/SPGR\n");
        test::write_file(dir + "/KARVEXQN.RPN", "earlier library\n");
        test::write_file(dir + "/KARVEXQN.CTX", "earlier copy\n");
        test::write_file(dir + "/KARVEXQN.REP", "earlier report\n");
        test::write_file(dir + "/KARVEXQN.ERR", "earlier error\n");
        test::write_file(dir + "/TMP$FIL", "left by a killed run\n");
        test::write_file(dir + "/TMP$RPN", "a killed run's library\n");
        test::write_file(dir + "/TMP$CTX", "a killed run's copy\n");
        test::write_file(dir + "/DIAG.FIL", "");
        test::write_file(dir + "/DIAG.LOG", "earlier log\n");
        std::string path = dir;
        if (row.way == Way::through_a_link) {
            fs::create_directory_symlink(dir, top.file("link"));
            path = top.file("link");
        }

        const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        if (row.way == Way::source_renamed) {
            test::write_file(dir + "/new.dat", "D1001D OTHER I-P\nD1001E AREA\n");
            fs::rename(dir + "/new.dat", dir + "/KARVEXQN.DAT");
        }
        const auto before = snapshot(dir);
        EXPECT_EQ(run_program({path + "/KARVEXQN.DAT", "a", "b"}), busy_box(path + "/"));
        EXPECT_EQ(snapshot(dir), before);
        ::close(held);

        EXPECT_EQ(run_program({path + "/KARVEXQN.DAT", "a", "b"}), "");
        const auto after = files_in(dir);
        for (const char* gone : {"KARVEXQN.ERR", "TMP$FIL", "TMP$RPN", "TMP$CTX"}) {
            EXPECT_EQ(after.count(gone), 0u) << gone;
        }
        EXPECT_NE(after.at("KARVEXQN.RPN"), "earlier library\n");
    }
}

// Two runs started together in one directory, the second source put in
// place by a rename between the two starts: one run works, the other is
// refused with the box and touches nothing, and what stands under the
// library's names is wholly one source's library, its directory copy and
// report with it. When the first run ended before the second began, both
// work in turn and the second source's library stands. Every other try
// waits with the rename until the first run is at work. KARVEX_RACE_TRIES
// sets the number of tries (5 by default); the figures go to standard
// output.
TEST(OneRunAtATime, TwoRunsStartedTogetherOnDifferentSources) {
    const char* setting = std::getenv("KARVEX_RACE_TRIES");
    const int tries = setting != nullptr ? std::atoi(setting) : 5;
    const std::string sources[2] = {
        equations('D', 1000, 1500, "SQRT(FLOWRATE/(0.7854*DIA**2))+2.5*HEAD") +
            equations('L', 1000, 1500, "LIQ:PRES-PRES2*FACTOR"),
        equations('D', 1000, 1500, "AREA*DIA+HEAD/(1.5*PRES)") + equations('L', 1000, 1500, "GAS:DIA*2.5-AREA"),
    };
    // Each source's outputs, from a run of its own.
    std::map<std::string, std::string> reference[2];
    for (int i = 0; i < 2; ++i) {
        test::TempDir dir(false);
        test::write_file(dir.file("KARVEXQN.DAT"), sources[i]);
        ASSERT_EQ(run_program({dir.file("KARVEXQN.DAT"), "a", "b"}), "");
        reference[i] = files_in(dir.path());
        reference[i].erase("KARVEXQN.DAT");
        ASSERT_EQ(reference[i].size(), 3u);  // the library, its copy, the report
    }
    ASSERT_NE(reference[0].at("KARVEXQN.RPN"), reference[1].at("KARVEXQN.RPN"));

    int refused = 0, in_turn = 0, wholly[2] = {0, 0}, mixed = 0;
    for (int attempt = 0; attempt < tries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt + 1));
        test::TempDir dir(false);
        test::TempDir errors(false);
        test::write_file(dir.file("KARVEXQN.DAT"), sources[0]);
        test::write_file(dir.file("next.dat"), sources[1]);
        const std::vector<std::string> args = {dir.file("KARVEXQN.DAT"), "a", "b"};
        const pid_t first = start_program(args, errors.file("first"));
        // Every other try puts the second source in place only once the
        // first run reads its own (its scratch file is there by then).
        if (attempt % 2 == 0) {
            for (int waited = 0; waited < 2000 && !test::file_exists(dir.file("TMP$FIL")); ++waited) ::usleep(100);
        }
        fs::rename(dir.file("next.dat"), dir.file("KARVEXQN.DAT"));
        const pid_t second = start_program(args, errors.file("second"));
        EXPECT_TRUE(ended_with_zero(first));
        EXPECT_TRUE(ended_with_zero(second));

        const std::string said[2] = {test::read_file(errors.file("first")), test::read_file(errors.file("second"))};
        const std::string box = busy_box(dir.path() + "/");
        for (const std::string& err : said) EXPECT_TRUE(err.empty() || err == box) << err;
        EXPECT_FALSE(said[0] == box && said[1] == box) << "both runs refused";
        const bool one_refused = said[0] == box || said[1] == box;
        refused += one_refused ? 1 : 0;
        in_turn += one_refused ? 0 : 1;

        auto left = files_in(dir.path());
        left.erase("KARVEXQN.DAT");
        int which = -1;
        for (int i = 0; i < 2; ++i) {
            if (left == reference[i]) which = i;
        }
        if (which < 0) {
            ++mixed;
            ADD_FAILURE() << "the directory holds no one source's library, copy and report alone";
        } else {
            ++wholly[which];
        }
        // Run in turn, the second run read the second source.
        if (!one_refused) {
            EXPECT_EQ(which, 1);
        }
    }
    std::printf("two runs at once, %d tries: %d with one run refused, %d run in turn; the library kept wholly the "
                "first source's %d times, the second's %d times, neither %d times\n",
                tries, refused, in_turn, wholly[0], wholly[1], mixed);
    EXPECT_GE(refused, 1) << "no try found the two runs at work together";
}

// On Linux a first argument that does not start with a double quote is the
// path exactly as typed: a quote, blanks, a dollar sign or a line end in a
// directory's name lead the run there, and the directory above keeps its
// library and report.
TEST(PathAsTyped, QuotesBlanksAndLineEndsInThePath) {
    for (const char* name : {"new\"job", "with \"two\" quotes", " a blank first", "cost$HOME", "line\nend", "back'tick`"}) {
        SCOPED_TRACE(name);
        test::TempDir top(false);
        test::write_file(top.file("KARVEXQN.RPN"), "the library above\n");
        test::write_file(top.file("KARVEXQN.REP"), "the report above\n");
        const std::string dir = top.file(name);
        fs::create_directory(dir);
        test::write_file(dir + "/KARVEXQN.DAT", "D1000D PUMP HEAD I-P\nD1000E PRES*2.31/SPGR\n");
        const auto above = files_in(top.path());
        EXPECT_EQ(run_program({dir + "/KARVEXQN.DAT", "karvexqn.rpn", "karvexqn.ctx"}), "");
        EXPECT_EQ(files_in(top.path()), above);
        const auto made = files_in(dir);
        EXPECT_EQ(made.count("KARVEXQN.RPN"), 1u);
        EXPECT_EQ(made.count("KARVEXQN.ERR"), 0u);
        EXPECT_EQ(made.size(), 4u);  // the source, the library, its copy, the report
    }
}

// A source that is not a regular file: the start-up probe and the run's
// open of the source are refused at once (neither waits for a pipe's
// writer nor reads a device without end), with the probe's box and the
// open box with EINVAL; no library is made.
TEST(SourceNotAFile, ANamedPipeOrADeviceIsRefusedAtOnce) {
    const struct {
        const char* what;
        bool pipe;
    } rows[] = {{"a named pipe", true}, {"/dev/zero through a link", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir(false);
        const std::string source = dir.file("KARVEXQN.DAT");
        if (row.pipe) {
            ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", source);
        }
        const std::string line = line80(" Error openning KARVEXQN.DAT.  Error code=    22");
        EXPECT_EQ(run_program({source, "a", "b"}),
                  "[Error] Could not open file " + source + " for reading\n[Est Sys Msg] " + line + "\n");
        EXPECT_EQ(test::read_file(dir.file("KARVEXQN.REP")), line + "\n");
        EXPECT_EQ(test::read_file(dir.file("KARVEXQN.ERR")), std::string(80, ' ') + "\n" + line + "\n");
        EXPECT_FALSE(test::file_exists(dir.file("KARVEXQN.RPN")));
    }
}

}  // namespace
}  // namespace karvex
