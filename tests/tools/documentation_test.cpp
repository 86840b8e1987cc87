// The manual page and the bash completion of karvex-lib beside the program:
// each names every command and option that --help names, and the
// completion offers commands, options, the library's equations and an
// equation's names as bash would show them.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/lib_test_support.hpp"
#include "tools/sources.hpp"

namespace karvex::test {
namespace {

const std::string page_path = std::string(KARVEX_SOURCE_DIR) + "/man/karvex-lib.1";
const std::string completion_path = std::string(KARVEX_SOURCE_DIR) + "/completions/karvex-lib";

// The commands and options --help lists: the first word of each line under
// "Commands:" and each "--" word of the lines under "Options:".
std::vector<std::string> help_words() {
    std::vector<std::string> words;
    std::istringstream in(run_lib({"--help"}).out);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line == "Commands:" || line == "Options:") section = line;
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        const std::string first = line.substr(2, line.find(' ', 2) - 2);
        if (section == "Commands:" || first.rfind("--", 0) == 0) words.push_back(first);
    }
    return words;
}

// A word as roff writes it, each "-" escaped.
std::string in_roff(const std::string& word) {
    std::string out;
    for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(Documentation, ThePageAndTheCompletionNameEveryCommandAndOption) {
    TempDir dir;
    const std::vector<std::string> words = help_words();
    ASSERT_EQ(words, (std::vector<std::string>{"check", "list", "show", "eval", "sweep", "diff", "report", "--library",
                                               "--json", "--csv", "--svg", "--no-directory", "--precision", "--fluid",
                                               "--log", "--html", "--source", "--help", "--version"}));
    const std::string page = read_file(page_path);
    const std::string completion = read_file(completion_path);
    // On the page each has a paragraph of its own: ".TP", then the word in
    // bold, alone or before its arguments.
    for (const std::string& w : words) {
        const bool tagged = page.find(".TP\n.B " + in_roff(w)) != std::string::npos ||
                            page.find(".TP\n.BI " + in_roff(w) + " ") != std::string::npos;
        EXPECT_TRUE(tagged) << w;
        EXPECT_NE(completion.find(w), std::string::npos) << w;
    }
}

// What the completion offers for the line up to the cursor, split into
// words as bash does (at blanks and at "=" and ":").
std::string completed(const std::string& line) {
    const std::string script =
        "PATH=\"$(dirname '" + std::string(KARVEX_LIB_BINARY) + "'):$PATH\"\n"
        "source '" + completion_path + "'\n"
        "COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}\n"
        "IFS=$' \\t\\n=:' read -r -a COMP_WORDS <<<\"$COMP_LINE\"\n"
        "case $COMP_LINE in *[\\ =:]) COMP_WORDS+=(\"\") ;; esac\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "_karvex_lib\n"
        "echo \"${COMPREPLY[*]}\"\n";
    write_file("complete.sh", script);
    run_command("bash complete.sh '" + line + "' >completed.out");
    const std::string out = read_file("completed.out");
    return out.empty() ? out : out.substr(0, out.size() - 1);
}

TEST(Documentation, TheCompletionOffersCommandsOptionsEquationsAndNames) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of(small_source)));
    struct Row {
        std::string line;
        std::string offered;
    };
    const std::vector<Row> rows = {
        {"karvex-lib ", "check list show eval sweep diff report"},
        {"karvex-lib report --", "--library --help --version --html --source"},
        {"karvex-lib sweep D1001 --", "--library --help --version --csv --json --svg --precision --fluid --log"},
        {"karvex-lib eval D1001 --fluid ", "identity"},
        {"karvex-lib s", "show sweep"},
        {"karvex-lib list --", "--library --help --version --all --json"},
        {"karvex-lib sweep D1001 --c", "--csv"},
        {"karvex-lib show ", "D1001 D1003 L1002"},
        {"karvex-lib --library KARVEXQN.RPN show D1001 L", "L1002"},
        {"karvex-lib eval D1001 ", "AREA= DIA="},
        {"karvex-lib eval D1001 AREA=2 D", "DIA="},
        {"karvex-lib sweep L1002 A=0:1 ", "A= B= C="},
        {"karvex-lib --library KARVEXQN.RP", "KARVEXQN.RPN"},
    };
    for (const Row& r : rows) EXPECT_EQ(completed(r.line), r.offered) << r.line;
}

}  // namespace
}  // namespace karvex::test
