// The unit variables of the file set: each file of a run is known by a small
// unit number. A value of 0 or less marks the file unavailable.
#pragma once

#include <string>

namespace karvex {

inline constexpr const char* name_error = "KARVEXQN.ERR";
inline constexpr const char* name_report = "KARVEXQN.REP";
inline constexpr const char* name_source = "KARVEXQN.DAT";
inline constexpr const char* name_library = "KARVEXQN.RPN";
inline constexpr const char* name_directory = "KARVEXQN.CTX";
inline constexpr const char* name_body_scratch = "TMP$FIL";
inline constexpr const char* name_header_scratch = "TMP$EQN";
inline constexpr const char* name_diag_marker = "DIAG.FIL";
inline constexpr const char* name_diag = "DIAG.LOG";
// The library and the directory copy stand under these names while the run
// writes them, and under their own only once the run has ended without an
// error: a run killed on the way never leaves a library under its name.
inline constexpr const char* name_library_work = "TMP$RPN";
inline constexpr const char* name_directory_work = "TMP$CTX";

inline constexpr int message_length = 80;

struct Units {
    int unit_input = 8;        // KARVEXQN.DAT
    int LUE = 9;               // TMP$EQN
    int LUD = 10;              // KARVEXQN.RPN
    int LUT = 11;              // TMP$FIL
    int unit_diag = 13;        // DIAG.LOG
    int unit_directory = 14;   // KARVEXQN.CTX
    int unit_error = 20;       // KARVEXQN.ERR
    int unit_report = 21;      // KARVEXQN.REP
    bool diag_enabled = false;
    std::string current_file_name;  // the file being worked on while opening
    std::string source_name = name_source;  // the name the source was found under
};

}  // namespace karvex
