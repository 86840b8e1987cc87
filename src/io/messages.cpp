#include "io/messages.hpp"

#include "text/fixed.hpp"

namespace karvex {

namespace {

// The longest text a box shows.
constexpr std::size_t box_limit = 299;

// The name without its trailing blanks and NUL characters.
std::string_view trimmed(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    return name;
}

}  // namespace

MessageLine file_error_line(std::string_view verb, std::string_view file_name, int code) {
    return message_line(
        MessageText().add(" Error ").add(verb).add(" ").add(trimmed(file_name)).add(".  Error code=").add_int(code, 6));
}

std::string_view read_failure_verb(const FileLayer& files) {
    return files.last_failure_was_write() ? "writing" : "reading";
}

Messages::Messages(FileLayer& files, Units& units, Platform& platform)
    : files_(files), units_(units), platform_(platform) {
    box_.reserve(box_limit);
}

void Messages::log(std::string_view line) {
    if (!units_.diag_enabled) return;
    if (int code = files_.write_line(units_.unit_diag, line); code != 0) {
        units_.diag_enabled = false;
        log_failure_ = code;
    }
}

void Messages::to_report(std::string_view line) {
    if (int code = files_.write_line(units_.unit_report, line); code != 0) {
        units_.unit_report = 0;
        report_failure_ = code;
    }
}

// Each failure is taken before it is reported, and its file is off by then,
// so reporting one never meets it again.
void Messages::report_write_failures() {
    while (log_failure_ != 0 || report_failure_ != 0) {
        if (log_failure_ != 0) {
            const int code = log_failure_;
            log_failure_ = 0;
            write_file_error(units_.unit_diag, name_diag, "writing", code);
        } else {
            const int code = report_failure_;
            report_failure_ = 0;
            write_file_error(units_.unit_report, name_report, "writing", code);
        }
    }
}

void Messages::diag_line(std::string_view text) {
    log(text);
    report_write_failures();
}

void Messages::flush_log_and_report() {
    for (;;) {
        if (units_.diag_enabled) {
            if (int code = files_.flush(units_.unit_diag); code != 0) {
                units_.diag_enabled = false;
                log_failure_ = code;
            }
        }
        if (units_.unit_report > 0) {
            if (int code = files_.flush(units_.unit_report); code != 0) {
                units_.unit_report = 0;
                report_failure_ = code;
            }
        }
        if (log_failure_ == 0 && report_failure_ == 0) return;
        report_write_failures();
    }
}

// Report a line: log copy, report, last_message; nothing when the report is
// unavailable.
void Messages::report_line(const MessageLine& line) {
    if (units_.unit_report <= 0) return;
    log(line);
    to_report(line);
    last_message = line;
}

// A note: the log copy and last_message do not depend on the report being
// available.
void Messages::write_note(std::string_view text) {
    last_message = text;
    log(last_message);
    if (units_.unit_report > 0) to_report(last_message);
    report_write_failures();
}

// Rewrite the error file with last_message and the line. When the error file
// fails, the line is shown, replaced by the failure line, which is shown too.
void Messages::rewrite_error_file(MessageLine& line) {
    int code = files_.open(units_.unit_error, name_error, OpenStatus::old_file, Organisation::sequential);
    if (code != 0) {
        units_.unit_error = 0;
        show_message(line, message_length);
        line = MessageText().add(" Error opening 'KARVEXQN.ERR'.  Error code=").add_int(code, 6);
        show_message(line, message_length);
        return;
    }
    int write_code = files_.write_line(units_.unit_error, last_message);
    if (write_code == 0) write_code = files_.write_line(units_.unit_error, line);
    code = files_.close(units_.unit_error, Disposition::keep);
    // The lines reach the system at the latest when the file is closed.
    const bool writing = write_code != 0 || (code != 0 && files_.last_failure_was_write());
    if (write_code != 0) code = write_code;
    if (code != 0) {
        units_.unit_error = 0;
        show_message(line, message_length);
        line = MessageText()
                   .add(writing ? " Error writing 'KARVEXQN.ERR'.  Error code=" : " Error closing 'KARVEXQN.ERR'.  Error code=")
                   .add_int(code, 6);
        show_message(line, message_length);
    }
}

void Messages::write_error(std::string_view text) {
    error_line_ = text;
    ++error_count;
    if (units_.unit_error > 0) rewrite_error_file(error_line_);
    report_line(error_line_);
    report_write_failures();
}

void Messages::write_file_error(int& unit, std::string_view file_name, std::string_view verb, int code) {
    ++error_count;
    file_line_ = file_error_line(verb, file_name, code);
    show_message(file_line_, message_length);
    if (unit == units_.unit_error) {
        units_.unit_error = 0;
        units_.unit_report = 0;
        return;
    }
    if (&unit == &units_.unit_report || unit == units_.unit_report) units_.unit_report = 0;
    if (units_.unit_error > 0) rewrite_error_file(file_line_);
    report_line(file_line_);
    report_write_failures();
}

// Shows the first `length` characters, fewer when a NUL comes first; a length
// of 300 or more shows the first 299.
void Messages::show_message(std::string_view text, std::size_t length) {
    if (length > box_limit) length = box_limit;
    box_.assign(text.substr(0, length));
    if (std::size_t nul = box_.find('\0'); nul != std::string::npos) box_.resize(nul);
    platform_.show_box(box_, caption_, BoxKind::error_at_focus);
}

}  // namespace karvex
