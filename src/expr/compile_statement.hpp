// compile_statement: one left-to-right pass over positions 1 to the scan
// length of the 144-position statement text, producing the symbol list, the
// constant list and the reverse-Polish code list.
#pragma once

#include <string>

#include "expr/compiled_statement.hpp"
#include "io/flow.hpp"
#include "io/reporter.hpp"

namespace karvex {

// Positions of the statement text: 72 of the expression card, 72 of the
// continuation card.
inline constexpr int statement_text_positions = 144;

// `statement` holds 144 positions; the power look-ahead may overwrite a
// second "*" with a blank. Errors are reported through `reporter` and end in
// Flow::run_stop; `out` then holds the lists as far as they were built. Any
// text and any scan length are safe: positions past 144 or past the end of
// the text are never read or written, and no list grows past its capacity.
Flow compile_statement(std::string& statement, int scan_length, CompiledStatement& out,
                       Reporter& reporter);

// The same, by the full scanner alone, without trying the quick sweep first:
// the two give the same lists, text, messages and result for every input.
Flow compile_statement_fully(std::string& statement, int scan_length, CompiledStatement& out,
                             Reporter& reporter);

}  // namespace karvex
