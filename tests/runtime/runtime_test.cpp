// The runtime through its public headers: libraries the real karvex wrote,
// opened from a path and from memory; look-up and the header fields; the
// evaluator against karvex-lib's evaluation to the last bit; every status an
// evaluation gives, with its place; damaged libraries refused with the
// record and the reason karvex-lib check gives first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "karvex/karvex.hpp"
#include "karvex_lib/check.hpp"
#include "karvex_lib/evaluate.hpp"
#include "karvex_lib/library_file.hpp"
#include "runtime/reference_evaluate.hpp"
#include "tools/lib_test_support.hpp"
#include "tools/sources.hpp"

namespace karvex {
namespace {

using test::compile_source;
using test::read_file;
using test::source_of;
using test::TempDir;
using test::write_file;

// A failed open is recorded as a non-fatal failure and an empty Library comes back, so the calling
// test goes on; a test that cannot work with an empty one has to assert on it.
Library open_sound(const std::string& path, unsigned flags = KARVEX_OPEN_DEFAULT) {
    Result<Library> lib = Library::open(path, flags);
    EXPECT_TRUE(lib.ok()) << lib.error().message;
    return lib ? std::move(lib).value() : Library();
}

TEST(RuntimeOpen, ReadsTheHeaderFieldsListsAndCodesOfEachEquation) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of(test::small_source)));
    const Library lib = open_sound("KARVEXQN.RPN");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib.highest_d(), 1003);
    EXPECT_EQ(lib.highest_l(), 1002);
    // One control record, four D headers (1000 to 1003) and three L headers (1000 to 1002) make 8
    // records. The bodies follow from record 9, and the 9 body records bring the total to 17.
    EXPECT_EQ(lib.record_count(), 17);

    // Library order, not-used numbers left out.
    std::vector<std::string> ids;
    for (const Equation& eq : lib) ids.emplace_back(eq.id());
    // D1000, D1002, L1000 and L1001 have header records but no equation, so iteration passes over
    // them.
    EXPECT_EQ(ids, (std::vector<std::string>{"D1001", "D1003", "L1002"}));
    // Iterators are equal at the same place only, whichever side is asked.
    Library::iterator second = ++lib.begin();
    EXPECT_FALSE(lib.end() == second);
    EXPECT_FALSE(second == lib.begin());
    // second stands at D1003: the first step takes it to L1002 and the next one to the end.
    EXPECT_TRUE(++(++second) == lib.end());

    const Result<Equation> d = lib.find('D', 1001);
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(d->name(), "PUMP HEAD");
    EXPECT_EQ(d->units(), KARVEX_UNITS_IP);
    EXPECT_EQ(d->units_text(), "I-P");
    EXPECT_TRUE(d->minimum().present && d->minimum().numeric);
    EXPECT_EQ(d->minimum().text, "5");
    EXPECT_EQ(d->minimum().value, 5.0);
    EXPECT_EQ(d->maximum().value, 90.0);
    EXPECT_EQ(d->symbols(), (std::vector<std::string_view>{"AREA", "DIA"}));
    ASSERT_EQ(d->constant_count(), 1);
    EXPECT_EQ(d->constant_text(0), "2.5");
    EXPECT_EQ(d->constant_value(0), 2.5);
    EXPECT_EQ(d->constant_code(0), 31);
    // AREA*(DIA+2.5) in postfix order: AREA is 81, DIA 82 and the constant 31, the same code
    // constant_code(0) gives; then come + as 24 and * as 22.
    EXPECT_EQ(std::vector<int>(d->codes().begin(), d->codes().end()), (std::vector<int>{81, 82, 31, 24, 22}));
    // Record 1 is the control record and record 2 the not-used D1000, which puts the header of
    // D1001 in record 3.
    EXPECT_EQ(d->header_record(), 3);
    EXPECT_EQ(d->first_body_record(), 9);
    EXPECT_EQ(d->body_record_count(), 3);

    // A maximum that is no number, and none at all; the text form of an
    // equation in either case.
    const Result<Equation> l = lib.find("l1002");
    // The id was asked for in lower case: the text form of find() accepts either case of the class
    // letter.
    ASSERT_TRUE(l);
    EXPECT_EQ(l->equation_class(), 'L');
    EXPECT_TRUE(l->maximum().present);
    // A limit can be present without being a number. Its text is then all there is to read, so a
    // caller has to look at numeric before using value.
    EXPECT_FALSE(l->maximum().numeric);
    EXPECT_EQ(l->maximum().text, "SCH40");
    EXPECT_FALSE(l->minimum().present);
    const Result<Equation> d3 = lib.find("D1003");
    ASSERT_TRUE(d3);
    EXPECT_EQ(d3->units_text(), "METRIC");
    EXPECT_FALSE(d3->maximum().present);
    EXPECT_EQ(d3->maximum().text, "");
    EXPECT_TRUE(d3->has_fluid_prefix());

    struct Miss {
        const char* text;
        Status status;
    };
    // D1000 has a header record marked not used, which is a status of its own. The others have no
    // record at all: D1004 is above the highest D number, L0999 is below the first L number, and X
    // is no class.
    for (const Miss& m : {Miss{"D1000", KARVEX_ERROR_NOT_USED}, Miss{"D1004", KARVEX_ERROR_NOT_FOUND},
                          Miss{"L0999", KARVEX_ERROR_NOT_FOUND}, Miss{"X1001", KARVEX_ERROR_NOT_FOUND}}) {
        EXPECT_EQ(lib.find(m.text).status(), m.status) << m.text;
    }
    EXPECT_EQ(lib.find('D', 1000).error().message, "D1000 is a not-used record");
    EXPECT_EQ(lib.find('D', 1000).error().record, 2);
}

