// The lint's walk over one source: the card loop's road, card by card, with
// the compiler's own card rules, header card parser, expression compiler and
// checks of emission judging every error. Where the compiler would stop its
// run, the walk marks the error and takes up again at the next header card.
//
// It keeps what the current equation needs and the lines of the numbers
// seen (for the duplicate warning), never the whole source.
#pragma once

#include <array>
#include <string>

#include "karvex_lint/diagnostic.hpp"

namespace karvex::lint {

struct LintOptions {
    std::array<bool, warning_kind_count> enabled;  // by WarningKind
    LintOptions() { enabled.fill(true); }
    bool wants(WarningKind kind) const { return enabled[static_cast<std::size_t>(kind)]; }
};

// Where the diagnostics go, in the order they are found.
class DiagnosticSink {
public:
    virtual ~DiagnosticSink() = default;
    virtual void diagnostic(const std::string& path, const Diagnostic& d) = 0;
};

struct Counts {
    long errors = 0;
    long warnings = 0;
    long equations = 0;  // header cards accepted
    Counts& operator+=(const Counts& o) {
        errors += o.errors;
        warnings += o.warnings;
        equations += o.equations;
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

}  // namespace karvex::lint
