// emit_equation: writes the three body records of the statement just
// compiled to TMP$FIL and its header record to the library (D) or to TMP$EQN
// (L), and advances body_offset.
#pragma once

#include <string_view>

#include "expr/compiled_statement.hpp"
#include "io/flow.hpp"
#include "io/reporter.hpp"
#include "library/library_files.hpp"
#include "library/records.hpp"
#include "library/writer_state.hpp"

namespace karvex {

// Emits the statement under the header of its equation. Its constants are
// shifted in place. Stops the run only when a write fails or body_offset no
// longer fits its field; both are reported first.
Flow emit_equation(const EquationHeader& header, CompiledStatement& statement, WriterState& writer,
                   LibraryFiles& files);

// Refuses an equation whose body records would start past what the header
// record's body_offset field can hold: reported, and the run stops.
Flow check_body_offset(long body_offset, Reporter& reporter);
// Its message.
inline constexpr std::string_view library_too_large_text =
    " Equation library too large: more than 99999 body records";

// A constant whose last character is a blank moves right by one place.
void shift_constant(Name& constant);

}  // namespace karvex
