// The reporting routines: every note, error and failed file operation of a
// run goes through here to the report, the error file, the diagnostic log and
// the message boxes. Every line is made in storage the routines keep, so
// reporting allocates nothing.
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

    MessageLine last_message;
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
    // Hands the lines written to the log and the report to the system.
    void flush_log_and_report();

    // Shared steps, public for the tests.
    void rewrite_error_file(MessageLine& line);
    void report_line(const MessageLine& line);

private:
    // A write to the log or the report that the system refuses switches
    // that file off; the failure is reported as a failed write ("writing")
    // once the routine that met it is done with its own line.
    void log(std::string_view line);
    void to_report(std::string_view line);
    void report_write_failures();

    FileLayer& files_;
    Units& units_;
    Platform& platform_;
    MessageLine error_line_;   // the line of write_error
    MessageLine file_line_;    // the line of write_file_error
    std::string box_;          // the text of a box, with room for the longest
    const std::string caption_ = "Est Sys Msg";
    int log_failure_ = 0;
    int report_failure_ = 0;
};

// " Error <verb> <name>.  Error code=<code in 6>", blank-filled to 80.
MessageLine file_error_line(std::string_view verb, std::string_view file_name, int code);

// The verb of a failed read: "writing" when what failed was the handing
// over of the file's written bytes, which a read does first, else "reading".
std::string_view read_failure_verb(const FileLayer& files);

}  // namespace karvex
