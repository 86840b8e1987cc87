// What the benchmarks of compile_statement share: the statement texts as the
// card loop hands them, read from a source or padded from a mix, and the run
// loop that compiles them one after another.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "expr/statement_text.hpp"
#include "io/reporter.hpp"

namespace karvex::bench {

// A reporter that drops every line: the benchmarked statements draw no
// error, and a warning would only cost a virtual call here.
class SilentReporter : public Reporter {
public:
    void write_note(std::string_view) override {}
    void write_error(std::string_view) override { ++errors; }
    int errors = 0;
};

// Statement texts of 144 positions, as the card loop hands them, each with
// its scan length.
struct Statements {
    std::vector<StatementText> texts;
    std::vector<int> scan_lengths;
};

// A mix padded to its 144 positions, all scanned alike.
template <std::size_t N>
Statements padded(const std::array<std::string_view, N>& mix, int scan_length) {
    Statements statements;
    for (std::string_view s : mix) {
        statements.texts.emplace_back(s);
        statements.scan_lengths.push_back(scan_length);
    }
    return statements;
}

// The statements of a whole source, each distinct, as the card loop makes
// them: an expression card's columns 8-80, with a continuation card's
// columns 8-79 after position 72. Taken from the source file named by the
// environment variable KARVEX_BENCH_SOURCE, read once; none when it is not
// set.
const Statements& source_statements();

// One iteration compiles one statement, in turn: the time per iteration is
// the time per statement, items per second are statements per second. The
// statement text is refreshed first (a power overwrites its second "*");
// that copy of 144 characters is part of the figure.
void run_mix(benchmark::State& state, const Statements& statements);

// run_mix over every statement of the source of KARVEX_BENCH_SOURCE in
// turn: too many distinct ones for the branch predictor to learn, as in a
// real run.
void run_source(benchmark::State& state);

}  // namespace karvex::bench
