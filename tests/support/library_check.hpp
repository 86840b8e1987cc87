// Test support: whether a kept equation library and its directory copy are
// consistent, read from their bytes alone. Used by the fault sweep and the
// whole-run fuzz target; written without the library writer's own record
// code, so that it can catch that code's faults.
#pragma once

#include <string>
#include <string_view>

namespace karvex::test {

// The first inconsistency found, empty when there is none:
// - every record is 82 characters followed by the line end, and ends in ": ";
// - the control record's four numbers are integers that lay out the D and L
//   header areas (one record per number from 1000 to the highest of each
//   class) inside the file;
// - every header record is a not-used record or a header record whose
//   body_offset and body_record_count name one equation's body records
//   inside the body area;
// - the body area is a sequence of whole equations (symbol, constant and
//   RPN records, one or two lines by their continuation flags, codes that
//   refer to the equation's own lists);
// - the directory copy is records 1 to last_header_record, one line each.
std::string library_fault(const std::string& library, const std::string& directory,
                          std::string_view line_end = "\n");

}  // namespace karvex::test
