// compiler_main: one whole compilation in the current directory.
#pragma once

#include "io/flow.hpp"

namespace karvex {

class Platform;
class FileLayer;
struct Run;

// The road of one run: open the file set; the card loop; the library
// assembly when the source was read to its end; close the file set. The
// first stage that stops the run sends it straight to the closing, and so
// does an exception of the standard library, reported as an error.
void run_compiler(Run& run);
// The road up to the closing: Flow::run_stop when a stage stopped the run.
Flow run_to_closing(Run& run);

// One run on a state of its own, with the boxes shown on `platform` and every
// file operation made through `files`.
void compiler_main(Platform& platform, FileLayer& files);
void compiler_main(Platform& platform);

}  // namespace karvex
