// The lines the library writer writes to the diagnostic log, and the note of
// the library assembly. Pure formatting, made without allocating.
#pragma once

#include <string_view>

#include "library/records.hpp"
#include "text/fixed_text.hpp"

namespace karvex {

// Every line here is shorter than a card.
using DiagLine = BoundedText<records::line_width>;

// After each emitted equation: columns 1-50 of its header record, the record
// number (6) and the unit number of the header destination (6); 62
// characters.
DiagLine emission_diag_line(const HeaderFields& fields, long body_offset, int body_record_count, long record_number,
                            int destination_unit);

// " Writing NOT USED at record: " and the record number (6).
DiagLine not_used_diag_line(long record);

// " Writing <from> to LUD: ", the first 40 characters of the copied record,
// then the target record, the unit number of the source file and that of
// the library, 4 columns each. `from` is "LUE" or "LUT"; the copied record
// has its 82 characters.
DiagLine copy_diag_line(std::string_view from, std::string_view copy_buffer, long record, int from_unit,
                        int library_unit);

// " Line equations - Max Values:" with the highest D and L numbers, then
// " Offsets:" with l_header_offset and last_header_record, 5 columns each.
DiagLine assembly_note(const records::LibraryLayout& layout);

}  // namespace karvex
