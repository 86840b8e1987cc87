// The command line of karvex-lib: the command, its arguments and options.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "karvex_lib/library_file.hpp"

namespace karvex::libtool {

enum class Command { check, list, show, eval, diff, sweep, report, help, version };

// sweep: NAME=FROM:TO[:STEPS], the values from FROM to TO in equal steps,
// both ends included.
struct Range {
    std::string name;
    double from = 0;
    double to = 0;
    int steps = 11;
};
inline constexpr int default_steps = 11;
inline constexpr int most_steps = 10000;
// The points of a grid, both ranges' steps multiplied, and the curves of
// its chart.
inline constexpr int most_grid_points = 10000;
inline constexpr int most_curves = 12;

struct Invocation {
    Command command = Command::help;
    std::string library = "KARVEXQN.RPN";
    bool json = false;
    bool all = false;                         // list
    bool no_directory = false;                // check: the library without its directory copy
    bool csv = false;                         // sweep
    std::string svg;                          // sweep: the chart's file, empty for none
    std::vector<EquationId> ids;              // show: one or more; eval, sweep: one
    std::map<std::string, double> values;     // eval, sweep: NAME=VALUE, names in upper case
    Range range;                              // sweep
    std::optional<Range> grid;                // sweep: a second range, one curve for each of its values
    std::array<std::string, 2> libraries;     // diff: OLD and NEW
    int precision = 0;                        // eval, sweep: significant digits, 0 for the shortest exact text
    bool fluid_identity = false;              // eval, sweep: --fluid identity
    bool log = false;                         // sweep: the swept name on a logarithmic scale
    std::string html;                         // report: the page's file
    std::string source;                       // report: the source to lint, empty for none
    std::string error;                        // a usage error; empty when the line is good
};

// The words after the program name. Options may stand anywhere; --help and
// --version win over everything else.
Invocation parse_command_line(const std::vector<std::string>& words);

std::string usage_text();

// What a usage error prints: one line and where to find the help.
std::string usage_error_text(const std::string& error);

}  // namespace karvex::libtool
