// The library writer's running numbers, and which equation numbers have had
// their header record written this run.
#pragma once

#include <array>
#include <string>

#include "library/records.hpp"
#include "source/header_state.hpp"

namespace karvex {

struct WriterState {
    long body_offset = 1;        // next body record line, counted from 1
    int body_record_count = 0;   // lines of the equation just emitted, 3 to 5
    // Set when the header record of the number has been written: to the
    // library for a D equation, to TMP$EQN for an L equation. A used number
    // whose expression never came has its flag set in the number book but
    // not here.
    std::array<bool, highest_equation_number + 1> d_written{};
    std::array<bool, highest_equation_number + 1> l_written{};
    // The records of the equation being emitted, the records the assembly
    // writes and copies, and the diagnostic lines: made in storage kept for
    // the whole run, which has its room from the start.
    std::string symbol_line;
    records::BodyLines constant_lines;
    records::BodyLines code_lines;
    std::string header_line;
    std::string copy_buffer;
    std::string diag_text;

    WriterState() {
        for (std::string* s : {&symbol_line, &constant_lines.line[0], &constant_lines.line[1], &code_lines.line[0],
                               &code_lines.line[1], &header_line, &copy_buffer, &diag_text}) {
            s->reserve(records::record_width);
        }
    }
};

}  // namespace karvex
