// The command line of karvex-lint:
//   karvex-lint [--format text|json|sarif] [--werror] [-Wno-KIND] [FILE...]
//   karvex-lint --list-names | --lsp | --version | --help
#pragma once

#include <string>
#include <vector>

#include "karvex_lint/output.hpp"
#include "karvex_lint/source_walk.hpp"

namespace karvex::lint {

enum class Action { lint, list_names, version, help, lsp };

struct Invocation {
    Action action = Action::lint;
    Format format = Format::text;
    bool werror = false;
    LintOptions options;
    std::vector<std::string> files;  // empty: the default source
    std::string error;               // a usage error, one line; empty when the line is good
};

// The words after the program name.
Invocation parse_command_line(const std::vector<std::string>& words);

std::string usage_text();

}  // namespace karvex::lint
