// The runtime's text lines for karvex-lib: one reader and one set of rules for both.
#pragma once

#include "runtime/text_lines.hpp"

namespace karvex::libtool {
using namespace karvex::runtime;
}  // namespace karvex::libtool
