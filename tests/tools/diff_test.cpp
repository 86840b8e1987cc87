// karvex-lib diff on libraries compiled from edited copies of the bundled
// example: what it prints for each kind of change, in text and JSON, and
// its exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "karvex_lib/json_text.hpp"
#include "tools/lib_test_support.hpp"

namespace karvex::test {
namespace {

using libtool::Json;

// The source with `from` replaced by `to` (which must be there once).
std::string edited(std::string source, const std::string& from, const std::string& to) {
    // Replaces the first occurrence only, so `from` has to hold enough of a line to be found first
    // where it is meant. EXPECT is used since ASSERT cannot stand in a function that returns a
    // value. Without the second test, a missing `from` would make replace throw on npos instead of
    // returning the source unedited.
    const std::size_t at = source.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) source.replace(at, from.size(), to);
    return source;
}

// Each test gets a new fixture, so what one test leaves in old/ and new/ is not seen by the next.
// `dir` is declared first and therefore exists before the example is read.
struct Diff : ::testing::Test {
    TempDir dir;
    const std::string example = read_file(std::string(KARVEX_EXAMPLES) + "/KARVEXQN.DAT");

    // Compiles the example into old/, and `source` into new/.
    void compile_both(const std::string& source) {
        // ASSERT_TRUE leaves only this helper, which is why it returns void; the test is marked
        // failed, but its body goes on after the call.
        ASSERT_TRUE(compile_source_in("old", example));
        ASSERT_TRUE(compile_source_in("new", source));
    }
};

TEST_F(Diff, NamesEachEquationAddedRemovedOrChanged) {
    std::string source = example;
    // A constant of D1000's expression, D1001's maximum, D1002's name and
    // unit system; D1019 added; the last D and the last L equation removed.
    source = edited(source, "D1000E PRES*2.31/SPGR", "D1000E PRES*2.306/SPGR");
    source = edited(source, "METRIC MAX=2000", "METRIC MAX=2500");
    // The new name takes the place of blanks: 12 letters and 13 blanks become 21 and 4, so the
    // unit still starts in position 33. With the blanks left as they were, the unit would move to
    // the right.
    source = edited(source, "D1002D DRIVER POWER             I-P", "D1002D DRIVER POWER AT SHAFT    METRIC");
    source = edited(source, "* Solids handling: D 1019 is not used\n",
                    "D1019D SCREW FEEDER POWER       METRIC\nD1019E FLOWRATE*LENGTH*0.0019\n");
    // The expression runs on from the E line to the F line, so all three lines must go together
    // for the equation to vanish.
    source = edited(source,
                    "D1025D DRUM LIQUID VOLUME       METRIC MAX=90\n"
                    "D1025E AREAW*LENGTH+0.262*DIA1**3*(HGT1/DIA1)**2*(3-2*HGT1/DIA1)\n"
                    "D1025F +0.262*DIA2**3*(HGT2/DIA2)**2*(3-2*HGT2/DIA2)\n",
                    "");
    source = edited(source, "L1012D DRAIN LINE CAPACITY      I-P MAX=SCH10\nL1012E CAPFLOW*DIA**2.5*SQRT(HGT)\n", "");
    compile_both(source);

    // Differences give status 1 with nothing on the error stream; status 2 is kept for input that
    // cannot be read.
    ToolRun r = run_lib({"diff", "old/KARVEXQN.RPN", "new/KARVEXQN.RPN"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // Only the properties that differ are printed for a changed equation, and one line for an
    // added or removed one. The total counts equations found on either side: 37 old ones and D1019
    // make 38, of which 1 + 2 + 3 = 6 differ.
    EXPECT_EQ(r.out,
              "D1000  changed  PUMP HEAD FROM PRESSURE\n"
              "    old infix: (PRES * 2.31) / SPGR\n"
              "    new infix: (PRES * 2.306) / SPGR\n"
              "    tokens: PRES*[-2.31-]{+2.306+}/SPGR\n"
              "D1001  changed  PUMP POWER\n"
              "    maximum: 2000 (Y) -> 2500 (Y)\n"
              "D1002  changed  DRIVER POWER AT SHAFT\n"
              "    name: DRIVER POWER -> DRIVER POWER AT SHAFT\n"
              "    unit: I-P (I) -> METRIC (M)\n"
              "D1019  added    SCREW FEEDER POWER\n"
              "D1025  removed  DRUM LIQUID VOLUME\n"
              "L1012  removed  DRAIN LINE CAPACITY\n"
              "6 of 38 equations differ: 1 added, 2 removed, 3 changed\n");

    r = run_lib({"diff", "old/KARVEXQN.RPN", "new/KARVEXQN.RPN", "--json"});
    EXPECT_EQ(r.status, 1);
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["old"], "old/KARVEXQN.RPN");
    EXPECT_EQ(doc["new"], "new/KARVEXQN.RPN");
    EXPECT_EQ(doc["added"], 1);
    EXPECT_EQ(doc["removed"], 2);
    EXPECT_EQ(doc["changed"], 3);
    // The 37 old equations less 2 removed and 3 changed.
    EXPECT_EQ(doc["unchanged"], 32);
    // The elements are indexed up to 5 below, so a wrong size has to end the test here. They stand
    // in the order of the text output, D equations before L equations.
    ASSERT_EQ(doc["equations"].size(), 6u);
    const Json& d1000 = doc["equations"][0];
    EXPECT_EQ(d1000["equation"], "D1000");
    EXPECT_EQ(d1000["change"], "changed");
    // An expression is not counted among the fields: D1000 has an empty list and
    // expression_changed true, D1002 the reverse.
    EXPECT_EQ(d1000["fields"], Json::array());
    EXPECT_EQ(d1000["expression_changed"], true);
    EXPECT_EQ(d1000["old"]["infix"], "(PRES * 2.31) / SPGR");
    EXPECT_EQ(d1000["new"]["infix"], "(PRES * 2.306) / SPGR");
    const Json& d1002 = doc["equations"][2];
    EXPECT_EQ(d1002["fields"], Json({"name", "unit"}));
    EXPECT_EQ(d1002["expression_changed"], false);
    EXPECT_EQ(d1002["old"]["unit"], "I-P");
    EXPECT_EQ(d1002["new"]["unit"], "METRIC");
    const Json& added = doc["equations"][3];
    EXPECT_EQ(added["change"], "added");
    // Operators bind from the right, so the product typed without parentheses is grouped around
    // its last two factors.
    EXPECT_EQ(added["new"]["infix"], "FLOWRATE * (LENGTH * 0.0019)");
    EXPECT_FALSE(added.contains("old"));
    const Json& removed = doc["equations"][5];
    EXPECT_EQ(removed["equation"], "L1012");
    EXPECT_EQ(removed["old"]["maximum"], "SCH10");
    EXPECT_FALSE(removed.contains("new"));
}

TEST_F(Diff, TheSameEquationsWhereverTheirRecordsLie) {
    // D1000 moved to the end of the D equations, a comment added: every body
    // record lies elsewhere, no equation differs.
    const std::string d1000 = "D1000D PUMP HEAD FROM PRESSURE  I-P MIN=1 MAX=5000\nD1000E PRES*2.31/SPGR\n";
    // Two lines become one here, and the equation comes back just before the L equations, so the
    // count stays 37 while the records in between move.
    std::string source = edited(example, d1000, "* a comment\n");
    source = edited(source, "* Line equations", d1000 + "* Line equations");
    compile_both(source);
    // Were the two files equal byte for byte, the comparison below would prove nothing about moved
    // records.
    ASSERT_NE(read_file("old/KARVEXQN.RPN"), read_file("new/KARVEXQN.RPN"));
    ToolRun r = run_lib({"diff", "old/KARVEXQN.RPN", "new/KARVEXQN.RPN"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "old/KARVEXQN.RPN and new/KARVEXQN.RPN hold the same equations (37)\n");
    r = run_lib({"diff", "old/KARVEXQN.RPN", "new/KARVEXQN.RPN", "--json"});
    EXPECT_EQ(r.status, 0);
    // Comparing the whole text also fixes the order of the keys and the single line. Unchanged
    // equations are counted but not listed.
    EXPECT_EQ(r.out, "{\"old\":\"old/KARVEXQN.RPN\",\"new\":\"new/KARVEXQN.RPN\",\"equations\":[],\"added\":0,"
                     "\"removed\":0,\"changed\":0,\"unchanged\":37}\n");
}

TEST_F(Diff, ComparesSourcesCompiledInMemoryWithTheirLines) {
    std::filesystem::create_directories("src");
    write_file("src/old.DAT", example);
    write_file("src/new.DAT", edited(example, "D1012E DUTY/(500*DTMP2)", "D1012E DUTY/(500*(DTMP-DTMP2))"));
    ASSERT_TRUE(compile_source_in("lib", example));
    // A source and the library compiled from it hold the same equations.
    ToolRun r = run_lib({"diff", "lib/KARVEXQN.RPN", "src/old.DAT"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "lib/KARVEXQN.RPN and src/old.DAT hold the same equations (37)\n");
    // Two sources: the tokens that changed and the lines of both sides.
    r = run_lib({"diff", "src/old.DAT", "src/new.DAT"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The tokens line omits the parentheses around 500*DTMP2, which binding from the right makes
    // needless. Neighbouring added tokens share one pair of marks, as in {+(DTMP-+}.
    EXPECT_EQ(r.out,
              "D1012  changed  COOLING WATER FLOW\n"
              "    old infix: DUTY / (500 * DTMP2)\n"
              "    new infix: DUTY / (500 * (DTMP - DTMP2))\n"
              "    tokens: DUTY/500*{+(DTMP-+}DTMP2{+)+}\n"
              "    old line 30: D1012D COOLING WATER FLOW       I-P\n"
              "    old line 31: D1012E DUTY/(500*DTMP2)\n"
              "    new line 30: D1012D COOLING WATER FLOW       I-P\n"
              "    new line 31: D1012E DUTY/(500*(DTMP-DTMP2))\n"
              "1 of 37 equations differ: 0 added, 0 removed, 1 changed\n");
    r = run_lib({"diff", "lib/KARVEXQN.RPN", "src/new.DAT", "--json"});
    const Json d = Json::parse(r.out)["equations"][0];
    // In JSON each token is an element of its own: DUTY, /, 500 and * are 0 to 3, so the added
    // parenthesis is 4.
    EXPECT_EQ(d["tokens"][4], Json({{"edit", "added"}, {"text", "("}}));
    // Only a side read from a source has lines to show; the compiled library has none.
    EXPECT_FALSE(d["old"].contains("lines"));
    EXPECT_EQ(d["new"]["lines"][1], Json({{"line", 31}, {"text", "D1012E DUTY/(500*(DTMP-DTMP2))"}}));
    // Nothing is written beside a source.
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator("src")) files.push_back(f.path().filename().string());
    // A directory is iterated in no fixed order, so the names are sorted before they are compared.
    // The listing is taken before bad.DAT and power.DAT are written to src, which would add to it.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"new.DAT", "old.DAT"}));
    // A source the compiler refuses: its first error and its line.
    write_file("src/bad.DAT", edited(example, "D1012E DUTY/(500*DTMP2)", "D1012E DUTY/(500*DTMP2"));
    r = run_lib({"diff", "src/old.DAT", "src/bad.DAT"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "karvex-lib: src/bad.DAT is neither an equation library nor a source that compiles: line 31: "
                     "Close parenthesis not found\n");
    // "**" is one token: a power made a product is one token changed.
    write_file("src/power.DAT",
               edited(example, "L1012E CAPFLOW*DIA**2.5*SQRT(HGT)", "L1012E CAPFLOW*DIA*2.5*SQRT(HGT)"));
    r = run_lib({"diff", "src/old.DAT", "src/power.DAT"});
    // If ** were read as two tokens, one * would stay outside the marks.
    EXPECT_NE(r.out.find("    tokens: CAPFLOW*DIA[-**-]{+*+}2.5*SQRT(HGT)\n"), std::string::npos) << r.out;
}

TEST_F(Diff, ALibraryThatCannotBeReadIsStatusTwo) {
    compile_both(example);
    write_file("text.RPN", "hello\n");
    // D1001's header points past the body area.
    std::string damaged = read_file("new/KARVEXQN.RPN");
    // A record is 82 characters and a line end, so 2 * 83 is the start of the third record and 43
    // the offset within it. Five characters replace five, which keeps every record 82 long: the
    // file still reads as a library, and the fault shows only when D1001 itself is read.
    damaged.replace(2 * 83 + 43, 5, "99999");
    write_file("damaged.RPN", damaged);
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Row> rows = {
        {{"diff", "old/KARVEXQN.RPN", "nowhere/KARVEXQN.RPN"}, "karvex-lib: cannot read nowhere/KARVEXQN.RPN\n"},
        {{"diff", "text.RPN", "new/KARVEXQN.RPN"},
         "karvex-lib: text.RPN is not an equation library: record 1: the record is 5 characters long, not 82\n"},
        {{"diff", "old/KARVEXQN.RPN", "damaged.RPN"},
         "karvex-lib: damaged.RPN: D1001 cannot be read: its body records cannot be read: its body records lie "
         "outside the body area\n"},
    };
    for (const Row& r : rows) {
        const ToolRun run = run_lib(r.args);
        EXPECT_EQ(run.status, 2) << r.args[2];
        // Nothing may be printed before the failure, even for the damaged library, where D1000
        // comes before the equation that cannot be read.
        EXPECT_EQ(run.out, "") << r.args[2];
        EXPECT_EQ(run.err, r.err) << r.args[2];
    }
}

}  // namespace
}  // namespace karvex::test
