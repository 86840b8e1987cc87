// The library writer's running numbers.
#pragma once

namespace karvex {

struct WriterState {
    long body_offset = 1;        // next body record line, counted from 1
    int body_record_count = 0;   // lines of the equation just emitted, 3 to 5
};

}  // namespace karvex
