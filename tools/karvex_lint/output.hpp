// The three forms of karvex-lint's output: gcc-style text with the card and
// a caret, one JSON document, and SARIF 2.1.0. Each diagnostic is written as
// it is found; the summary closes the output.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "karvex_lint/source_walk.hpp"

namespace karvex::lint {

enum class Format { text, json, sarif };

class Output : public DiagnosticSink {
public:
    // The counts of every file linted, and how many files.
    virtual void finish(const Counts& total, int files) = 0;
};

// Colour (ANSI escapes) is for a terminal only.
std::unique_ptr<Output> make_output(Format format, std::ostream& out, bool colour);

// "N errors, M warnings in K equations", with singulars where they belong.
std::string summary_line(const Counts& total);

// A path as a URI reference: an absolute path as a file URI, every byte
// outside the unreserved characters and "/" percent-encoded.
std::string path_uri(const std::string& path);

}  // namespace karvex::lint
