// run_card_loop: reads KARVEXQN.DAT card by card, hands header cards to the
// header parser, statements to the expression compiler and the emitter.
#pragma once

#include "io/flow.hpp"

namespace karvex {

struct Run;

// Flow::go_on when the source was read to its end; Flow::run_stop when an
// error ended the run early.
Flow run_card_loop(Run& run);

}  // namespace karvex
