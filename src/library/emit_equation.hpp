// emit_equation: writes the three body records of the statement just
// compiled to TMP$FIL and its header record to the library (D) or to TMP$EQN
// (L), and advances body_offset.
#pragma once

#include <string>

#include "io/flow.hpp"

namespace karvex {

struct Run;

// Stops the run only when a write fails or body_offset no longer fits its
// field; both are reported first.
Flow emit_equation(Run& run);

// A constant of 8 characters whose last is a blank moves right by one place.
void shift_constant(std::string& constant);

}  // namespace karvex
