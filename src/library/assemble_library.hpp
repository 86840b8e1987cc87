// assemble_library: at the end of the source, completes KARVEXQN.RPN (control
// record, not-used records, L header records, body records) and writes the
// directory copy KARVEXQN.CTX.
#pragma once

#include "io/flow.hpp"

namespace karvex {

struct Run;

Flow assemble_library(Run& run);

}  // namespace karvex
