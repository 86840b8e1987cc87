#include "library/diag_lines.hpp"

#include "text/fixed.hpp"

namespace karvex {

std::string emission_diag_line(const HeaderFields& fields, long body_offset, int body_record_count,
                               long record_number, int destination_unit) {
    return records::header_fields_text(fields, body_offset, body_record_count).str() + int_field(record_number, 6) +
           int_field(destination_unit, 6);
}

std::string not_used_diag_line(long record) { return " Writing NOT USED at record: " + int_field(record, 6); }

std::string copy_diag_line(std::string_view from, std::string_view copy_buffer, long record, int from_unit,
                           int library_unit) {
    std::string line = " Writing ";
    line += from;
    line += " to LUD: ";
    line += pad(copy_buffer, 40);
    line += int_field(record, 4);
    line += int_field(from_unit, 4);
    line += int_field(library_unit, 4);
    return line;
}

std::string assembly_note(const records::LibraryLayout& layout) {
    return " Line equations - Max Values:" + int_field(layout.highest_d, 5) + int_field(layout.highest_l, 5) +
           " Offsets:" + int_field(layout.l_header_offset, 5) + int_field(layout.last_header_record, 5);
}

}  // namespace karvex
