#include "library/assemble_library.hpp"

#include <string>

#include "library/diag_lines.hpp"
#include "library/records.hpp"

namespace karvex {

namespace {

using WrittenFlags = std::array<bool, records::last_equation_number + 1>;

// Steps 2 and 3: a not-used record for every number of the class up to its
// highest that has no header record, in ascending order. `record_of` places
// the header of a number of the class.
template <typename RecordOf>
Flow write_not_used(long highest, const WrittenFlags& written, RecordOf record_of, LibraryFiles& files) {
    const records::Record not_used = records::not_used_record();
    for (long n = records::first_equation_number; n <= highest; ++n) {
        if (written[static_cast<std::size_t>(n)]) continue;
        const long r = record_of(n);
        if (files.diag_enabled()) files.diag_line(not_used_diag_line(r));
        if (files.write_library_record(r, not_used) == Flow::run_stop) return Flow::run_stop;
    }
    return Flow::go_on;
}

}  // namespace

// The control record, the not-used records of both classes, the note, the L
// header records moved from TMP$EQN, the body lines appended from TMP$FIL,
// and the directory copy of records 1 to last_header_record.
Flow assemble_library(const NumberBook& numbers, const WriterState& w, LibraryFiles& files) {
    const records::LibraryLayout layout = records::layout_for(numbers.highest_d, numbers.highest_l);
    std::string_view copy_buffer;  // the record read last, as the file layer holds it

    // 1. Control record.
    if (files.write_library_record(1, records::control_record(layout)) == Flow::run_stop) return Flow::run_stop;

    // 2. and 3. Numbers without a header record, D then L. A used number
    // whose expression never came counts as one without an equation.
    const auto d_record = [](long n) { return records::d_header_record(n); };
    const auto l_record = [&layout](long n) { return records::l_header_record(layout, n); };
    if (write_not_used(numbers.highest_d, w.d_written, d_record, files) == Flow::run_stop) return Flow::run_stop;
    if (write_not_used(numbers.highest_l, w.l_written, l_record, files) == Flow::run_stop) return Flow::run_stop;

    // 4. Note.
    files.messages().write_note(assembly_note(layout));

    // 5. L header records, unchanged, from TMP$EQN into the L header area.
    for (long n = records::first_equation_number; n <= numbers.highest_l; ++n) {
        if (!w.l_written[static_cast<std::size_t>(n)]) continue;
        if (files.read_scratch_header(records::scratch_header_record(n), copy_buffer) == Flow::run_stop)
            return Flow::run_stop;
        const long r = l_record(n);
        if (files.diag_enabled()) {
            files.diag_line(copy_diag_line("LUE", copy_buffer, r, files.header_scratch_unit(), files.library_unit()));
        }
        if (files.write_library_record(r, copy_buffer) == Flow::run_stop) return Flow::run_stop;
    }

    // 6. TMP$FIL ends after this run's last line and is read from its start.
    if (files.rewind_body_lines() == Flow::run_stop) return Flow::run_stop;

    // 7. Body lines, completed with the end marker, after the header area.
    for (long k = 1;; ++k) {
        bool ended = false;
        std::string_view body_line;
        if (files.read_body_line(body_line, ended) == Flow::run_stop) return Flow::run_stop;
        if (ended) break;
        const long r = records::body_record(layout, k);
        if (files.diag_enabled()) {
            files.diag_line(copy_diag_line("LUT", records::library_body_line(body_line), r, files.body_scratch_unit(),
                                           files.library_unit()));
        }
        if (files.write_body_record(r, body_line) == Flow::run_stop) return Flow::run_stop;
    }

    // 8. Directory copy: the control record and the whole header area.
    for (long r = 1; r <= layout.last_header_record; ++r) {
        if (files.read_library_record(r, copy_buffer) == Flow::run_stop) return Flow::run_stop;
        if (files.write_directory_line(copy_buffer) == Flow::run_stop) return Flow::run_stop;
    }
    return Flow::go_on;
}

}  // namespace karvex
