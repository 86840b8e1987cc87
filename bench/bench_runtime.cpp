// The runtime's evaluation against its peer and its floor, and opening a
// library against reading its bytes. Run: build/<dir>/bench/bench_runtime
//
// The library is the largest the benchmark sources give (gen_source.py
// largest, seed 1: every number 1000-9999 of both classes), compiled by
// karvex at build time; bench/gen_functions.py wrote each of its equations
// without a fluid prefix as a C++ function. Every equation is evaluated at
// the same values by all three, one equation an iteration, every equation
// in turn (too many distinct ones for the branch predictor to learn):
// - runtime: karvex_evaluate on an equation looked up beforehand, the values
//   by position (and the same through the C++ header);
// - muparser: Eval() of the expression compiled beforehand by SetExpr and a
//   first Eval, each expression in a parser of its own whose variables are
//   the equation's values; the expression is written from the codes with
//   every operation in parentheses, so both compute the same;
// - compiled: the C++ function, the floor for any interpreter.
// Before timing, every equation is evaluated once by each; an equation the
// runtime refuses at these values (a division by zero, a domain) is left
// out of all three, and the values of the three are compared.
// Opening: karvex_library_open_file on the library (its directory copy
// beside it read and compared too) against reading the bytes of both files.
#include <benchmark/benchmark.h>

#include <karvex/karvex.h>
#include <karvex/karvex.hpp>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiled_functions.hpp"
#include "muparser_syntax.hpp"

#ifndef KARVEX_BENCH_RUNTIME_LIBRARY
#error "KARVEX_BENCH_RUNTIME_LIBRARY names the library the functions were written from"
#endif

