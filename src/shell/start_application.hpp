// start_application: everything the shell does between registering its
// window class and entering the message loop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "io/platform.hpp"

namespace karvex {

inline constexpr const char* usage_line = "KARVEX \".\\karvexqn.dat\" karvexqn.rpn karvexqn.ctx";

// The box of a run that finds another run working in the source's
// directory: the text is followed by the directory path.
inline constexpr const char* busy_caption = "Error locking directory";
inline constexpr const char* busy_text = "Another KarVex run is working in directory ";

// True only when the compiler has run. `compile` runs one compilation in the
// current directory (compiler_main in the programs). `source_path`, when
// given, is the source path as the caller typed it, in place of the one the
// argument text's quotes give.
bool start_application(Platform& platform, const std::string& argument_text,
                       const std::function<void(Platform&)>& compile,
                       const std::optional<std::string>& source_path = std::nullopt);

// probe_source_file: shows "Could not open file %s for reading" when the
// source path cannot be opened; the start goes on either way.
void probe_source_file(Platform& platform, const std::string& path);

}  // namespace karvex
