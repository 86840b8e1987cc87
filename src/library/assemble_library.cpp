#include "library/assemble_library.hpp"

#include "library/diag_lines.hpp"
#include "library/library_io.hpp"
#include "library/records.hpp"
#include "run/run.hpp"

namespace karvex {

namespace {

constexpr long first_number = 1000;

// Steps 2 and 3: a not-used record for every number of the class up to its
// highest that has no header record, in ascending order.
bool write_not_used(Run& run, long highest, const std::array<bool, highest_equation_number + 1>& written,
                    long (*record_of)(const records::LibraryLayout&, long), const records::LibraryLayout& layout) {
    Units& u = run.units;
    WriterState& w = run.writer;
    records::not_used_record(w.header_line);
    for (long n = first_number; n <= highest; ++n) {
        if (written[static_cast<std::size_t>(n)]) continue;
        const long r = record_of(layout, n);
        if (u.diag_enabled) {
            not_used_diag_line(w.diag_text, r);
            run.messages.diag_line(w.diag_text);
        }
        if (!write_record_or_report(run, u.LUD, name_library, r, w.header_line)) return false;
    }
    return true;
}

long d_record(const records::LibraryLayout&, long n) { return records::d_header_record(n); }
long l_record(const records::LibraryLayout& layout, long n) { return records::l_header_record(layout, n); }

}  // namespace

// The control record, the not-used records of both classes, the note, the L
// header records moved from TMP$EQN, the body lines appended from TMP$FIL,
// and the directory copy of records 1 to last_header_record.
Flow assemble_library(Run& run) {
    Units& u = run.units;
    const NumberBook& numbers = run.numbers;
    WriterState& w = run.writer;
    const records::LibraryLayout layout = records::layout_for(numbers.highest_d, numbers.highest_l);
    std::string& copy_buffer = w.copy_buffer;

    // 1. Control record.
    records::control_record(w.header_line, layout);
    if (!write_record_or_report(run, u.LUD, name_library, 1, w.header_line)) return Flow::run_stop;

    // 2. and 3. Numbers without a header record, D then L. A used number
    // whose expression never came counts as one without an equation.
    if (!write_not_used(run, numbers.highest_d, w.d_written, d_record, layout)) return Flow::run_stop;
    if (!write_not_used(run, numbers.highest_l, w.l_written, l_record, layout)) return Flow::run_stop;

    // 4. Note.
    assembly_note(w.diag_text, layout);
    run.messages.write_note(w.diag_text);

    // 5. L header records, unchanged, from TMP$EQN into the L header area.
    for (long n = first_number; n <= numbers.highest_l; ++n) {
        if (!w.l_written[static_cast<std::size_t>(n)]) continue;
        if (!read_record_or_report(run, u.LUE, name_header_scratch, records::scratch_header_record(n), copy_buffer))
            return Flow::run_stop;
        const long r = records::l_header_record(layout, n);
        if (u.diag_enabled) {
            copy_diag_line(w.diag_text, "LUE", copy_buffer, r, u.LUE, u.LUD);
            run.messages.diag_line(w.diag_text);
        }
        if (!write_record_or_report(run, u.LUD, name_library, r, copy_buffer)) return Flow::run_stop;
    }

    // 6. TMP$FIL ends after this run's last line and is read from its start.
    if (int code = run.files.end_and_rewind(u.LUT); code != 0) {
        run.messages.write_file_error(u.LUT, name_body_scratch, "writing", code);
        return Flow::run_stop;
    }

    // 7. Body lines, completed with the end marker, after the header area.
    long r = layout.last_header_record;
    for (;;) {
        int code = 0;
        const ReadResult got = run.files.read_line(u.LUT, copy_buffer, code);
        if (got == ReadResult::end) break;
        if (got == ReadResult::error) {
            run.messages.write_file_error(u.LUT, name_body_scratch, read_failure_verb(run.files), code);
            return Flow::run_stop;
        }
        ++r;
        records::make_library_body_line(copy_buffer);
        if (u.diag_enabled) {
            copy_diag_line(w.diag_text, "LUT", copy_buffer, r, u.LUT, u.LUD);
            run.messages.diag_line(w.diag_text);
        }
        if (!write_record_or_report(run, u.LUD, name_library, r, copy_buffer)) return Flow::run_stop;
    }

    // 8. Directory copy: the control record and the whole header area.
    for (long k = 1; k <= layout.last_header_record; ++k) {
        if (!read_record_or_report(run, u.LUD, name_library, k, copy_buffer)) return Flow::run_stop;
        if (!write_directory_line(run, copy_buffer)) return Flow::run_stop;
    }
    return Flow::go_on;
}

}  // namespace karvex
