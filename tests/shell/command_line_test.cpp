/*
 * Checks how an argument text turns into a started run: its words are counted, the source path is
 * cut out between quotes, the directory is taken from that path, and start_application acts on
 * them through a Platform. The parsing tests are tables of inputs and expected results. The start
 * tests pass a recording platform, or in one case a minimal one of their own, set its result
 * fields to make a step fail, and compare what was recorded. The compiler is a callback, here a
 * lambda that counts its calls or fails the test.
 */
#include "shell/command_line.hpp"

#include <gtest/gtest.h>

#include "shell/start_application.hpp"
#include "support/recording.hpp"

namespace karvex {
namespace {

using test::Box;
using test::RecordingPlatform;

// Quotes do not group words here: "x y" z counts as three, because the space inside the quotes
// separates like any other. Three is also the ceiling, so five words still give 3.
TEST(CountWords, TheScanStopsAfterTheThirdWord) {
    struct Row {
        const char* text;
        int words;
    } rows[] = {
        {"", 0},       {"   \t ", 0},        {"a", 1},           {" a  b ", 2},
        {"a b c", 3},  {"a b c d e", 3},     {"\"x y\" z", 3},   {"\"./K.DAT\"", 1},
        {"a\tb\nc", 3},
    };
    for (const Row& r : rows) EXPECT_EQ(count_words(r.text), r.words) << "'" << r.text << "'";
}

// The token ends at the first delimiter, which is consumed together with the blanks after it. Text
// that begins with the delimiter gives an empty token, and text without one becomes the token
// whole and leaves nothing.
TEST(TakeToken, QuoteAwareExtraction) {
    struct Row {
        const char* text;
        const char* token;
        const char* rest;
    } rows[] = {
        {"  abc\"  def\" x", "abc", "def\" x"},
        {"\"path\" a b", "", "path\" a b"},
        {"no quote here", "no quote here", ""},
        {"", "", ""},
        {"x\"", "x", ""},
    };
    for (const Row& r : rows) {
        std::string text = r.text;
        // Filled beforehand so that the rows expecting an empty token prove that the call
        // overwrites it.
        std::string token = "junk";
        take_token(token, text, '"');
        EXPECT_EQ(token, r.token) << "'" << r.text << "'";
        EXPECT_EQ(text, r.rest) << "'" << r.text << "'";
    }
}

// Blanks after the opening quote are dropped but those before the closing quote stay in the path.
// Without a closing quote the path runs to the end of the text, and without any quote it is empty.
// The directory keeps its last separator, which may be a slash, a backslash or a drive colon; a
// bare file name has none and gives an empty directory.
TEST(SourcePath, BetweenTheFirstTwoQuotes) {
    struct Row {
        const char* args;
        const char* path;
        const char* directory;
    } rows[] = {
        {"KARVEX \".\\karvexqn.dat\" karvexqn.rpn karvexqn.ctx", ".\\karvexqn.dat", ".\\"},
        {"\"  C:\\eq data\\KARVEXQN.DAT \" a b", "C:\\eq data\\KARVEXQN.DAT ", "C:\\eq data\\"},
        {"\"/tmp/x/KARVEXQN.DAT\" a b", "/tmp/x/KARVEXQN.DAT", "/tmp/x/"},
        {"\"/tmp/x/KARVEXQN.DAT a b", "/tmp/x/KARVEXQN.DAT a b", "/tmp/x/"},
        {"/tmp/x/KARVEXQN.DAT a b", "", ""},
        {"\"KARVEXQN.DAT\" a b", "KARVEXQN.DAT", ""},
        {"\"D:KARVEXQN.DAT\" a b", "D:KARVEXQN.DAT", "D:"},
        {"\"a/b\\c.dat\" x y", "a/b\\c.dat", "a/b\\"},
    };
    for (const Row& r : rows) {
        std::string path = source_path_of(r.args);
        EXPECT_EQ(path, r.path) << r.args;
        EXPECT_EQ(directory_path_of(path), r.directory) << r.args;
    }
}

TEST(ArgumentText, FromConsoleArguments) {
    EXPECT_EQ(argument_text_from_args({}), "");
    EXPECT_EQ(argument_text_from_args({"./karvexqn.dat", "karvexqn.rpn", "karvexqn.ctx"}),
              "\"./karvexqn.dat\" karvexqn.rpn karvexqn.ctx");
    // A first argument that already starts with a quote is not quoted again.
    EXPECT_EQ(argument_text_from_args({"\"./KARVEXQN.DAT\"", "a", "b"}), "\"./KARVEXQN.DAT\" a b");
    EXPECT_EQ(argument_text_from_args({"/my dir/K.DAT", "a"}), "\"/my dir/K.DAT\" a");
}

// On Linux the first argument is the source path exactly as typed unless it
// starts with a double quote; the argument text still gives the word count.
TEST(ArgumentText, ThePathAsTypedIsThePath) {
    struct Row {
        std::vector<std::string> args;
        std::string path;       // the path the start uses
        std::string directory;  // and the directory it changes to
    } rows[] = {
        {{"/jobs/new\"job/KARVEXQN.DAT", "a", "b"}, "/jobs/new\"job/KARVEXQN.DAT", "/jobs/new\"job/"},
        {{"/jobs/a \"b\" c/KARVEXQN.DAT", "a", "b"}, "/jobs/a \"b\" c/KARVEXQN.DAT", "/jobs/a \"b\" c/"},
        {{"  lead/KARVEXQN.DAT", "a", "b"}, "  lead/KARVEXQN.DAT", "  lead/"},
        {{"/jobs/$HOME\nnext/KARVEXQN.DAT", "a", "b"}, "/jobs/$HOME\nnext/KARVEXQN.DAT", "/jobs/$HOME\nnext/"},
        {{"\"/raw/text\" x/KARVEXQN.DAT\"", "a", "b"}, "/raw/text", "/raw/"},
    };
    // The typed path has to win over the one in the argument text: for the first row, cutting
    // between the first two quotes would give /jobs/new and the directory /jobs/. The last row
    // starts with a quote, so there the cut does apply and gives /raw/text.
    for (const Row& r : rows) {
        RecordingPlatform platform;
        int compiled = 0;
        EXPECT_TRUE(start_application(platform, argument_text_from_args(r.args), [&](Platform&) { ++compiled; },
                                      typed_source_path(r.args)))
            << r.args[0];
        ASSERT_EQ(platform.probes.size(), 1u) << r.args[0];
        EXPECT_EQ(platform.probes[0], r.path);
        EXPECT_EQ(platform.directories, std::vector<std::string>{r.directory}) << r.args[0];
        EXPECT_EQ(compiled, 1) << r.args[0];
    }
    EXPECT_EQ(typed_source_path({}), std::nullopt);
}

// A directory another run works in: one box, and the compiler does not run.
// The lock is taken once the directory is current, before anything else.
TEST(StartApplication, AnotherRunInTheDirectoryStopsTheStart) {
    RecordingPlatform platform;
    platform.lock_result = false;
    int compiled = 0;
    EXPECT_FALSE(start_application(platform, "\"/jobs/K.DAT\" a b", [&](Platform&) { ++compiled; }));
    EXPECT_EQ(compiled, 0);
    EXPECT_EQ(platform.directories, std::vector<std::string>{"/jobs/"});
    EXPECT_EQ(platform.locks, 1);
    EXPECT_EQ(platform.boxes, (std::vector<Box>{{"Another KarVex run is working in directory /jobs/",
                                                 "Error locking directory", BoxKind::error}}));
    // The refused start ends before the drains and the quit that a completed one makes.
    EXPECT_EQ(platform.drains, 0);
    EXPECT_EQ(platform.quits, 0);
}

// A platform with no window, no lock and no message loop of its own (only
// boxes, the directory and the probe): the start goes on to the compiler.
TEST(StartApplication, APlatformWithoutWindowOrLockStartsTheRun) {
    // Overrides just these three members, so the test compiles only while the rest of Platform has
    // default bodies, and passes only while those defaults let the start go on.
    class Bare : public Platform {
    public:
        std::vector<Box> boxes;
        void show_box(const std::string& text, const std::string& caption, BoxKind kind) override {
            boxes.push_back({text, caption, kind});
        }
        bool change_directory(const std::string&) override { return true; }
        bool can_open_for_reading(const std::string&) override { return true; }
    } platform;
    int compiled = 0;
    EXPECT_TRUE(start_application(platform, "\"/jobs/K.DAT\" a b", [&](Platform&) { ++compiled; }));
    EXPECT_EQ(compiled, 1);
    EXPECT_TRUE(platform.boxes.empty());
}

// What the shell shows and does for each kind of argument text.
TEST(StartApplication, BoxesAndOutcomes) {
    const std::string cmdline_caption = "Error reading KarVex system command line";
    struct Row {
        std::string args;
        bool probe_ok;
        std::vector<Box> boxes;
        std::vector<std::string> directories;
        bool compiled;
    } rows[] = {
        {"", true, {{usage_line, "Command Line:", BoxKind::plain}}, {}, false},
        {" \t ", true, {{usage_line, "Command Line:", BoxKind::plain}}, {}, false},
        {"\"./K.DAT\"", true, {{"\"./K.DAT\"", cmdline_caption, BoxKind::plain}}, {}, false},
        {"one two", true, {{"one two", cmdline_caption, BoxKind::plain}}, {}, false},
        {usage_line, true, {}, {".\\"}, true},
        {"\"/d/my eq/KARVEXQN.DAT\" x", true, {}, {"/d/my eq/"}, true},
        {"/d/KARVEXQN.DAT a b",
         false,
         {{"Could not open file  for reading", "Error", BoxKind::error},
          {"", "Error changing directory", BoxKind::error}},
         {},
         false},
        {"\"KARVEXQN.DAT\" a b", true, {{"", "Error changing directory", BoxKind::error}}, {}, false},
        {"\"/d/NONE.DAT\" a b",
         false,
         {{"Could not open file /d/NONE.DAT for reading", "Error", BoxKind::error}},
         {"/d/"},
         true},
    };
    // The word count ignores quotes, so "/d/my eq/KARVEXQN.DAT" x passes as three words with a
    // single argument after the path. A failed probe shows its box but does not stop the start, as
    // the NONE.DAT row shows. An empty directory does stop it, which is why an unquoted path gets
    // two boxes, the first with no file name in it, and a quoted bare file name gets one.
    for (const Row& r : rows) {
        RecordingPlatform platform;
        platform.probe_result = r.probe_ok;
        int compiled = 0;
        bool result = start_application(platform, r.args, [&](Platform&) { ++compiled; });
        EXPECT_EQ(result, r.compiled) << r.args;
        EXPECT_EQ(compiled, r.compiled ? 1 : 0) << r.args;
        EXPECT_EQ(platform.boxes, r.boxes) << r.args;
        EXPECT_EQ(platform.directories, r.directories) << r.args;
        // A start that reaches the compiler drains twice and quits once; one that is refused does
        // neither.
        EXPECT_EQ(platform.drains, r.compiled ? 2 : 0) << r.args;
        EXPECT_EQ(platform.quits, r.compiled ? 1 : 0) << r.args;
    }
}

TEST(StartApplication, FailedDirectoryChangeStopsTheStart) {
    RecordingPlatform platform;
    platform.chdir_result = false;
    int compiled = 0;
    EXPECT_FALSE(start_application(platform, "\"/nowhere/K.DAT\" a b", [&](Platform&) { ++compiled; }));
    EXPECT_EQ(compiled, 0);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0], (Box{"/nowhere/", "Error changing directory", BoxKind::error}));
}

