#include "library/emit_equation.hpp"

#include "run/run.hpp"

namespace karvex {

// Placeholder until the library writer lands.
Flow emit_equation(Run& run) {
    (void)run;
    return Flow::go_on;
}

}  // namespace karvex
