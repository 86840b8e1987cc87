/*
 * Checks the fixed-column records of the equation library: where each lies in the file, what its
 * columns hold, and what reading it back gives. The position tests turn the highest D and L
 * numbers into record numbers, and record numbers back into class and number. The format tests
 * compare written text at the edges: empty lists, the last count that fits one line, the first
 * that needs two, and values wider than their field. The reading tests pass formatter output to
 * the parsers, then damaged text, which must give no value at all. No state is shared between
 * tests, so their order is free.
 */
#include "library/records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karvex::records {
namespace {

// An 80-column line: `text` blank-padded.
std::string cols80(const std::string& text) {
    std::string s = text;
    // resize also cuts, so text longer than 80 columns would lose its end without any failure
    // here.
    s.resize(80, ' ');
    return s;
}

// A whole library record as the tests expect it: 80 columns of text, then a colon and a blank, 82
// characters in all.
std::string rec(const std::string& text) { return cols80(text) + ": "; }

std::array<Name, max_constants> constants_numbered(int n) {
    std::array<Name, max_constants> list;
    // Numbering from 100 keeps each entry eight characters wide for the counts used here: 19
    // constants run from C100 to C118, so a lost or shifted entry shows in the text.
    for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = "    C" + std::to_string(100 + i);
    return list;
}

std::array<int, max_codes> codes_numbered(int n) {
    std::array<int, max_codes> list{};
    // Codes start at 10 so that each fills its two columns; even the 70th is 79. The entries past
    // n stay zero.
    for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = 10 + i;
    return list;
}

// Record 1 is the control record and D 1000 lies in record 2, so the last D header is the highest
// D less 998: 1003 gives 5. The L headers follow it, L 1000 first, so the last one is 5 + 1002 -
// 999 = 8. When just one class is absent its area has no records; when both are, the plain
// arithmetic stands and gives -998 and -1997.
TEST(LibraryLayout, RecordNumberArithmeticAndAbsentClasses) {
    struct Row {
        long d, l;
        LibraryLayout want;
    } rows[] = {
        {1003, 1002, {1003, 1002, 5, 8}},
        {0, 0, {0, 0, -998, -1997}},       // no equation at all
        {0, 1002, {0, 1002, 1, 4}},        // L only: the D area is empty
        {1003, 0, {1003, 0, 5, 5}},        // D only: the L area is empty
        {1000, 1000, {1000, 1000, 2, 3}},
        {9999, 9999, {9999, 9999, 9001, 18001}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(layout_for(r.d, r.l), r.want) << "highest D " << r.d << ", highest L " << r.l;
    }
}

TEST(LibraryLayout, HeaderRecordsByClassAndNumber) {
    const LibraryLayout both = layout_for(1003, 1002);
    const LibraryLayout l_only = layout_for(0, 1002);
    struct Row {
        const LibraryLayout* layout;
        char klass;
        long number;
        // Zero stands for no such header: a number below 1000 or above the highest of its class, a
        // class other than D or L, or a class with no equations.
        long want;
    } rows[] = {
        {&both, 'D', 1000, 2}, {&both, 'D', 1003, 5}, {&both, 'D', 1004, 0}, {&both, 'L', 1000, 6},
        {&both, 'L', 1002, 8}, {&both, 'L', 1003, 0}, {&both, 'D', 999, 0},  {&both, 'X', 1000, 0},
        {&l_only, 'L', 1000, 2}, {&l_only, 'L', 1002, 4}, {&l_only, 'D', 1000, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(header_record_of(*r.layout, r.klass, r.number), r.want) << r.klass << r.number;
        // And back: the record names the class and number it holds.
        if (r.want == 0) continue;
        // The way back depends on the layout: record 2 is D 1000 when there are D equations, but L
        // 1000 when there are none.
        const EquationPlace place = equation_at_header_record(*r.layout, r.want);
        EXPECT_EQ(place.equation_class, r.klass) << "record " << r.want;
        EXPECT_EQ(place.number, r.number) << "record " << r.want;
    }
    // Body records start right after the last L header, so the first one follows record 8.
    EXPECT_EQ(body_record(both, 1), 9);
    // The scratch file has the L headers alone, so the place depends on the number and not on the
    // highest D: 1002 - 998 = 4.
    EXPECT_EQ(scratch_header_record(1002), 4);
}

TEST(ControlRecord, FieldsAndEdgeValues) {
    EXPECT_EQ(control_record({1003, 1002, 5, 8}), rec(" 1003 1002    5    8"));
    // A value of -1997 fills its five columns, so it touches its neighbour with no blank between;
    // a reader has to split by column, not by blanks.
    EXPECT_EQ(control_record({0, 0, -998, -1997}), rec("    0    0 -998-1997"));
    EXPECT_EQ(control_record({9999, 9999, 9001, 100000}), rec(" 9999 9999 9001*****"));
    auto back = parse_control_record(control_record({0, 0, -998, -1997}));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, (LibraryLayout{0, 0, -998, -1997}));
    // 100000 was written as five asterisks, so the number is lost and the whole record is refused,
    // not just that field.
    EXPECT_FALSE(parse_control_record(control_record({1, 1, 1, 100000})).has_value());
}

// Texts are padded to their full widths by hand, and each flag has its own letter, so that two
// swapped fields cannot compare equal.
HeaderFields sample_fields() {
    HeaderFields f;
    f.name = "PIPE FLOW               ";
    f.unit_flag = 'M';
    f.min_flag = 'Y';
    f.min_text = "5       ";
    f.max_flag = 'S';
    f.max_text = "SCH40   ";
    return f;
}

TEST(HeaderRecord, LayoutAndReadBack) {
    // name (24), unit, minimum flag and text (8), maximum flag and text (8),
    // body_offset (5), body_record_count (2)
    const std::string want = rec(std::string("PIPE FLOW") + std::string(15, ' ') + "M" + "Y" + "5       " + "S" +
                                 "SCH40   " + "   12" + " 4");
    const std::string got = header_record(sample_fields(), 12, 4).str();
    EXPECT_EQ(got, want);
    // The same fields without padding or end marker: 24 + 1 + 1 + 8 + 1 + 8 + 5 + 2 = 50 columns.
    EXPECT_EQ(header_fields_text(sample_fields(), 12, 4), want.substr(0, 50));
    // An offset too wide for five columns becomes asterisks and leaves the count after it in its
    // place.
    EXPECT_EQ(header_record(sample_fields(), 100000, 3).view().substr(43, 7), "***** 3");

    auto back = parse_header_record(got);
    // ASSERT ends the test here, since the lines below would otherwise read an empty optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->fields.name, sample_fields().name);
    EXPECT_EQ(back->fields.unit_flag, 'M');
    EXPECT_EQ(back->fields.min_flag, 'Y');
    EXPECT_EQ(back->fields.min_text, "5       ");
    EXPECT_EQ(back->fields.max_flag, 'S');
    EXPECT_EQ(back->fields.max_text, "SCH40   ");
    EXPECT_EQ(back->body_offset, 12);
    EXPECT_EQ(back->body_record_count, 4);
}

TEST(HeaderRecord, RefusesPointersThatAreNoIntegers) {
    // Either field alone spoils the record: a reader must not go on with the
    // other.
    const std::string good = header_record(sample_fields(), 12, 4).str();
    struct Row {
        const char* what;
        Column field;
        const char* text;
    };
    const Row rows[] = {
        {"body_offset with a letter", header_body_offset, "  x 1"},
        {"body_offset blank", header_body_offset, "     "},
        {"body_offset of asterisks", header_body_offset, "*****"},
        {"body_record_count with a letter", header_body_record_count, " x"},
        {"body_record_count blank", header_body_record_count, "  "},
    };
    for (const Row& r : rows) {
        std::string record = good;
        // Column numbers start at 1 and string positions at 0, hence the minus 1. Each replacement
        // is as wide as its field, so the rest of the record does not move.
        record.replace(static_cast<std::size_t>(r.field.first - 1), static_cast<std::size_t>(r.field.width), r.text);
        EXPECT_FALSE(parse_header_record(record).has_value()) << r.what;
    }
}

TEST(NotUsedRecord, LiteralAndRecognition) {
    EXPECT_EQ(not_used_record(), rec(" *Not Used*"));
    EXPECT_TRUE(is_not_used_record(not_used_record()));
    // The literal leaves the offset and count columns blank, and blank is no integer, so an unused
    // record cannot be taken for a header.
    EXPECT_FALSE(parse_header_record(not_used_record()).has_value());
    EXPECT_FALSE(is_not_used_record(header_record(sample_fields(), 1, 3)));
}

TEST(EndMarker, EveryRecordKindIs82CharactersEndingInTheMarker) {
    // The 90 X's show that overlong text is cut at column 80 rather than pushing the marker out of
    // its place.
    const Record records[] = {
        control_record(layout_for(1003, 1002)), header_record(sample_fields(), 1, 3), not_used_record(),
        library_body_line(""), library_body_line(std::string(90, 'X')),
    };
    for (const Record& r : records) EXPECT_TRUE(has_end_marker(r)) << "'" << r << "'";
    // Both marker characters count: a colon followed by something other than a blank is refused,
    // as is a line that stops at column 80.
    EXPECT_FALSE(has_end_marker(cols80("x") + ":."));
    EXPECT_FALSE(has_end_marker(cols80("x")));
    EXPECT_EQ(library_body_line(" 0N"), rec(" 0N"));
}

// Columns 1-2 hold the count and column 3 the flag; each name takes eight columns. Nine names fill
// the line exactly, 8 + 9 * 8 = 80, so the ninth ends in column 80.
TEST(SymbolRecord, NamesFromColumn9) {
    std::array<Name, max_symbols> list;
    EXPECT_EQ(symbol_record(0, list), cols80(" 0N"));
    list[0] = "AREA    ";
    list[1] = "DIA     ";
    EXPECT_EQ(symbol_record(2, list), cols80(" 2N     AREA    DIA"));
    for (auto& s : list) s = "VISCOS  ";
    const std::string full = symbol_record(9, list).str();
    EXPECT_EQ(full.size(), 80u);
    EXPECT_EQ(full.substr(0, 3), " 9N");
    EXPECT_EQ(full.substr(72, 8), "VISCOS  ");
}

// The first line has room for nine constants after its eight leading columns. The second has no
// such columns and takes ten from column 1, which makes 19 the most. Flag Y in column 3 says that
// a second line follows.
TEST(ConstantRecord, OneLineUpToNineTwoLinesFromTen) {
    struct Row {
        int count;
        int lines;
        std::string first_head;     // columns 1-8 of line 1
        std::string last_in_line1;  // columns 73-80 of line 1
        std::string line2;
    } rows[] = {
        {0, 1, " 0N     ", "        ", ""},
        {1, 1, " 1N     ", "        ", ""},
        {9, 1, " 9N     ", "    C108", ""},
        {10, 2, "10Y     ", "    C108", cols80("    C109")},
        {19, 2, "19Y     ", "    C108",
         "    C109    C110    C111    C112    C113    C114    C115    C116    C117    C118"},
    };
    for (const Row& r : rows) {
        BodyLines got = constant_record(r.count, constants_numbered(r.count));
        ASSERT_EQ(got.count, r.lines) << r.count << " constants";
        EXPECT_EQ(got.line[0].size(), 80u) << r.count << " constants";
        EXPECT_EQ(got.line[0].view().substr(0, 8), r.first_head) << r.count << " constants";
        EXPECT_EQ(got.line[0].view().substr(72, 8), r.last_in_line1) << r.count << " constants";
        // Guarded because a one-line record has no second line to compare.
        if (r.lines == 2) {
            EXPECT_EQ(got.line[1], r.line2) << r.count << " constants";
        }
    }
    EXPECT_EQ(constant_record(1, constants_numbered(1)).line[0], cols80(" 1N" + std::string(5, ' ') + "    C100"));
}

// Codes take two columns each from column 11, so 35 end at column 80. Unlike the constants, the
// second line also keeps its first ten columns blank: the 36th code, 45, lies in columns 11-12.
TEST(RpnRecord, OneLineUpTo35TwoLinesFrom36) {
    const std::string blanks7(7, ' ');  // columns 4-10
    struct Row {
        int count;
        int lines;
        std::string line1_head;  // columns 1-14
        std::string line1_tail;  // columns 77-80
        std::string line2;
    } rows[] = {
        {0, 1, " 0N" + blanks7 + "    ", "    ", ""},
        {1, 1, " 1N" + blanks7 + "10  ", "    ", ""},
        {35, 1, "35N" + blanks7 + "1011", "4344", ""},
        {36, 2, "36Y" + blanks7 + "1011", "4344", cols80("          45")},
        {70, 2, "70Y" + blanks7 + "1011", "4344",
         "          4546474849505152535455565758596061626364656667686970717273747576777879"},
    };
    for (const Row& r : rows) {
        BodyLines got = rpn_record(r.count, codes_numbered(r.count));
        ASSERT_EQ(got.count, r.lines) << r.count << " codes";
        EXPECT_EQ(got.line[0].view().substr(0, 14), r.line1_head) << r.count << " codes";
        EXPECT_EQ(got.line[0].view().substr(76, 4), r.line1_tail) << r.count << " codes";
        if (r.lines == 2) {
            EXPECT_EQ(got.line[1], r.line2) << r.count << " codes";
        }
    }
    std::array<int, max_codes> codes{};
    codes[0] = 7;
    codes[1] = -3;
    codes[2] = 123;
    // Codes stand side by side with no separator: 7 is right-justified, -3 just fits, and 123
    // turns into asterisks.
    EXPECT_EQ(rpn_record(3, codes).line[0], cols80(" 3N" + blanks7 + " 7-3**"));
}

// Each code field is what the integer rule makes of its code, for codes of
// one and two columns, negative ones and those too wide, on both lines.
TEST(RpnRecord, CodesAreThoseOfTheIntegerRule) {
    const int samples[] = {0, 9, 10, 99, 100, -1, -9, -10, 57, 1234};
    for (int count : {0, 1, 2, 17, 34, 35, 36, 69, 70}) {
        for (int shift = 0; shift < 10; ++shift) {
            std::array<int, max_codes> codes{};
            for (int i = 0; i < count; ++i) codes[static_cast<std::size_t>(i)] = samples[(i + shift) % 10];
            const BodyLines got = rpn_record(count, codes);
            std::string want[2] = {std::string(80, ' '), std::string(80, ' ')};
            for (int i = 0; i < count; ++i) {
                const int line = i / codes_per_line;
                // For i = 36 the line index is 1 and the place within it 1, so the code goes to
                // position 10 + 2 = 12, which is column 13.
                const auto at = static_cast<std::size_t>(code_first_column - 1 + (i % codes_per_line) * code_field_width);
                put_int_field(want[line].data() + at, code_field_width, codes[static_cast<std::size_t>(i)]);
            }
            for (int line = 0; line < got.count; ++line) {
                // The first ten columns are left out because want holds codes only, with no count
                // or flag.
                EXPECT_EQ(got.line[static_cast<std::size_t>(line)].view().substr(10), std::string_view(want[line]).substr(10))
                    << count << " codes from sample " << shift << ", line " << line + 1;
            }
        }
    }
}

TEST(ParseBody, ReadsWhatTheFormattersWrite) {
    struct Row {
        int symbols, constants, codes;
        std::size_t lines;
    } rows[] = {{0, 0, 0, 3}, {9, 9, 35, 3}, {2, 10, 1, 4}, {1, 1, 36, 4}, {9, 19, 70, 5}};
    for (const Row& r : rows) {
        CompiledStatement s;
        s.symbol_count = r.symbols;
        for (int i = 0; i < r.symbols; ++i) s.symbol_list[static_cast<std::size_t>(i)] = "SYM" + std::to_string(i);
        s.constant_count = r.constants;
        s.constant_list = constants_numbered(r.constants);
        s.rpn_count = r.codes;
        s.rpn_list = codes_numbered(r.codes);

        // The order is fixed: symbols, then constants, then codes. parse_body gets no labels, just
        // the lines, and finds each part by its position and by the counts and flags before it.
        std::vector<std::string> lines{library_body_line(symbol_record(s.symbol_count, s.symbol_list)).str()};
        BodyLines c = constant_record(s.constant_count, s.constant_list);
        BodyLines p = rpn_record(s.rpn_count, s.rpn_list);
        for (int i = 0; i < c.count; ++i) lines.push_back(library_body_line(c.line[static_cast<std::size_t>(i)]).str());
        for (int i = 0; i < p.count; ++i) lines.push_back(library_body_line(p.line[static_cast<std::size_t>(i)]).str());
        ASSERT_EQ(lines.size(), r.lines) << r.symbols << "/" << r.constants << "/" << r.codes;

        auto back = parse_body(lines);
        ASSERT_TRUE(back.has_value()) << r.symbols << "/" << r.constants << "/" << r.codes;
        // Whole arrays are compared, so the entries past each count must also come back as an
        // untouched statement has them.
        EXPECT_EQ(back->symbol_list, s.symbol_list);
        EXPECT_EQ(back->symbol_count, s.symbol_count);
        EXPECT_EQ(back->constant_list, s.constant_list);
        EXPECT_EQ(back->constant_count, s.constant_count);
        EXPECT_EQ(back->rpn_list, s.rpn_list);
        EXPECT_EQ(back->rpn_count, s.rpn_count);
    }
}

// The count and the flag must agree, since the flag tells whether the next line continues this
// part or starts another. A symbol count stops at nine, and lines beyond the last part are
// refused, not ignored.
TEST(ParseBody, RefusesLinesThatAreNotThreeBodyRecords) {
    const std::string empty = " 0N";
    struct Row {
        const char* what;
        std::vector<std::string> lines;
    } rows[] = {
        {"no lines", {}},
        {"two lines", {empty, empty}},
        {"a line left over", {empty, empty, empty, empty}},
        {"flag Y with a one-line count", {empty, " 0Y", empty}},
        {"flag N with a two-line count", {empty, "10N", empty, ""}},
        {"second constant line missing", {empty, empty, "10Y"}},
        {"symbol count out of range", {"10N", empty, empty}},
        {"count not an integer", {" xN", empty, empty}},
        {"code not an integer", {empty, empty, " 1N        **"}},
        {"blank count", {"  N", empty, empty}},
    };
    for (const Row& r : rows) EXPECT_FALSE(parse_body(r.lines).has_value()) << r.what;
}

// Blanks may stand only before the number: one inside or after it makes the field invalid, and an
// all-blank field is no zero.
TEST(ReadInteger, StrictRightJustifiedFields) {
    struct Row {
        const char* text;
        bool valid;
        long value;
    } rows[] = {
        {" 1003", true, 1003}, {" -998", true, -998}, {"-1997", true, -1997}, {"    0", true, 0},
        {"     ", false, 0},   {"*****", false, 0},   {"10 03", false, 0},    {"  -  ", false, 0},
        {"1003 ", false, 0},
    };
    for (const Row& r : rows) {
        auto v = read_integer(r.text, {1, 5});
        EXPECT_EQ(v.has_value(), r.valid) << "'" << r.text << "'";
        // EXPECT does not stop the test, so the value is read only if there is one.
        if (v && r.valid) {
            EXPECT_EQ(*v, r.value) << "'" << r.text << "'";
        }
    }
}

}  // namespace
}  // namespace karvex::records