TEST(RuntimeOpen, FromMemoryIsTheSameLibraryAndOwnsItsCopy) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of(test::small_source)));
    std::string bytes = read_file("KARVEXQN.RPN");
    Result<Library> lib = Library::from_memory(bytes, read_file("KARVEXQN.CTX"));
    ASSERT_TRUE(lib) << lib.error().message;
    // Overwriting the buffer after the open shows that the library kept a copy: had it kept a
    // pointer, the find and the evaluation below would read only x's.
    bytes.assign(bytes.size(), 'x');   // the caller's buffer is the caller's
    Result<Equation> eq = lib->find("D1001");
    ASSERT_TRUE(eq);
    *lib = Library();                  // an equation outlives its library
    // AREA is 2 and DIA 0.5, in the order of the symbol list: 2*(0.5+2.5) is 6. The equation must
    // still reach its codes and constants here, although the library object it came from has been
    // replaced.
    EXPECT_EQ(eq->evaluate({2.0, 0.5})->value, 6.0);

    // A library written on Windows: every record and line ends in "\r\n".
    auto crlf = [](std::string text) {
        // After the insert the newline stands at at + 1, so the search goes on from at + 2. In
        // "a\nb" the newline is at 1, the text becomes "a\r\nb" and the next search starts at 3;
        // starting at 2 would find the same newline again without end.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
        return text;
    };
    // With the directory required, the open succeeds only if the directory copy is accepted with
    // "\r\n" line ends too, and not the library records alone.
    const Result<Library> windows = Library::from_memory(crlf(read_file("KARVEXQN.RPN")), crlf(read_file("KARVEXQN.CTX")),
                                                         KARVEX_OPEN_REQUIRE_DIRECTORY);
    ASSERT_TRUE(windows) << windows.error().message;
    EXPECT_EQ(windows->size(), 3u);
    EXPECT_EQ(windows->find("L1002")->evaluate({{"A", 10}, {"B", 4}, {"C", 1}})->value, 7.0);
}

