// The library writer's file work through the file layer. A failed write or
// read of the library, the directory copy or a scratch file is reported as a
// file error ("writing" or "reading" and the file's name; a read that fails
// in handing the file's written records to the system is a failed write);
// the caller then stops the run, so a half-written library is never kept.
#pragma once

#include <string>
#include <string_view>

namespace karvex {

struct Run;

// One line to TMP$FIL.
bool write_body_line(Run& run, std::string_view line);
// One record to a direct file (the library or TMP$EQN).
bool write_record_or_report(Run& run, int& unit, const char* name, long record, std::string_view text);
bool read_record_or_report(Run& run, int& unit, const char* name, long record, std::string& text);
// One line to the directory copy.
bool write_directory_line(Run& run, std::string_view line);

}  // namespace karvex
