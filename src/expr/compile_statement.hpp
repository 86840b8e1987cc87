// compile_statement: one left-to-right pass over positions 1 to the scan
// length of the 144-position statement text, producing the symbol list, the
// constant list and the reverse-Polish code list.
#pragma once

#include <string>

#include "expr/compiled_statement.hpp"
#include "run/flow.hpp"
#include "run/reporter.hpp"

namespace karvex {

// `statement` holds 144 positions; the power look-ahead may overwrite a
// second "*" with a blank. Errors are reported through `reporter` and end in
// Flow::run_stop.
Flow compile_statement(std::string& statement, int scan_length, CompiledStatement& out,
                       Reporter& reporter);

}  // namespace karvex