// Every equation of every test source at values that reach its faults too:
// the runtime by position, the runtime by name, karvex-lib's evaluation and
// the evaluator karvex-lib had before the runtime's (the reference) give
// the same value, to the bit, or the same refusal.
TEST(RuntimeEvaluate, AgreesWithKarvexLibToTheBit) {
    const double tries[][3] = {{2.0, 0.5, 3.0}, {-1.5, 7.25, 1e-3}, {0.0, 1e10, -2.0},
                               {1e300, -1e-300, 0.1}, {-0.0, 4.0, -7.0}, {3.3, 1e-5, 250.0}};
    long compared = 0;
    for (const auto& [name, source] : test::all_sources()) {
        TempDir dir;
        // A source the compiler does not accept leaves no library to compare and is passed over;
        // the count at the end of the test keeps this from hiding an empty comparison.
        if (!compile_source(source)) continue;
        const Library lib = open_sound("KARVEXQN.RPN");
        const std::unique_ptr<libtool::FileBytes> file = libtool::FileBytes::open("KARVEXQN.RPN");
        const libtool::Library tool(*file);
        for (const Equation& eq : lib) {
            // Both readers must agree on what the file holds: an equation the runtime iterates
            // over has to be an equation for karvex-lib as well, since entry->body feeds both of
            // the other evaluators.
            const std::optional<libtool::Entry> entry =
                tool.find(libtool::EquationId{eq.equation_class(), eq.number()});
            ASSERT_TRUE(entry && entry->state == libtool::EntryState::equation) << name << " " << eq.id();
            const std::vector<std::string_view> inputs = eq.inputs();
            for (const auto& t : tries) {
                std::vector<double> values;
                std::vector<NamedValue> named;
                std::map<std::string, double> by_name;
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    // The three numbers are used again from the fourth input on, and adding the
                    // index keeps repeated ones apart: with {2.0, 0.5, 3.0} the inputs get 2.0,
                    // 1.5, 5.0, 5.0 and so on. The same number goes into all three containers, so
                    // that any difference in the results comes from the evaluators.
                    values.push_back(t[i % 3] + static_cast<double>(i));
                    named.push_back({inputs[i], values.back()});
                    by_name[std::string(inputs[i])] = values.back();
                }
                const Result<Value> a = eq.evaluate(Span<const double>(values.data(), values.size()));
                const Result<Value> b = eq.evaluate(Span<const NamedValue>(named.data(), named.size()));
                const libtool::Evaluation c = libtool::evaluate(entry->body, by_name);
                const libtool::Evaluation ref = test::reference_evaluate(entry->body, by_name);
                const std::string where = name + " " + std::string(eq.id());
                // Fatal, because the comparisons that follow choose between value and error by one
                // side's ok and would be meaningless if the two sides disagreed.
                ASSERT_EQ(c.ok, ref.ok) << where << ": " << c.error << " / " << ref.error;
                EXPECT_EQ(c.undefined, ref.undefined) << where;
                EXPECT_EQ(c.error, ref.error) << where;
                if (ref.ok) {
                    // Comparing the bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
                    EXPECT_EQ(std::memcmp(&c.value, &ref.value, sizeof(double)), 0) << where;
                }
                ASSERT_EQ(a.ok(), c.ok) << where << ": " << a.error().message << " / " << c.error;
                ASSERT_EQ(b.ok(), c.ok) << where;
                // Fluid prefixes as if absent: karvex-lib's --fluid identity,
                // and the runtime with a function that gives each value back.
                const libtool::Evaluation ci = libtool::evaluate(entry->body, by_name, libtool::Fluid::identity);
                const libtool::Evaluation refi = test::reference_evaluate(entry->body, by_name, test::Fluid::identity);
                // The function ignores the prefix code and returns its argument, the counterpart
                // of Fluid::identity. This lets equations with fluid prefixes, refused in the runs
                // above, be compared by value as well.
                const Result<Value> ai =
                    eq.evaluate(Span<const double>(values.data(), values.size()), [](int, double v) { return v; });
                ASSERT_EQ(ci.ok, refi.ok) << where << ": " << ci.error << " / " << refi.error;
                EXPECT_EQ(ci.error, refi.error) << where;
                ASSERT_EQ(ai.ok(), ci.ok) << where << ": " << ai.error().message;
                if (ci.ok) {
                    EXPECT_EQ(std::memcmp(&ci.value, &refi.value, sizeof(double)), 0) << where;
                    EXPECT_EQ(std::memcmp(&ai->value, &ci.value, sizeof(double)), 0) << where;
                }
                if (c.ok) {
                    EXPECT_EQ(std::memcmp(&a->value, &c.value, sizeof(double)), 0) << where;
                    EXPECT_EQ(std::memcmp(&b->value, &c.value, sizeof(double)), 0) << where;
                } else {
                    // The wording has to match too, with its RPN position and code description,
                    // and not just the fact of a refusal.
                    EXPECT_EQ(a.error().message, c.error) << where;
                }
                ++compared;
            }
        }
    }
    // Guards against a loop that passes because it compared next to nothing. Each equation counts
    // once for each of the six triples, so more than 200 takes at least 34 equations.
    EXPECT_GT(compared, 200);
}

