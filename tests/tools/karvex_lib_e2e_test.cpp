// The karvex-lib program on libraries the karvex program wrote in a
// temporary directory: check accepts each of them and refuses each kind of
// damage with the record it is in; list, show and eval print what a user
// reads, and errors and usage errors get their exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tools/lib_test_support.hpp"
#include "tools/sources.hpp"

namespace karvex::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t record_size = 83;  // 82 characters and "\n"

// Overwrites columns from `column` of record n (from 1) of the bytes.
void put(std::string& bytes, long n, int column, const std::string& text) {
    bytes.replace(static_cast<std::size_t>(n - 1) * record_size + static_cast<std::size_t>(column - 1), text.size(),
                  text);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct KarvexLib : ::testing::Test {
    TempDir dir;
    std::string library;
    std::string directory;

    void compile(const std::vector<std::string>& cards) {
        ASSERT_TRUE(compile_source(source_of(cards)));
        library = read_file("KARVEXQN.RPN");
        directory = read_file("KARVEXQN.CTX");
    }
};

TEST_F(KarvexLib, CheckAcceptsEveryLibraryTheCompilerWrites) {
    const auto sources = all_sources();
    for (const auto& [name, source] : sources) {
        for (const char* file : {"KARVEXQN.RPN", "KARVEXQN.CTX", "KARVEXQN.REP", "KARVEXQN.ERR"}) fs::remove(file);
        // Only a deck of a failed run may leave no library.
        const bool kept = compile_source(source);
        EXPECT_TRUE(kept || name == "library_failed_run") << name;
        if (!kept) continue;
        const ToolRun r = run_lib({"check"});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
        EXPECT_EQ(r.out.rfind("KARVEXQN.RPN: sound, ", 0), 0u) << name << "\n" << r.out;
        // The same library with Windows line ends.
        write_file("KARVEXQN.RPN", replace_all(read_file("KARVEXQN.RPN"), "\n", "\r\n"));
        write_file("KARVEXQN.CTX", replace_all(read_file("KARVEXQN.CTX"), "\n", "\r\n"));
        EXPECT_EQ(run_lib({"check"}).status, 0) << name << " with \\r\\n";
    }
}

TEST_F(KarvexLib, CheckRefusesEachKindOfDamageAtItsRecord) {
    compile(small_source);
    using Edit = std::function<void(std::string& rpn, std::string& ctx)>;
    struct Row {
        const char* what;
        Edit edit;
        std::string defect;
    };
    const std::vector<Row> rows = {
        {"short record", [](std::string& rpn, std::string&) { rpn.erase(4 * record_size + 29, 1); },
         "KARVEXQN.RPN record 5: the record is 81 characters long, not 82; the records from here on cannot be "
         "read by record number"},
        {"wrong end marker", [](std::string& rpn, std::string&) { put(rpn, 3, 81, "; "); },
         "KARVEXQN.RPN record 3: the end marker in columns 81-82 is \"; \", not \": \""},
        {"pointer outside the body area", [](std::string& rpn, std::string&) { put(rpn, 3, 44, "   99"); },
         "KARVEXQN.RPN record 3: header record of D1001: body_offset 99 and body_record_count 3 point outside the "
         "body area (body lines 1 to 9)"},
        {"body_offset not at an equation", [](std::string& rpn, std::string&) { put(rpn, 5, 44, "    5"); },
         "KARVEXQN.RPN record 5: header record of D1003: body_offset 5 (record 13) is not where an equation's "
         "body records start"},
        {"body_record_count", [](std::string& rpn, std::string&) { put(rpn, 3, 49, " 4"); },
         "KARVEXQN.RPN record 3: header record of D1001: body_record_count 4, but the body records at record 9 "
         "take 3 lines"},
        {"code of a constant not in the list", [](std::string& rpn, std::string&) { put(rpn, 11, 15, "47"); },
         "KARVEXQN.RPN record 11: code 3 of the RPN record, 47, is decimal constant 17, not in the list"},
        {"code of no kind", [](std::string& rpn, std::string&) { put(rpn, 11, 15, "91"); },
         "KARVEXQN.RPN record 11: code 3 of the RPN record, 91, is no token code"},
        {"constant code of the wrong kind", [](std::string& rpn, std::string&) { put(rpn, 11, 15, "51"); },
         "KARVEXQN.RPN record 11: code 3 of the RPN record, 51, marks an integer constant, but its text \"2.5\" "
         "holds a decimal point"},
        {"malformed RPN list", [](std::string& rpn, std::string&) { put(rpn, 11, 11, "8182242422"); },
         "KARVEXQN.RPN record 11: the RPN list is not well formed: code 4: addition lacks an operand"},
        {"continuation flag", [](std::string& rpn, std::string&) { put(rpn, 10, 3, "Y"); },
         "KARVEXQN.RPN record 10: the continuation flag of the constant record is \"Y\", the count 1 needs \"N\""},
        {"control record offsets", [](std::string& rpn, std::string&) { put(rpn, 1, 11, "    6"); },
         "KARVEXQN.RPN record 1: l_header_offset 6 and last_header_record 8 do not follow from the highest "
         "numbers 1003 and 1002 (expected 5 and 8)"},
        {"control record not integers", [](std::string& rpn, std::string&) { put(rpn, 1, 1, "10x3"); },
         "KARVEXQN.RPN record 1: the control record does not hold four integers in columns 1-20"},
        {"damaged not-used record", [](std::string& rpn, std::string&) { put(rpn, 2, 10, "x"); },
         "KARVEXQN.RPN record 2: header record of D1000: neither a header record nor a not-used record "
         "(body_offset \"     \", body_record_count \"  \")"},
        {"header area past the end", [](std::string& rpn, std::string&) { rpn.resize(6 * record_size); },
         "KARVEXQN.RPN record 1: the header area ends at record 8, past the last record 6"},
        {"directory copy differs", [](std::string&, std::string& ctx) { put(ctx, 3, 1, "Q"); },
         "KARVEXQN.CTX line 3: differs from library record 3"},
        {"directory copy short", [](std::string&, std::string& ctx) { ctx.resize(7 * record_size); },
         "KARVEXQN.CTX line 8: missing: the directory copy has 7 lines, the header area 8 records"},
    };
    for (const Row& r : rows) {
        std::string rpn = library;
        std::string ctx = directory;
        r.edit(rpn, ctx);
        write_file("KARVEXQN.RPN", rpn);
        write_file("KARVEXQN.CTX", ctx);
        const ToolRun run = run_lib({"check"});
        EXPECT_EQ(run.status, 1) << r.what;
        EXPECT_NE(run.out.find(r.defect + "\n"), std::string::npos) << r.what << "\n" << run.out;
    }
}

TEST_F(KarvexLib, ListShowsOneLinePerEquationInLibraryOrder) {
    compile(small_source);
    ToolRun r = run_lib({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "D1001  PUMP HEAD                 I-P     MIN=5         MAX=90        symbols 2  constants 1  codes 5\n"
              "D1003  SECOND                    METRIC                              symbols 2  constants 2  codes 10\n"
              "L1002  LINE SIZE                 I-P                   MAX=SCH40     symbols 3  constants 0  codes 5\n");
    r = run_lib({"list", "--all"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "D1000  *Not Used*");
    r = run_lib({"list", "--json"});
    EXPECT_EQ(r.out.rfind("{\"library\":\"KARVEXQN.RPN\",\"equations\":[{\"equation\":\"D1001\",\"record\":3,", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("\"maximum_flag\":\"S\",\"maximum\":\"SCH40\",\"symbols\":3"), std::string::npos) << r.out;
}

TEST_F(KarvexLib, ShowWritesHeaderListsCodesAndInfix) {
    compile(small_source);
    ToolRun r = run_lib({"show", "D1001"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "D1001  PUMP HEAD\n"
              "  header record   3\n"
              "  unit            I-P (I)\n"
              "  minimum         5 (Y)\n"
              "  maximum         90 (Y)\n"
              "  body records    9 to 11 (body_offset 1, body_record_count 3)\n"
              "  symbols         81 AREA, 82 DIA\n"
              "  constants       31 2.5\n"
              "  RPN codes       81 82 31 24 22\n"
              "     1  81  symbol AREA\n"
              "     2  82  symbol DIA\n"
              "     3  31  decimal constant 2.5\n"
              "     4  24  addition\n"
              "     5  22  multiplication\n"
              "  infix           AREA * (DIA + 2.5)\n");
    r = run_lib({"show", "L1002", "--json"});
    EXPECT_NE(r.out.find("\"infix\":\"A - (B - C)\",\"infix_exact\":true"), std::string::npos) << r.out;
    r = run_lib({"show", "D1003", "D1002"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  infix           LIQ:(((-DENS) * SQRT(2 * HEAD)) / 3.5)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "karvex-lib: no equation D1002 in KARVEXQN.RPN: record 4 is a not-used record\n");
}

TEST_F(KarvexLib, EvalPrintsTheValueOrRefuses) {
    compile(small_source);
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Row> rows = {
        {{"eval", "D1001", "AREA=2", "DIA=0.5"}, 0, "D1001 = 6\n", ""},
        {{"eval", "L1002", "A=10", "B=4", "C=1"}, 0, "L1002 = 7\n", ""},
        {{"eval", "D1001", "AREA=2", "dia=0.5", "--json"},
         0,
         "{\"equation\":\"D1001\",\"values\":{\"AREA\":2,\"DIA\":0.5},\"value\":6}\n",
         ""},
        {{"eval", "D1001", "AREA=2"}, 1, "", "karvex-lib: D1001 cannot be evaluated: no value given for DIA\n"},
        {{"eval", "D1001", "AREA=2", "DIA=1", "X=1"}, 1, "", "karvex-lib: D1001 has no symbol X\n"},
        {{"eval", "D1003", "DENS=1", "HEAD=2"},
         1,
         "",
         "karvex-lib: D1003 cannot be evaluated: it uses the fluid prefix LIQ: (code 10 of its RPN list), whose "
         "meaning belongs to the program that loads the library\n"},
        {{"eval", "D1001", "AREA=1", "DIA=-2.5"}, 0, "D1001 = 0\n", ""},
        {{"eval", "L1009", "A=1"}, 1, "", "karvex-lib: no equation L1009 in KARVEXQN.RPN\n"},
    };
    for (const Row& r : rows) {
        const ToolRun run = run_lib(r.args);
        EXPECT_EQ(run.status, r.status) << r.args[1];
        EXPECT_EQ(run.out, r.out) << r.args[1];
        EXPECT_EQ(run.err, r.err) << r.args[1];
    }
}

TEST_F(KarvexLib, ErrorsExitWithOneAndUsageErrorsWithTwo) {
    compile(small_source);
    fs::create_directory("other");
    write_file("other/KARVEXQN.RPN", library);
    std::string ctx = directory;
    put(ctx, 3, 1, "Q");
    write_file("other/KARVEXQN.CTX", ctx);
    write_file("text.RPN", "hello\n");

    ToolRun r = run_lib({"--library", "nowhere/KARVEXQN.RPN", "list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "karvex-lib: cannot read nowhere/KARVEXQN.RPN\n");
    r = run_lib({"list", "--library=text.RPN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "karvex-lib: text.RPN is not an equation library: record 1: the record is 5 characters long, "
                     "not 82\n");
    // The directory copy is the one beside the library named.
    r = run_lib({"--library", "other/KARVEXQN.RPN", "check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "other/KARVEXQN.CTX line 3: differs from library record 3\n");

    r = run_lib({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("karvex-lib: no command given\nUsage: karvex-lib", 0), 0u) << r.err;
    r = run_lib({"show", "D12"});
    EXPECT_EQ(r.status, 2);
    r = run_lib({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: karvex-lib", 0), 0u);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace karvex::test
