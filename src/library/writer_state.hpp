// The library writer's state over the run: the running body offset, and
// which equation numbers have had their header record written.
#pragma once

#include <array>

#include "library/records.hpp"

namespace karvex {

struct WriterState {
    long body_offset = 1;        // next body record line, counted from 1
    int body_record_count = 0;   // lines of the equation just emitted, 3 to 5
    // Set when the header record of the number has been written: to the
    // library for a D equation, to TMP$EQN for an L equation. A number whose
    // header card had no expression card behind it stays clear.
    std::array<bool, records::last_equation_number + 1> d_written{};
    std::array<bool, records::last_equation_number + 1> l_written{};
};

}  // namespace karvex