TEST(RuntimeEvaluate, GivesEachFaultAsAStatusWithItsPlace) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of({
        "D1000D DIVIDE I-P", "D1000E A/B",
        "D1001D LOGS I-P", "D1001E ALOG10(A)+ALOG(B)",
        "D1002D ROOT I-P", "D1002E 2*SQRT(A)",
        "D1003D POWER I-P", "D1003E A**B",
        "D1004D GROWTH I-P", "D1004E EXP(A)",
        "D1005D EMPTY I-P", "D1005E ",
    })));
    const Library lib = open_sound("KARVEXQN.RPN");
    // position counts from 1 along the RPN list and code is the code found there. Both are 0 when
    // the fault belongs to the call or to the whole list and not to one operation.
    struct Row {
        const char* id;
        std::vector<double> values;
        Status status;
        int position;
        int code;
        std::string message;
    };
    // The positions follow from the postfix order. ALOG10(A)+ALOG(B) becomes A ALOG10 B ALOG +, so
    // ALOG10 faults at 2 and ALOG at 4; 2*SQRT(A) becomes 2 A SQRT *, so the root is at 3. D1003
    // shows that one operator can give two statuses: zero to the power -1 is a division by zero,
    // while -2 to the power 0.5 is a domain fault.
    const std::vector<Row> rows = {
        {"D1000", {1, 0}, KARVEX_ERROR_DIVISION_BY_ZERO, 3, 23, "at RPN position 3 (code 23, division): division by zero"},
        {"D1001", {10, 0}, KARVEX_ERROR_LOG_DOMAIN, 4, 12,
         "at RPN position 4 (code 12, function ALOG): logarithm of the value 0, which is not above zero"},
        {"D1001", {-1, 1}, KARVEX_ERROR_LOG_DOMAIN, 2, 13,
         "at RPN position 2 (code 13, function ALOG10): logarithm of the value -1, which is not above zero"},
        {"D1002", {-4}, KARVEX_ERROR_SQRT_DOMAIN, 3, 11,
         "at RPN position 3 (code 11, function SQRT): square root of the negative value -4"},
        {"D1003", {-2, 0.5}, KARVEX_ERROR_POWER_DOMAIN, 3, 21,
         "at RPN position 3 (code 21, power): power of a negative value to a fractional exponent"},
        {"D1003", {0, -1}, KARVEX_ERROR_DIVISION_BY_ZERO, 3, 21,
         "at RPN position 3 (code 21, power): division by zero: zero to a negative power"},
        {"D1004", {1000}, KARVEX_ERROR_NOT_FINITE, 2, 14,
         "at RPN position 2 (code 14, function EXP): overflow: the result is beyond the range of a double"},
        {"D1004", {NAN}, KARVEX_ERROR_BAD_VALUE, 0, 0, "the value of A, nan, is not finite"},
        {"D1005", {}, KARVEX_ERROR_MALFORMED_CODES, 0, 0, "the RPN list is empty"},
        {"D1000", {1}, KARVEX_ERROR_VALUE_COUNT, 0, 0, "D1000 takes 2 values, not 1"},
    };
    for (const Row& r : rows) {
        const Result<Equation> eq = lib.find(r.id);
        ASSERT_TRUE(eq) << r.id;
        const Result<Value> v = eq->evaluate(Span<const double>(r.values.data(), r.values.size()));
        // The message labels these checks because several rows share an id and would otherwise be
        // hard to tell apart in a failure.
        EXPECT_EQ(v.status(), r.status) << r.message;
        EXPECT_EQ(v.error().rpn_position, r.position) << r.message;
        EXPECT_EQ(v.error().code, r.code) << r.message;
        EXPECT_EQ(v.error().message, r.message);
    }

    // By name: either case, every input needed, no name it does not take.
    const Result<Equation> divide = lib.find("D1000");
    // The lower-case "a" supplies A: 6/4 is 1.5.
    EXPECT_EQ(divide->evaluate({{"a", 6}, {"B", 4}})->value, 1.5);
    EXPECT_EQ(divide->evaluate({{"A", 6}}).error().message, "no value given for B");
    EXPECT_EQ(divide->evaluate({{"A", 6}}).status(), KARVEX_ERROR_MISSING_VALUE);
    // A and B would be enough for D1000, yet the extra C is refused, so a misspelt name cannot
    // pass unnoticed.
    EXPECT_EQ(divide->evaluate({{"A", 6}, {"B", 1}, {"C", 1}}).status(), KARVEX_ERROR_UNKNOWN_NAME);
}

