#include "source/card_loop.hpp"

#include "run/run.hpp"

namespace karvex {

// Placeholder until the card loop lands: reads nothing.
Flow run_card_loop(Run& run) {
    (void)run;
    return Flow::go_on;
}

}  // namespace karvex
