// The reporting routines: every note, error and failed file operation of a
// run goes through here to the report, the error file, the diagnostic log and
// the message boxes.
#pragma once

#include <string>
#include <string_view>

#include "io/file_layer.hpp"
#include "io/platform.hpp"
#include "io/reporter.hpp"
#include "io/units.hpp"

namespace karvex {

class Messages : public Reporter {
public:
    Messages(FileLayer& files, Units& units, Platform& platform);

    std::string last_message = std::string(message_length, ' ');
    int error_count = 0;

    void write_note(std::string_view line) override;
    void write_error(std::string_view line) override;
    // A failed file operation: counted, shown in a box at once, then handled
    // like an error. `unit` is the unit variable of the failing file.
    void write_file_error(int& unit, std::string_view file_name, std::string_view verb, int code);
    // The modal box captioned "Est Sys Msg".
    void show_message(std::string_view text, std::size_t length);
    // A diagnostic line, straight to DIAG.LOG when the log is on.
    void diag_line(std::string_view text);

    // Shared steps, public for the tests.
    void rewrite_error_file(std::string& line);
    void report_line(const std::string& line);

private:
    FileLayer& files_;
    Units& units_;
    Platform& platform_;
};

// " Error <verb> <name>.  Error code=<code in 6>", blank-filled to 80.
std::string file_error_line(std::string_view verb, std::string_view file_name, int code);

}  // namespace karvex
