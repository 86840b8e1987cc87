// The lines the library writer writes to the diagnostic log, and the note of
// the library assembly. Pure formatting; each is made in the caller's
// storage, which keeps its room from one line to the next, or returned.
#pragma once

#include <string>
#include <string_view>

#include "library/records.hpp"
#include "source/header_state.hpp"

namespace karvex {

// After each emitted equation: columns 1-50 of its header record, the record
// number (6) and the unit number of the header destination (6); 62
// characters.
void emission_diag_line(std::string& line, const HeaderFields& fields, long body_offset, int body_record_count,
                        long record_number, int destination_unit);
std::string emission_diag_line(const HeaderFields& fields, long body_offset, int body_record_count,
                               long record_number, int destination_unit);

// " Writing NOT USED at record: " and the record number (6).
void not_used_diag_line(std::string& line, long record);
std::string not_used_diag_line(long record);

// " Writing <from> to LUD: ", the first 40 characters of the copied record,
// then the target record, the unit number of the source file and that of
// the library, 4 columns each. `from` is "LUE" or "LUT".
void copy_diag_line(std::string& line, std::string_view from, std::string_view copy_buffer, long record,
                    int from_unit, int library_unit);
std::string copy_diag_line(std::string_view from, std::string_view copy_buffer, long record, int from_unit,
                           int library_unit);

// " Line equations - Max Values:" with the highest D and L numbers, then
// " Offsets:" with l_header_offset and last_header_record, 5 columns each.
void assembly_note(std::string& line, const records::LibraryLayout& layout);
std::string assembly_note(const records::LibraryLayout& layout);

}  // namespace karvex
