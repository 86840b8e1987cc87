// The quick sweep of the expression compiler: a statement of the common kind
// compiled token by token, the tokens found from bit masks of the whole text
// and converted with few decisions on the data.
//
// It takes a well-formed statement whose symbols and constants hold no
// blanks, and leaves every other statement (every one that draws an error
// message among them) to the full scanner: it then returns false, has
// reported nothing and left the statement text as it was. Where it returns
// true, the lists, the statement text and the warnings are those the full
// scanner gives.
#pragma once

#include "expr/compiled_statement.hpp"
#include "expr/statement_text.hpp"
#include "io/reporter.hpp"

namespace karvex {

// Where it takes the statement, it writes every entry of the three lists of
// `out` (blanks and codes 0 past the counts); `out` is left as it was
// otherwise.
bool quick_compile(StatementText& statement, int scan_length, CompiledStatement& out, Reporter& reporter);

}  // namespace karvex
