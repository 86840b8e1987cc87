// Test support for karvex-lint: a source of cards linted from a temporary
// directory, its diagnostics kept.
#pragma once

#include <string>
#include <vector>

#include "karvex_lint/source_walk.hpp"
#include "support/temp_dir.hpp"

namespace karvex::lint::test {

class Collected : public DiagnosticSink {
public:
    std::vector<Diagnostic> all;
    void diagnostic(const std::string&, const Diagnostic& d) override { all.push_back(d); }
};

// The cards joined by "\n", each ended by one.
inline std::string source_of(const std::vector<std::string>& cards) {
    std::string text;
    for (const std::string& c : cards) text += c + "\n";
    return text;
}

// Lints `text` as the file KARVEXQN.DAT of a fresh temporary directory.
inline std::vector<Diagnostic> lint_text(const std::string& text, const LintOptions& options = LintOptions()) {
    karvex::test::TempDir dir;
    karvex::test::write_file("KARVEXQN.DAT", text);
    Collected collected;
    lint_file("KARVEXQN.DAT", options, collected);
    return collected.all;
}

}  // namespace karvex::lint::test
