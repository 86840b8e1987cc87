// What the card loop, the header parser and the expression compiler need of
// the reporting routines. The run's Messages provides it; tests record.
#pragma once

#include <string>
#include <string_view>

#include "text/fixed.hpp"

namespace karvex {

class Reporter {
public:
    virtual ~Reporter() = default;
    // A note or warning: report and log, not counted.
    virtual void write_note(std::string_view line) = 0;
    // An error: counted, rewrites the error file, report and log.
    virtual void write_error(std::string_view line) = 0;
};

// The message line: the text blank-filled (or cut) to 80 characters.
std::string message_line(std::string_view text);

// A message made without allocating; its filled() form is the message line.
using MessageText = FixedText<80>;

}  // namespace karvex
