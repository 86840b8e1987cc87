/*
 * Turns the numeric result of each file layer call into a Flow, so a caller only has to pass
 * run_stop on. Writes go through reported, which puts the unit and file name in the message; reads
 * reach it only on failure, with the verb that read_failure_verb picks. Body lines are written in
 * order, ended by rewind_body_lines and only then read back with read_body_line.
 */
#include "library/library_files.hpp"

namespace karvex {

Flow LibraryFiles::reported(int& unit, const char* name, std::string_view verb, int code) {
    if (code == 0) return Flow::go_on;
    messages_.write_file_error(unit, name, verb, code);
    return Flow::run_stop;
}

Flow LibraryFiles::write_body_line(std::string_view line) {
    return reported(units_.LUT, name_body_scratch, "writing", files_.write_line(units_.LUT, line));
}

// Both destinations take the same n for the same equation number, as scratch_header_record is
// d_header_record.
Flow LibraryFiles::write_header(Destination destination, long n, std::string_view record) {
    if (destination == Destination::library) return write_library_record(n, record);
    return reported(units_.LUE, name_header_scratch, "writing", files_.write_record(units_.LUE, n, record));
}

Flow LibraryFiles::write_library_record(long n, std::string_view record) {
    return reported(units_.LUD, name_library, "writing", files_.write_record(units_.LUD, n, record));
}

// The line and the end marker go to the file layer as two pieces, so no 82-character Record is
// built here.
Flow LibraryFiles::write_body_record(long n, std::string_view line) {
    return reported(units_.LUD, name_library, "writing", files_.write_record(units_.LUD, n, line, records::end_marker));
}

Flow LibraryFiles::read_record(int& unit, const char* name, long n, std::string_view& record) {
    if (const int code = files_.read_record_view(unit, n, record); code != 0) {
        return reported(unit, name, read_failure_verb(files_), code);
    }
    return Flow::go_on;
}

Flow LibraryFiles::read_library_record(long n, std::string_view& record) {
    return read_record(units_.LUD, name_library, n, record);
}

Flow LibraryFiles::read_scratch_header(long n, std::string_view& record) {
    return read_record(units_.LUE, name_header_scratch, n, record);
}

Flow LibraryFiles::rewind_body_lines() {
    return reported(units_.LUT, name_body_scratch, "writing", files_.end_and_rewind(units_.LUT));
}

Flow LibraryFiles::read_body_line(std::string_view& line, bool& ended) {
    int code = 0;
    LineRest rest;
    const ReadResult got = files_.read_line_view(units_.LUT, line, code, rest);
    // Set on every call, also to false on an error, so a caller tests the Flow first and `ended`
    // second.
    ended = got == ReadResult::end;
    if (got == ReadResult::error) return reported(units_.LUT, name_body_scratch, read_failure_verb(files_), code);
    return Flow::go_on;
}

Flow LibraryFiles::write_directory_line(std::string_view line) {
    return reported(units_.unit_directory, name_directory, "writing", files_.write_line(units_.unit_directory, line));
}

}  // namespace karvex
