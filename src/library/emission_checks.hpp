// The checks of emission that need no file: the emitter makes them before
// it writes an equation, and so can anything that follows a run's road
// without writing its library.
#pragma once

#include <string_view>

#include "expr/compiled_statement.hpp"
#include "run/flow.hpp"
#include "run/reporter.hpp"

namespace karvex {

inline constexpr std::string_view library_too_large_text =
    " Equation library too large: more than 99999 body records";

// The body record lines the statement takes in the library, 3 to 5.
int body_record_count(const CompiledStatement& statement);

// The equation whose body records start at `body_offset` can be found only
// while that fits the header record's 5-digit field: beyond it the error is
// reported and the run stops.
Flow check_body_offset(long body_offset, Reporter& reporter);

}  // namespace karvex
