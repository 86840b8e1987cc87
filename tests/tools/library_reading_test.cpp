// Reading a library by record number: the framing of the records, the
// equation names on the command line, the body records of one equation with
// the line and reason of a fault, and equations found by class and number in
// libraries put together from the record writer's own records.
#include <gtest/gtest.h>

#include <memory>

#include "karvex_lib/library_file.hpp"
#include "library/records.hpp"
#include "tools/lib_test_support.hpp"

namespace karvex::libtool {
namespace {

using test::library_bytes;

// Checks the reading side of the library code against records built in memory, so each fault sits
// at a known record and column. The framing test varies this one valid record of 82 characters.
// The body test compiles infix, edits single columns of the emitted lines and parses them again.
// The fixture at the end joins control, header and body records into a whole library, which a test
// may damage before it calls library() to read it.
const std::string r82 = records::not_used_record().str();

TEST(FrameRecords, CutsRecordsByNumberAndStopsAtTheFirstUnframedRecord) {
    struct Row {
        const char* what;
        std::string bytes;
        std::string line_end;
        std::size_t records;
        long bad_record;
        std::string fault;
    };
    // Dropping one character gives 81 and, in a row below, adding "x" gives 83, the two lengths
    // next to the required 82.
    const std::string short_record = r82.substr(0, 81);
    // bad_record counts from 1, and 0 means no fault. line_end is the one found after record 1, so
    // it stays empty when record 1 itself is refused. In the mixed row record 2 has its 82
    // characters but ends in "\n" where record 1 set "\r\n", so the count stops at 1.
    const std::vector<Row> rows = {
        {"newlines", library_bytes({r82, r82, r82}), "\n", 3, 0, ""},
        {"carriage returns", library_bytes({r82, r82}, "\r\n"), "\r\n", 2, 0, ""},
        {"empty file", "", "", 0, 1, "the file is empty"},
        {"short first record", short_record + "\n" + r82 + "\n", "", 0, 1,
         "the record is 81 characters long, not 82"},
        {"long first record", r82 + "x\n", "", 0, 1, "the record is 83 characters long, not 82"},
        {"short second record", r82 + "\n" + short_record + "\n" + r82 + "\n", "\n", 1, 2,
         "the record is 81 characters long, not 82"},
        {"no line end after the last record", r82 + "\n" + r82, "\n", 1, 2, "the record has no line end"},
        {"a cut last record", r82 + "\n" + r82.substr(0, 40), "\n", 1, 2,
         "the record is 40 characters long, not 82"},
        {"mixed line ends", r82 + "\r\n" + r82 + "\n", "\r\n", 1, 2,
         "the record does not end with the line end of record 1"},
    };
    for (const Row& r : rows) {
        // Declared before the Library built on it, so it is destroyed after it.
        MemoryBytes bytes(r.bytes);
        const Library library(bytes);
        const Framing& f = library.framing();
        EXPECT_EQ(f.line_end, r.line_end) << r.what;
        EXPECT_EQ(f.records, static_cast<long>(r.records)) << r.what;
        EXPECT_EQ(f.bad_record, r.bad_record) << r.what;
        EXPECT_EQ(f.fault, r.fault) << r.what;
        // Record numbers start at 1 and the text comes back without its line end. One past the
        // count gives no value, even where bytes follow: in the short second record row, record 2
        // is asked for and refused although a good record comes after it.
        for (long n = 1; n <= f.records; ++n) EXPECT_EQ(library.record(n), r82) << r.what << " record " << n;
        EXPECT_FALSE(library.record(f.records + 1).has_value()) << r.what;
    }
}

TEST(EquationId, ReadsAClassLetterAndFourDigits) {
    struct Row {
        const char* text;
        bool ok;
        char equation_class;
        long number;
    };
    // The refused rows each break one rule: a number below 1000, a class other than D or L, three
    // digits, five digits, a letter among the digits, and no text at all.
    const Row rows[] = {{"D1001", true, 'D', 1001}, {"L9999", true, 'L', 9999}, {"d1000", true, 'D', 1000},
                        {"D0999", false, ' ', 0},   {"X1001", false, ' ', 0},   {"D100", false, ' ', 0},
                        {"D10011", false, ' ', 0},  {"D10a1", false, ' ', 0},   {"", false, ' ', 0}};
    for (const Row& r : rows) {
        const std::optional<EquationId> id = parse_equation_id(r.text);
        ASSERT_EQ(id.has_value(), r.ok) << r.text;
        // The assertion above has already matched the outcome to the row, so only rows meant to
        // fail are skipped here.
        if (!id) continue;
        EXPECT_EQ(id->equation_class, r.equation_class) << r.text;
        EXPECT_EQ(id->number, r.number) << r.text;
        // The id is written with a capital letter whatever case was read, so "d1000" must come
        // back as "D1000".
        EXPECT_EQ(id->text(), std::string(r.text).substr(0, 1) == "d" ? "D1000" : r.text);
    }
}

TEST(ParseBodyAt, TellsTheLinesUsedOrTheLineAndReasonOfAFault) {
    const CompiledStatement small = test::compile_infix("AREA*(DIA+2.5)");
    // 10 constants and 36 codes: a body of five lines.
    const CompiledStatement big = test::compile_infix(
        "1+2+3+4+5+6+7+8+9+10+A*B*A*B*A*B*A*B*A*B*A*B*A*B*A*B*A");
    ASSERT_EQ(big.constant_count, 10);
    ASSERT_GT(big.rpn_count, 35);
    const std::vector<std::string> one = test::emitted_body_records(small);
    const std::vector<std::string> five = test::emitted_body_records(big);
    // Works on a copy, so each row starts from intact lines. The column counts from 1, and as many
    // characters are replaced as the text has, which keeps the record's length. Codes are two
    // columns wide from column 11: code 3 is at 11 + 2*2 = 15, and code 36, the first of the
    // second line, is at 11 again.
    auto edited = [](std::vector<std::string> lines, std::size_t line, int column, const std::string& text) {
        lines[line].replace(static_cast<std::size_t>(column - 1), text.size(), text);
        return lines;
    };
    auto without_last = [](std::vector<std::string> lines) {
        lines.pop_back();
        return lines;
    };
    struct Row {
        const char* what;
        std::vector<std::string> lines;
        std::size_t first;
        bool ok;
        // Has two meanings: for a good body the number of lines used, for a fault the index of the
        // line counted from 0. A missing line is reported at the index it would have had, so three
        // lines without the last give 2.
        std::size_t used_or_line;
        std::string fault;
    };
    // Three lines followed by five. Parsing from index 3 must report 5 lines used, not the end
    // index 8.
    std::vector<std::string> two = one;
    two.insert(two.end(), five.begin(), five.end());
    const std::vector<Row> rows = {
        {"three lines", one, 0, true, 3, ""},
        {"five lines", five, 0, true, 5, ""},
        {"the second equation of two", two, 3, true, 5, ""},
        {"symbol count out of range", edited(one, 0, 1, "10"), 0, false, 0,
         "the count of the symbol record, \"10\", is not 0 to 9"},
        {"constant flag for two lines", edited(one, 1, 3, "Y"), 0, false, 1,
         "the continuation flag of the constant record is \"Y\", the count 1 needs \"N\""},
        {"RPN flag for one line", edited(five, 3, 3, "N"), 0, false, 3,
         "the continuation flag of the RPN record is \"N\", the count " + std::to_string(big.rpn_count) +
             " needs \"Y\""},
        {"a code that is no integer", edited(one, 2, 15, "x1"), 0, false, 2,
         "code 3 of the RPN record is no integer"},
        {"a code of the second RPN line", edited(five, 4, 11, " -"), 0, false, 4,
         "code 36 of the RPN record is no integer"},
        {"RPN record missing", without_last(one), 0, false, 2, "the RPN record is missing"},
        {"second RPN line missing", without_last(five), 0, false, 4, "the second line of the RPN record is missing"},
    };
    for (const Row& r : rows) {
        // No row expects 99, so a parse that succeeds without setting the count fails the check.
        std::size_t used = 99;
        records::BodyFault fault;
        const std::optional<CompiledStatement> body = records::parse_body_at(r.lines, r.first, used, &fault);
        ASSERT_EQ(body.has_value(), r.ok) << r.what;
        if (r.ok) {
            EXPECT_EQ(used, r.used_or_line) << r.what;
        } else {
            EXPECT_EQ(fault.line, r.used_or_line) << r.what;
            EXPECT_EQ(fault.what, r.fault) << r.what;
        }
    }
}

// A library of D1000 and D1002 (D1001 not used) and L1000, from the
// writer's records.
struct SmallLibrary : ::testing::Test {
    // Each of these expressions takes three body lines, one each for symbols, constants and codes,
    // which the header pointers in SetUp count on.
    CompiledStatement d1000 = test::compile_infix("A-B-C");
    CompiledStatement d1002 = test::compile_infix("2.5*DIA");
    CompiledStatement l1000 = test::compile_infix("SQRT(FLOWRATE)");
    // A test may edit these records before it calls library(). The bytes and the source made from
    // them are members so that they last as long as the test that uses the Library.
    std::vector<std::string> records_;
    std::string bytes_;
    std::unique_ptr<MemoryBytes> source_;

