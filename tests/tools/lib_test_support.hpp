// Test support for karvex-lib: libraries written by the real karvex program
// from cards, libraries put together from the record writer's own records,
// and runs of the karvex-lib program with what it printed.
#pragma once

#include <string>
#include <vector>

#include "expr/compile_statement.hpp"
#include "library/records.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"

namespace karvex::test {

// The source text of the cards, one line each.
inline std::string source_of(const std::vector<std::string>& cards) {
    std::string text;
    for (const std::string& c : cards) text += c + "\n";
    return text;
}

// Runs karvex on `source` as KARVEXQN.DAT in the current directory; true
// when it kept a library.
inline bool compile_source(const std::string& source) {
    write_file("KARVEXQN.DAT", source);
    const std::string command = std::string("'") + KARVEX_BINARY + "' '\"./KARVEXQN.DAT\"' KARVEXQN.RPN KARVEXQN.CTX";
    return run_command(command) == 0 && file_exists("KARVEXQN.RPN");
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
    std::string statement = infix;
    statement.resize(static_cast<std::size_t>(statement_text_positions), ' ');
    CompiledStatement out;
    RecordingReporter reporter;
    compile_statement(statement, infix.size() <= 72 ? 72 : statement_text_positions, out, reporter);
    if (errors != nullptr) *errors = reporter.errors;
    return out;
}

}  // namespace karvex::test
