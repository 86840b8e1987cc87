/*
 * Wraps the file layer calls of a Run so that each returns true on code 0 and otherwise reports
 * the unit, file name and verb before returning false.
 */
#include "library/library_io.hpp"

#include "run/run.hpp"

namespace karvex {

namespace {

// False means the message is already written, so a caller only has to stop the run and must not
// report again.
bool reported(Run& run, int& unit, const char* name, const char* verb, int code) {
    if (code == 0) return true;
    run.messages.write_file_error(unit, name, verb, code);
    return false;
}

}  // namespace

bool write_body_line(Run& run, std::string_view line) {
    return reported(run, run.units.LUT, name_body_scratch, "writing", run.files.write_line(run.units.LUT, line));
}

bool write_record_or_report(Run& run, int& unit, const char* name, long record, std::string_view text) {
    return reported(run, unit, name, "writing", run.files.write_record(unit, record, text));
}

// A read hands the file's written records to the system first: a refusal
// there is a failed write.
bool read_record_or_report(Run& run, int& unit, const char* name, long record, std::string& text) {
    const int code = run.files.read_record(unit, record, text);
    if (code == 0) return true;
    // The verb is asked for only after the failure, since it depends on what the file layer was
    // doing then.
    run.messages.write_file_error(unit, name, read_failure_verb(run.files), code);
    return false;
}

bool write_directory_line(Run& run, std::string_view line) {
    return reported(run, run.units.unit_directory, name_directory, "writing",
                    run.files.write_line(run.units.unit_directory, line));
}

}  // namespace karvex
