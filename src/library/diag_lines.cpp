/*
 * Builds each line as one chain of appends to a bounded text and returns it by value; writing it
 * anywhere is left to the caller.
 */
#include "library/diag_lines.hpp"

namespace karvex {

DiagLine emission_diag_line(const HeaderFields& fields, long body_offset, int body_record_count, long record_number,
                            int destination_unit) {
    return DiagLine()
        .add(records::header_fields_text(fields, body_offset, body_record_count))
        .add_int(record_number, 6)
        .add_int(destination_unit, 6);
}

DiagLine not_used_diag_line(long record) { return DiagLine().add(" Writing NOT USED at record: ").add_int(record, 6); }

DiagLine copy_diag_line(std::string_view from, std::string_view copy_buffer, long record, int from_unit,
                        int library_unit) {
    // For "LUE" and numbers that fit their columns, the text takes 9 + 3 + 9 characters, the
    // record 40 and the numbers 12, 73 in all. Copying the whole 82-character record would overrun
    // the card width.
    return DiagLine()
        .add(" Writing ")
        .add(from)
        .add(" to LUD: ")
        .add(copy_buffer.substr(0, 40))
        .add_int(record, 4)
        .add_int(from_unit, 4)
        .add_int(library_unit, 4);
}

DiagLine assembly_note(const records::LibraryLayout& layout) {
    return DiagLine()
        .add(" Line equations - Max Values:")
        .add_int(layout.highest_d, 5)
        .add_int(layout.highest_l, 5)
        .add(" Offsets:")
        .add_int(layout.l_header_offset, 5)
        .add_int(layout.last_header_record, 5);
}

}  // namespace karvex
