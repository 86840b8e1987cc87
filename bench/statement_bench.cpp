/*
 * Reads expression statements from a card source and times their compilation one after another.
 * The source is read once, on first use, into parallel lists of texts and scan lengths. run_source
 * takes those lists and hands them to run_mix, which also serves callers that bring their own
 * statements.
 */
#include "statement_bench.hpp"

#include <cstdlib>
#include <fstream>

#include "expr/compile_statement.hpp"
#include "source/card.hpp"

namespace karvex::bench {

const Statements& source_statements() {
    static const Statements statements = [] {
        Statements out;
        const char* path = std::getenv("KARVEX_BENCH_SOURCE");
        // With no path the lists stay empty, which run_source reports as a skipped benchmark.
        if (path == nullptr) return out;
        std::ifstream in(path);
        std::string line;
        StatementText text;
        bool open = false;
        int scan_length = card_positions;
        // Stores the statement in progress, if there is one. It must also run after the loop, or a
        // statement ending the file would be lost.
        auto close = [&] {
            if (open) {
                out.texts.push_back(text);
                out.scan_lengths.push_back(scan_length);
            }
            open = false;
        };
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // type_column counts from 1; a shorter line counts as a blank type and ends the open
            // statement.
            const char type = line.size() >= type_column ? line[type_column - 1] : ' ';
            if (type == 'E') {
                close();
                start_statement(text, Card(line));
                scan_length = card_positions;
                open = true;
            } else if (type == 'F' && open) {
                join_continuation(text, Card(line));
                scan_length = statement_positions;
            } else {
                close();
            }
        }
        close();
        return out;
    }();
    return statements;
}

// Needs at least one statement, since texts[0] is read without a check.
void run_mix(benchmark::State& state, const Statements& statements) {
    SilentReporter reporter;
    CompiledStatement out;
    StatementText text;
    std::size_t next = 0;
    for (auto _ : state) {
        // The copy is part of the timed work.
        text = statements.texts[next];
        Flow flow = compile_statement(text, statements.scan_lengths[next], out, reporter);
        benchmark::DoNotOptimize(flow);
        benchmark::DoNotOptimize(out.rpn_count);
        benchmark::ClobberMemory();
        next = next + 1 == statements.texts.size() ? 0 : next + 1;
    }
    if (reporter.errors != 0) state.SkipWithError("a statement did not compile");
    state.SetItemsProcessed(state.iterations());
}

void run_source(benchmark::State& state) {
    const Statements& statements = source_statements();
    if (statements.texts.empty()) {
        state.SkipWithError("KARVEX_BENCH_SOURCE names no source with expression cards");
        return;
    }
    run_mix(state, statements);
}

}  // namespace karvex::bench
