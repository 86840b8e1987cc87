// Test support for karvex-lib: libraries written by the real karvex program
// from cards, libraries put together from the record writer's own records,
// and runs of the karvex-lib program with what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "expr/compile_statement.hpp"
#include "library/emit_equation.hpp"
#include "library/records.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"

namespace karvex::test {

// Runs karvex on `source` as KARVEXQN.DAT in the current directory; true
// when it kept a library.
inline bool compile_source(const std::string& source) {
    write_file("KARVEXQN.DAT", source);
    const std::string command = std::string("'") + KARVEX_BINARY + "' '\"./KARVEXQN.DAT\"' KARVEXQN.RPN KARVEXQN.CTX";
    return run_command(command) == 0 && file_exists("KARVEXQN.RPN");
}

// The same in directory `dir` (made when it is not there), which karvex
// makes current for the run; true when it kept dir/KARVEXQN.RPN.
inline bool compile_source_in(const std::string& dir, const std::string& source) {
    std::filesystem::create_directories(dir);
    write_file(dir + "/KARVEXQN.DAT", source);
    const std::string command =
        std::string("'") + KARVEX_BINARY + "' '\"" + dir + "/KARVEXQN.DAT\"' KARVEXQN.RPN KARVEXQN.CTX";
    return run_command(command) == 0 && file_exists(dir + "/KARVEXQN.RPN");
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs karvex-lib with `args` (each word quoted) in the current directory.
inline ToolRun run_lib(const std::vector<std::string>& args) {
    std::string command = std::string("'") + KARVEX_LIB_BINARY + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >karvex-lib.out";
    ToolRun r;
    r.status = run_command(command, &r.err);
    r.out = read_file("karvex-lib.out");
    return r;
}

// Records joined into library bytes, each followed by `line_end`.
inline std::string library_bytes(const std::vector<std::string>& records, const std::string& line_end = "\n") {
    std::string bytes;
    for (const std::string& r : records) bytes += r + line_end;
    return bytes;
}

// The lists compile_statement makes of `infix` (72 positions, or 144 when
// longer); `errors` counts what it reported.
inline CompiledStatement compile_infix(const std::string& infix, int* errors = nullptr) {
    StatementText statement(infix);
    CompiledStatement out;
    RecordingReporter reporter;
    const int scan_length = infix.size() <= static_cast<std::size_t>(card_positions) ? card_positions : statement_positions;
    static_cast<void>(compile_statement(statement, scan_length, out, reporter));
    if (errors != nullptr) *errors = reporter.errors;
    return out;
}

// The body records the emitter writes for a compiled statement, as library
// records: constants shifted, lines completed with the end marker.
inline std::vector<std::string> emitted_body_records(CompiledStatement s) {
    for (int i = 0; i < s.constant_count; ++i) shift_constant(s.constant_list[static_cast<std::size_t>(i)]);
    std::vector<std::string> lines{records::library_body_line(records::symbol_record(s.symbol_count, s.symbol_list)).str()};
    const records::BodyLines c = records::constant_record(s.constant_count, s.constant_list);
    const records::BodyLines r = records::rpn_record(s.rpn_count, s.rpn_list);
    for (const records::BodyLines* body : {&c, &r}) {
        for (int i = 0; i < body->count; ++i) {
            lines.push_back(records::library_body_line(body->line[static_cast<std::size_t>(i)]).str());
        }
    }
    return lines;
}

}  // namespace karvex::test
