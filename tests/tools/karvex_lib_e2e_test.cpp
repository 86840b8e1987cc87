// The karvex-lib program on libraries the karvex program wrote in a
// temporary directory: check accepts each of them and refuses each kind of
// damage with the record it is in; list, show and eval print what a user
// reads, and errors and usage errors get their exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>

#include <sys/stat.h>

#include "karvex/version.hpp"
#include "karvex_lib/json_text.hpp"
#include "tools/lib_test_support.hpp"
#include "tools/sources.hpp"

namespace karvex::test {
namespace {

namespace fs = std::filesystem;
using libtool::Json;

// Since every record has this length, record n starts at byte (n - 1) * 83: record 3 at 166. The
// 82 characters are 80 columns and the two-character end marker.
constexpr std::size_t record_size = 83;  // 82 characters and "\n"

// Overwrites columns from `column` of record n (from 1) of the bytes.
void put(std::string& bytes, long n, int column, const std::string& text) {
    // Both numbers count from 1, hence the two subtractions: record 3, column 25 is byte 2 * 83 +
    // 24 = 190. As many bytes are replaced as written, so later records stay where they are. The
    // text has to end within its record, or it overwrites the marker and the newline, and the
    // bytes must have "\n" line ends for the arithmetic to hold.
    bytes.replace(static_cast<std::size_t>(n - 1) * record_size + static_cast<std::size_t>(column - 1), text.size(),
                  text);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. Turning "\n" into "\r\n" would otherwise find
    // the newline just written again and not end. `from` must not be empty, since an empty string
    // is found at each position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Holds the bytes of an undamaged library and its directory copy. The tests change copies of these
// two strings and write them out, so a damaged row leaves nothing behind for the next one and the
// compiler runs once per test.
struct KarvexLib : ::testing::Test {
    TempDir dir;
    std::string library;
    std::string directory;

    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to be
    // void. When it fails it leaves only the helper: the calling test goes on, with both strings
    // still empty.
    void compile(const std::vector<std::string>& cards) {
        ASSERT_TRUE(compile_source(source_of(cards)));
        library = read_file("KARVEXQN.RPN");
        directory = read_file("KARVEXQN.CTX");
    }
};

// Runs check over the library of each test source, once as written and once with other line ends.
// A source whose library is refused fails under its own name.
TEST_F(KarvexLib, CheckAcceptsEveryLibraryTheCompilerWrites) {
    const auto sources = all_sources();
    for (const auto& [name, source] : sources) {
        // Files of the previous source are removed first. Otherwise a run that writes no library
        // would leave the old one in place, and check would pass on the wrong file.
        for (const char* file : {"KARVEXQN.RPN", "KARVEXQN.CTX", "KARVEXQN.REP", "KARVEXQN.ERR"}) fs::remove(file);
        // Only a deck of a failed run may leave no library.
        const bool kept = compile_source(source);
        // The exception is tied to one name, so another source that stops giving a library fails
        // here instead of being skipped silently by the next line.
        EXPECT_TRUE(kept || name == "library_failed_run") << name;
        if (!kept) continue;
        const ToolRun r = run_lib({"check"});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
        // rfind with position 0 matches only at the start of the text. The counts behind "sound, "
        // differ from source to source and are left open.
        EXPECT_EQ(r.out.rfind("KARVEXQN.RPN: sound, ", 0), 0u) << name << "\n" << r.out;
        // The same library with Windows line ends.
        write_file("KARVEXQN.RPN", replace_all(read_file("KARVEXQN.RPN"), "\n", "\r\n"));
        // The copy is converted together with the library. The added "\r" must not count as an
        // 83rd character of a record, nor as a difference between the two files.
        write_file("KARVEXQN.CTX", replace_all(read_file("KARVEXQN.CTX"), "\n", "\r\n"));
        EXPECT_EQ(run_lib({"check"}).status, 0) << name << " with \\r\\n";
    }
}

// Each row applies one edit to a sound library and names the complete output expected, so a defect
// that is missed and one reported too many both fail.
TEST_F(KarvexLib, CheckRefusesEachKindOfDamageAtItsRecord) {
    compile(small_source);
    using Edit = std::function<void(std::string& rpn, std::string& ctx)>;
    // A header-area record edited in the library and its directory copy alike.
    auto both = [](long n, int column, std::string text) -> Edit {
        // Captured by value, because the edit runs long after the arguments of `both` are gone.
        // Without the second put, check would also report that the directory copy differs, and the
        // expected output would need another line.
        return [=](std::string& rpn, std::string& ctx) {
            put(rpn, n, column, text);
            put(ctx, n, column, text);
        };
    };
    // A body-area record, which only the library holds.
    auto body = [](long n, int column, std::string text) -> Edit {
        // The directory copy ends with the header area at record 8, so an edit from record 9 on
        // has no counterpart there.
        return [=](std::string& rpn, std::string&) { put(rpn, n, column, text); };
    };
    // Of full record length and with a correct end marker, so that the rows which append it fail
    // over its contents or its place, not over its form.
    const std::string blank_record = std::string(80, ' ') + ": \n";
    struct Row {
        const char* what;
        Edit edit;
        std::string defects;   // the whole output
    };
    // RPN codes take two columns each from column 11, so the third is at column 15. There 47 means
    // decimal constant 17, because 31 is the first, and the list holds one. In 81 82 24 24 22 the
    // first addition leaves one operand, so the second, at position 4, lacks one. Shortening
    // record 5 makes the records from there on unreadable; the body area is then empty, which is
    // why D1001's pointer is reported too.
    const std::vector<Row> rows = {
        {"short record", [](std::string& rpn, std::string&) { rpn.erase(4 * record_size + 29, 1); },
         "KARVEXQN.RPN record 3: header record of D1001: body_offset 1 and body_record_count 3 point outside the "
         "body area (body lines 1 to 0)\n"
         "KARVEXQN.RPN record 5: the record is 81 characters long, not 82; the records from here on cannot be "
         "read by record number\n"},
        {"short control record", [](std::string& rpn, std::string&) { rpn.erase(29, 1); },
         "KARVEXQN.RPN record 1: the record is 81 characters long, not 82\n"},
        {"wrong end marker", both(3, 81, "; "),
         "KARVEXQN.RPN record 3: the end marker in columns 81-82 is \"; \", not \": \"\n"},
        {"unit flag", both(3, 25, "X"),
         "KARVEXQN.RPN record 3: header record of D1001: the unit flag \"X\" is neither M nor I\n"},
        {"body_offset no integer", both(3, 44, "  x 1"),
         "KARVEXQN.RPN record 3: header record of D1001: neither a header record nor a not-used record "
         "(body_offset \"  x 1\", body_record_count \" 3\")\n"},
        {"pointer outside the body area", both(3, 44, "   99"),
         "KARVEXQN.RPN record 3: header record of D1001: body_offset 99 and body_record_count 3 point outside the "
         "body area (body lines 1 to 9)\n"},
        {"body_offset not at an equation", both(5, 44, "    5"),
         "KARVEXQN.RPN record 5: header record of D1003: body_offset 5 (record 13) is not where an equation's "
         "body records start\n"},
        {"body_record_count below the fewest lines", both(3, 49, " 2"),
         "KARVEXQN.RPN record 3: header record of D1001: body_record_count 2 is not 3 to 5\n"},
        {"body_record_count above the most lines", both(3, 49, " 6"),
         "KARVEXQN.RPN record 3: header record of D1001: body_record_count 6 is not 3 to 5\n"},
        {"body_record_count", both(3, 49, " 4"),
         "KARVEXQN.RPN record 3: header record of D1001: body_record_count 4, but the body records at record 9 "
         "take 3 lines\n"},
        {"code of a constant not in the list", body(11, 15, "47"),
         "KARVEXQN.RPN record 11: code 3 of the RPN record, 47, is decimal constant 17, not in the list\n"},
        {"code of no kind", body(11, 15, "91"),
         "KARVEXQN.RPN record 11: code 3 of the RPN record, 91, is no token code\n"},
        {"constant code of the wrong kind", body(11, 15, "51"),
         "KARVEXQN.RPN record 11: code 3 of the RPN record, 51, marks an integer constant, but its text \"2.5\" "
         "holds a decimal point\n"},
        {"malformed RPN list", body(11, 11, "8182242422"),
         "KARVEXQN.RPN record 11: the RPN list is not well formed: at RPN position 4 (code 24, addition): an "
         "operand is missing\n"},
        {"continuation flag", body(10, 3, "Y"),
         "KARVEXQN.RPN record 10: the continuation flag of the constant record is \"Y\", the count 1 needs \"N\"\n"},
        {"blank record after the last body record", [&](std::string& rpn, std::string&) { rpn += blank_record; },
         "KARVEXQN.RPN record 18: the count of the symbol record, \"  \", is not 0 to 9\n"},
        {"control record offsets", both(1, 11, "    6"),
         "KARVEXQN.RPN record 1: l_header_offset 6 and last_header_record 8 do not follow from the highest "
         "numbers 1003 and 1002 (expected 5 and 8)\n"},
        {"control record not integers", both(1, 1, "10x3"),
         "KARVEXQN.RPN record 1: the control record does not hold four integers in columns 1-20\n"},
        {"control record not blank after its numbers", both(1, 80, "x"),
         "KARVEXQN.RPN record 1: columns 21-80 of the control record are not blank\n"},
        {"highest D number below the equation numbers", both(1, 1, "  999"),
         "KARVEXQN.RPN record 1: the highest D number 999 or L number 1002 is neither 0 nor an equation number\n"},
        {"highest D number above the equation numbers", both(1, 1, "10000"),
         "KARVEXQN.RPN record 1: the highest D number 10000 or L number 1002 is neither 0 nor an equation number\n"},
        {"damaged not-used record", both(2, 10, "x"),
         "KARVEXQN.RPN record 2: header record of D1000: neither a header record nor a not-used record "
         "(body_offset \"     \", body_record_count \"  \")\n"},
        {"header area past the end", [](std::string& rpn, std::string&) { rpn.resize(6 * record_size); },
         "KARVEXQN.RPN record 1: the header area ends at record 8, past the last record 6\n"
         "KARVEXQN.RPN record 3: header record of D1001: body_offset 1 and body_record_count 3 point outside the "
         "body area (body lines 1 to 0)\n"
         "KARVEXQN.RPN record 5: header record of D1003: body_offset 4 and body_record_count 3 point outside the "
         "body area (body lines 1 to 0)\n"},
        {"records after the control record of a library without equations",
         [&](std::string& rpn, std::string& ctx) {
             // The control record of an empty source, then D1001's sound body records.
             rpn = "    0    0 -998-1997" + std::string(60, ' ') + ": \n" + rpn.substr(8 * record_size, 3 * record_size);
             // The control numbers of the small library follow from 1003 - 998 = 5 and 5 + 1002 -
             // 999 = 8. With both highest numbers 0 the same sums give -998 and -1997, so this
             // control record is consistent and only the records behind it are refused. The copy
             // is emptied because no header area is left for it to repeat.
             ctx.clear();
         },
         "KARVEXQN.RPN record 2: a library without equations holds records after the control record\n"},
        {"directory copy differs", [](std::string&, std::string& ctx) { put(ctx, 3, 1, "Q"); },
         "KARVEXQN.CTX line 3: differs from library record 3\n"},
        {"directory copy short", [](std::string&, std::string& ctx) { ctx.resize(7 * record_size); },
         "KARVEXQN.CTX line 8: missing: the directory copy has 7 lines, the header area 8 records\n"},
        {"directory copy with a line too many", [&](std::string&, std::string& ctx) { ctx += blank_record; },
         "KARVEXQN.CTX line 9: one line too many or more: the directory copy has 9 lines, the header area 8 "
         "records\n"},
    };
    for (const Row& r : rows) {
        // Fresh copies for each row keep the edits from adding up.
        std::string rpn = library;
        std::string ctx = directory;
        r.edit(rpn, ctx);
        write_file("KARVEXQN.RPN", rpn);
        write_file("KARVEXQN.CTX", ctx);
        const ToolRun run = run_lib({"check"});
        EXPECT_EQ(run.status, 1) << r.what;
        EXPECT_EQ(run.out, r.defects) << r.what;
        // One defect is one line, so the newlines of the expected output give the count that the
        // summary on standard error must show, with "defect" in the singular for 1.
        const auto lines = std::count(r.defects.begin(), r.defects.end(), '\n');
        EXPECT_EQ(run.err, "karvex-lib: KARVEXQN.RPN: " + std::to_string(lines) +
                               (lines == 1 ? " defect\n" : " defects\n"))
            << r.what;
    }
}

// The directory copy is part of what check checks: one that is not there
// or cannot be opened is a defect as much as one that differs, unless the
// library is checked alone.
TEST_F(KarvexLib, CheckRefusesAMissingDirectoryCopyUnlessTheLibraryIsCheckedAlone) {
    compile(small_source);
    // `make` works on the file system instead of on bytes, since a missing file, a directory or a
    // dangling link cannot be written as an edit of the contents.
    struct Row {
        const char* what;
        std::function<void()> make;
        std::string defects;
    };
    // The dangling link is reported like a missing file, because opening follows the link to its
    // target. The last row cuts one record of 83 bytes, which leaves 7 of the 8 lines.
    const std::vector<Row> rows = {
        {"not there", [] { fs::remove("KARVEXQN.CTX"); },
         "KARVEXQN.CTX: cannot be opened: No such file or directory\n"},
        {"a directory", [] { fs::create_directory("KARVEXQN.CTX"); },
         "KARVEXQN.CTX: cannot be opened: not a regular file\n"},
        {"a link to nothing", [] { fs::create_symlink("nowhere.ctx", "KARVEXQN.CTX"); },
         "KARVEXQN.CTX: cannot be opened: No such file or directory\n"},
        {"differs", [&] { write_file("KARVEXQN.CTX", directory.substr(0, directory.size() - record_size)); },
         "KARVEXQN.CTX line 8: missing: the directory copy has 7 lines, the header area 8 records\n"},
    };
    for (const Row& r : rows) {
        // What the row before left may be a file, a directory or a link. remove_all takes each of
        // them, removes a link itself and not its target, and does not mind when nothing is there.
        fs::remove_all("KARVEXQN.CTX");
        r.make();
        ToolRun run = run_lib({"check"});
        EXPECT_EQ(run.status, 1) << r.what;
        EXPECT_EQ(run.out, r.defects) << r.what;
        // The copy is still in the state that failed just above; only the option changes the
        // result. The 17 records are 1 control, 7 header and 9 body records.
        run = run_lib({"check", "--no-directory"});
        EXPECT_EQ(run.status, 0) << r.what;
        EXPECT_EQ(run.out,
                  "KARVEXQN.RPN: sound, 17 records, highest D 1003, highest L 1002; KARVEXQN.CTX: not checked\n")
            << r.what;
    }
    // Alone, a damaged library is still one.
    std::string rpn = library;
    // The directory copy is still the shortened one of the last row, which the loop has shown to
    // be ignored with this option. Exit status 1 can therefore come only from the unit flag X.
    put(rpn, 3, 25, "X");
    write_file("KARVEXQN.RPN", rpn);
    EXPECT_EQ(run_lib({"check", "--no-directory"}).status, 1);
    // The option belongs to check alone; with list it is a usage error, hence 2 and not 1.
    EXPECT_EQ(run_lib({"list", "--no-directory"}).status, 2);
}

// Every command that meets a damaged record says so on standard error and
// exits 1; list still lists what it can.
TEST_F(KarvexLib, EachCommandThatMeetsADamagedRecordSaysSoAndFails) {
    compile(small_source);
    // A row is a single overwrite of the library. The directory copy stays as it was, which these
    // commands other than check do not complain about.
    struct Row {
        const char* what;
        long record;
        int column;
        std::string text;
        std::string err;
    };
    // All three edits hit D1001 at successive stages of reading: its header record, the place the
    // header points to, and the constant record (10) of its body. L1002 stays readable in each
    // case.
    const std::vector<Row> rows = {
        {"no header record", 3, 44, "  x 1",
         "karvex-lib: KARVEXQN.RPN: D1001 cannot be read: record 3 is neither a header record nor a not-used "
         "record\n"},
        {"body records outside", 3, 44, "   99",
         "karvex-lib: KARVEXQN.RPN: D1001 cannot be read: its body records cannot be read: its body records lie "
         "outside the body area\n"},
        {"body record damaged", 10, 3, "Y",
         "karvex-lib: KARVEXQN.RPN: D1001 cannot be read: its body records cannot be read: record 10: the "
         "continuation flag of the constant record is \"Y\", the count 1 needs \"N\"\n"},
    };
    for (const Row& r : rows) {
        std::string rpn = library;
        put(rpn, r.record, r.column, r.text);
        write_file("KARVEXQN.RPN", rpn);
        // Both forms of list have to go on past D1001: the output still holds L1002, while the
        // error text is the same and the status is 1.
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"list"}, {"list", "--json"}}) {
            const ToolRun run = run_lib(args);
            EXPECT_EQ(run.status, 1) << r.what;
            EXPECT_EQ(run.err, r.err) << r.what;
            EXPECT_NE(run.out.find("L1002"), std::string::npos) << r.what;
        }
        // Here only a failure and some message are asked for, since each command words its own.
        // Each command that takes an equation is given the damaged D1001.
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"check"}, {"show", "D1001"}, {"eval", "D1001", "AREA=1", "DIA=1"},
                                                   {"sweep", "D1001", "AREA=0:1", "DIA=1"}}) {
            const ToolRun run = run_lib(args);
            EXPECT_EQ(run.status, 1) << r.what << " " << args[0];
            EXPECT_NE(run.err, "") << r.what << " " << args[0];
        }
    }
}

