#include "library/diag_lines.hpp"

#include "text/fixed.hpp"

namespace karvex {

namespace {

// Every line here is shorter than a message line.
using DiagText = FixedText<80>;

void put_text(std::string& line, const DiagText& text) { line.assign(text.view()); }

}  // namespace

void emission_diag_line(std::string& line, const HeaderFields& fields, long body_offset, int body_record_count,
                        long record_number, int destination_unit) {
    records::header_fields_text(line, fields, body_offset, body_record_count);
    put_text(line, DiagText().add(line).add_int(record_number, 6).add_int(destination_unit, 6));
}

void not_used_diag_line(std::string& line, long record) {
    put_text(line, DiagText().add(" Writing NOT USED at record: ").add_int(record, 6));
}

void copy_diag_line(std::string& line, std::string_view from, std::string_view copy_buffer, long record,
                    int from_unit, int library_unit) {
    put_text(line, DiagText()
                       .add(" Writing ")
                       .add(from)
                       .add(" to LUD: ")
                       .add_columns(copy_buffer, 1, 40)
                       .add_int(record, 4)
                       .add_int(from_unit, 4)
                       .add_int(library_unit, 4));
}

void assembly_note(std::string& line, const records::LibraryLayout& layout) {
    put_text(line, DiagText()
                       .add(" Line equations - Max Values:")
                       .add_int(layout.highest_d, 5)
                       .add_int(layout.highest_l, 5)
                       .add(" Offsets:")
                       .add_int(layout.l_header_offset, 5)
                       .add_int(layout.last_header_record, 5));
}

std::string emission_diag_line(const HeaderFields& fields, long body_offset, int body_record_count,
                               long record_number, int destination_unit) {
    std::string line;
    emission_diag_line(line, fields, body_offset, body_record_count, record_number, destination_unit);
    return line;
}

std::string not_used_diag_line(long record) {
    std::string line;
    not_used_diag_line(line, record);
    return line;
}

std::string copy_diag_line(std::string_view from, std::string_view copy_buffer, long record, int from_unit,
                           int library_unit) {
    std::string line;
    copy_diag_line(line, from, copy_buffer, record, from_unit, library_unit);
    return line;
}

std::string assembly_note(const records::LibraryLayout& layout) {
    std::string line;
    assembly_note(line, layout);
    return line;
}

}  // namespace karvex
