// assemble_library: at the end of the source, completes KARVEXQN.RPN (control
// record, not-used records, L header records, body records) and writes the
// directory copy KARVEXQN.CTX.
#pragma once

#include "io/flow.hpp"
#include "library/library_files.hpp"
#include "library/number_book.hpp"
#include "library/writer_state.hpp"

namespace karvex {

// Stops the run only when a write or read fails, which is reported first.
Flow assemble_library(const NumberBook& numbers, const WriterState& writer, LibraryFiles& files);

}  // namespace karvex
