// emit_equation: writes the three body records of the statement just
// compiled to TMP$FIL and its header record to the library (D) or to TMP$EQN
// (L), and advances body_offset.
#pragma once

#include "run/flow.hpp"

namespace karvex {

struct Run;

Flow emit_equation(Run& run);

}  // namespace karvex
