#include "compiler/file_set.hpp"

#include "library/records.hpp"

namespace karvex {

namespace {

// What a killed run left under the name a file is written under before it
// is put under its own, removed (the name itself, when it is a link).
Flow remove_leftover(FileLayer& files, Units& u, Messages& messages, int& unit, const char* work_name) {
    if (!files.is_link(work_name) && !files.exists(work_name)) return Flow::go_on;
    if (int code = files.remove(work_name); code != 0) {
        u.current_file_name = work_name;
        messages.write_file_error(unit, u.current_file_name, "deleting", code);
        return Flow::run_stop;
    }
    return Flow::go_on;
}

// Replace a file: remove an existing one (open "OLD", close "DELETE"), then
// create it "NEW", under `work_name` when one is given (the file goes under
// its own name at the end of the run). A link under the name is removed
// itself, its target untouched, and the creation fails when anything stands
// under the name by then: no file is ever written through a link. Every
// failure is reported with its verb.
Flow replace(FileLayer& files, Units& u, Messages& messages, int& unit, const char* name, Organisation org,
             int length, const char* work_name = nullptr) {
    u.current_file_name = name;
    if (files.is_link(name)) {
        if (int code = files.remove(name); code != 0) {
            messages.write_file_error(unit, u.current_file_name, "deleting", code);
            return Flow::run_stop;
        }
    } else if (files.exists(name)) {
        // Opened only to be removed: reading is all it needs.
        if (int code = files.open(unit, name, OpenStatus::old_file, org, length, Access::read); code != 0) {
            messages.write_file_error(unit, u.current_file_name, "openning", code);
            return Flow::run_stop;
        }
        if (int code = files.close(unit, Disposition::remove); code != 0) {
            messages.write_file_error(unit, u.current_file_name, "deleting", code);
            return Flow::run_stop;
        }
    }
    if (work_name != nullptr && remove_leftover(files, u, messages, unit, work_name) == Flow::run_stop) {
        return Flow::run_stop;
    }
    if (int code = files.open(unit, work_name != nullptr ? work_name : name, OpenStatus::new_file, org, length);
        code != 0) {
        messages.write_file_error(unit, u.current_file_name, "creating", code);
        return Flow::run_stop;
    }
    return Flow::go_on;
}

// A scratch file is opened for reading and writing, created when absent; a
// link under its name is refused.
Flow open_scratch(FileLayer& files, Units& u, Messages& messages, int& unit, const char* name, Organisation org,
                  int length) {
    u.current_file_name = name;
    if (int code = files.open(unit, name, OpenStatus::unknown, org, length); code != 0) {
        messages.write_file_error(unit, u.current_file_name, "accessing", code);
        return Flow::run_stop;
    }
    return Flow::go_on;
}

// Close an output of a failed run with "DELETE". When the file cannot be
// removed it is emptied instead, so that nothing that looks like a complete
// library or directory copy stays behind a failed run. Nothing is reported.
void discard(FileLayer& files, int unit, const char* work_name) {
    if (files.close(unit, Disposition::remove) == 0 || !files.exists(work_name)) return;
    if (files.open(unit, work_name, OpenStatus::old_file, Organisation::sequential, 0, Access::read_write) != 0) return;
    files.end_and_rewind(unit);
    files.close(unit, Disposition::keep);
}

// The library and the directory copy, written out and closed, go under their
// names, each in one rename: the directory copy first, the library last, so
// that a library under its name always has its copy beside it. A rename that
// fails is reported as the failed creation of its file, and nothing this run
// wrote stays under either name.
void put_under_names(FileLayer& files, Units& u, Messages& messages) {
    files.close(u.LUD, Disposition::keep);
    files.close(u.unit_directory, Disposition::keep);
    if (int code = files.rename(name_directory_work, name_directory); code != 0) {
        messages.write_file_error(u.unit_directory, name_directory, "creating", code);
        files.remove(name_directory_work);
        files.remove(name_library_work);
    } else if (int code2 = files.rename(name_library_work, name_library); code2 != 0) {
        messages.write_file_error(u.LUD, name_library, "creating", code2);
        files.remove(name_directory);
        files.remove(name_library_work);
    }
}

// The empty error file made at the start of the run goes; when it cannot be
// opened for that (no handle left, say), its name is removed all the same.
void remove_error_file(FileLayer& files, Units& u) {
    if (files.open(u.unit_error, name_error, OpenStatus::old_file, Organisation::sequential, 0, Access::read) != 0) {
        files.remove(name_error);
    }
    files.close(u.unit_error, Disposition::remove);
}

}  // namespace

Flow open_file_set(FileLayer& files, Units& u, Messages& messages) {
    const auto stops = [](Flow flow) { return flow == Flow::run_stop; };
    constexpr int record_length = records::record_width;

    // 1. The error file, replaced by a new empty file closed at once.
    if (stops(replace(files, u, messages, u.unit_error, name_error, Organisation::sequential, 0)))
        return Flow::run_stop;
    if (int code = files.close(u.unit_error, Disposition::keep); code != 0) {
        messages.write_file_error(u.unit_error, u.current_file_name, "closing", code);
        return Flow::run_stop;
    }
    // 2. The report, open for the whole run.
    if (stops(replace(files, u, messages, u.unit_report, name_report, Organisation::sequential, 0)))
        return Flow::run_stop;
    // 3. The source, opened for reading only. On a file system whose names
    // are case-sensitive the one file that matches the name without regard
    // to case is taken. It may be a link: the run never writes it.
    u.current_file_name = name_source;
    u.source_name = files.resolve_case(name_source);
    if (int code = files.open(u.unit_input, u.source_name, OpenStatus::old_file, Organisation::sequential, 0,
                              Access::read_via_link);
        code != 0) {
        messages.write_file_error(u.unit_input, u.current_file_name, "openning", code);
        return Flow::run_stop;
    }
    // 4. and 5. The library and the directory copy.
    if (stops(replace(files, u, messages, u.LUD, name_library, Organisation::direct, record_length,
                      name_library_work)))
        return Flow::run_stop;
    if (stops(replace(files, u, messages, u.unit_directory, name_directory, Organisation::sequential, 0,
                      name_directory_work)))
        return Flow::run_stop;
    // 6. and 7. The scratch files, reused when an interrupted run left them.
    if (stops(open_scratch(files, u, messages, u.LUT, name_body_scratch, Organisation::sequential, 0)))
        return Flow::run_stop;
    if (stops(open_scratch(files, u, messages, u.LUE, name_header_scratch, Organisation::direct, record_length)))
        return Flow::run_stop;
    // 8. The diagnostic log, only when the marker file is present; a failure
    // (a link under its name among them) leaves the log off and is not
    // reported.
    if (files.exists(name_diag_marker)) {
        if (files.open(u.unit_diag, name_diag, OpenStatus::unknown, Organisation::sequential) == 0) {
            u.diag_enabled = true;
        }
    }
    return Flow::go_on;
}

void close_file_set(FileLayer& files, Units& u, Messages& messages) {
    // The files the run keeps are written out before the outputs are kept
    // or removed: a refusal is a failed write, reported and counted. The log
    // and the report first, since a failure of either is reported in the
    // report and the error file.
    messages.flush_log_and_report();
    if (messages.error_count <= 0) {
        // The library and the directory copy are kept only once their last
        // bytes are known to be on disk.
        if (int code = files.flush(u.LUD); code != 0) {
            messages.write_file_error(u.LUD, name_library, "writing", code);
        } else if (int code2 = files.flush(u.unit_directory); code2 != 0) {
            messages.write_file_error(u.unit_directory, name_directory, "writing", code2);
        }
        if (messages.error_count <= 0) put_under_names(files, u, messages);
        // What those failures wrote to the report is on disk too.
        if (messages.error_count > 0) messages.flush_log_and_report();
    }
    if (messages.error_count <= 0) {
        remove_error_file(files, u);
    } else {
        discard(files, u.LUD, name_library_work);
        discard(files, u.unit_directory, name_directory_work);
    }
    files.close(u.unit_report, Disposition::keep);
    files.close(u.unit_input, Disposition::keep);
    files.close(u.LUT, Disposition::remove);
    files.close(u.LUE, Disposition::remove);
    // The log is closed also when a failed write switched it off.
    files.close(u.unit_diag, Disposition::keep);
}

}  // namespace karvex
