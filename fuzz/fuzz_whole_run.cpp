// A whole run on an arbitrary source file. The input is KARVEXQN.DAT itself;
// each run starts in an emptied temporary directory (one per process), once
// without DIAG.FIL and once with it.
//
// Checked after every run: no message box (no file operation failed); no
// scratch file left; the report and the error file hold 80-character lines,
// the error file exactly two: the latest error and the line reported before
// it; a failed run (an error file on disk) kept neither the library nor the
// directory copy; a run without errors kept both, they pass the library
// consistency check and the library reader's (karvex-lib) check, and its
// report ends with the assembly note showing the control record's numbers;
// and the diagnostic log changes nothing else: both runs leave the same
// report, error file, library and directory copy.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_check.hpp"
#include "karvex_lib/check.hpp"
#include "karvex_lib/library_file.hpp"
#include "compiler/compiler_main.hpp"
#include "io/file_layer.hpp"
#include "support/library_check.hpp"
#include "support/recording.hpp"
#include "support/temp_dir.hpp"

namespace karvex {
namespace {

using fuzz::require;

struct Outputs {
    bool failed = false;
    std::string report, error_file, library, directory;
    bool library_kept = false, directory_kept = false;
};

void empty_directory(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) std::filesystem::remove_all(entry, ec);
}

// The 80-character lines of a file, each followed by the line end (a card's
// own characters, a carriage return say, may stand in them); `expected_count`
// of them when it is above 0.
std::vector<std::string> fixed_lines(const std::string& name, std::size_t expected_count,
                                     const std::string& line_end) {
    const std::string content = test::read_file(name);
    const std::size_t frame = 80 + line_end.size();
    require(content.size() % frame == 0, "80-character lines", name);
    if (expected_count > 0) require(content.size() / frame == expected_count, "line count", name);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < content.size(); at += frame) {
        require(content.compare(at + 80, line_end.size(), line_end) == 0, "80-character lines", name);
        lines.push_back(content.substr(at, 80));
    }
    return lines;
}

// The error file holds the latest error and the line reported just before
// it (80 blanks when there was none), as they stand in the report.
void check_error_file(const std::vector<std::string>& error_file, const std::vector<std::string>& report) {
    bool found = false;
    for (std::size_t i = 0; i < report.size() && !found; ++i) {
        found = report[i] == error_file[1] && (i == 0 ? std::string(80, ' ') : report[i - 1]) == error_file[0];
    }
    require(found, "the error file holds a reported error and the line before it", error_file[1]);
}

// The last line of a completed run's report is the assembly note, whose
// numbers are those of the control record.
void check_assembly_note(const std::vector<std::string>& report, const std::string& library) {
    const std::string caption = " Line equations - Max Values:";
    require(!report.empty() && report.back().compare(0, caption.size(), caption) == 0,
            "the assembly note ends the report");
    const std::string& note = report.back();
    require(note.substr(29, 10) == library.substr(0, 10) && note.substr(48, 10) == library.substr(10, 10),
            "the assembly note shows the control record's numbers", note);
}

Outputs run_once(const test::TempDir& dir, const std::string& source, bool diag) {
    empty_directory(dir.path());
    test::write_file("KARVEXQN.DAT", source);
    if (diag) test::write_file("DIAG.FIL", "");

    test::RecordingPlatform platform;
    FileLayer files;
    compiler_main(platform, files);

    require(platform.boxes.empty(), "no message box without a failing file operation",
            platform.boxes.empty() ? std::string() : platform.boxes.front().text);
    require(!test::file_exists("TMP$FIL") && !test::file_exists("TMP$EQN"), "no scratch file left");
    require(test::file_exists("KARVEXQN.REP"), "the report is left");
    require(test::file_exists("DIAG.LOG") == diag, "the diagnostic log exactly when DIAG.FIL is present");
    const std::vector<std::string> report = fixed_lines("KARVEXQN.REP", 0, files.line_end());

    Outputs out;
    out.failed = test::file_exists("KARVEXQN.ERR");
    out.library_kept = test::file_exists("KARVEXQN.RPN");
    out.directory_kept = test::file_exists("KARVEXQN.CTX");
    out.report = test::read_file("KARVEXQN.REP");
    if (out.failed) {
        check_error_file(fixed_lines("KARVEXQN.ERR", 2, files.line_end()), report);
        out.error_file = test::read_file("KARVEXQN.ERR");
        require(!out.library_kept && !out.directory_kept, "a failed run keeps no library and no directory copy");
        return out;
    }
    require(out.library_kept && out.directory_kept, "a run without errors keeps the library and the directory copy");
    out.library = test::read_file("KARVEXQN.RPN");
    out.directory = test::read_file("KARVEXQN.CTX");
    const std::string fault = test::library_fault(out.library, out.directory, files.line_end());
    require(fault.empty(), "the kept library is consistent", fault);
    libtool::MemoryBytes library_bytes(out.library);
    libtool::MemoryBytes directory_bytes(out.directory);
    const libtool::Library reader(library_bytes);
    const std::vector<libtool::Defect> defects = libtool::check_library(reader, &directory_bytes);
    require(defects.empty(), "the kept library passes the library reader's check",
            defects.empty() ? std::string() : std::to_string(defects.front().number) + ": " + defects.front().text);
    check_assembly_note(report, out.library);
    return out;
}

}  // namespace
}  // namespace karvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karvex;
    static test::TempDir dir;  // current directory for the whole process
    const std::string source(reinterpret_cast<const char*>(data), size);
    const Outputs plain = run_once(dir, source, false);
    const Outputs logged = run_once(dir, source, true);
    require(plain.failed == logged.failed && plain.report == logged.report && plain.error_file == logged.error_file &&
                plain.library == logged.library && plain.directory == logged.directory,
            "the diagnostic log changes no other output");
    return 0;
}
