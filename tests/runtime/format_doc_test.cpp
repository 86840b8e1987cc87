// docs/library-format.md against the compiler's own tables: its table of
// token codes names every code the compiler writes, each with the name and
// the number of operands the code tables give it, and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "expr/operators.hpp"
#include "expr/token_codes.hpp"

namespace karvex {
namespace {

struct DocRow {
    int first = 0;
    int last = 0;
    std::string meaning;
    std::string name;   // the text in backticks, if any
    int operands = -1;
};

std::vector<DocRow> code_table() {
    std::ifstream in(std::string(KARVEX_SOURCE_DIR) + "/docs/library-format.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::size_t start = doc.find("<!-- token codes");
    const std::size_t end = doc.find("<!-- end of token codes -->");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    std::vector<DocRow> rows;
    if (start == std::string::npos || end == std::string::npos) return rows;
    std::istringstream lines(doc.substr(start, end - start));
    const std::regex row(R"(^\| (\d+)(?:-(\d+))? \| ([^|]*?) \| (\d) \|$)");
    const std::regex quoted("`([^`]+)`");
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        DocRow r;
        r.first = std::stoi(m[1]);
        r.last = m[2].matched ? std::stoi(m[2]) : r.first;
        r.meaning = m[3];
        r.operands = std::stoi(m[4]);
        std::smatch q;
        if (std::regex_search(r.meaning, q, quoted)) r.name = q[1];
        rows.push_back(r);
    }
    return rows;
}

// The compiler's name of a single code, and what the rows of ranges say.
std::string name_of(int code) {
    if (is_fluid_code(code)) return std::string(fluid_table[static_cast<std::size_t>(code - 1)]);
    if (is_function_code(code)) return std::string(function_table[static_cast<std::size_t>(code - function_code_base - 1)]);
    if (code == code_unary_minus) return std::string(unary_minus.name);
    if (is_binary_code(code)) return std::string(binary_operator(code).name);
    if (code == code_calc) return std::string(calc_name);
    return {};
}

int operands_of(int code) { return is_binary_code(code) ? 2 : is_unary_code(code) ? 1 : 0; }

TEST(FormatDocument, ItsCodeTableIsTheCompilersCodeTable) {
    const std::vector<DocRow> rows = code_table();
    ASSERT_FALSE(rows.empty());
    std::set<int> documented;
    for (const DocRow& r : rows) {
        for (int code = r.first; code <= r.last; ++code) {
            EXPECT_TRUE(documented.insert(code).second) << "code " << code << " twice";
            EXPECT_EQ(r.operands, operands_of(code)) << "operands of code " << code;
        }
        if (r.first == r.last) {
            EXPECT_EQ(r.name, name_of(r.first)) << "code " << r.first;
            continue;
        }
        // A range is a whole kind of operand, as wide as its list.
        struct Kind {
            const char* words;
            int base;
            int count;
        };
        const Kind kinds[] = {{"decimal constant", decimal_code_base, max_constants},
                              {"integer constant", integer_code_base, max_constants},
                              {"symbol", symbol_code_base, max_symbols}};
        bool matched = false;
        for (const Kind& k : kinds) {
            if (r.meaning.rfind(k.words, 0) != 0) continue;
            matched = true;
            EXPECT_EQ(r.first, k.base + 1) << r.meaning;
            EXPECT_EQ(r.last, k.base + k.count) << r.meaning;
        }
        EXPECT_TRUE(matched) << r.meaning;
    }
    // Every code the compiler can write, and nothing else.
    std::set<int> written;
    for (int code = -99; code <= 99; ++code) {
        if (is_operand_code(code) || is_unary_code(code) || is_binary_code(code)) written.insert(code);
    }
    EXPECT_EQ(documented, written);
}

}  // namespace
}  // namespace karvex