TEST(RuntimeEvaluate, FluidPrefixesGoThroughTheCallersFunction) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of({"D1000D FLUID I-P", "D1000E DENS*LIQ:(B+1)-GAS:CALC"})));
    const Library lib = open_sound("KARVEXQN.RPN");
    const Result<Equation> eq = lib.find("D1000");
    ASSERT_TRUE(eq);
    // CALC is an input like the symbols, and the prefixes are not inputs. This order is the one in
    // which values are given by position: DENS 2, B 3, CALC 4 below.
    EXPECT_EQ(eq->inputs(), (std::vector<std::string_view>{"DENS", "B", "CALC"}));

    // A prefix governs all that follows it: DENS * LIQ:((B+1) - GAS:CALC),
    // codes DENS B 1 + CALC GAS - LIQ *. Without a function the status
    // names the first prefix of the list.
    const Result<Value> none = eq->evaluate({2.0, 3.0, 4.0});
    EXPECT_EQ(none.status(), KARVEX_ERROR_FLUID_PREFIX);
    EXPECT_EQ(none.error().rpn_position, 6);
    EXPECT_EQ(none.error().code, 2);
    EXPECT_EQ(none.error().message, "it uses the fluid prefix GAS: at RPN position 6, whose meaning belongs to the "
                                    "program that loads the library");

    // With one: LIQ: doubles, GAS: adds 100; each is given the value of what it governs.
    std::vector<std::pair<int, double>> calls;
    const auto fluid = [&](int code, double value) {
        // Recording the calls lets the test check their order and arguments as well as the final
        // value.
        calls.emplace_back(code, value);
        return code == 1 ? 2 * value : value + 100;
    };
    const Result<Value> v = eq->evaluate(std::vector<double>{2.0, 3.0, 4.0}, fluid);
    ASSERT_TRUE(v) << v.error().message;
    // B+1 is 4 and GAS: turns CALC's 4 into 104; the difference is -100, LIQ: doubles it to -200,
    // and DENS makes it -400.
    EXPECT_EQ(v->value, 2.0 * (2 * (4.0 - 104.0)));
    // GAS (code 2) is called first although LIQ: stands first in the source: the calls follow the
    // RPN list, where the inner prefix comes earlier.
    EXPECT_EQ(calls, (std::vector<std::pair<int, double>>{{2, 4.0}, {1, -100.0}}));
    EXPECT_STREQ(karvex_fluid_name(2), "GAS");

    // A function that refuses, or throws, or gives no finite value.
    const auto refuses = [](int, double) -> double { throw 1; };
    // What is thrown is an int and not a std::exception, and it must still come back as a status
    // without leaving evaluate().
    EXPECT_EQ(eq->evaluate(std::vector<double>{2.0, 3.0, 4.0}, refuses).status(), KARVEX_ERROR_FLUID_FUNCTION);
    const auto infinite = [](int, double) { return HUGE_VAL; };
    // The status is the one for the fluid function, not KARVEX_ERROR_NOT_FINITE, although the
    // value is infinite. Position 6 is GAS, the first prefix reached, so the fault is caught at
    // that call and not at a later operation.
    const Result<Value> inf = eq->evaluate(std::vector<double>{2.0, 3.0, 4.0}, infinite);
    EXPECT_EQ(inf.status(), KARVEX_ERROR_FLUID_FUNCTION);
    EXPECT_EQ(inf.error().rpn_position, 6);
}