namespace {

using karvex::bench::compiled_function_count;
using karvex::bench::compiled_functions;

const char* const library_path = KARVEX_BENCH_RUNTIME_LIBRARY;

// One equation with its values and its two peers.
struct Case {
    karvex::Equation equation;
    std::unique_ptr<double[]> values;   // the symbols in list order; muparser's variables point here
    std::size_t count = 0;
    double (*compiled)(const double*) = nullptr;
    std::unique_ptr<mu::Parser> parser;
};

struct Cases {
    std::vector<Case> cases;
    std::size_t refused = 0;            // by the runtime at these values
    std::size_t compiled_differ = 0;    // the function's value is not the runtime's
    std::size_t muparser_differ = 0;    // more than 1e-9 relative from the runtime's
    std::string failure;
};

bool close_to(double a, double b, double tolerance) {
    return a == b || std::fabs(a - b) <= tolerance * std::fmax(std::fabs(a), std::fabs(b));
}

Cases make_cases() {
    Cases all;
    karvex::Result<karvex::Library> library = karvex::Library::open(library_path);
    if (!library) {
        all.failure = std::string(library_path) + ": " + library.error().message;
        return all;
    }
    for (std::size_t i = 0; i < compiled_function_count; ++i) {
        const karvex::bench::CompiledFunction& f = compiled_functions[i];
        karvex::Result<karvex::Equation> found = library->find(f.equation);
        if (!found || found->has_fluid_prefix() || found->input_count() != found->symbol_count()) {
            all.failure = std::string(f.equation) + " is not the equation its function was written from";
            return all;
        }
        Case c;
        c.equation = std::move(found).value();
        c.count = static_cast<std::size_t>(c.equation.input_count());
        c.values = std::make_unique<double[]>(c.count == 0 ? 1 : c.count);
        // Values of the size engineers use, different for each symbol.
        for (std::size_t s = 0; s < c.count; ++s) c.values[s] = 1.5 + 0.75 * static_cast<double>((i + 3 * s) % 7);
        karvex_result r{};
        if (karvex_evaluate(c.equation.handle(), c.values.get(), c.count, nullptr, nullptr, &r, nullptr) != KARVEX_OK) {
            ++all.refused;
            continue;
        }
        c.compiled = f.evaluate;
        if (!close_to(c.compiled(c.values.get()), r.value, 1e-12)) ++all.compiled_differ;

        std::set<std::string> names;
        const std::string expression = karvex::bench::to_muparser(f.infix, names);
        c.parser = std::make_unique<mu::Parser>();
        try {
            for (std::size_t s = 0; s < c.count; ++s) {
                c.parser->DefineVar(std::string(c.equation.symbol(static_cast<int>(s))), &c.values[s]);
            }
            c.parser->SetExpr(expression);
            if (!close_to(c.parser->Eval(), r.value, 1e-9)) ++all.muparser_differ;
        } catch (const mu::Parser::exception_type& error) {
            all.failure = "muparser refused " + expression + ": " + error.GetMsg();
            return all;
        }
        all.cases.push_back(std::move(c));
    }
    return all;
}

const Cases& cases() {
    static const Cases all = make_cases();
    return all;
}

// The cases, or the benchmark skipped with the reason; the counters say how
// many equations were evaluated and how far the three agree.
const std::vector<Case>* ready(benchmark::State& state) {
    const Cases& all = cases();
    if (!all.failure.empty()) {
        state.SkipWithError(all.failure.c_str());
        return nullptr;
    }
    if (all.cases.empty()) {
        state.SkipWithError("no equation of the library evaluates at the chosen values");
        return nullptr;
    }
    state.counters["equations"] = static_cast<double>(all.cases.size());
    state.counters["refused"] = static_cast<double>(all.refused);
    state.counters["compiled_differ"] = static_cast<double>(all.compiled_differ);
    state.counters["muparser_differ"] = static_cast<double>(all.muparser_differ);
    return &all.cases;
}

// One iteration evaluates the next equation in turn: of all of them with
// the argument 0 (their data far beyond the caches, as in a program that
// evaluates many equations once each), of the first N with N (a program
// that evaluates a few equations again and again, their data in the caches;
// with 1, one equation, whose every branch the processor predicts).
template <class Evaluate>
void run_in_turn(benchmark::State& state, Evaluate evaluate) {
    const std::vector<Case>* all = ready(state);
    if (all == nullptr) return;
    const std::size_t count = state.range(0) == 0 ? all->size() : std::min(all->size(), static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate((*all)[next]));
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_runtime_evaluate(benchmark::State& state) {
    run_in_turn(state, [](const Case& c) {
        karvex_result r;
        karvex_evaluate(c.equation.handle(), c.values.get(), c.count, nullptr, nullptr, &r, nullptr);
        return r.value;
    });
}
BENCHMARK(BM_runtime_evaluate)->Arg(0)->Arg(256)->Arg(1);

void BM_runtime_evaluate_cpp(benchmark::State& state) {
    run_in_turn(state, [](const Case& c) {
        return c.equation.evaluate(karvex::Span<const double>(c.values.get(), c.count))->value;
    });
}
BENCHMARK(BM_runtime_evaluate_cpp)->Arg(0)->Arg(256)->Arg(1);

void BM_muparser_evaluate(benchmark::State& state) {
    run_in_turn(state, [](const Case& c) { return c.parser->Eval(); });
}
BENCHMARK(BM_muparser_evaluate)->Arg(0)->Arg(256)->Arg(1);

void BM_compiled_functions(benchmark::State& state) {
    run_in_turn(state, [](const Case& c) { return c.compiled(c.values.get()); });
}
BENCHMARK(BM_compiled_functions)->Arg(0)->Arg(256)->Arg(1);

// The directory copy beside the library, as the runtime finds it.
std::string directory_path() {
    std::string path = library_path;
    const std::size_t dot = path.rfind('.');
    return path.substr(0, dot) + ".CTX";
}

// Opening the library and verifying every record and its directory copy.
void BM_open_library(benchmark::State& state) {
    for (auto _ : state) {
        karvex_library* library = nullptr;
        if (karvex_library_open_file(library_path, KARVEX_OPEN_REQUIRE_DIRECTORY, &library, nullptr) != KARVEX_OK) {
            state.SkipWithError("the benchmark library does not open");
            return;
        }
        benchmark::DoNotOptimize(library);
        karvex_library_close(library);
    }
}
BENCHMARK(BM_open_library)->Unit(benchmark::kMillisecond);

// The bytes of a file into memory, a block at a time.
std::size_t read_bytes(const std::string& path, std::string& buffer) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    buffer.resize(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    return got;
}

// What the open must do at the least: read the bytes of both files.
void BM_read_library_bytes(benchmark::State& state) {
    const std::string directory = directory_path();
    for (auto _ : state) {
        std::string library_bytes;
        std::string directory_bytes;
        if (read_bytes(library_path, library_bytes) == 0 || read_bytes(directory, directory_bytes) == 0) {
            state.SkipWithError("the benchmark library cannot be read");
            return;
        }
        benchmark::DoNotOptimize(library_bytes.data());
        benchmark::DoNotOptimize(directory_bytes.data());
    }
}
BENCHMARK(BM_read_library_bytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
