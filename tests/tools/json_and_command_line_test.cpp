// The numbers, the JSON text and the command line of karvex-lib.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "karvex_lib/command_line.hpp"
#include "karvex_lib/json_text.hpp"
#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {
namespace {

// Each finite row is checked in both directions: the text has to match, and reading that text has
// to give the identical double, compared without a tolerance. So 0.1 + 0.2 needs its seventeen
// digits, since "0.3" would read back as a different double.
TEST(NumberText, WritesTheShortestTextThatReadsBackPlainWhereNotLonger) {
    struct Row {
        double value;
        const char* text;
    };
    // The rows stand on both sides of the change of notation. 0.001 takes five characters either
    // way and stays plain; 123456789012 is shorter than its form with an exponent; 1e-5 would take
    // seven characters plain against five, and 1e16 seventeen against five.
    const Row rows[] = {
        {100, "100"},
        {0.001, "0.001"},
        {288.75, "288.75"},
        {11.5, "11.5"},
        {-8, "-8"},
        {1.0 / 3, "0.3333333333333333"},
        // Seventeen digits where sixteen do not read back.
        {0.1 + 0.2, "0.30000000000000004"},
        {1e300, "1e+300"},
        {1e-5, "1e-05"},
        {123456789012.0, "123456789012"},
        {1e16, "1e+16"},
        {0, "0"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(number_text(r.value), r.text) << r.text;
        // Infinity has a text but no way back: "inf" is among the texts parse_number refuses
        // below, so the round trip is asked of finite values only.
        if (std::isfinite(r.value)) {
            EXPECT_EQ(parse_number(number_text(r.value)), r.value) << r.text;
        }
    }
    EXPECT_EQ(parse_number("-0.5"), -0.5);
    EXPECT_EQ(parse_number("1.5e3"), 1500);
    // The whole text has to be one finite decimal number. "1e999" overflows a double, "2x" leaves
    // a character over, and "0x10" and " 1" are forms that strtod itself would take.
    for (const char* bad : {"", "nan", "inf", "1e999", "2x", "0x10", " 1"}) EXPECT_FALSE(parse_number(bad)) << bad;
}

// One comparison of the whole text pins member order, escapes and number forms together, so a new
// member in the document needs its place in the expected string too.
TEST(JsonText, KeepsMemberOrderEscapesStringsAndWritesNumbersPlainly) {
    Json j = {{"name", "A \"B\"\\C\n\x01"}, {"list", {1, 2.5, true, Json::object(), Json::array(), nullptr}}};
    // Members added by assignment follow those of the initializer, in the order of these lines.
    // The double 100.0 is expected as 100, without a decimal point.
    j["pres"] = 100.0;
    j["small"] = 0.001;
    j["sum"] = 0.1 + 0.2;
    j["n"] = -3;
    // JSON has no notation for infinity, so null is expected in its place.
    j["not finite"] = std::numeric_limits<double>::infinity();
    // The byte E9 opens a three-byte UTF-8 sequence, but a "t" follows, so it is replaced by
    // U+FFFD (EF BF BD). The valid pair C3 A9 passes unchanged.
    j["bytes"] = std::string("\xe9t\xc3\xa9");  // Latin-1 "e acute", then UTF-8
    EXPECT_EQ(json_text(j),
              "{\"name\":\"A \\\"B\\\"\\\\C\\n\\u0001\",\"list\":[1,2.5,true,{},[],null],\"pres\":100,"
              "\"small\":0.001,\"sum\":0.30000000000000004,\"n\":-3,\"not finite\":null,"
              "\"bytes\":\"\xef\xbf\xbdt\xc3\xa9\"}");
    // What it writes reads back as the same document.
    j.erase("not finite");
    // Writing changed both erased members, one to null and one to a replacement character, so
    // neither could compare equal after reading back.
    j.erase("bytes");
    // "pres" was stored as 100.0 and is written as 100, so this equality has to hold by numeric
    // value, not by how the number is spelled.
    EXPECT_EQ(Json::parse(json_text(j)), j);
}

TEST(CommandLine, ReadsCommandsOptionsAndArguments) {
    // `ids` and `values` are counts here; the contents are looked at after the loop for two
    // commands.
    struct Row {
        std::vector<std::string> words;
        Command command;
        std::string library;
        bool json;
        bool all;
        std::size_t ids;
        std::size_t values;
    };
    // Options may stand before or after the command, and --library takes its path as the next word
    // or after "=". In the sweep row only SPGR=0.8 counts as a value, because PRES=0:100 is the
    // range. The paths of diff count as no ids and leave `library` at its default. Help wins even
    // over an unknown command.
    const std::vector<Row> rows = {
        {{"check"}, Command::check, "KARVEXQN.RPN", false, false, 0, 0},
        {{"--library", "x/LIB.RPN", "list", "--all"}, Command::list, "x/LIB.RPN", false, true, 0, 0},
        {{"list", "--json", "--library=y.rpn"}, Command::list, "y.rpn", true, false, 0, 0},
        {{"--json", "list"}, Command::list, "KARVEXQN.RPN", true, false, 0, 0},
        {{"show", "D1001", "l1002", "--json"}, Command::show, "KARVEXQN.RPN", true, false, 2, 0},
        {{"eval", "D1001", "area=2", "DIA=-1.5e2"}, Command::eval, "KARVEXQN.RPN", false, false, 1, 2},
        {{"eval", "D1001"}, Command::eval, "KARVEXQN.RPN", false, false, 1, 0},
        {{"sweep", "D1000", "SPGR=0.8", "PRES=0:100", "--csv"}, Command::sweep, "KARVEXQN.RPN", false, false, 1, 1},
        {{"diff", "a/KARVEXQN.RPN", "b/KARVEXQN.RPN", "--json"}, Command::diff, "KARVEXQN.RPN", true, false, 0, 0},
        {{"list", "--help"}, Command::help, "KARVEXQN.RPN", false, false, 0, 0},
        {{"frobnicate", "-h"}, Command::help, "KARVEXQN.RPN", false, false, 0, 0},
        {{"show", "D1001", "--version"}, Command::version, "KARVEXQN.RPN", false, false, 0, 0},
    };
    for (const Row& r : rows) {
        const Invocation inv = parse_command_line(r.words);
        const std::string line = r.words.front() + " " + r.words.back();
        EXPECT_EQ(inv.error, "") << line;
        EXPECT_EQ(inv.command, r.command) << line;
        // For help and version the other columns of the row are fillers and are not compared.
        if (inv.command == Command::help || inv.command == Command::version) continue;
        EXPECT_EQ(inv.library, r.library) << line;
        EXPECT_EQ(inv.json, r.json) << line;
        EXPECT_EQ(inv.all, r.all) << line;
        EXPECT_EQ(inv.ids.size(), r.ids) << line;
        EXPECT_EQ(inv.values.size(), r.values) << line;
    }
    // Names are stored in capitals, so "area=2" is found under AREA; at() throws, and the test
    // fails, if it is not there.
    const Invocation eval = parse_command_line({"eval", "D1001", "area=2"});
    EXPECT_EQ(eval.values.at("AREA"), 2);
    const Invocation diff = parse_command_line({"diff", "old/KARVEXQN.RPN", "new/KARVEXQN.RPN"});
    EXPECT_EQ(diff.libraries[0], "old/KARVEXQN.RPN");
    EXPECT_EQ(diff.libraries[1], "new/KARVEXQN.RPN");
}

TEST(CommandLine, ReadsTheRangeOfASweep) {
    struct Row {
        std::vector<std::string> words;
        std::string name;
        double from;
        double to;
        int steps;
        std::string svg;
        bool csv;
    };
    // Without STEPS a sweep has 11 points, which is every 10 from 0 to 100. FROM may be below zero
    // or above TO, and 10000 is the highest count accepted.
    const std::vector<Row> rows = {
        {{"sweep", "D1000", "pres=0:100"}, "PRES", 0, 100, 11, "", false},
        {{"sweep", "D1000", "SPGR=1", "PRES=-1.5:2e3:3", "--svg", "a.svg"}, "PRES", -1.5, 2000, 3, "a.svg", false},
        {{"sweep", "D1000", "PRES=10:1:10000", "--svg=b.svg", "--csv"}, "PRES", 10, 1, 10000, "b.svg", true},
    };
    for (const Row& r : rows) {
        const Invocation inv = parse_command_line(r.words);
        const std::string line = r.words[2];
        ASSERT_EQ(inv.error, "") << line;
        EXPECT_EQ(inv.range.name, r.name) << line;
        EXPECT_EQ(inv.range.from, r.from) << line;
        EXPECT_EQ(inv.range.to, r.to) << line;
        EXPECT_EQ(inv.range.steps, r.steps) << line;
        EXPECT_EQ(inv.svg, r.svg) << line;
        EXPECT_EQ(inv.csv, r.csv) << line;
        // The swept name must not turn up among the fixed values as well, or the equation would
        // have two sources for it.
        EXPECT_EQ(inv.values.count(r.name), 0u) << line;
    }
}

TEST(CommandLine, RefusesWhatIsNoUsage) {
    struct Row {
        std::vector<std::string> words;
        std::string error;
    };
    // Rows next to a limit show which side it is on: 1 and 10001 are refused as STEPS, while 10000
    // is accepted in the test above. AREA=1 with area=2 clashes because names are compared in
    // capitals, and a swept PRES clashes with a fixed pres in the same way. With three ranges the
    // message names the third.
    const std::vector<Row> rows = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"list", "--verbose"}, "unknown option --verbose"},
        {{"--verbose"}, "unknown option --verbose"},
        {{"list", "--library"}, "--library: 1 required PATH missing"},
        {{"list", "--library", ""}, "--library needs a path"},
        {{"check", "--json"}, "--json is for list, show, eval, diff and sweep"},
        {{"show", "D1001", "--all"}, "--all is for list"},
        {{"eval", "D1001", "--csv"}, "--csv is for sweep"},
        {{"list", "--svg", "a.svg"}, "--svg is for sweep"},
        {{"list", "D1001"}, "list takes no arguments"},
        {{"show"}, "show needs a class and number such as D1001"},
        {{"show", "D999"}, "not a class and number such as D1001: D999"},
        {{"eval"}, "eval needs a class and number such as D1001"},
        {{"eval", "D1001", "AREA"}, "not NAME=VALUE: AREA"},
        {{"eval", "D1001", "AREA=x"}, "not a number: AREA=x"},
        {{"eval", "D1001", "AREA=1", "area=2"}, "AREA is given twice"},
        {{"eval", "D1001", "AREA=1:2"}, "not a number: AREA=1:2"},
        {{"sweep", "D1000"}, "sweep needs NAME=FROM:TO[:STEPS], such as PRES=0:100"},
        {{"sweep", "D1000", "PRES=0:x"}, "not NAME=FROM:TO[:STEPS] with two numbers: PRES=0:x"},
        {{"sweep", "D1000", "PRES=5:5"}, "the range is empty, FROM and TO are equal: PRES=5:5"},
        {{"sweep", "D1000", "PRES=0:1:1"}, "STEPS is not a whole number from 2 to 10000: PRES=0:1:1"},
        {{"sweep", "D1000", "PRES=0:1:10001"}, "STEPS is not a whole number from 2 to 10000: PRES=0:1:10001"},
        {{"sweep", "D1000", "PRES=0:1:2.5"}, "STEPS is not a whole number from 2 to 10000: PRES=0:1:2.5"},
        {{"sweep", "D1000", "PRES=0:1", "SPGR=0:1", "HEAD=0:1"}, "sweep takes at most two NAME=FROM:TO[:STEPS]: HEAD=0:1"},
        {{"sweep", "D1000", "PRES=0:1", "SPGR=0:1", "--log", "--fluid", "x"}, "--fluid takes identity: x"},
        {{"eval", "D1000", "PRES=1", "--log"}, "--log is for sweep"},
        {{"report"}, "report needs --html FILE"},
        {{"show", "D1000", "--html", "a.html"}, "--html is for report"},
        {{"sweep", "D1000", "PRES=0:1", "pres=2"}, "PRES is given twice"},
        {{"sweep", "D1000", "PRES=0:1", "--csv", "--json"}, "--csv and --json exclude each other"},
        {{"sweep", "D1000", "PRES=0:1", "--svg", ""}, "--svg needs a file name"},
        {{"sweep", "D1000", "PRES=0:1", "--svg"}, "--svg: 1 required FILE missing"},
        {{"diff", "a.rpn"}, "diff needs two libraries, OLD and NEW"},
        {{"diff", "a.rpn", "b.rpn", "c.rpn"}, "diff needs two libraries, OLD and NEW"},
        {{"diff", "a.rpn", "b.rpn", "--library", "c.rpn"}, "diff takes the two libraries as OLD and NEW, not --library"},
    };
    for (const Row& r : rows) {
        std::string line;
        // The words are joined only to label a failure; for the row without words the label is
        // empty.
        for (const std::string& w : r.words) line += w + " ";
        EXPECT_EQ(parse_command_line(r.words).error, r.error) << line;
    }
}

TEST(CommandLine, AUsageErrorIsOneLineAndWhereTheHelpIs) {
    // The text ends in a newline of its own, so a caller can print it as it is.
    EXPECT_EQ(usage_error_text("no command given"), "karvex-lib: no command given\nTry 'karvex-lib --help'.\n");
}

}  // namespace
}  // namespace karvex::libtool
