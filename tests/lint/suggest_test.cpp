/*
 * Checks spelling suggestions for mistyped names: tables of expected results pin the edit distance
 * and the nearest-name search, and that plain search then serves as the reference for the object
 * that keeps its answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "karvex_lint/suggest.hpp"

namespace {

using karvex::lint::edit_distance;
using karvex::lint::NameSuggestions;
using karvex::lint::nearest_known_name;

TEST(Suggest, EditDistanceCountsInsertionsDeletionsChangesAndSwaps) {
    struct Case { const char* a; const char* b; int distance; };
    // A swap of neighbours counts once: DNES to DENS is 1, where two changes would give 2. The
    // 36-letter pair differs only in its last two letters, IJ against XY.
    const Case cases[] = {
        {"DENS", "DENS", 0},  {"DENSE", "DENS", 1}, {"DNES", "DENS", 1},   {"DEMS", "DENS", 1},
        {"DES", "DENS", 1},   {"", "HEAD", 4},      {"PRESURE", "PRESSURE", 1},
        {"VISCOSTY", "VISCOS", 2}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHXY", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(Suggest, NearestNameWithinOneEditForShortNamesAndTwoForLonger) {
    struct Case { const char* name; const char* nearest; };
    // An empty result means no suggestion: HE needs two insertions to reach HEAD, and DENS is
    // already a known name.
    const Case cases[] = {
        {"DENSE", "DENS"},      {"PRESURE", "PRESSURE"}, {"SQTR", "SQRT"}, {"HEAF", "HEAD"},
        {"HE", ""},             {"XYZ", ""},             {"DENS", ""}, {"FLOWRAT", "FLOWRATE"},
        {"QQQQQQQQ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(nearest_known_name(c.name), c.nearest) << c.name;
}

// The table of last answers gives what the plain search gives, for names
// asked again, names that share a slot, and names longer than a symbol.
TEST(Suggest, KeptAnswersAreThePlainSearchs) {
    std::vector<std::string> names;
    for (char a = 'A'; a <= 'Z'; ++a) {
        for (const char* stem : {"DENS", "HEA", "PRES", "FLOW", "VISCO", "AREAX"}) names.push_back(stem + std::string(1, a));
    }
    names.push_back("AVERYLONGNAME");
    NameSuggestions kept;
    // The names are all distinct, so only the second round, on the same object, repeats a
    // question.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) EXPECT_EQ(kept.nearest(name), nearest_known_name(name)) << name;
    }
}

}  // namespace
