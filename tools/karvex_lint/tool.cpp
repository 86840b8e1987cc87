#include "karvex_lint/tool.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "expr/token_codes.hpp"
#include "karvex/version.hpp"
#include "karvex_lint/apply_fixes.hpp"
#include "karvex_lint/command_line.hpp"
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

// Takes every diagnostic and shows none: the output of --dry-run is the
// diff alone.
class Silent : public DiagnosticSink {
public:
    void diagnostic(const std::string&, const Diagnostic&) override {}
};

bool read_whole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The fixes of one source linted: shown as a diff, or written in place of
// the source, each listed on the error stream as it is applied. False when
// the source could not be read again or replaced.
bool fix_source(const std::string& path, const Invocation& inv, std::vector<ChosenFix> fixes, std::ostream& out,
                std::ostream& err) {
    std::string before;
    if (!read_whole(path, before)) {
        err << "karvex-lint: " << path << ": cannot read to fix: " << std::strerror(errno) << "\n";
        return false;
    }
    std::vector<ChosenFix> applied;
    const std::string after = apply_fixes(before, fixes, applied);
    if (inv.dry_run) {
        out << unified_diff(path, before, after);
        return true;
    }
    if (after == before) return true;
    std::string error;
    if (!replace_file(path, after, error)) {
        err << "karvex-lint: " << path << ": cannot replace: " << error << "\n";
        return false;
    }
    for (const ChosenFix& c : applied) err << path << ":" << c.line << ": fixed: " << c.fix.description << "\n";
    if (applied.size() < fixes.size()) {
        err << path << ": " << fixes.size() - applied.size()
            << " fixes left for another run: they change columns a fix before them changed\n";
    }
    return true;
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
    case Action::lint:
        break;
    }
    std::vector<std::string> files = inv.files;
    if (files.empty()) files.push_back(FileLayer().resolve_case(name_source));

    // With --dry-run the diff is the whole output.
    const std::unique_ptr<Output> output =
        inv.dry_run ? nullptr : make_output(inv.format, out, terminal.is_terminal && !terminal.no_color);
    Silent silent;
    DiagnosticSink& shown = output ? static_cast<DiagnosticSink&>(*output) : silent;
    Counts total;
    bool trouble = false;
    for (const std::string& path : files) {
        if (const std::string kind = not_regular_file(path); !kind.empty()) {
            trouble = true;
            err << "karvex-lint: " << path << ": cannot open: " << kind << "\n";
            continue;
        }
        FixCollector collector(shown, inv.fix);
        const FileResult r = lint_file(path, inv.options, inv.fix == FixMode::none ? shown : collector);
        total += r.counts;
        if (inv.fix != FixMode::none && r.outcome == FileOutcome::linted &&
            !fix_source(path, inv, collector.take(), out, err)) {
            trouble = true;
        }
        if (r.outcome != FileOutcome::linted) {
            trouble = true;
            err << "karvex-lint: " << path << ": cannot " << (r.outcome == FileOutcome::cannot_open ? "open" : "read")
                << ": " << std::strerror(r.code) << "\n";
        }
    }
    if (output) output->finish(total, static_cast<int>(files.size()));
    out.flush();
    if (trouble) return status_trouble;
    if (total.errors > 0 || (inv.werror && total.warnings > 0)) return status_errors;
    return status_clean;
}

}  // namespace karvex::lint
