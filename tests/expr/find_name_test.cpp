#include "expr/find_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/token_codes.hpp"

namespace karvex {
namespace {

int find_symbol(std::string_view key) {
    return find_name(symbol_table.data(), static_cast<int>(symbol_table.size()), key);
}

TEST(CompareNames, BlankExtendedByCharacterCode) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"DIA", "DIA1", -1}, {"PRES2", "PRESSURE", -1}, {"AB", "AB      ", 0}, {"AB  ", "AB", 0},
        {"a", "Z", 1},       {"", "", 0},               {"", "A", -1},     {"B", "AB", 1},
    };
    for (const Row& r : rows) {
        const int got = compare_names(r.a, r.b);
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << "'" << r.a << "' vs '" << r.b << "'";
    }
}

TEST(SymbolTable, SortedAndEveryNameFoundAtItsPlace) {
    for (std::size_t i = 0; i + 1 < symbol_table.size(); ++i) {
        EXPECT_LT(compare_names(symbol_table[i], symbol_table[i + 1]), 0) << symbol_table[i];
    }
    for (std::size_t i = 0; i < symbol_table.size(); ++i) {
        std::string padded(symbol_table[i]);
        padded.resize(8, ' ');
        EXPECT_EQ(find_symbol(padded), static_cast<int>(i) + 1) << padded;
    }
}

TEST(FindName, AbsentKeyGivesZeroOrMinusLastLowerPlace) {
    struct Row {
        const char* key;
        int expected;
    } rows[] = {
        {"A", 0},       // below every entry
        {"ZZZ", 0},     // above every entry
        {"WTHX", 0},    // above the last entry, WTH
        {"AREAB", -1},  // between AREA (1) and AREAH (2)
        {"DENSE", -9},  // between DENS (9) and DENSITY (10)
        {"DIA0", -11},  // between DIA (11) and DIA1 (12)
        {"WIDTHS", -42},
        {"A2      ", 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(find_symbol(r.key), r.expected) << "'" << r.key << "'";
    }
    EXPECT_EQ(find_name(symbol_table.data(), 0, "AREA"), 0);
}

// The search loop of low and high, step by step, as the result rules are
// stated: the search must give its result for every table size and key.
int low_high_search(const std::string_view* table, int entry_count, std::string_view key) {
    int low = 1;
    int high = entry_count;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int result = compare_names(key, table[middle - 1]);
        if (result < 0) {
            high = middle - 1;
        } else if (result > 0) {
            low = middle + 1;
        } else {
            return middle;
        }
    }
    return low > entry_count ? 0 : -high;
}

TEST(FindName, SameResultAsTheLowHighSearchForEveryTableSize) {
    // Every name, and names just below and above each of them.
    std::vector<std::string> keys = {"", "A", "ZZZZZZZZ", "0"};
    for (std::string_view name : symbol_table) {
        std::string key(name);
        keys.push_back(key);
        keys.push_back(key + "0");
        key.back() = static_cast<char>(key.back() - 1);
        keys.push_back(key);
        key.back() = static_cast<char>(key.back() + 2);
        keys.push_back(key);
    }
    for (int count = 0; count <= static_cast<int>(symbol_table.size()); ++count) {
        for (const std::string& key : keys) {
            EXPECT_EQ(find_name(symbol_table.data(), count, key), low_high_search(symbol_table.data(), count, key))
                << "'" << key << "' among " << count;
        }
    }
}

}  // namespace
}  // namespace karvex
