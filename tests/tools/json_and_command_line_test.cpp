// The JSON writer and the command line of karvex-lib.
#include <gtest/gtest.h>

#include "karvex_lib/command_line.hpp"
#include "karvex_lib/json_writer.hpp"
#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {
namespace {

TEST(JsonWriter, PutsCommasBetweenMembersAndEscapesStrings) {
    JsonWriter j;
    j.begin_object().key("name").value("A \"B\"\\C\n\x01").key("list").begin_array().value(1L).value(2.5).value(true);
    j.begin_object().end_object().begin_array().end_array().null().end_array().key("n").value(-3).end_object();
    EXPECT_EQ(j.text(), "{\"name\":\"A \\\"B\\\"\\\\C\\n\\u0001\",\"list\":[1,2.5,true,{},[],null],\"n\":-3}\n");
}

TEST(NumberText, WritesTheShortestTextThatReadsBack) {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {{11.5, "11.5"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {-8, "-8"}, {1e300, "1e+300"}};
    for (const Row& r : rows) EXPECT_EQ(number_text(r.value), r.text) << r.text;
    EXPECT_EQ(parse_number("-0.5"), -0.5);
    EXPECT_EQ(parse_number("1.5e3"), 1500);
    for (const char* bad : {"", "nan", "inf", "1e999", "2x", "0x10", " 1"}) EXPECT_FALSE(parse_number(bad)) << bad;
}

TEST(CommandLine, ReadsCommandsOptionsAndArguments) {
    struct Row {
        std::vector<std::string> words;
        Command command;
        std::string library;
        bool json;
        bool all;
        std::size_t ids;
        std::size_t values;
    };
    const std::vector<Row> rows = {
        {{"check"}, Command::check, "KARVEXQN.RPN", false, false, 0, 0},
        {{"--library", "x/LIB.RPN", "list", "--all"}, Command::list, "x/LIB.RPN", false, true, 0, 0},
        {{"list", "--json", "--library=y.rpn"}, Command::list, "y.rpn", true, false, 0, 0},
        {{"show", "D1001", "l1002", "--json"}, Command::show, "KARVEXQN.RPN", true, false, 2, 0},
        {{"eval", "D1001", "area=2", "DIA=-1.5e2"}, Command::eval, "KARVEXQN.RPN", false, false, 1, 2},
        {{"eval", "D1001"}, Command::eval, "KARVEXQN.RPN", false, false, 1, 0},
        {{"list", "--help"}, Command::help, "KARVEXQN.RPN", false, false, 0, 0},
    };
    for (const Row& r : rows) {
        const Invocation inv = parse_command_line(r.words);
        const std::string line = r.words.front() + " ...";
        EXPECT_EQ(inv.error, "") << line;
        EXPECT_EQ(inv.command, r.command) << line;
        EXPECT_EQ(inv.library, r.library) << line;
        EXPECT_EQ(inv.json, r.json) << line;
        EXPECT_EQ(inv.all, r.all) << line;
        EXPECT_EQ(inv.ids.size(), r.ids) << line;
        EXPECT_EQ(inv.values.size(), r.values) << line;
    }
    const Invocation eval = parse_command_line({"eval", "D1001", "area=2"});
    EXPECT_EQ(eval.values.at("AREA"), 2);
}

TEST(CommandLine, RefusesWhatIsNoUsage) {
    struct Row {
        std::vector<std::string> words;
        std::string error;
    };
    const std::vector<Row> rows = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"list", "--verbose"}, "unknown option --verbose"},
        {{"list", "--library"}, "--library needs a path"},
        {{"check", "--json"}, "--json is for list, show and eval"},
        {{"show", "D1001", "--all"}, "--all is for list"},
        {{"list", "D1001"}, "list takes no arguments"},
        {{"show"}, "show needs a class and number such as D1001"},
        {{"show", "D999"}, "not a class and number such as D1001: D999"},
        {{"eval"}, "eval needs a class and number such as D1001"},
        {{"eval", "D1001", "AREA"}, "not NAME=VALUE: AREA"},
        {{"eval", "D1001", "AREA=x"}, "not a number: AREA=x"},
        {{"eval", "D1001", "AREA=1", "area=2"}, "AREA is given twice"},
    };
    for (const Row& r : rows) {
        std::string line;
        for (const std::string& w : r.words) line += w + " ";
        EXPECT_EQ(parse_command_line(r.words).error, r.error) << line;
    }
}

}  // namespace
}  // namespace karvex::libtool