    void SetUp() override {
        const records::LibraryLayout layout = records::layout_for(1002, 1000);
        HeaderFields fields;
        fields.name = "FIRST                   ";
        // The order is fixed by number: D1001 needs a not-used record to hold its place, or D1002
        // would be found one record early. The header pointers 1, 4 and 7 count lines within the
        // body area.
        records_ = {records::control_record(layout).str(),
                    records::header_record(fields, 1, 3).str(),
                    records::not_used_record().str(),
                    records::header_record(fields, 4, 3).str(),
                    records::header_record(fields, 7, 3).str()};
        // Bodies must follow in the order of the pointers above, three lines each.
        for (const CompiledStatement* s : {&d1000, &d1002, &l1000}) {
            for (const std::string& l : test::emitted_body_records(*s)) records_.push_back(l);
        }
    }
    // A library of the records as they are now.
    Library library() {
        // A second call in one test would destroy the source that an earlier Library was built on,
        // so each test calls this once, after its edits.
        bytes_ = library_bytes(records_);
        source_ = std::make_unique<MemoryBytes>(bytes_);
        return Library(*source_);
    }
};

TEST_F(SmallLibrary, FindsEachEquationByClassAndNumber) {
    const Library lib = library();
    ASSERT_TRUE(lib.layout().has_value());
    struct Row {
        const char* id;
        bool found;
        EntryState state;
        long header_record;
        long first_body_record;
        int rpn_count;
    };
    // The first body record is 5 plus the header's pointer: D1002 has 5 + 4 = 9. A not-used number
    // still gives an entry, with no body, while a number above the highest gives none, so the
    // state in the last two rows is not compared.
    const Row rows[] = {{"D1000", true, EntryState::equation, 2, 6, 5},
                        {"D1001", true, EntryState::not_used, 3, 0, 0},
                        {"D1002", true, EntryState::equation, 4, 9, 3},
                        {"L1000", true, EntryState::equation, 5, 12, 2},
                        {"D1003", false, EntryState::missing, 0, 0, 0},
                        {"L1001", false, EntryState::missing, 0, 0, 0}};
    for (const Row& r : rows) {
        const std::optional<Entry> e = lib.find(*parse_equation_id(r.id));
        ASSERT_EQ(e.has_value(), r.found) << r.id;
        if (!e) continue;
        EXPECT_EQ(e->state, r.state) << r.id;
        EXPECT_EQ(e->header_record, r.header_record) << r.id;
        EXPECT_EQ(e->first_body_record, r.first_body_record) << r.id;
        EXPECT_EQ(e->body.rpn_count, r.rpn_count) << r.id;
    }
    // Not-used numbers are listed too, hence four ids, with the L class after the D class.
    const std::vector<EquationId> all = lib.header_ids();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].text(), "L1000");
}

TEST_F(SmallLibrary, AHeaderWhosePointersMissItsBodyIsABadBody) {
    records_[1] = records::header_record(HeaderFields{}, 1, 4);   // one line too many
    // Pointer 40 would mean record 45, but the library ends at record 14, after nine body lines.
    records_[3] = records::header_record(HeaderFields{}, 40, 3);  // past the body area
    records_[4].replace(0, 5, "xxxxx");                           // still a header: its pointers hold
    const Library lib = library();
    // A bad body still yields an entry that carries its fault, so the result of find can be
    // dereferenced.
    const Entry first = *lib.find(*parse_equation_id("D1000"));
    EXPECT_EQ(first.state, EntryState::bad_body);
    EXPECT_EQ(first.fault, "its body records take 3 lines, its header says 4");
    const Entry third = *lib.find(*parse_equation_id("D1002"));
    EXPECT_EQ(third.state, EntryState::bad_body);
    EXPECT_EQ(third.fault, "its body records lie outside the body area");
    EXPECT_EQ(lib.find(*parse_equation_id("L1000"))->state, EntryState::equation);
}

}  // namespace
}  // namespace karvex::libtool
