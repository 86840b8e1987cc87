// The command line of karvex-lib: the command, its arguments and options.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

enum class Command { check, list, show, eval, help };

struct Invocation {
    Command command = Command::help;
    std::string library = "KARVEXQN.RPN";
    bool json = false;
    bool all = false;
    std::vector<EquationId> ids;              // show: one or more; eval: one
    std::map<std::string, double> values;     // eval: NAME=VALUE, names in upper case
    std::string error;                        // a usage error; empty when the line is good
};

// The words after the program name. Options may stand anywhere.
Invocation parse_command_line(const std::vector<std::string>& words);

std::string usage_text();

}  // namespace karvex::libtool
