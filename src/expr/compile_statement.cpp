#include "expr/compile_statement.hpp"

#include <algorithm>

#include "expr/rpn_conversion.hpp"
#include "expr/scanner.hpp"

namespace karvex {

Flow compile_statement(std::string& statement, int scan_length, CompiledStatement& out,
                       Reporter& reporter) {
    out.clear();
    Compilation c{StatementWork{}, out, reporter};
    const int last = std::clamp(scan_length, 0, statement_text_positions);
    for (int p = 1; p <= last; ++p) {
        // Most positions are blanks, which change nothing.
        const auto at = static_cast<std::size_t>(p - 1);
        if (at < statement.size() && statement[at] == ' ') continue;
        if (scan_character(c, statement, p) == Flow::run_stop) return Flow::run_stop;
    }
    if (end_last_token(c) == Flow::run_stop) return Flow::run_stop;
    return finish_conversion(c);
}

}  // namespace karvex
