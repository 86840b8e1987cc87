/*
 * Runs the lint from the command line to the exit status. The parsed command either answers at
 * once (help, version, names, language server) or goes on to lint each source in turn. A finding
 * of the walk passes through the fix collector when fixes are asked for, then through the
 * recorder, which may keep its baseline key, and on to the chosen output or to a sink that drops
 * it. Fixes are applied to a source only after its walk has ended, and the new baseline is written
 * after the last source. One source that fails does not stop those after it, but it decides the
 * exit status.
 */
#include "karvex_lint/tool.hpp"

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <fstream>
#include <iterator>

#include "expr/token_codes.hpp"
#include "karvex/version.hpp"
#include "karvex_lint/apply_fixes.hpp"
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

// Takes every diagnostic and shows none: the output of --dry-run is the
// diff alone.
class Silent : public DiagnosticSink {
public:
    void diagnostic(const std::string&, const Diagnostic&) override {}
};

// Passes every diagnostic on; keeps the baseline key of each for
// --write-baseline, and lists the suppression cards for --list-suppressions.
class Recorder : public DiagnosticSink {
public:
    Recorder(DiagnosticSink& next, bool keep_keys, std::ostream* suppressions)
        : next_(next), keys_(keep_keys), suppressions_(suppressions) {}
    void diagnostic(const std::string& path, const Diagnostic& d) override {
        if (keys_) keys.push_back(baseline_key(d));
        next_.diagnostic(path, d);
    }
    void suppression(const std::string& path, const Suppression& s) override {
        if (suppressions_ == nullptr) return;
        *suppressions_ << path << ":" << s.line << ": allows ";
        for (std::size_t i = 0; i < s.kinds.size(); ++i) *suppressions_ << (i > 0 ? "," : "") << s.kinds[i];
        *suppressions_ << " in " << s.equation << ": " << s.suppressed << (s.suppressed == 1 ? " warning" : " warnings")
                       << " not shown\n";
    }
    // Filled over all sources of the run, in the order found and with repeats; run_tool sorts it
    // in place before writing.
    std::vector<std::string> keys;

private:
    // Not owned: the sink must outlive the recorder, so run_tool declares it first.
    DiagnosticSink& next_;
    bool keys_;
    std::ostream* suppressions_;
};

// The words of a file, in upper case: the names of --known-names.
bool read_names(const std::string& path, std::set<std::string>& names) {
    std::ifstream in(path);
    if (!in) return false;
    std::string word;
    // Splits at any white space, so a line may hold several names; there is no comment syntax
    // here, unlike in a baseline.
    while (in >> word) {
        // toupper is undefined for a negative value other than EOF, which a plain char beyond
        // ASCII may be, hence the cast.
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.insert(word);
    }
    // Reaching the end sets the fail bit too, so only the bad bit tells a read error from a normal
    // end.
    return !in.bad();
}

// A baseline: one finding a line, its key; the same key as often as found.
bool read_baseline(const std::string& path, std::map<std::string, long>& baseline) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // A baseline saved with "\r\n" line ends would otherwise give keys that match no finding.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The value counts repeats: a key on three lines gets 3. Lines starting with '#' are
        // skipped, among them the heading that --write-baseline puts first.
        if (!line.empty() && line[0] != '#') ++baseline[line];
    }
    return !in.bad();
}

bool read_whole(const std::string& path, std::string& text) {
    // Binary, so that line ends reach the fixes as they are on disk and go back unchanged where no
    // fix touches them.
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
    // With nothing changed the source is not replaced at all.
    if (after == before) return true;
    std::string error;
    if (!replace_file(path, after, error)) {
        err << "karvex-lint: " << path << ": cannot replace: " << error << "\n";
        return false;
    }
    for (const ChosenFix& c : applied) err << path << ":" << c.line << ": fixed: " << c.fix.description << "\n";
    // Of 5 fixes with 3 applied, 2 are reported as left; this is no failure, and the function
    // still returns true.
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
    case Action::lsp:
        return lsp::run_language_server();
    case Action::lint:
        break;
    }
    std::vector<std::string> files = inv.files;
    if (files.empty()) files.push_back(FileLayer().resolve_case(name_source));
    LintOptions options = inv.options;
    if (!inv.known_names.empty() && !read_names(inv.known_names, options.known_names)) {
        err << "karvex-lint: " << inv.known_names << ": cannot read: " << std::strerror(errno) << "\n";
        return status_trouble;
    }
    std::map<std::string, long> baseline;
    if (!inv.baseline.empty()) {
        if (!read_baseline(inv.baseline, baseline)) {
            err << "karvex-lint: " << inv.baseline << ": cannot read: " << std::strerror(errno) << "\n";
            return status_trouble;
        }
        // One map serves all the sources, and options holds only a pointer to it, so it must live
        // until the loop is done.
        options.baseline = &baseline;
    }

    // With --dry-run the diff is the whole output, with --list-suppressions
    // the list.
    const bool diagnostics_shown = !inv.dry_run && !inv.list_suppressions;
    // Null when the diff or the list is the whole output; the uses below test for that.
    const std::unique_ptr<Output> output =
        diagnostics_shown ? make_output(inv.format, out, terminal.is_terminal && !terminal.no_color) : nullptr;
    Silent silent;
    // The cast gives both branches the common base type, since Output and Silent do not convert to
    // each other.
    Recorder recorder(output ? static_cast<DiagnosticSink&>(*output) : silent, !inv.write_baseline.empty(),
                      inv.list_suppressions ? &out : nullptr);
    DiagnosticSink& shown = recorder;
    Counts total;
    bool trouble = false;
    for (const std::string& path : files) {
        if (const std::string kind = not_regular_file(path); !kind.empty()) {
            trouble = true;
            err << "karvex-lint: " << path << ": cannot open: " << kind << "\n";
            continue;
        }
        // A new collector for each source keeps the fixes of one from being applied to another.
        FixCollector collector(shown, inv.fix);
        const FileResult r = lint_file(path, options, inv.fix == FixMode::none ? shown : collector);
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
    if (!inv.write_baseline.empty()) {
        std::string text = "# karvex-lint baseline: equation, kind, hash of the card's text\n";
        // Sorted, the file does not depend on the order of the sources; equal keys stay as
        // separate lines, which read_baseline counts.
        std::sort(recorder.keys.begin(), recorder.keys.end());
        for (const std::string& k : recorder.keys) text += k + "\n";
        std::string error;
        // Append mode creates a missing file but leaves an existing one whole until it is
        // replaced.
        std::ofstream created(inv.write_baseline, std::ios::app);  // so that a new file can be replaced
        created.close();
        if (!replace_file(inv.write_baseline, text, error)) {
            err << "karvex-lint: " << inv.write_baseline << ": cannot write: " << error << "\n";
            trouble = true;
        }
    }
    out.flush();
    // Trouble outranks findings: a run with errors and one unreadable source returns 2. With no
    // trouble, no errors and 3 warnings it returns 0, or 1 under --werror.
    if (trouble) return status_trouble;
    if (total.errors > 0 || (inv.werror && total.warnings > 0)) return status_errors;
    return status_clean;
}

}  // namespace karvex::lint
