// The runtime's evaluate for karvex-lib: one reader and one set of rules for both.
#pragma once

#include "runtime/evaluate.hpp"

namespace karvex::libtool {
using namespace karvex::runtime;
}  // namespace karvex::libtool
