#include "text/fixed.hpp"

#include <gtest/gtest.h>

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
        {"+   ", false, 0},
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

    // Into a field that held a longer text before: the old characters go.
    std::string field = "LONGER TEXT";
    pad_into(field, "AB", 4);
    EXPECT_EQ(field, "AB  ");
    pad_into(field, "ABCDEF", 4);
    EXPECT_EQ(field, "ABCD");
    pad_into(field, "", 3);
    EXPECT_EQ(field, "   ");
}

}  // namespace
}  // namespace karvex
