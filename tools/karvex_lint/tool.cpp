#include "karvex_lint/tool.hpp"

#include <cstring>

#include "expr/token_codes.hpp"
#include "karvex/version.hpp"
#include "karvex_lint/command_line.hpp"
#include "karvex_lint/lsp/server.hpp"
#include "karvex_lint/output.hpp"
#include "karvex_lint/regular_file.hpp"
#include "karvex_lint/source_walk.hpp"
#include "io/file_layer.hpp"
#include "io/units.hpp"

namespace karvex::lint {

namespace {

constexpr int status_clean = 0;
constexpr int status_errors = 1;
constexpr int status_trouble = 2;

std::string names_text() {
    std::string text;
    for (std::string_view n : symbol_table) text += "symbol " + std::string(n) + "\n";
    for (std::string_view n : function_table) text += "function " + std::string(n) + "\n";
    for (std::string_view n : fluid_table) text += "fluid " + std::string(n) + ":\n";
    return text;
}

}  // namespace

int run_tool(const std::vector<std::string>& words, std::ostream& out, std::ostream& err, Terminal terminal) {
    const Invocation inv = parse_command_line(words);
    if (!inv.error.empty()) {
        err << "karvex-lint: " << inv.error << ". Try 'karvex-lint --help'.\n";
        return status_trouble;
    }
    switch (inv.action) {
    case Action::help:
        out << usage_text();
        return status_clean;
    case Action::version:
        out << "karvex-lint " << project_version << "\n";
        return status_clean;
    case Action::list_names:
        out << names_text();
        return status_clean;
    case Action::lsp:
        return lsp::run_language_server();
    case Action::lint:
        break;
    }
    std::vector<std::string> files = inv.files;
    if (files.empty()) files.push_back(FileLayer().resolve_case(name_source));

    const std::unique_ptr<Output> output =
        make_output(inv.format, out, terminal.is_terminal && !terminal.no_color);
    Counts total;
    bool trouble = false;
    for (const std::string& path : files) {
        if (const std::string kind = not_regular_file(path); !kind.empty()) {
            trouble = true;
            err << "karvex-lint: " << path << ": cannot open: " << kind << "\n";
            continue;
        }
        const FileResult r = lint_file(path, inv.options, *output);
        total += r.counts;
        if (r.outcome != FileOutcome::linted) {
            trouble = true;
            err << "karvex-lint: " << path << ": cannot " << (r.outcome == FileOutcome::cannot_open ? "open" : "read")
                << ": " << std::strerror(r.code) << "\n";
        }
    }
    output->finish(total, static_cast<int>(files.size()));
    out.flush();
    if (trouble) return status_trouble;
    if (total.errors > 0 || (inv.werror && total.warnings > 0)) return status_errors;
    return status_clean;
}

}  // namespace karvex::lint
