#pragma once

namespace karvex {

// What a stage of the run tells its caller: carry on, or stop the run (the
// error that stops it has been reported and counted already). Every stage
// answers so, and no caller may drop the answer.
enum class [[nodiscard]] Flow { go_on, run_stop };

}  // namespace karvex
