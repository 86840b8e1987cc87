#include "expr/compile_statement.hpp"

namespace karvex {

// Placeholder until the expression compiler lands: compiles nothing.
Flow compile_statement(std::string& statement, int scan_length, CompiledStatement& out,
                       Reporter& reporter) {
    (void)statement;
    (void)scan_length;
    (void)reporter;
    out.clear();
    return Flow::go_on;
}

}  // namespace karvex
