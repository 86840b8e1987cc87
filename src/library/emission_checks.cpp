/*
 * Counts a statement's body lines and guards the offset at which they start.
 */
#include "library/emission_checks.hpp"

#include "library/records.hpp"

namespace karvex {

int body_record_count(const CompiledStatement& statement) {
    return records::body_record_lines(statement.constant_count, statement.rpn_count);
}

// An offset equal to the limit still passes; the error is written before run_stop returns.
Flow check_body_offset(long body_offset, Reporter& reporter) {
    if (body_offset <= records::max_body_offset) return Flow::go_on;
    reporter.write_error(library_too_large_text);
    return Flow::run_stop;
}

}  // namespace karvex
