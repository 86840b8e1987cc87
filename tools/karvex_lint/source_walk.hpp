// The lint's walk over one source: the card loop's road, card by card, with
// the compiler's own card rules, header card parser, expression compiler and
// checks of emission judging every error. Where the compiler would stop its
// run, the walk marks the error and takes up again at the next header card.
//
// It keeps what the current equation needs and the lines of the numbers
// seen (for the duplicate warning), never the whole source.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_layer.hpp"

#include "karvex_lint/diagnostic.hpp"

namespace karvex::lint {

struct LintOptions {
    std::array<bool, warning_kind_count> enabled;  // by WarningKind
    // Names the program that loads the library defines: no unknown-symbol
    // warning for them (in upper case, as the compiler writes names).
    std::set<std::string> known_names;
    // Findings already known, by baseline_key, each as often as it was
    // found: those are not shown. Null for none.
    std::map<std::string, long>* baseline = nullptr;
    LintOptions() { enabled.fill(true); }
    bool wants(WarningKind kind) const { return enabled[static_cast<std::size_t>(kind)]; }
};

// A suppression comment card ("*LINT ALLOW KIND..." before an equation's
// header card), as --list-suppressions shows it.
struct Suppression {
    long line = 0;
    std::string equation;            // the equation it is for, "-" when no header card follows
    std::vector<std::string> kinds;  // as written
    long suppressed = 0;             // the warnings it kept from being shown
};

// Where the diagnostics go, in the order they are found.
class DiagnosticSink {
public:
    virtual ~DiagnosticSink() = default;
    virtual void diagnostic(const std::string& path, const Diagnostic& d) = 0;
    // A suppression comment card, once its equation is walked.
    virtual void suppression(const std::string& path, const Suppression& s) {
        static_cast<void>(path);
        static_cast<void>(s);
    }
};

struct Counts {
    long errors = 0;
    long warnings = 0;
    long equations = 0;                      // header cards accepted
    std::array<long, kind_count> by_kind{};  // by kind_index
    long baselined = 0;                      // findings the baseline held, not shown
    Counts& operator+=(const Counts& o) {
        errors += o.errors;
        warnings += o.warnings;
        equations += o.equations;
        for (std::size_t k = 0; k < by_kind.size(); ++k) by_kind[k] += o.by_kind[k];
        baselined += o.baselined;
        return *this;
    }
};

enum class FileOutcome { linted, cannot_open, cannot_read };

struct FileResult {
    FileOutcome outcome = FileOutcome::linted;
    int code = 0;  // the system's error code when the file could not be opened or read
    Counts counts;
};

// Lints the source at `path`; nothing is written to disk.
FileResult lint_file(const std::string& path, const LintOptions& options, DiagnosticSink& sink);

// Lints a source held in memory (an editor's open text) as lint_file lints
// the same bytes on disk; `path` names it in the diagnostics.
FileResult lint_text(std::string_view text, const std::string& path, const LintOptions& options, DiagnosticSink& sink);

// The next line of `text` from byte `at` as the file layer reads a file: a
// "\n" ends it, a "\r" just before its end belongs to the line end, the first
// 80 characters are kept in `line` and of the rest only what `rest` tells.
// False at the end of the text.
bool read_text_line(std::string_view text, std::size_t& at, std::string& line, LineRest& rest);

}  // namespace karvex::lint
