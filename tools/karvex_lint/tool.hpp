// karvex-lint as a whole: the command line, each source in turn, the output
// and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace karvex::lint {

struct Terminal {
    bool is_terminal = false;  // standard output is one
    bool no_color = false;     // NO_COLOR is set (and not empty)
};

// The words after the program name; returns the exit status: 0 no error, 1
// errors (or warnings with --werror), 2 a usage error or a file that cannot
// be read.
int run_tool(const std::vector<std::string>& words, std::ostream& out, std::ostream& err, Terminal terminal);

}  // namespace karvex::lint
