// The runtime's evaluation by prepared steps (an operand fused into the
// binary operation after it, constants as numbers) against its evaluation
// code by code as it was before (the reference), over every equation of the
// largest benchmark library: the same value to the bit, or the same fault at
// the same RPN position and code, with the same operand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "karvex_lib/library_file.hpp"
#include "runtime/evaluate.hpp"
#include "runtime/reference_evaluate.hpp"
#include "tools/lib_test_support.hpp"

namespace karvex {
namespace {

using runtime::Fault;
using runtime::Outcome;
using runtime::Program;

std::uint64_t bits(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A fluid function that changes the value, and refuses one code's zero.
int scaled(void*, int code, double value, double* result) {
    if (code == 2 && value == 0) return 1;
    *result = value * (1.0 + 0.25 * code);
    return 0;
}

std::string outcome_text(const Outcome& o) {
    return "fault " + std::to_string(static_cast<int>(o.fault)) + " position " + std::to_string(o.position) +
           " code " + std::to_string(o.code) + " a " + std::to_string(bits(o.a)) + " value " +
           std::to_string(bits(o.value));
}

TEST(RuntimeSteps, AgreeWithTheCodeByCodeEvaluationOverTheLargestLibrary) {
    test::TempDir dir;
    const std::string generate = std::string("python3 '") + KARVEX_SOURCE_DIR +
                                 "/bench/gen_source.py' largest --seed 1 -o KARVEXQN.DAT";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    ASSERT_TRUE(test::compile_source(test::read_file("KARVEXQN.DAT")));
    const std::unique_ptr<libtool::FileBytes> file = libtool::FileBytes::open("KARVEXQN.RPN");
    ASSERT_TRUE(file);
    const libtool::Library library(*file);
    // Values of the size engineers use, zeros and negatives that reach the
    // domains, extremes that overflow, and one value that is not finite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> tries = {
        {1.5, 2.25, 3.0, 0.75}, {0.0, -1.0, 2.0, -0.5}, {-2.5, 0.5, -3.0, 10.0},
        {1e300, 1e-300, -1e200, 7.0}, {-0.0, 4.0, 1e-8, 123.0}, {2.0, nan, 1.0, 1.0}};
    long compared = 0;
    long faults = 0;
    long fluid_equations = 0;
    for (const libtool::EquationId& id : library.header_ids()) {
        const std::optional<libtool::Entry> entry = library.find(id);
        if (!entry || entry->state != libtool::EntryState::equation) continue;
        const Program program = runtime::prepare(entry->body);
        if (program.fluid_position != 0) ++fluid_equations;
        for (const std::vector<double>& t : tries) {
            std::vector<double> values;
            for (int i = 0; i < program.input_count; ++i) {
                values.push_back(t[static_cast<std::size_t>(i) % t.size()] * (1.0 + 0.125 * i));
            }
            for (const runtime::FluidFunction fluid : {runtime::FluidFunction(nullptr), &scaled}) {
                const Outcome got = runtime::run(program, values.data(), fluid);
                const Outcome want = test::reference_run(program, values.data(), fluid);
                ASSERT_EQ(outcome_text(got), outcome_text(want)) << id.text();
                ++compared;
                if (got.fault != Fault::none) ++faults;
            }
        }
    }
    // The library is the one the benchmark measures: thousands of equations,
    // reaching faults at some values and values at the others.
    EXPECT_GT(compared, 100000);
    EXPECT_GT(faults, 1000);
    EXPECT_GT(compared - faults, 30000);
    EXPECT_GT(fluid_equations, 0);
}

// An operand directly before a binary operation joins it in one step, an
// input or a constant alike; an operand before anything else stays a step.
TEST(RuntimeSteps, AnOperandBeforeABinaryOperationJoinsIt) {
    struct Row {
        const char* infix;
        int codes;
        int steps;
    };
    for (const Row& r : {Row{"A*B", 3, 2}, Row{"A-2", 3, 2}, Row{"A*(B+C)", 5, 4}, Row{"2.5*SQRT(A)", 4, 4}}) {
        const Program program = runtime::prepare(test::compile_infix(r.infix));
        ASSERT_TRUE(program.well_formed) << r.infix;
        EXPECT_EQ(program.body.rpn_count, r.codes) << r.infix;
        EXPECT_EQ(program.step_count, r.steps) << r.infix;
    }
}

}  // namespace
}  // namespace karvex
