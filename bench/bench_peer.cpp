// The peer comparison: muparser, a general expression parser, compiling the
// statements of a source translated to its syntax, against compile_statement
// on the same statements as written; both over every statement in turn
// (distinct statements, as a real run meets them), in one process.
// Run: KARVEX_BENCH_SOURCE=path/KARVEXQN.DAT build/<dir>/bench/bench_peer
//
// What each figure covers:
// - compile_statement: the 144-position statement text refreshed and
//   scanned to its scan length, the symbol, constant and code lists built
//   (a warning for a name the symbol table lacks is formatted and handed to
//   a reporter that drops it), exactly as in bench_compile.
// - muparser: SetExpr (the text copied and the parser reset) and the first
//   Eval, which is where muparser compiles: it reads the tokens, builds its
//   bytecode and optimises it (constant folding), and then evaluates that
//   bytecode once. muparser has no public call that compiles without the
//   evaluation; BM_muparser_evaluate times that evaluation alone, on
//   expressions compiled beforehand, to show how small a part of the figure
//   it is.
// Fair to muparser throughout: it gets the statement without blanks (this
// compiler ignores blanks inside a statement, so the text means the same),
// every name is defined as a variable once before timing starts (as this
// compiler's symbol table is fixed), and the library is the distribution's
// optimised build.
#include <benchmark/benchmark.h>

#include <muParser.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "muparser_syntax.hpp"
#include "statement_bench.hpp"

namespace {

using karvex::bench::run_source;
using karvex::bench::source_statements;
using karvex::bench::Statements;
using karvex::bench::to_muparser;

// The statements of the source in muparser's syntax, with one parser that
// knows every name in them as a variable.
struct PeerSource {
    std::vector<std::string> expressions;
    mu::Parser parser;
    std::deque<double> values;  // the variables' storage, which must not move
    std::string failure;        // the first expression muparser refused
};

PeerSource& peer_source() {
    static PeerSource peer = [] {
        PeerSource p;
        const Statements& statements = source_statements();
        std::set<std::string> names;
        for (std::size_t i = 0; i < statements.texts.size(); ++i) {
            const auto length = static_cast<std::size_t>(statements.scan_lengths[i]);
            p.expressions.push_back(to_muparser(std::string_view(statements.texts[i]).substr(0, length), names));
        }
        for (const std::string& name : names) {
            p.values.push_back(1.5);
            p.parser.DefineVar(name, &p.values.back());
        }
        // Every expression once, untimed: muparser must take them all.
        for (const std::string& e : p.expressions) {
            try {
                p.parser.SetExpr(e);
                p.parser.Eval();
            } catch (const mu::Parser::exception_type& error) {
                p.failure = e + ": " + error.GetMsg();
                break;
            }
        }
        return p;
    }();
    return peer;
}

void BM_compile_statement_source(benchmark::State& state) { run_source(state); }
BENCHMARK(BM_compile_statement_source);

// Whether the source's expressions are there and muparser took them all;
// otherwise the benchmark is skipped with the reason.
bool peer_ready(benchmark::State& state, const PeerSource& p) {
    if (p.expressions.empty()) {
        state.SkipWithError("KARVEX_BENCH_SOURCE names no source with expression cards");
        return false;
    }
    if (!p.failure.empty()) {
        state.SkipWithError(("muparser refused " + p.failure).c_str());
        return false;
    }
    return true;
}

// One iteration: SetExpr and the first Eval of the next expression in turn.
void BM_muparser_compile(benchmark::State& state) {
    PeerSource& p = peer_source();
    if (!peer_ready(state, p)) return;
    std::size_t next = 0;
    for (auto _ : state) {
        p.parser.SetExpr(p.expressions[next]);
        benchmark::DoNotOptimize(p.parser.Eval());
        next = next + 1 == p.expressions.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_muparser_compile);

// One iteration: an Eval of an expression compiled beforehand, the first
// 256 of the source in turn, each in a parser of its own.
void BM_muparser_evaluate(benchmark::State& state) {
    PeerSource& p = peer_source();
    if (!peer_ready(state, p)) return;
    const std::size_t count = std::min<std::size_t>(256, p.expressions.size());
    std::vector<mu::Parser> parsers(count);
    for (std::size_t i = 0; i < count; ++i) {
        parsers[i].SetVarFactory(
            [](const mu::char_type*, void* values) {
                return &static_cast<std::deque<double>*>(values)->emplace_back(1.5);
            },
            &p.values);
        parsers[i].SetExpr(p.expressions[i]);
        parsers[i].Eval();  // compiled here
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parsers[next].Eval());
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_muparser_evaluate);

}  // namespace

BENCHMARK_MAIN();
