#include "library/assemble_library.hpp"

#include "run/run.hpp"

namespace karvex {

// Placeholder until the library writer lands.
Flow assemble_library(Run& run) {
    (void)run;
    return Flow::go_on;
}

}  // namespace karvex
