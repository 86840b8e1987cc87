// start_application: everything the shell does between registering its
// window class and entering the message loop.
#pragma once

#include <functional>
#include <string>

#include "io/platform.hpp"

namespace karvex {

inline constexpr const char* usage_line = "KARVEX \".\\karvexqn.dat\" karvexqn.rpn karvexqn.ctx";

// True only when the compiler has run. `compile` runs one compilation in the
// current directory (compiler_main in the programs).
bool start_application(Platform& platform, const std::string& argument_text,
                       const std::function<void(Platform&)>& compile);

// probe_source_file: shows "Could not open file %s for reading" when the
// source path cannot be opened; the start goes on either way.
void probe_source_file(Platform& platform, const std::string& path);

}  // namespace karvex
