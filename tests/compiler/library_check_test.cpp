// The library consistency check used by the fault sweep and the whole-run
// fuzz target: a library from a real run passes, and each kind of damage to
// it is caught.
#include "support/library_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/compiler_main.hpp"
#include "support/run_fixture.hpp"

namespace karvex {
namespace {

// Column 83 of a record is therefore its line end, and record r starts at byte (r - 1) * 83.
constexpr std::size_t record_size = 83;  // 82 characters and "\n"

// D 1000, 1001 and 1003, L 1000 and 1002: records 4 and 7 are not used, the
// body area starts at record 9 with 3 lines per equation.
const char* const layout_source =
    "D1000D PUMP HEAD          I-P\n"
    "D1000E PRES*144/(DENS*CAP)\n"
    "D1001D PIPE VELOCITY      METRIC MIN=1 MAX=30\n"
    "D1001E FLOWRATE/(0.7854*DIA**2)\n"
    "D1003D TANK VOLUME        I-P MAX=100000\n"
    "D1003E 0.7854*DIAMETER**2*HEIGHT\n"
    "L1000D LINE SIZE          I-P MAX=SCH40\n"
    "L1000E SQRT(FLOWRATE/(VISCOS*3.5))\n"
    "L1002D LINE PRESSURE DROP METRIC MAX=250\n"
    "L1002E LIQ:PRES-PRES2\n";

// Columns first.. of record r (both from 1) replaced by `text`.
std::function<void(std::string&, std::string&)> put(long r, std::size_t first, const std::string& text) {
    // The captures are copies, because the returned function is called after the arguments of put
    // are gone. The directory copy is left as it was.
    return [=](std::string& library, std::string&) {
        // As many characters go out as come in, so later records keep their places. For put(3, 83,
        // "x") the position is 2 * 83 + 83 - 1 = 248, the line end of record 3.
        library.replace(static_cast<std::size_t>(r - 1) * record_size + first - 1, text.size(), text);
    };
}

TEST(LibraryCheck, PassesARealLibraryAndCatchesEachKindOfDamage) {
    test::RunFixture fx;
    fx.put("KARVEXQN.DAT", layout_source);
    compiler_main(fx.platform, fx.files);
    ASSERT_TRUE(fx.has("KARVEXQN.RPN"));
    const std::string library = fx.contents("KARVEXQN.RPN");
    const std::string directory = fx.contents("KARVEXQN.CTX");
    // The rows below prove nothing unless the undamaged pair passes, so the test stops here if it
    // does not.
    ASSERT_EQ(test::library_fault(library, directory), "");

    struct Row {
        const char* what;
        // Takes the library first and the directory copy second, and changes them in place.
        std::function<void(std::string&, std::string&)> damage;
        const char* fault;  // part of the finding
    } rows[] = {
        {"a byte cut off", [](std::string& l, std::string&) { l.pop_back(); }, "whole number of records"},
        {"a record without its line end", put(3, 83, "x"), "not ended by a line end"},
        {"an end marker missing", put(5, 81, "  "), "end marker"},
        {"a highest number that does not fit the offsets", put(1, 1, " 1004"), "offsets do not match"},
        {"a control field that is no integer", put(1, 11, "   5x"), "four integers"},
        {"a header area past the end of the file", [](std::string& l, std::string&) { l.resize(6 * record_size); },
         "past the end"},
        {"a body_offset inside another equation", put(2, 44, "    2"), "does not point"},
        {"a body_offset past the body area", put(3, 44, "   99"), "does not point"},
        {"a body_record_count too large", put(5, 49, " 4"), "does not point"},
        {"a body_record_count out of range", put(5, 49, " 9"), "pointers"},
        {"a bad unit flag", put(2, 25, "X"), "bad header record"},
        {"a symbol count that does not match the names", put(9, 1, " 2"), "symbol record"},
        {"a code that refers to no symbol", put(11, 11, "89"), "invalid code"},
        {"a code that is no token code", put(11, 11, "77"), "invalid code"},
        {"a continuation flag without its second line", put(10, 3, "Y"), "constant record"},
        {"a body area cut in an equation", [](std::string& l, std::string&) { l.resize(l.size() - record_size); },
         "RPN record missing"},
        {"a directory copy line changed", [](std::string&, std::string& d) { d[0] = 'X'; }, "directory copy"},
        {"a directory copy without its last line",
         [](std::string&, std::string& d) { d.resize(d.size() - record_size); }, "directory copy"},
    };
    for (const Row& row : rows) {
        // Fresh copies for each row keep one damage from hiding or causing the finding of the
        // next.
        std::string damaged_library = library;
        std::string damaged_directory = directory;
        row.damage(damaged_library, damaged_directory);
        const std::string fault = test::library_fault(damaged_library, damaged_directory);
        // An empty finding fails here too, since no row's text can be found in it.
        EXPECT_NE(fault.find(row.fault), std::string::npos) << row.what << ": " << fault;
    }
}

TEST(LibraryCheck, LibraryOfASourceWithoutEquations) {
    // Four numbers of five columns, 60 blanks and the three closing characters make 83, one whole
    // record.
    const std::string control = "    0    0 -998-1997" + std::string(60, ' ') + ": \n";
    EXPECT_EQ(test::library_fault(control, ""), "");
    // With no header records there must be no directory copy, not even one of the control record.
    EXPECT_NE(test::library_fault(control, control), "");
    // Zero bytes are a whole number of records, yet a library without its control record is still
    // a fault.
    EXPECT_NE(test::library_fault("", ""), "");
}

}  // namespace
}  // namespace karvex
