#include "io/messages.hpp"

#include "text/fixed.hpp"

namespace karvex {

std::string message_line(std::string_view text) { return pad(text, message_length); }

std::string file_error_line(std::string_view verb, std::string_view file_name, int code) {
    std::string line = " Error ";
    line += verb;
    line += ' ';
    line += trim_right(file_name);
    line += ".  Error code=";
    line += int_field(code, 6);
    return message_line(line);
}

Messages::Messages(FileLayer& files, Units& units, Platform& platform)
    : files_(files), units_(units), platform_(platform) {}

void Messages::diag_line(std::string_view text) {
    if (units_.diag_enabled) files_.write_line(units_.unit_diag, text);
}

// Report a line: log copy, report, last_message; nothing when the report is
// unavailable.
void Messages::report_line(const std::string& line) {
    if (units_.unit_report <= 0) return;
    diag_line(line);
    files_.write_line(units_.unit_report, line);
    last_message = line;
}

// A note: the log copy and last_message do not depend on the report being
// available.
void Messages::write_note(std::string_view text) {
    // The line is made in last_message's own storage: a note is written for
    // every header card, so it costs no allocation.
    last_message.assign(text.substr(0, message_length));
    last_message.resize(message_length, ' ');
    diag_line(last_message);
    if (units_.unit_report > 0) files_.write_line(units_.unit_report, last_message);
}

// Rewrite the error file with last_message and the line. When the error file
// fails, the line is shown, replaced by the failure line, which is shown too.
void Messages::rewrite_error_file(std::string& line) {
    int code = files_.open(units_.unit_error, name_error, OpenStatus::old_file, Organisation::sequential);
    if (code != 0) {
        units_.unit_error = 0;
        show_message(line, message_length);
        line = message_line(" Error opening 'KARVEXQN.ERR'.  Error code=" + int_field(code, 6));
        show_message(line, message_length);
        return;
    }
    files_.write_line(units_.unit_error, last_message);
    files_.write_line(units_.unit_error, line);
    code = files_.close(units_.unit_error, Disposition::keep);
    if (code != 0) {
        units_.unit_error = 0;
        show_message(line, message_length);
        line = message_line(" Error closing 'KARVEXQN.ERR'.  Error code=" + int_field(code, 6));
        show_message(line, message_length);
    }
}

void Messages::write_error(std::string_view text) {
    std::string line = message_line(text);
    ++error_count;
    if (units_.unit_error > 0) rewrite_error_file(line);
    report_line(line);
}

void Messages::write_file_error(int& unit, std::string_view file_name, std::string_view verb, int code) {
    ++error_count;
    std::string line = file_error_line(verb, file_name, code);
    show_message(line, message_length);
    if (unit == units_.unit_error) {
        units_.unit_error = 0;
        units_.unit_report = 0;
        return;
    }
    if (&unit == &units_.unit_report || unit == units_.unit_report) units_.unit_report = 0;
    if (units_.unit_error > 0) rewrite_error_file(line);
    report_line(line);
}

// Shows the first `length` characters, fewer when a NUL comes first; a length
// of 300 or more shows the first 299.
void Messages::show_message(std::string_view text, std::size_t length) {
    if (length >= 300) length = 299;
    std::string shown(text.substr(0, length));
    std::size_t nul = shown.find('\0');
    if (nul != std::string::npos) shown.resize(nul);
    platform_.show_box(shown, "Est Sys Msg", BoxKind::error_at_focus);
}

}  // namespace karvex
