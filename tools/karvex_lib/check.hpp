// The runtime's check for karvex-lib: one reader and one set of rules for both.
#pragma once

#include "runtime/check.hpp"

namespace karvex::libtool {
using namespace karvex::runtime;
}  // namespace karvex::libtool