TEST(RuntimeEvaluate, AValueOutsideMinOrMaxIsFlaggedBesideIt) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of(test::small_source)));
    const Library lib = open_sound("KARVEXQN.RPN");
    const Result<Equation> eq = lib.find("D1001");   // AREA*(DIA+2.5), MIN=5 MAX=90
    struct Row {
        double area;
        double value;
        int range;
    };
    // With DIA at 0.5 the value is three times AREA. An AREA of 30 gives 90, equal to the maximum,
    // and counts as within the range; 1 gives 3, below the 5, and 40 gives 120, above the 90.
    for (const Row& r : {Row{1, 3, KARVEX_BELOW_MINIMUM}, Row{2, 6, KARVEX_WITHIN_RANGE}, Row{30, 90, KARVEX_WITHIN_RANGE},
                         Row{40, 120, KARVEX_ABOVE_MAXIMUM}}) {
        const Result<Value> v = eq->evaluate({r.area, 0.5});
        // A value outside the limits is still a successful evaluation; only the range field tells
        // it from the others.
        ASSERT_TRUE(v);
        EXPECT_EQ(v->value, r.value);
        EXPECT_EQ(v->range, r.range) << r.area;
        EXPECT_EQ(v->below_minimum(), r.range == KARVEX_BELOW_MINIMUM) << r.area;
        EXPECT_EQ(v->above_maximum(), r.range == KARVEX_ABOVE_MAXIMUM) << r.area;
        EXPECT_EQ(v->within_range(), r.range == KARVEX_WITHIN_RANGE) << r.area;
    }
}

