// The runtime's byte source for karvex-lib: one reader and one set of rules for both.
#pragma once

#include "runtime/byte_source.hpp"

namespace karvex::libtool {
using namespace karvex::runtime;
}  // namespace karvex::libtool
