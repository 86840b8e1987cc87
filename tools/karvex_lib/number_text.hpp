// The runtime's number text for karvex-lib: one reader and one set of rules for both.
#pragma once

#include "runtime/number_text.hpp"

namespace karvex::libtool {
using namespace karvex::runtime;
}  // namespace karvex::libtool