// A library damaged in one place: opening refuses it with the record and
// the reason of karvex-lib check's first defect; karvex_check_file reports
// every defect check finds.
TEST(RuntimeOpen, RefusesADamagedLibraryNamingTheRecord) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of(test::small_source)));
    const std::string good = read_file("KARVEXQN.RPN");
    // The distance in bytes from the start of one record to the start of the next, line end
    // included.
    const std::size_t record = 83;
    // Record and column both count from 1, as in the defects reported: at(4, 81) is 3*83 + 80, or
    // byte 329.
    auto at = [&](long r, int column) { return static_cast<std::size_t>(r - 1) * record + static_cast<std::size_t>(column - 1); };
    struct Row {
        const char* what;
        std::string bytes;
        long record;
    };
    // Each string starts as a whole copy of the sound library and is changed in one place, by text
    // of the same length. A longer or shorter text would shift the records after it and add
    // defects that the row does not mean.
    std::string end_marker = good, body_count = good, pointer = good, control = good, code = good;
    end_marker[at(4, 81)] = 'x';
    body_count.replace(at(9, 1), 2, "12");
    pointer.replace(at(3, 44), 5, "   40");
    control.replace(at(1, 1), 5, "  abc");
    // Record 11 is the last of the three body records of D1001. That equation has two symbols,
    // codes 81 and 82, so 89 names nothing in its lists.
    code.replace(at(11, 11), 2, "89");
    // The cut takes 10 bytes from the last record, 17, yet record 8 is expected: it is the header
    // of L1002, the last equation, whose body no longer fits, and this defect comes before that of
    // the short record itself.
    const std::vector<Row> rows = {
        {"an end marker", end_marker, 4},
        {"a symbol count", body_count, 9},
        {"a body_offset", pointer, 3},
        {"the control record", control, 1},
        {"a code outside the lists", code, 11},
        {"a cut record (the first defect: a header whose body it cuts)", good.substr(0, good.size() - 10), 8},
        {"no bytes", "", 1},
    };
    for (const Row& r : rows) {
        write_file("BAD.RPN", r.bytes);
        const Result<Library> lib = Library::open("BAD.RPN", KARVEX_OPEN_NO_DIRECTORY);
        ASSERT_FALSE(lib) << r.what;
        EXPECT_EQ(lib.status(), KARVEX_ERROR_DAMAGED) << r.what;
        EXPECT_EQ(lib.error().record, r.record) << r.what << ": " << lib.error().message;
        // The same as check's first defect, and the same from memory.
        libtool::MemoryBytes bytes(r.bytes);
        const std::vector<libtool::Defect> defects = libtool::check_library(libtool::Library(bytes), nullptr);
        ASSERT_FALSE(defects.empty()) << r.what;
        // Opening gives the defect in the form "record N: text", built here from what
        // check_library lists first, so a change to the wording or the order on one side alone
        // fails the test.
        EXPECT_EQ(lib.error().message, "record " + std::to_string(defects[0].number) + ": " + defects[0].text);
        const Result<Library> mem = Library::from_memory(r.bytes);
        EXPECT_EQ(mem.error().message, lib.error().message) << r.what;

        std::vector<std::string> reported;
        // Without a capture the lambda converts to the plain function pointer the C call takes;
        // the vector reaches it through the context pointer. Returning 0 lets the check go on to
        // the next defect, which the count below depends on.
        const auto collect = [](void* context, const karvex_error* e) {
            static_cast<std::vector<std::string>*>(context)->push_back(e->message);
            return 0;
        };
        EXPECT_EQ(karvex_check_file("BAD.RPN", KARVEX_OPEN_NO_DIRECTORY, collect, &reported), KARVEX_ERROR_DAMAGED);
        EXPECT_EQ(reported.size(), defects.size()) << r.what;
    }
    EXPECT_EQ(Library::open("NONE.RPN").status(), KARVEX_ERROR_FILE);
    // A directory is refused by a test of its kind, with a message of its own, and not as a
    // damaged library.
    EXPECT_EQ(Library::open(".").error().message, "cannot read .: not a regular file");
}

