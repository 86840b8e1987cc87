#include "expr/name_keys.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "expr/find_name.hpp"
#include "expr/token_codes.hpp"

namespace karvex {
namespace {

using name_keys::Key;
using name_keys::key_of;

// The function code by comparing the key with each name of the function
// table: the reference the function set is tested against.
int function_code_by_search(Key key) {
    for (std::size_t f = 0; f < name_keys::function_keys.size(); ++f) {
        if (name_keys::function_keys[f] == key) return function_code_base + static_cast<int>(f) + 1;
    }
    return code_none;
}

bool found_by_find_name(const std::string& name) {
    return find_name(symbol_table.data(), static_cast<int>(symbol_table.size()), name) >= 1;
}

// The sets of the symbol and function tables and the searches of the tables agree on every
// name: each of the symbol and function tables, the names one character
// away from them, and arbitrary ones.
TEST(SymbolSet, HoldsExactlyTheNamesFindNameFinds) {
    std::vector<std::string> names;
    std::vector<std::string_view> tables(symbol_table.begin(), symbol_table.end());
    tables.insert(tables.end(), function_table.begin(), function_table.end());
    for (std::string_view name : tables) {
        std::string n(name);
        names.push_back(n);
        for (std::size_t i = 0; i < 8; ++i) {
            std::string other = n;
            other.resize(8, ' ');
            for (char c : {'A', 'Z', '0', '9'}) {
                other[i] = c;
                names.push_back(other);
            }
        }
    }
    std::mt19937 random(7u);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 20000; ++i) {
        std::string n(1 + random() % 8, ' ');
        n[0] = alphabet[random() % 26];
        for (std::size_t k = 1; k < n.size(); ++k) n[k] = alphabet[random() % alphabet.size()];
        names.push_back(n);
    }
    int in_table = 0;
    int functions = 0;
    for (const std::string& name : names) {
        const bool expected = found_by_find_name(name);
        in_table += expected ? 1 : 0;
        EXPECT_EQ(name_keys::in_symbol_set(key_of(name)), expected) << "'" << name << "'";
        // The function set against a search of the function table.
        EXPECT_EQ(name_keys::function_code(key_of(name)), function_code_by_search(key_of(name))) << "'" << name << "'";
        functions += function_code_by_search(key_of(name)) != code_none ? 1 : 0;
    }
    EXPECT_GE(in_table, static_cast<int>(symbol_table.size()));
    EXPECT_GE(functions, static_cast<int>(function_table.size()));
}

TEST(NameKeys, KeysOrderAsTheNamesAndComeBackAsTheirText) {
    EXPECT_LT(key_of("DIA"), key_of("DIA1"));
    EXPECT_LT(key_of("PRES2"), key_of("PRESSURE"));
    EXPECT_EQ(key_of("AB"), name_keys::key_of_chars(0x4142, 2));
    EXPECT_EQ(name_keys::name_of(key_of("HEAD")), "HEAD    ");
    EXPECT_EQ(name_keys::name_of(key_of("ABCDEFGH")), "ABCDEFGH");
    EXPECT_EQ(name_keys::function_code(key_of("ALOG10")), 13);
    EXPECT_EQ(name_keys::function_code(key_of("ALOG1")), 0);
    EXPECT_EQ(name_keys::fluid_code(key_of("SLR")), 5);
}

}  // namespace
}  // namespace karvex
