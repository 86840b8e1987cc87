// Applying fixes to a source: the fixes chosen from its diagnostics, the
// text they make, shown as a unified diff or written in place of the source
// at once (a temporary file beside it, then a rename; its permissions kept).
#pragma once

#include <string>
#include <vector>

#include "karvex_lint/command_line.hpp"
#include "karvex_lint/diagnostic.hpp"
#include "karvex_lint/source_walk.hpp"

namespace karvex::lint {

// A fix chosen, with the line of its diagnostic.
struct ChosenFix {
    long line;
    Fix fix;
};

// Passes every diagnostic on, and keeps of each the first fix `mode` takes.
class FixCollector : public DiagnosticSink {
public:
    FixCollector(DiagnosticSink& next, FixMode mode) : next_(next), mode_(mode) {}
    void diagnostic(const std::string& path, const Diagnostic& d) override;
    std::vector<ChosenFix> take() { return std::move(chosen_); }

private:
    DiagnosticSink& next_;
    FixMode mode_;
    std::vector<ChosenFix> chosen_;
};

// The text with the fixes applied, in turn; a fix that touches columns an
// earlier one changed is left out (a second run applies it). `applied`
// receives those applied.
std::string apply_fixes(const std::string& text, const std::vector<ChosenFix>& fixes, std::vector<ChosenFix>& applied);

// The changes from `before` to `after` as a unified diff of `path`, three
// lines of context; empty when they are the same.
std::string unified_diff(const std::string& path, const std::string& before, const std::string& after);

// Replaces the file at `path` by `text` at once: written to a temporary
// file in its directory with its permissions, then renamed over it (over
// the file a link names, for a link). False with `error` set when it could
// not be done; the source is then as it was.
bool replace_file(const std::string& path, const std::string& text, std::string& error);

}  // namespace karvex::lint