TEST(RuntimeOpen, ChecksTheDirectoryCopyBesideTheLibrary) {
    TempDir dir;
    ASSERT_TRUE(compile_source(source_of(test::small_source)));
    EXPECT_TRUE(Library::open("KARVEXQN.RPN", KARVEX_OPEN_REQUIRE_DIRECTORY));
    std::string copy = read_file("KARVEXQN.CTX");
    // Offset 169 is the fourth character of the third line, as the copy has lines of the same 83
    // bytes as the library's records.
    copy[83 * 2 + 3] = 'Z';
    write_file("KARVEXQN.CTX", copy);
    // Without a flag, a directory copy that is present is checked, and a difference is enough to
    // refuse a library that is sound in itself. KARVEX_OPEN_NO_DIRECTORY, further down, opens the
    // same library.
    const Result<Library> differs = Library::open("KARVEXQN.RPN");
    EXPECT_EQ(differs.status(), KARVEX_ERROR_DIRECTORY);
    EXPECT_EQ(differs.error().directory_line, 3);
    EXPECT_EQ(differs.error().message, "directory copy line 3: differs from library record 3");
    EXPECT_TRUE(Library::open("KARVEXQN.RPN", KARVEX_OPEN_NO_DIRECTORY));
    std::remove("KARVEXQN.CTX");
    // Default flags accept a missing copy, though they refused a differing one above; only
    // KARVEX_OPEN_REQUIRE_DIRECTORY makes its absence an error.
    EXPECT_TRUE(Library::open("KARVEXQN.RPN"));
    const Result<Library> missing = Library::open("KARVEXQN.RPN", KARVEX_OPEN_REQUIRE_DIRECTORY);
    EXPECT_EQ(missing.status(), KARVEX_ERROR_DIRECTORY_MISSING);
    EXPECT_EQ(missing.error().message, "directory copy: cannot be opened: No such file or directory");
}

TEST(RuntimeC, RefusesNullArgumentsAndClearsTheError) {
    // A value other than NULL that is not dereferenced here: only a call that writes to the handle
    // when it fails can make the nullptr check below pass.
    karvex_library* lib = reinterpret_cast<karvex_library*>(1);
    karvex_error e{};
    EXPECT_EQ(karvex_library_open_file(nullptr, 0, &lib, &e), KARVEX_ERROR_ARGUMENT);
    EXPECT_EQ(lib, nullptr);
    EXPECT_EQ(e.status, KARVEX_ERROR_ARGUMENT);
    // A null buffer with a length of 5 is refused, and the last argument shows that the place for
    // the error may itself be NULL.
    EXPECT_EQ(karvex_library_open_memory(nullptr, 5, nullptr, 0, 0, &lib, nullptr), KARVEX_ERROR_ARGUMENT);
    // Each call that gives an equation handle sets it to NULL on failure, and
    // refuses a NULL place for it.
    using GivesEquation = karvex_status (*)(karvex_equation**, karvex_error*);
    // Lambdas without captures fit one function pointer type, so the three ways of getting an
    // equation go through the same checks although they take different keys.
    const GivesEquation gives_equation[] = {
        [](karvex_equation** q, karvex_error* err) { return karvex_library_equation_at(nullptr, 0, q, err); },
        [](karvex_equation** q, karvex_error* err) { return karvex_library_find(nullptr, 'D', 1000, q, err); },
        [](karvex_equation** q, karvex_error* err) { return karvex_library_find_text(nullptr, "D1000", q, err); },
    };
    for (const GivesEquation call : gives_equation) {
        karvex_equation* q = reinterpret_cast<karvex_equation*>(1);
        EXPECT_EQ(call(&q, &e), KARVEX_ERROR_ARGUMENT);
        EXPECT_EQ(q, nullptr);
        // With no place for the handle the call must return the status and not write through the
        // null pointer.
        EXPECT_EQ(call(nullptr, &e), KARVEX_ERROR_ARGUMENT);
    }
    karvex_result r{};
    EXPECT_EQ(karvex_evaluate(nullptr, nullptr, 0, nullptr, nullptr, &r, &e), KARVEX_ERROR_ARGUMENT);
    EXPECT_STREQ(karvex_status_text(KARVEX_ERROR_SQRT_DOMAIN), "square root of a negative value");
    // The version the header says is the version of the library linked.
    EXPECT_EQ(karvex_version(), std::to_string(KARVEX_VERSION_MAJOR) + "." + std::to_string(KARVEX_VERSION_MINOR) +
                                    "." + std::to_string(KARVEX_VERSION_PATCH));
    // Closing NULL has to be harmless, as a failed open leaves the handle NULL; the test only
    // needs both calls to return.
    karvex_library_close(nullptr);
    karvex_equation_close(nullptr);
}

}  // namespace
}  // namespace karvex
