// compile_statement: one left-to-right pass over positions 1 to the scan
// length of the 144-position statement text, producing the symbol list, the
// constant list and the reverse-Polish code list.
#pragma once

#include "expr/compiled_statement.hpp"
#include "expr/statement_text.hpp"
#include "io/flow.hpp"
#include "io/reporter.hpp"

namespace karvex {

// Scans positions 1 to the scan length of the statement; the power
// look-ahead may overwrite a second "*" with a blank. Errors are reported
// through `reporter` and end in Flow::run_stop; `out` then holds the lists as
// far as they were built. Any text and any scan length are safe: no position
// past 144 exists, and no list grows past its capacity.
Flow compile_statement(StatementText& statement, int scan_length, CompiledStatement& out,
                       Reporter& reporter);

// The same, by the full scanner alone, without trying the quick sweep first:
// the two give the same lists, text, messages and result for every input.
Flow compile_statement_fully(StatementText& statement, int scan_length, CompiledStatement& out,
                             Reporter& reporter);

}  // namespace karvex
