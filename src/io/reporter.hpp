// What the card loop, the header parser and the expression compiler need of
// the reporting routines. The run's Messages provides it; tests record.
#pragma once

#include <string_view>

#include "io/units.hpp"
#include "text/fixed_text.hpp"

namespace karvex {

class Reporter {
public:
    virtual ~Reporter() = default;
    // A note or warning: report and log, not counted.
    virtual void write_note(std::string_view line) = 0;
    // An error: counted, rewrites the error file, report and log.
    virtual void write_error(std::string_view line) = 0;
    // The same for a message about the character at `position` (from 1) of
    // the statement text. The run's files have no place for it; a reporter
    // that shows where a message stands takes it.
    virtual void write_note_at(std::string_view line, int position) {
        static_cast<void>(position);
        write_note(line);
    }
    virtual void write_error_at(std::string_view line, int position) {
        static_cast<void>(position);
        write_error(line);
    }
};

// The message line: a message blank-filled (or cut) to 80 characters.
using MessageLine = Fixed<message_length>;
inline MessageLine message_line(std::string_view text) { return MessageLine(text); }

// A message made of pieces without allocating; its message line is
// message_line(text).
using MessageText = BoundedText<message_length>;

}  // namespace karvex
