// The eight files of a run: the opening phase, which removes an earlier
// run's outputs as it goes, and the closing sequence, which keeps or removes
// the library, the directory copy and the error file by the error count.
#pragma once

#include "io/file_layer.hpp"
#include "io/flow.hpp"
#include "io/messages.hpp"
#include "io/units.hpp"

namespace karvex {

// Opens the file set in its fixed order; on the first failure it reports
// through write_file_error and returns Flow::run_stop.
Flow open_file_set(FileLayer& files, Units& units, Messages& messages);

// Closes every file; keeps the outputs when no error was counted.
void close_file_set(FileLayer& files, Units& units, Messages& messages);

}  // namespace karvex
