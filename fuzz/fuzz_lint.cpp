// karvex-lint on an arbitrary source, beside a whole run of the compiler on
// the same file. Checked: the lint ends normally; it reports an error
// exactly when the run does; its errors up to the first one marked as
// stopping the compiler are the run's error lines in KARVEXQN.REP, in order
// (an undecodable card's message followed by the card itself), and its
// unknown-symbol warnings up to there are the run's; every diagnostic
// stands at a line of the source and a column of a card (81 for text past
// column 80).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_check.hpp"
#include "compiler/compiler_main.hpp"
#include "io/file_layer.hpp"
#include "karvex_lint/source_walk.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using fuzz::require;

class Collected : public lint::DiagnosticSink {
public:
    std::vector<lint::Diagnostic> all;
    void diagnostic(const std::string&, const lint::Diagnostic& d) override { all.push_back(d); }
};

std::string trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

bool starts_with(const std::string& line, const std::string& lead) { return line.compare(0, lead.size(), lead) == 0; }

// The source's lines as the file layer reads them, for the card an
// undecodable message names.
std::vector<std::string> source_lines() {
    std::vector<std::string> lines;
    FileLayer files;
    if (files.open(8, "KARVEXQN.DAT", OpenStatus::old_file, Organisation::sequential, 0, Access::read_via_link) != 0)
        return lines;
    std::string line;
    int code = 0;
    while (files.read_line(8, line, code) == ReadResult::ok) lines.push_back(line);
    return lines;
}

void empty_directory(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) std::filesystem::remove_all(entry, ec);
}

}  // namespace
}  // namespace karvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karvex;
    static test::TempDir dir;  // current directory for the whole process
    empty_directory(dir.path());
    test::write_file("KARVEXQN.DAT", std::string(reinterpret_cast<const char*>(data), size));

    Collected lint_out;
    const lint::FileResult result = lint::lint_file("KARVEXQN.DAT", lint::LintOptions(), lint_out);
    require(result.outcome == lint::FileOutcome::linted, "the lint reads the source");
    const std::vector<std::string> lines = source_lines();
    for (const lint::Diagnostic& d : lint_out.all) {
        require(d.line >= 1 && d.line <= static_cast<long>(lines.size()), "a diagnostic stands at a line of the source");
        require(d.column >= 1 && d.column <= 81, "a diagnostic stands at a column of a card");
    }

    test::RecordingPlatform platform;
    FileLayer files;
    compiler_main(platform, files);
    const bool failed = test::file_exists("KARVEXQN.ERR");
    // The report's 80-character lines, each followed by the line end (a card
    // shown in it may hold any byte). The line after the undecodable
    // caption is the card itself, an error whatever it starts with.
    std::vector<std::string> compiler_errors, compiler_warnings;
    const std::string report = test::read_file("KARVEXQN.REP");
    const std::size_t frame = 80 + files.line_end().size();
    bool card_follows = false;
    for (std::size_t at = 0; at + frame <= report.size(); at += frame) {
        const std::string line = report.substr(at, 80);
        if (!card_follows && starts_with(line, " Warning--SYMBOL: ")) {
            compiler_warnings.push_back(trimmed(line));
        } else if (card_follows || (!starts_with(line, " Processing: ") &&
                                    !starts_with(line, " Line equations - Max Values:"))) {
            compiler_errors.push_back(trimmed(line));
        }
        card_follows = !card_follows && line == " ***ERROR*** Decoding the following line:" + std::string(39, ' ');
    }

    require((result.counts.errors > 0) == failed, "the lint reports an error exactly when the run does");
    std::vector<std::string> lint_errors, lint_warnings;
    for (const lint::Diagnostic& d : lint_out.all) {
        if (d.severity == lint::Severity::error) {
            lint_errors.push_back(d.message);
            if (d.message == "***ERROR*** Decoding the following line:") {
                lint_errors.push_back(trimmed(lines[static_cast<std::size_t>(d.line - 1)].substr(0, 80)));
            }
        } else if (d.kind == "unknown-symbol") {
            lint_warnings.push_back(d.message.substr(0, d.message.find("; did you mean ")));
        }
        if (d.compiler_stops) break;
    }
    require(lint_errors == compiler_errors, "the lint's errors up to the stop are the run's",
            lint_errors.empty() ? std::string("(none)") : lint_errors.front());
    require(lint_warnings == compiler_warnings, "the lint's unknown-symbol warnings up to the stop are the run's");
    return 0;
}
