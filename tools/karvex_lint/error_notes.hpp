// What to do about an error of the compiler: a note under each message whose
// cause is common and whose text leaves it unclear.
#pragma once

#include <string>

#include "io/reporter.hpp"

namespace karvex::lint {

// The note for a message of `kind`, empty where the message says enough or
// the note needs the card (the walk writes those).
std::string what_to_do(MessageKind kind);

}  // namespace karvex::lint
