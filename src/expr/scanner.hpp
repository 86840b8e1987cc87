// The scanning half of compile_statement: classifies each character of the
// statement text, accumulates symbols and constants in the token buffer, ends
// a token at an operator character or at the end of the text, recognises
// function names and fluid prefixes, and reports the errors of the
// expression language.
#pragma once

#include <string>

#include "expr/statement_work.hpp"

namespace karvex {

// The character at position p (1-based) of the statement text, blank past
// its end.
char statement_char(const std::string& text, int position);

// Scans the character at position p; operator characters go on to the
// conversion once the token before them has ended.
Flow scan_character(Compilation& c, std::string& text, int position);

// The end of the text: ends the last token ("CALC" as the last token, when
// it is not already a symbol of the statement, gives code 99; no function
// test here).
Flow end_last_token(Compilation& c);

}  // namespace karvex