// The usage line is itself an argument text that starts a run, as the table above shows, so only
// the window can stop this one.
TEST(StartApplication, WindowFailureShowsNothing) {
    RecordingPlatform platform;
    platform.window_result = false;
    EXPECT_FALSE(start_application(platform, usage_line, [](Platform&) { FAIL(); }));
    EXPECT_TRUE(platform.boxes.empty());
}

TEST(StartApplication, OverlongArgumentTextIsRefused) {
    RecordingPlatform platform;
    std::string args = "\"/d/K.DAT\" a " + std::string(300, 'x');
    EXPECT_FALSE(start_application(platform, args, [](Platform&) { FAIL(); }));
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Error reading KarVex system command line");
    // The text is 313 characters long, 13 before the run of x, and the box shows just the first
    // 259. It has three words, so its length is what gets it refused, under the same caption as
    // too few words.
    EXPECT_EQ(platform.boxes[0].text, args.substr(0, 259));
    // 259 characters still fit the buffers.
    RecordingPlatform fits;
    std::string ok = "\"/d/K.DAT\" a " + std::string(259 - 13, 'x');
    ASSERT_EQ(ok.size(), 259u);
    EXPECT_TRUE(start_application(fits, ok, [](Platform&) {}));
}

}  // namespace
}  // namespace karvex
