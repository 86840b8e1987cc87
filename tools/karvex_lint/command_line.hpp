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

// Which fixes are applied to the sources: none, those that keep every
// compiled code, those and the fixes of evident intent.
enum class FixMode { none, keeps_codes, intent };

struct Invocation {
    Action action = Action::lint;
    FixMode fix = FixMode::none;
    bool dry_run = false;            // the fixes shown as a unified diff, the sources left as they are
    bool list_suppressions = false;  // the suppression comment cards listed in place of the diagnostics
    std::string baseline;            // a baseline file to read: its findings are not shown
    std::string write_baseline;      // a baseline file to write with every finding
    std::string known_names;         // a file of names the loading program defines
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
