// Micro-benchmarks of the expression compiler and the record formatting of
// the library writer.
// Run: [KARVEX_BENCH_SOURCE=path/KARVEXQN.DAT] build/<dir>/bench/bench_compile [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "expr/compile_statement.hpp"
#include "library/records.hpp"
#include "statement_bench.hpp"

namespace {

using karvex::CompiledStatement;
using karvex::StatementText;
using karvex::bench::padded;
using karvex::bench::run_mix;
using karvex::bench::run_source;
using karvex::bench::SilentReporter;
using karvex::bench::Statements;

// Typical one-card statements (columns 8-79 of an expression card), most of
// them written by `gen_source.py statements --seed 7`, the rest by hand.
constexpr std::array<std::string_view, 20> one_card_mix = {
    "LIQ:ALOG10(3) + WTH**1.5 * 3 * ALOG(CAP * -HEAD * HEAD)**2 / 550 / AREAW",
    "DIA2**0.5 * CAP + 10 / ALOG10(DIA2 * DIAMETER + DIA2)**DIA2",
    "DIA2 * 0.3048 + ALOG(1.5 / LENGTH)**0.5**DTMP2 * 0.3048",
    "EXP(1.5 + -AREAL / DUTY)**0.5 / DIA * 0.5 / 0.5 + DENS + PWRDRVR / AREAL",
    "DIA * DIA * 3.14159**0.5 - WIDTH**3 / ALOG(WIDTH) / 7.48 * -0.3048",
    "3600**NITEMS * CAP * NITEMS + 144 / PWRDRVR * NITEMS",
    "GAS:PWRDRVR - SPGR + SPGR * -3 * ALOG(3) / ALOG(3 / -(SPGR - 3))",
    "HGT1 / HGT1 - 12 - PWRDRVR / FLOWRATE + HGT1 * 12 / DIA + 144",
    "0.5 + TMP**3 / .25 / FLOWRATE * FLOWRATE**2 - PRES2",
    "100 * AREAW * AREAW * AREA * AREAL / 14.7**2**1.852",
    "ALOG10(DIA2)**1.5**1.5 / (0.3048**AREAW + PWRDRVR) / PWRDRVR * HEAD",
    "60**3 - AREAH + MWGT * PRESSURE * 101.325 * 5. + 101.325 * 5.",
    "3 + ALOG(TMP * -(DIA2 / 1.8))**SPGR * 550 - 3 * 1.8 / (JPRES**JPRES)",
    "LIQ:HGT1 + 745.7**3 * 273.15 + LENGTH**1.5 / 14.7 / FLOWRATE",
    "STM:WIDTH + DENSITY - ALOG10(-3) + PRESSURE * 144 + LTH",
    "1000**0.25 * -HGT1 * NITEMS * DENS / (0.001 * DENS**2) * DENSITY",
    "FLOWRATE * SQRT(2 * 32.174 * HEAD) / (AREA * 0.7854 * DIAMETER**2)",
    "LIQ:-DENS * SQRT(2 * HEAD)/3.5",
    "AREA * (DIA+2.5)",
    "POWER / (FLOWRATE * HEAD * SPGR / 3960)",
};

// Statements that run on into a continuation card (scan length 144).
constexpr std::array<std::string_view, 3> two_card_mix = {
    "PRES2 / -4 + HEAD / RAT - DENSITY / PRES2 - 7.48 * EXP(PRES2) * PRES2 + "
    "POWER**PRES2 * PRES2 * HEAD**POWER",
    "5. / HGT1 / MWGT * ALOG(AREA) / MWGT + ALOG(5. * AREA - ALOG10((MWGT - H"
    "GT1 * 5.))) / 3600 - HGT1 * HGT1 * ALOG(3600) / SQRT(MWGT)**AREA",
    "GAS:FLOWRATE * SQRT(DENS * PRES / (TMP + 459.67)) / (AREA * 0.7854 * DIA"
    "METER**2) + CAPFLOW * 144 / 3600 - VISCOS**0.25 * LENGTH / AREA",
};

// The padded statements are a function-local static because the library may call this function
// several times while it settles on an iteration count; the padding is then done once and stays
// outside the timed loop. The scan length 72 matches the card field: columns 8 to 79 are 72
// positions.
void BM_compile_statement_one_card(benchmark::State& state) {
    static const Statements statements = padded(one_card_mix, 72);
    run_mix(state, statements);
}
BENCHMARK(BM_compile_statement_one_card);

// The scan length is 144, two card fields of 72, so a name cut by the card boundary, such as the H
// and GT1 of HGT1 in the second statement, is scanned as one text.
void BM_compile_statement_two_cards(benchmark::State& state) {
    static const Statements statements = padded(two_card_mix, 144);
    run_mix(state, statements);
}
BENCHMARK(BM_compile_statement_two_cards);

// Every statement of a whole source in turn: too many distinct ones for the
// branch predictor to learn, as in a real run.
void BM_compile_statement_source(benchmark::State& state) { run_source(state); }
// The statements come from the file named by KARVEX_BENCH_SOURCE; without any expression card in
// it, run_source skips the benchmark with an error instead of timing nothing.
BENCHMARK(BM_compile_statement_source);

// ---- Record formatting ----

// The compiled lists of the first statement of the one-card mix.
const CompiledStatement& typical_compiled() {
    // The lambda runs on the first call only, and the static lives until the program ends, so
    // callers may hold the returned reference through their timing loops.
    static const CompiledStatement compiled = [] {
        CompiledStatement out;
        SilentReporter reporter;
        StatementText text(one_card_mix[0]);
        // Only the lists left in `out` matter here, so the returned flow is dropped explicitly.
        static_cast<void>(karvex::compile_statement(text, 72, out, reporter));
        return out;
    }();
    return compiled;
}

// Lists filled to capacity, so that each record takes its two-line form.
const CompiledStatement& full_compiled() {
    static const CompiledStatement compiled = [] {
        CompiledStatement out;
        for (int i = 0; i < karvex::max_symbols; ++i) {
            // The names differ in their last character only: i = 0 gives SYM1, i = 1 gives SYM2.
            // Each is four characters long.
            out.symbol_list[static_cast<std::size_t>(i)] = std::string("SYM") + char('1' + i);
        }
        // The counts are set by hand because no compilation filled these lists; the record
        // functions receive a count along with each list.
        out.symbol_count = karvex::max_symbols;
        for (int i = 0; i < karvex::max_constants; ++i) {
            // The constants are distinct and grow in width: i = 0 gives 1.5, i = 1 gives 8.5, i =
            // 15 would give 106.5.
            out.constant_list[static_cast<std::size_t>(i)] = std::to_string(i * 7 + 1) + ".5";
        }
        out.constant_count = karvex::max_constants;
        // The codes cycle through 81 to 89, so each is two digits wide; i = 8 gives 89 and i = 9
        // gives 81 again. The list is meant for formatting and need not form a valid expression.
        for (int i = 0; i < karvex::max_codes; ++i) out.rpn_list[static_cast<std::size_t>(i)] = 81 + i % 9;
        out.rpn_count = karvex::max_codes;
        return out;
    }();
    return compiled;
}

// The texts are padded with blanks to fixed widths, 24 characters for the name and 8 for each
// limit. Keep the padding when changing a value.
karvex::HeaderFields typical_header() {
    karvex::HeaderFields fields;
    fields.name = "PUMP HEAD 1234          ";
    fields.unit_flag = 'M';
    fields.min_flag = 'Y';
    fields.min_text = "10      ";
    fields.max_flag = 'Y';
    fields.max_text = "2500    ";
    return fields;
}

// All records of one typical equation, as emission writes them: the three
// body records, each line completed for the library, and the header record.
void BM_records_one_equation(benchmark::State& state) {
    // The compiled lists and the header fields are fetched before the loop, so neither the
    // compilation nor the building of the fields is timed.
    const CompiledStatement& c = typical_compiled();
    const karvex::HeaderFields fields = typical_header();
    long body_offset = 1;
    for (auto _ : state) {
        const karvex::records::BodyLine symbols = karvex::records::symbol_record(c.symbol_count, c.symbol_list);
        karvex::records::BodyLines constants = karvex::records::constant_record(c.constant_count, c.constant_list);
        karvex::records::BodyLines codes = karvex::records::rpn_record(c.rpn_count, c.rpn_list);
        // The symbol record is a single line, while the other two carry their own line count: with
        // one line each the sum is 1 + 1 + 1 = 3, with two lines each it is 5.
        const int lines = 1 + constants.count + codes.count;
        // The header is formatted after the body records because it needs their total line count.
        const karvex::records::Record header = karvex::records::header_record(fields, body_offset, lines);
        const karvex::records::Record library_line = karvex::records::library_body_line(symbols);
        // Each result is handed to DoNotOptimize; otherwise the compiler could drop formatting
        // whose output nobody reads.
        benchmark::DoNotOptimize(header.data());
        benchmark::DoNotOptimize(library_line.data());
        benchmark::DoNotOptimize(constants.line[0].data());
        benchmark::DoNotOptimize(codes.line[0].data());
        // The offset moves on by the lines just formatted, so the header number varies from one
        // digit to five. It returns to 1 once it has reached 90000: with 3 lines, 89999 goes to
        // 90002 and then to 1.
        body_offset = body_offset < 90000 ? body_offset + lines : 1;
    }
    // One item is one equation, so the reported rate is equations per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_records_one_equation);

void BM_symbol_record(benchmark::State& state) {
    const CompiledStatement& c = typical_compiled();
    for (auto _ : state) {
        const karvex::records::BodyLine line = karvex::records::symbol_record(c.symbol_count, c.symbol_list);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_symbol_record);

void BM_constant_record_two_lines(benchmark::State& state) {
    const CompiledStatement& c = full_compiled();
    for (auto _ : state) {
        karvex::records::BodyLines lines = karvex::records::constant_record(c.constant_count, c.constant_list);
        // The second line is the one kept alive, which relies on the full lists spilling over into
        // it.
        benchmark::DoNotOptimize(lines.line[1].data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_constant_record_two_lines);

void BM_rpn_record(benchmark::State& state) {
    // The typical lists are used here, and only the first line is read; the two-line case is timed
    // separately below.
    const CompiledStatement& c = typical_compiled();
    for (auto _ : state) {
        karvex::records::BodyLines lines = karvex::records::rpn_record(c.rpn_count, c.rpn_list);
        benchmark::DoNotOptimize(lines.line[0].data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_rpn_record);

void BM_rpn_record_two_lines(benchmark::State& state) {
    const CompiledStatement& c = full_compiled();
    for (auto _ : state) {
        karvex::records::BodyLines lines = karvex::records::rpn_record(c.rpn_count, c.rpn_list);
        // As with the constants, reading line[1] relies on the code list being filled to capacity.
        benchmark::DoNotOptimize(lines.line[1].data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_rpn_record_two_lines);

void BM_header_record(benchmark::State& state) {
    const karvex::HeaderFields fields = typical_header();
    long body_offset = 1;
    for (auto _ : state) {
        // The line count is fixed at 4 and the offset steps by the same amount: 1, 5, 9 and so on
        // up to 90001, then 1 again.
        const karvex::records::Record record = karvex::records::header_record(fields, body_offset, 4);
        benchmark::DoNotOptimize(record.data());
        body_offset = body_offset < 90000 ? body_offset + 4 : 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_header_record);

// The fixed part of assembly: a control record and a not-used record.
void BM_control_and_not_used_record(benchmark::State& state) {
    // The layout is computed once before the loop, so only the formatting of the two records is
    // timed.
    const karvex::records::LibraryLayout layout = karvex::records::layout_for(9999, 9999);
    for (auto _ : state) {
        const karvex::records::Record control = karvex::records::control_record(layout);
        const karvex::records::Record not_used = karvex::records::not_used_record();
        benchmark::DoNotOptimize(control.data());
        benchmark::DoNotOptimize(not_used.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_control_and_not_used_record);

void BM_library_body_line(benchmark::State& state) {
    // The body line is formatted beforehand, which leaves only its completion into a library
    // record inside the loop.
    const karvex::records::BodyLine line = karvex::records::symbol_record(typical_compiled().symbol_count,
                                                                          typical_compiled().symbol_list);
    for (auto _ : state) {
        const karvex::records::Record record = karvex::records::library_body_line(line);
        benchmark::DoNotOptimize(record.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_library_body_line);

}  // namespace

// The macro defines main, which runs the benchmarks registered above, so it must stand outside the
// unnamed namespace.
BENCHMARK_MAIN();