// A name, symbol or constant that holds control characters reaches no
// terminal raw: the text forms show each as a blank, JSON escapes it.
TEST_F(KarvexLib, ControlCharactersOfTheLibraryAreShownSafely) {
    // The library is damaged only in its contents: lengths and positions stay right, so the
    // commands read it and have to print the odd characters somehow.
    compile(small_source);
    std::string rpn = library;
    std::string ctx = directory;
    const std::string esc = "\x1b]0;owned\x07\x1b[2J";  // a title and a cleared screen
    // "P" and the 14 characters after it end at column 15, before the unit flag in column 25. The
    // same bytes go into the directory copy, so that the check at the end of the test finds no
    // difference in the name.
    put(rpn, 3, 1, "P" + esc);
    put(ctx, 3, 1, "P" + esc);
    // The symbol AREA of D1001 (record 9) and its constant 2.5 (record 10).
    const std::size_t area = rpn.find("AREA", 8 * record_size);
    // Four bytes for four, so the record keeps its length. The search started at byte 8 * 83, the
    // start of record 9, and so passed over the header area.
    rpn.replace(area, 4, "A\rR\x7f");
    const std::size_t constant = rpn.find("2.5", 9 * record_size);
    // Only the digit 2 gives way to an escape character. The constant becomes that character and
    // ".5", which explains the two blanks before ".5" expected below.
    rpn.replace(constant, 1, "\x1b");
    write_file("KARVEXQN.RPN", rpn);
    write_file("KARVEXQN.CTX", ctx);
    // The undamaged library serves as the old side of diff, so that the changed name, symbol and
    // constant are differences it has to print.
    fs::create_directory("old");
    write_file("old/KARVEXQN.RPN", library);
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"show", "D1001"}, {"diff", "old/KARVEXQN.RPN", "KARVEXQN.RPN"}, {"sweep", "D1001", "DIA=0:1"},
        {"eval", "D1001", "DIA=1"}};
    for (const std::vector<std::string>& args : commands) {
        const ToolRun run = run_lib(args);
        // Without some output the loop over the characters would pass with nothing looked at.
        EXPECT_NE(run.out + run.err, "") << args[0];
        for (char c : run.out + run.err) {
            // The cast matters where char is signed: a byte from 0x80 up would be negative and
            // fail the comparison. DEL, 0x7f, passes this test, so its blank is pinned by the
            // exact texts below.
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << args[0] << ": " << int(c);
        }
    }
    ToolRun run = run_lib({"show", "D1001"});
    // One blank for each control character: one for the first escape, then two for the bell and
    // the second escape, which stand side by side.
    EXPECT_NE(run.out.find("D1001  P ]0;owned  [2J\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  symbols         81 A R , 82 DIA\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("     3  31  decimal constant  .5\n"), std::string::npos) << run.out;
    // Giving DIA alone makes eval name the other symbol in its message, so the blanks are checked
    // on standard error as well.
    run = run_lib({"eval", "D1001", "DIA=1"});
    EXPECT_EQ(run.err, "karvex-lib: D1001 cannot be evaluated: no value given for A R \n");
    run = run_lib({"list", "--json"});
    EXPECT_NE(run.out.find(R"j("name":"P\u001b]0;owned\u0007\u001b[2J")j"), std::string::npos) << run.out;
    // check names a flag that is a control character safely too.
    put(rpn, 3, 25, "\x1b");
    // Changed in both files, or a second line about the directory copy would join the one
    // expected.
    put(ctx, 3, 25, "\x1b");
    write_file("KARVEXQN.RPN", rpn);
    write_file("KARVEXQN.CTX", ctx);
    run = run_lib({"check"});
    EXPECT_EQ(run.out, "KARVEXQN.RPN record 3: header record of D1001: the unit flag \" \" is neither M nor I\n");
}

TEST_F(KarvexLib, ListShowsOneLinePerEquationInLibraryOrder) {
    compile(small_source);
    ToolRun r = run_lib({"list"});
    EXPECT_EQ(r.status, 0);
    // The order is that of the header records, D numbers before L numbers. A limit that is not set
    // leaves its column blank, and MAX=SCH40 shows that a maximum may be a text.
    EXPECT_EQ(r.out,
              "D1001  PUMP HEAD                 I-P     MIN=5         MAX=90        symbols 2  constants 1  codes 5\n"
              "D1003  SECOND                    METRIC                              symbols 2  constants 2  codes 10\n"
              "L1002  LINE SIZE                 I-P                   MAX=SCH40     symbols 3  constants 0  codes 5\n");
    r = run_lib({"list", "--all"});
    // D1000 is the first header record and not used: the plain list above starts with D1001, and
    // with --all the not-used record comes first.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "D1000  *Not Used*");
}

// The JSON of list and show, each document compared whole.
TEST_F(KarvexLib, ListAndShowWriteWholeJsonDocuments) {
    compile(small_source);
    // The header members are the same in list and show, so each string is used in both documents
    // below and a change of one member is made once. The delimiter j is needed for the expressions
    // further down: a text such as AREA*(DIA+2.5)" holds a parenthesis followed by a quote, which
    // would end a plain raw string.
    const std::string d1001_header =
        R"j("name":"PUMP HEAD","unit_flag":"I","unit":"I-P","minimum_flag":"Y","minimum":"5",)j"
        R"j("maximum_flag":"Y","maximum":"90",)j";
    // A flag N goes with null, so a reader can tell a limit that is not set from one with an empty
    // text.
    const std::string d1003_header =
        R"j("name":"SECOND","unit_flag":"M","unit":"METRIC","minimum_flag":"N","minimum":null,)j"
        R"j("maximum_flag":"N","maximum":null,)j";
    const std::string l1002_header =
        R"j("name":"LINE SIZE","unit_flag":"I","unit":"I-P","minimum_flag":"N","minimum":null,)j"
        R"j("maximum_flag":"S","maximum":"SCH40",)j";
    ToolRun r = run_lib({"list", "--json", "--all"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, R"j({"library":"KARVEXQN.RPN","equations":[)j"
                     R"j({"equation":"D1000","record":2,"state":"not used"},)j"
                     R"j({"equation":"D1001","record":3,"state":"equation",)j" + d1001_header +
                         R"j("symbols":2,"constants":1,"codes":5},)j"
                         R"j({"equation":"D1002","record":4,"state":"not used"},)j"
                         R"j({"equation":"D1003","record":5,"state":"equation",)j" + d1003_header +
                         R"j("symbols":2,"constants":2,"codes":10},)j"
                         R"j({"equation":"L1000","record":6,"state":"not used"},)j"
                         R"j({"equation":"L1001","record":7,"state":"not used"},)j"
                         R"j({"equation":"L1002","record":8,"state":"equation",)j" + l1002_header +
                         R"j("symbols":3,"constants":0,"codes":5}]})j" "\n");
    // Seven are D1000 to D1003 and L1000 to L1002: with --all the not-used records are entries
    // too, told apart by "state".
    EXPECT_EQ(Json::parse(r.out)["equations"].size(), 7u);

    r = run_lib({"show", "D1001", "L1002", "--json"});
    EXPECT_EQ(r.status, 0);
    // "body_records" holds the first and the last record number, not a list of all: offset 1 and
    // count 3 give 9 and 11. The codes 81 82 31 24 22 add DIA and 2.5 first and then multiply by
    // AREA, which is why the parentheses stay in "exact", while A - (B - C) loses its own.
    EXPECT_EQ(r.out, R"j({"library":"KARVEXQN.RPN","equations":[)j"
                     R"j({"equation":"D1001","record":3,)j" + d1001_header +
                         R"j("body_offset":1,"body_record_count":3,"body_records":[9,11],)j"
                         R"j("symbols":[{"code":81,"name":"AREA"},{"code":82,"name":"DIA"}],)j"
                         R"j("constants":[{"code":31,"text":"2.5"}],)j"
                         R"j("rpn":[{"code":81,"meaning":"symbol AREA"},{"code":82,"meaning":"symbol DIA"},)j"
                         R"j({"code":31,"meaning":"decimal constant 2.5"},{"code":24,"meaning":"addition"},)j"
                         R"j({"code":22,"meaning":"multiplication"}],)j"
                         R"j("infix":"AREA * (DIA + 2.5)","infix_exact":true,"infix_all_grouped":true,)j"
                         R"j("exact":"AREA*(DIA+2.5)","exact_cards":["AREA*(DIA+2.5)"],"exact_why":null},)j"
                         R"j({"equation":"L1002","record":8,)j" + l1002_header +
                         R"j("body_offset":7,"body_record_count":3,"body_records":[15,17],)j"
                         R"j("symbols":[{"code":81,"name":"A"},{"code":82,"name":"B"},{"code":83,"name":"C"}],)j"
                         R"j("constants":[],)j"
                         R"j("rpn":[{"code":81,"meaning":"symbol A"},{"code":82,"meaning":"symbol B"},)j"
                         R"j({"code":83,"meaning":"symbol C"},{"code":25,"meaning":"subtraction"},)j"
                         R"j({"code":25,"meaning":"subtraction"}],)j"
                         R"j("infix":"A - (B - C)","infix_exact":true,"infix_all_grouped":true,)j"
                         R"j("exact":"A-B-C","exact_cards":["A-B-C"],"exact_why":null}]})j" "\n");
    // An expression the compiler's binding alone gives back: not all grouped.
    r = run_lib({"show", "D1003", "--json"});
    const Json d1003 = Json::parse(r.out)["equations"][0];
    // The infix writes every grouping out; the exact text below keeps only the parentheses of
    // SQRT, since the prefix reaches to the end and the sign takes DENS alone.
    EXPECT_EQ(d1003["infix"], "LIQ:(((-DENS) * SQRT(2 * HEAD)) / 3.5)");
    EXPECT_EQ(d1003["infix_exact"], true);
    EXPECT_EQ(d1003["exact"], "LIQ:-DENS*SQRT(2*HEAD)/3.5");
}

TEST_F(KarvexLib, ShowWritesHeaderListsCodesAndInfix) {
    compile(small_source);
    // Kept as one string because it is used twice: as the whole output for D1001 alone and as the
    // first block when several equations are shown.
    const std::string d1001 =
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
        "  infix           AREA * (DIA + 2.5)\n"
        "  exact           AREA*(DIA+2.5)\n";
    ToolRun r = run_lib({"show", "D1001"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d1001);
    // Equations shown one after another: one blank line between two blocks,
    // none before the first, whichever equation is missing.
    r = run_lib({"show", "D1002", "D1001", "D1003"});
    // D1002 is asked for first and does not exist. The status is 1 for it, yet the other two are
    // still printed.
    EXPECT_EQ(r.status, 1);
    // A match at position 0 proves that no blank line stands in the place of the missing D1002.
    // The block ends in a newline, so the one added here makes exactly one blank line before
    // D1003.
    EXPECT_EQ(r.out.rfind(d1001 + "\nD1003  SECOND\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  infix           LIQ:(((-DENS) * SQRT(2 * HEAD)) / 3.5)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "karvex-lib: no equation D1002 in KARVEXQN.RPN: record 4 is a not-used record\n");
    // A symbol entry with a leading blank, " AREA", which no source gives:
    // the infix is said not to compile back to it.
    std::string rpn = library;
    // Eight characters from column 9 overwrite the first symbol entry and leave DIA behind it
    // untouched. Record 9 lies in the body area, so the directory copy needs no change.
    put(rpn, 9, 9, " AREA   ");
    write_file("KARVEXQN.RPN", rpn);
    r = run_lib({"show", "D1001"});
    // The record can be read, so this is a remark in the output and not an error: the status stays
    // 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  infix           AREA * (DIA + 2.5)\n"
                         "                  (compiling this text does not give these codes back)\n"),
              std::string::npos)
        << r.out;
    // The JSON form carries the same finding as a flag instead of the line in parentheses.
    EXPECT_EQ(Json::parse(run_lib({"show", "D1001", "--json"}).out)["equations"][0]["infix_exact"], false);
}

TEST_F(KarvexLib, EvalPrintsTheValueOrRefuses) {
    compile(small_source);
    // A second library in its own directory, for the rows that need a square root without a fluid
    // prefix; they reach it with --library.
    ASSERT_TRUE(compile_source_in("roots", source_of({"D1000D ROOT I-P", "D1000E SQRT(AREA)"})));
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // D1001 is AREA * (DIA + 2.5): 2 * 3 = 6, and 40 * 2.5 = 100 is above MAX=90, which adds a
    // remark but keeps status 0. L1002 groups from the right: 10 - (4 - 1) = 7. D1003 without its
    // prefix is -2 * SQRT(14) / 3.5, about -2.138. With two digits 3.3333 * 3 = 9.9999 is written
    // as 10. An equation that cannot be evaluated gives 1, a wrong option 2.
    const std::vector<Row> rows = {
        {{"eval", "D1001", "AREA=2", "DIA=0.5"}, 0, "D1001 = 6\n", ""},
        // Plain notation where it is no longer, every digit that reading
        // back needs.
        {{"eval", "D1001", "AREA=40", "DIA=-1.5"}, 0, "D1001 = 40\n", ""},
        {{"eval", "D1001", "AREA=40", "DIA=0"}, 0, "D1001 = 100  above MAX=90\n", ""},
        {{"eval", "D1001", "AREA=0.0004", "DIA=0"}, 0, "D1001 = 0.001  below MIN=5\n", ""},
        {{"eval", "D1001", "AREA=0.1", "DIA=0.5"}, 0, "D1001 = 0.30000000000000004  below MIN=5\n", ""},
        {{"eval", "D1001", "AREA=4e299", "DIA=0"}, 0, "D1001 = 1e+300  above MAX=90\n", ""},
        {{"eval", "D1001", "AREA=40", "DIA=0", "--json"},
         0,
         "{\"equation\":\"D1001\",\"values\":{\"AREA\":40,\"DIA\":0},\"value\":100,\"minimum\":5,\"maximum\":90,"
         "\"limit\":\"above MAX=90\"}\n",
         ""},
        {{"eval", "L1002", "A=1", "B=0.001", "C=0.0001"},
         0,
         "L1002 = 0.9991\n",
         ""},
        {{"eval", "L1002", "A=10", "B=4", "C=1"}, 0, "L1002 = 7\n", ""},
        {{"eval", "D1001", "AREA=2", "dia=0.5", "--json"},
         0,
         "{\"equation\":\"D1001\",\"values\":{\"AREA\":2,\"DIA\":0.5},\"value\":6,\"minimum\":5,\"maximum\":90,"
         "\"limit\":null}\n",
         ""},
        {{"eval", "D1001", "AREA=2"}, 1, "", "karvex-lib: D1001 cannot be evaluated: no value given for DIA\n"},
        {{"eval", "D1001", "AREA=2", "DIA=1", "X=1"}, 1, "", "karvex-lib: D1001 has no symbol X\n"},
        {{"eval", "D1003", "DENS=1", "HEAD=2"},
         1,
         "",
         "karvex-lib: D1003 cannot be evaluated: it uses the fluid prefix LIQ: at RPN position 10, whose meaning "
         "belongs to the program that loads the library\n"},
        {{"eval", "D1001", "AREA=1", "DIA=-2.5"}, 0, "D1001 = 0  below MIN=5\n", ""},
        // Significant digits on request; L1002's MAX=SCH40 is no limit of a value.
        {{"eval", "D1001", "AREA=0.1", "DIA=0.5", "--precision", "3"}, 0, "D1001 = 0.3  below MIN=5\n", ""},
        {{"eval", "D1001", "AREA=3.3333", "DIA=0.5", "--precision", "2", "--json"},
         0,
         "{\"equation\":\"D1001\",\"values\":{\"AREA\":3.3333,\"DIA\":0.5},\"value\":10,\"minimum\":5,"
         "\"maximum\":90,\"limit\":null}\n",
         ""},
        {{"eval", "D1001", "AREA=1", "DIA=1", "--precision", "18"}, 2, "",
         "karvex-lib: --precision takes a whole number from 1 to 17: 18\nTry 'karvex-lib --help'.\n"},
        // A fluid prefix taken as absent, and said so.
        {{"eval", "D1003", "DENS=2", "HEAD=7", "--fluid", "identity"},
         0,
         "D1003 = -2.138089935299395  (fluid prefixes taken as absent (--fluid identity))\n",
         ""},
        {{"eval", "D1003", "DENS=2", "HEAD=7", "--fluid", "identity", "--json"},
         0,
         "{\"equation\":\"D1003\",\"values\":{\"DENS\":2,\"HEAD\":7},\"value\":-2.138089935299395,"
         "\"minimum\":null,\"maximum\":null,\"limit\":null,\"fluid\":\"identity\"}\n",
         ""},
        {{"eval", "D1003", "DENS=2", "HEAD=7", "--fluid", "gas"}, 2, "",
         "karvex-lib: --fluid takes identity: gas\nTry 'karvex-lib --help'.\n"},
        {{"eval", "L1009", "A=1"}, 1, "", "karvex-lib: no equation L1009 in KARVEXQN.RPN\n"},
        {{"eval", "L1002", "A=1", "B=1", "C=1"}, 0, "L1002 = 1\n", ""},
        // The square root of 0 is 0; of a negative value, none.
        {{"eval", "D1000", "AREA=0", "--library", "roots/KARVEXQN.RPN"}, 0, "D1000 = 0\n", ""},
        {{"eval", "D1000", "AREA=-1", "--library", "roots/KARVEXQN.RPN"},
         1,
         "",
         "karvex-lib: D1000 cannot be evaluated: at RPN position 2 (code 11, function SQRT): square root of the "
         "negative value -1\n"},
    };
    for (const Row& r : rows) {
        const ToolRun run = run_lib(r.args);
        // Status and both streams are compared in each row, so a result must leave standard error
        // empty and a refusal must print nothing on standard output.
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
    // One line of 5 characters: it can be read as a file, but its first record has the wrong
    // length.
    write_file("text.RPN", "hello\n");

    ToolRun r = run_lib({"--library", "nowhere/KARVEXQN.RPN", "list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "karvex-lib: cannot read nowhere/KARVEXQN.RPN\n");
    // Each command that reads the equations refuses a file that is no library.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"list"},
                                               {"show", "D1001"},
                                               {"eval", "D1001", "AREA=1", "DIA=1"},
                                               {"sweep", "D1001", "DIA=0:1"},
                                               {"report", "--html", "r.html"}}) {
        // The option is appended to a copy of the row, behind the equation and its values, so each
        // command also has to accept it in last place.
        std::vector<std::string> on_text = args;
        on_text.push_back("--library=text.RPN");
        r = run_lib(on_text);
        EXPECT_EQ(r.status, 1) << args[0];
        // One text for all five commands: each has to stop at the first record, before it looks
        // for D1001 or writes a report.
        EXPECT_EQ(r.err,
                  "karvex-lib: text.RPN is not an equation library: record 1: the record is 5 characters "
                  "long, not 82\n")
            << args[0];
    }
    // The directory copy is the one beside the library named.
    r = run_lib({"--library", "other/KARVEXQN.RPN", "check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "other/KARVEXQN.CTX line 3: differs from library record 3\n");

    // A usage error is one line and where the help is, exit status 2.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{
             {}, {"show", "D12"}, {"list", "--verbose"}, {"diff", "a"}, {"show", "--", "D1001"}}) {
        r = run_lib(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        // Two newlines are the error and the line about the help. Together with the prefix and the
        // comparison of everything behind the first newline, this leaves only the wording of the
        // error open.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_EQ(r.err.rfind("karvex-lib: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "Try 'karvex-lib --help'.\n");
    }
    EXPECT_EQ(run_lib({}).err, "karvex-lib: no command given\nTry 'karvex-lib --help'.\n");

    r = run_lib({"--help"});
    // Help that was asked for is a result: it goes to standard output with status 0, unlike the
    // hint after a usage error.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: karvex-lib", 0), 0u);
    EXPECT_EQ(r.err, "");
    r = run_lib({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("karvex-lib ") + project_version + "\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace karvex::test

namespace karvex::test {
namespace {

// The fixture is the one defined above: an unnamed namespace opened again in the same source file
// is the same namespace, so KarvexLib is visible here.
TEST_F(KarvexLib, ReportIsWrittenWholeAndNeverOverAnInput) {
    compile(small_source);
    ToolRun r = run_lib({"report", "--html", "r.html", "--source", "KARVEXQN.DAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string page = read_file("r.html");
    // The size reported is compared with the bytes read back from the file, so a page cut short
    // after the count was taken would show.
    EXPECT_EQ(r.out, "r.html: " + std::to_string(page.size()) + " bytes\n");
    // One page that needs nothing else: no reference to another file or host.
    for (const char* outside : {"src=", "href=", "@import", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    // The one address is the SVG namespace, which names and loads nothing.
    std::string rest = page;
    const std::string svg_namespace = "http://www.w3.org/2000/svg";
    // `at` gets its value in the condition, before the body uses it. Each pass makes the text
    // shorter, so the loop ends when the address no longer occurs, and whatever "://" is left then
    // belongs to some other address.
    for (std::size_t at; (at = rest.find(svg_namespace)) != std::string::npos;) rest.erase(at, svg_namespace.size());
    EXPECT_EQ(rest.find("://"), std::string::npos);
    EXPECT_NE(page.find("\"D1001\""), std::string::npos);
    // Taken before the refused runs and compared after them: the status alone would not show that
    // the library had been opened for writing and emptied.
    const std::string before = read_file("KARVEXQN.RPN");
    // In the first table `args` is the whole command line; in the second, `refused`, it holds only
    // the name of the source.
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // The second row names one file in two ways, KARVEXQN.DAT and ./KARVEXQN.DAT, so comparing the
    // names as texts would not be enough. The message repeats each name as it was given.
    const std::vector<Row> rows = {
        {{"report", "--html", "KARVEXQN.RPN"}, "karvex-lib: --html KARVEXQN.RPN is the library KARVEXQN.RPN, which is read\n"},
        {{"report", "--html", "KARVEXQN.DAT", "--source", "./KARVEXQN.DAT"},
         "karvex-lib: --html KARVEXQN.DAT is the source ./KARVEXQN.DAT, which is read\n"},
    };
    for (const Row& row : rows) {
        const ToolRun run = run_lib(row.args);
        // Naming an input as the output is a usage error, status 2; a source that cannot be read
        // gives 1 below.
        EXPECT_EQ(run.status, 2) << row.args[2];
        EXPECT_EQ(run.err, row.err) << row.args[2];
    }
    EXPECT_EQ(read_file("KARVEXQN.RPN"), before);
    // A source that is no regular file is refused at once, never waited on or
    // read without end, and no page is written.
    fs::remove("r.html");
    // Opening a named pipe for reading normally blocks until a writer comes, and none does here,
    // so a program that simply opened it would hang the test. /dev/zero opens at once but has no
    // end.
    ASSERT_EQ(::mkfifo("pipe.DAT", 0600), 0);
    const std::vector<Row> refused = {
        {{"nowhere.DAT"}, "karvex-lib: cannot read nowhere.DAT\n"},
        {{"pipe.DAT"}, "karvex-lib: cannot read pipe.DAT: a named pipe, not a regular file\n"},
        {{"/dev/zero"}, "karvex-lib: cannot read /dev/zero: a device, not a regular file\n"},
    };
    for (const Row& row : refused) {
        r = run_lib({"report", "--html", "r.html", "--source", row.args[0]});
        EXPECT_EQ(r.status, 1) << row.args[0];
        EXPECT_EQ(r.err, row.err) << row.args[0];
        // The page of the first run was removed above, so a file found here could only come from a
        // refused run.
        EXPECT_FALSE(fs::exists("r.html")) << row.args[0];
    }
}

}  // namespace
}  // namespace karvex::test
