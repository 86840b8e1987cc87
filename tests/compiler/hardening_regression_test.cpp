// Regression tests for faults that the fuzz targets and the fault sweep
// found, each made from the input that showed it.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler_main.hpp"
#include "io/file_layer.hpp"
#include "support/run_fixture.hpp"

namespace karvex {
namespace {

// A NUL character inside a source line ended the line's read early and the
// rest of the read ran on into the next line: two cards became one. Each
// line must stay one card, its NUL kept as a character of the card.
TEST(HardeningRegression, NulInsideASourceLineKeepsTheLinesApart) {
    struct Row {
        const char* what;
        std::string lines;
        std::vector<std::string> expected;
    } rows[] = {
        {"NUL in the middle", std::string("AB\0CD\nEF\n", 9), {std::string("AB\0CD", 5), "EF"}},
        {"NUL at the start", std::string("\0\nX\n", 4), {std::string("\0", 1), "X"}},
        {"NUL before the line end", std::string("A\0\r\nB", 5), {std::string("A\0", 2), "B"}},
        {"NUL in a line longer than a card",
         std::string(600, 'x') + std::string(1, '\0') + "y\nz\n",
         {std::string(80, 'x'), "z"}},
    };
    for (const Row& row : rows) {
        test::RunFixture fx;
        fx.put("IN.DAT", row.lines);
        ASSERT_EQ(fx.files.open(8, "IN.DAT", OpenStatus::old_file, Organisation::sequential), 0) << row.what;
        std::vector<std::string> got;
        std::string line;
        int code = 0;
        while (fx.files.read_line(8, line, code) == ReadResult::ok) got.push_back(line);
        EXPECT_EQ(got, row.expected) << row.what;
        fx.files.close(8, Disposition::keep);
    }
}

// The whole-run form of the same input: a header card whose name holds a
// NUL, then its expression card; the run compiles it without an error.
TEST(HardeningRegression, HeaderCardWithANulInItsNameIsStillFollowedByItsExpression) {
    test::RunFixture fx;
    const char source[] = "D1001D PU\0MP I-P\nD1001E AREA*DIA\n";
    fx.put("KARVEXQN.DAT", std::string(source, sizeof source - 1));
    compiler_main(fx.platform, fx.files);
    EXPECT_FALSE(fx.has("KARVEXQN.ERR"));
    EXPECT_TRUE(fx.has("KARVEXQN.RPN"));
}

}  // namespace
}  // namespace karvex
