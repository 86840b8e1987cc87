#pragma once

namespace karvex {

// What a step of the run tells its caller: carry on, or stop the run (the
// error that stops it has been reported and counted already).
enum class Flow { go_on, run_stop };

}  // namespace karvex
