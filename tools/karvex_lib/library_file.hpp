// The runtime's library file for karvex-lib: one reader and one set of rules for both.
#pragma once

#include "runtime/library_file.hpp"

namespace karvex::libtool {
using namespace karvex::runtime;
}  // namespace karvex::libtool
