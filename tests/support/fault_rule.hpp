// Test support: which injected failures a run may meet without a word. Every
// other failed operation must be reported: shown in a box that names its
// file, and counted. Used by the fault sweep and the faulted-run fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "io/units.hpp"
#include "support/faulty_system_calls.hpp"
#include "support/recording.hpp"

namespace karvex::test {

// The failures the run's rules let pass in silence, each harmless: the open
// of the diagnostic log (the log is then left out), and, in the closing
// sequence, once every file the run keeps has been written out, a close, a
// removal, or the error file's open for its removal. `index` counts from 1
// over the run's calls; the closing sequence starts after `ops_before_close`
// of them.
inline bool may_fail_unreported(const FileOpRecord& op, std::size_t index, std::size_t ops_before_close) {
    if (op.op == FileOp::open && op.name == "DIAG.LOG" && index <= ops_before_close) return true;
    if (index <= ops_before_close) return false;
    return op.op == FileOp::close || op.op == FileOp::remove || (op.op == FileOp::open && op.name == "KARVEXQN.ERR");
}

// The name a run reports a file by: the library and its directory copy are
// written under working names and reported under their own.
inline std::string reported_name(const std::string& name) {
    if (name == name_library_work) return name_library;
    if (name == name_directory_work) return name_directory;
    return name;
}

// Whether a text names the file (by the name on disk or the one it is
// reported by) in the file-error line, or in an error-file failure line.
inline bool names_the_file(const std::string& text, const std::string& name) {
    for (const std::string& n : {name, reported_name(name)}) {
        if (text.find(" " + n + ".  Error code=") != std::string::npos ||
            text.find("'" + n + "'") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether a box names the file.
inline bool reported_in_a_box(const std::vector<Box>& boxes, const std::string& name) {
    for (const Box& box : boxes) {
        if (names_the_file(box.text, name)) return true;
    }
    return false;
}

}  // namespace karvex::test
