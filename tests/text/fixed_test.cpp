#include "text/fixed.hpp"
#include "text/fixed_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>

namespace karvex {
namespace {

TEST(IntField, RightJustifiedWithSignAndAsterisks) {
    struct Row {
        long long value;
        int width;
        const char* expected;
    } rows[] = {
        {7, 2, " 7"},         {0, 2, " 0"},       {35, 2, "35"},         {100, 2, "**"},
        {-998, 5, " -998"},   {-1997, 5, "-1997"}, {-19970, 5, "*****"},  {1003, 5, " 1003"},
        {99999, 5, "99999"},  {100000, 5, "*****"}, {2, 6, "     2"},    {10000, 4, "****"},
        {-1, 1, "*"},         {-1, 2, "-1"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(int_field(r.value, r.width), r.expected) << r.value << " in width " << r.width;
    }
}

TEST(ReadIntField, BlanksIgnoredSignAllowed) {
    struct Row {
        const char* field;
        bool valid;
        long value;
    } rows[] = {
        {"1000", true, 1000}, {" 101", true, 101}, {"101 ", true, 101}, {"1 01", true, 101},
        {"    ", true, 0},    {"-100", true, -100}, {"+100", true, 100}, {" - 1", true, -1},
        {"10.0", false, 0},   {"1A00", false, 0},   {"1-00", false, 0},  {"--10", false, 0},
        {"+   ", false, 0},   {"1\t00", false, 0},  {"\n100", false, 0},  // only a blank is passed over
    };
    for (const Row& r : rows) {
        long v = -12345;
        bool ok = read_int_field(r.field, v);
        EXPECT_EQ(ok, r.valid) << "'" << r.field << "'";
        if (r.valid && ok) {
            EXPECT_EQ(v, r.value) << "'" << r.field << "'";
        }
    }
}

TEST(FixedText, PadColumnsTrim) {
    EXPECT_EQ(pad("AB", 4), "AB  ");
    EXPECT_EQ(pad("ABCDEF", 4), "ABCD");
    EXPECT_EQ(columns("ABCDEF", 2, 4), "BCD");
    EXPECT_EQ(columns("ABC", 2, 6), "BC   ");  // past the end reads as blanks
    EXPECT_EQ(columns("ABC", 5, 4), "");
    EXPECT_EQ(trim_right(std::string("AB  \0\0 ", 7)), "AB");
}

// A text at least as wide as its field is copied at the field's width
// without a fill; every text, shorter, as wide or wider, must come out as
// the plain rule (pad) makes it, what stood in the field before gone.
TEST(FixedText, CopyPaddedIsThePlainRule) {
    const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" + std::string(60, '+');
    for (std::size_t width : {0, 1, 2, 7, 8, 9, 24, 79, 80, 81}) {
        for (std::size_t length = 0; length <= width + 2; ++length) {
            std::string field(width + 1, '?');  // one place past the field stays as it was
            copy_padded(field.data(), std::string_view(source).substr(0, length), width);
            EXPECT_EQ(field, pad(std::string_view(source).substr(0, length), width) + "?")
                << length << " characters in width " << width;
        }
    }
    copy_padded(nullptr, std::string_view(), 0);
    EXPECT_EQ(Fixed<80>(std::string(81, 'W')), std::string(80, 'W'));
    EXPECT_EQ(Fixed<80>(std::string(79, 'W')), std::string(79, 'W') + " ");
}

// A field always holds its width: whatever is put in is cut or blank-filled,
// and what stood there before is gone.
TEST(FixedField, CutAndBlankFill) {
    struct Row {
        const char* text;
        const char* field;
    } rows[] = {{"", "    "}, {"AB", "AB  "}, {"ABCD", "ABCD"}, {"ABCDEF", "ABCD"}};
    Fixed<4> field("WXYZ");
    for (const Row& r : rows) {
        field = r.text;
        EXPECT_EQ(field, r.field) << "'" << r.text << "'";
        EXPECT_EQ(Fixed<4>(r.text), field) << "'" << r.text << "'";
    }
    EXPECT_EQ(Fixed<3>(), "   ");
    EXPECT_NE(Fixed<3>("AB"), Fixed<3>("ABC"));
    EXPECT_FALSE(Fixed<3>("AB") == std::string_view("ABC"));
    EXPECT_FALSE(std::string_view("ABC") == Fixed<3>("AB"));
}

TEST(FixedField, ColumnsAndFields) {
    Fixed<10> line("ABCDEFGHIJ");
    EXPECT_EQ(line.column(1), 'A');
    EXPECT_EQ(line.column(10), 'J');
    EXPECT_EQ(line.column(0), ' ');   // outside the field: a blank
    EXPECT_EQ(line.column(11), ' ');
    line.put(3, 4, "xy");             // columns 3-6, blank-filled
    EXPECT_EQ(line, "ABxy  GHIJ");
    line.put(3, 2, "12345");          // columns 3-4, cut
    EXPECT_EQ(line, "AB12  GHIJ");
    line.put_int(7, 4, -42);
    EXPECT_EQ(line, "AB12   -42");
    line.put_int(1, 2, 100);          // too wide for its field
    EXPECT_EQ(line, "**12   -42");
}

// The integer field of every width against its rule, written out by hand:
// the sign and digits right-justified, asterisks when they do not fit.
TEST(IntField, EveryWidthAgainstTheRule) {
    const long long values[] = {0, 7, -7, 99, 100, -998, -1997, 99999, 100000, 2147483647LL, -2147483648LL,
                                9223372036854775807LL, -9223372036854775807LL - 1};
    for (long long v : values) {
        const std::string digits = std::to_string(v);
        for (int width = 1; width <= 22; ++width) {
            const auto w = static_cast<std::size_t>(width);
            const std::string want = digits.size() > w ? std::string(w, '*') : std::string(w - digits.size(), ' ') + digits;
            EXPECT_EQ(int_field(v, width), want) << v << " in width " << width;
        }
    }
    EXPECT_EQ(int_field(5, 0), "");
}

// The integer rule on std::to_chars alone: the reference put_int_field's
// table of two columns is compared with.
void int_field_by_to_chars(char* out, std::size_t width, long long value) {
    const std::to_chars_result made = std::to_chars(out, out + width, value);
    if (made.ec != std::errc()) {
        std::memset(out, '*', width);
        return;
    }
    const auto n = static_cast<std::size_t>(made.ptr - out);
    std::memmove(out + (width - n), out, n);
    std::memset(out, ' ', width - n);
}

// The two-column values come from a table; they are those of the rule.
TEST(IntField, TableOfTwoColumnsFollowsTheRule) {
    for (long long v = -120; v <= 120; ++v) {
        for (std::size_t width = 1; width <= 4; ++width) {
            char fast[4] = {'?', '?', '?', '?'};
            char rule[4] = {'?', '?', '?', '?'};
            put_int_field(fast, width, v);
            int_field_by_to_chars(rule, width, v);
            EXPECT_EQ(std::string(fast, 4), std::string(rule, 4)) << v << " in width " << width;
        }
    }
}

// A bounded text takes its pieces in turn and cuts what passes its capacity,
// an integer field included; a field wider than the whole text is made only
// as wide as the text.
TEST(BoundedText, PiecesInTurnCutAtTheCapacity) {
    struct Row {
        BoundedText<10> text;
        const char* expected;
    } rows[] = {
        {BoundedText<10>(), ""},
        {BoundedText<10>().add("AB").add_int(7, 3).add("C"), "AB  7C"},
        {BoundedText<10>().add("ABCDEFGH").add_int(-42, 4), "ABCDEFGH -"},
        {BoundedText<10>().add("ABCDEFGHIJ").add("K").add_int(1, 2), "ABCDEFGHIJ"},
        {BoundedText<10>().add_int(123456, 3), "***"},
        {BoundedText<10>().add_int(5, 12), "         5"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.text.view(), r.expected);
}

}  // namespace
}  // namespace karvex
