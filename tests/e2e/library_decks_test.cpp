// Whole runs of the karvex program on the library decks: each deck folder
// under tests/decks holds a source KARVEXQN.DAT, perhaps DIAG.FIL or files
// left by an earlier run, and expected/ with every file the run must leave
// behind. The files are compared byte for byte, and no other file may be
// left (no scratch file, no library after a failed run).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.hpp"

namespace karvex {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
}

class LibraryDeck : public ::testing::TestWithParam<const char*> {};

TEST_P(LibraryDeck, OutputFilesMatchTheExpectedFiles) {
    const fs::path deck = fs::path(KARVEX_DECKS) / GetParam();
    const fs::path expected = deck / "expected";
    ASSERT_TRUE(fs::is_directory(expected)) << expected;
    const std::set<std::string> inputs = names_in(deck);
    const std::set<std::string> outputs = names_in(expected);
    ASSERT_TRUE(inputs.count("KARVEXQN.DAT")) << deck;

    test::TempDir dir;
    for (const std::string& name : inputs) fs::copy_file(deck / name, fs::path(dir.path()) / name);
    std::string boxes;
    const std::string command =
        std::string("'") + KARVEX_BINARY + "' '\"./KARVEXQN.DAT\"' KARVEXQN.RPN KARVEXQN.CTX";
    EXPECT_EQ(test::run_command(command, &boxes), 0);
    EXPECT_EQ(boxes, "");

    // What the run leaves: the source and the marker as they were, and the
    // expected files; files left by an earlier run are replaced or removed.
    std::set<std::string> want = outputs;
    want.insert("KARVEXQN.DAT");
    if (inputs.count("DIAG.FIL")) want.insert("DIAG.FIL");
    EXPECT_EQ(names_in(dir.path()), want);
    for (const std::string& name : outputs) {
        EXPECT_EQ(test::read_file(dir.file(name)), test::read_file((expected / name).string()))
            << GetParam() << ": " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, LibraryDeck,
                         ::testing::Values("library_layout_example", "library_no_equations", "library_d_only",
                                           "library_l_only", "library_duplicate_numbers",
                                           "library_two_expressions", "library_two_line_records",
                                           "library_stale_scratch", "library_failed_run"));

}  // namespace
}  // namespace karvex
