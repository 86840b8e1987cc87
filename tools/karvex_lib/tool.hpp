// karvex-lib as a whole: reads the command line, the library and its
// directory copy, and runs one command.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace karvex::libtool {

// The words after the program name; returns the exit status.
int run_tool(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace karvex::libtool
