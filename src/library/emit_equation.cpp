#include "library/emit_equation.hpp"

#include <cstring>

#include "library/diag_lines.hpp"

namespace karvex {

// A constant whose 8th character is a blank moves one place to the right,
// once: characters 1-7 go to positions 2-8 and position 1 becomes a blank.
void shift_constant(Name& constant) {
    if (constant[name_width - 1] != ' ') return;
    std::memmove(constant.data() + 1, constant.data(), name_width - 1);
    constant[0] = ' ';
}

// The header record's field holds 5 digits; past that the equation could not
// be found.
Flow check_body_offset(long body_offset, Reporter& reporter) {
    if (body_offset <= records::max_body_offset) return Flow::go_on;
    reporter.write_error_at(library_too_large_text, {MessageKind::library_too_large});
    return Flow::run_stop;
}

// The three body records of the statement to TMP$FIL, the diagnostic line,
// the header record to the library (D) or to TMP$EQN (L) at its record
// number, and body_offset advanced past the equation's lines.
Flow emit_equation(const EquationHeader& header, CompiledStatement& s, WriterState& w, LibraryFiles& files) {
    if (check_body_offset(w.body_offset, files.messages()) == Flow::run_stop) return Flow::run_stop;

    // 1. Symbol record.
    if (files.write_body_line(records::symbol_record(s.symbol_count, s.symbol_list)) == Flow::run_stop)
        return Flow::run_stop;

    // 2. and 3. Constants shifted, then the constant record in one or two lines.
    for (int i = 0; i < s.constant_count && i < max_constants; ++i) {
        shift_constant(s.constant_list[static_cast<std::size_t>(i)]);
    }
    const records::BodyLines constants = records::constant_record(s.constant_count, s.constant_list);
    // 4. RPN record in one or two lines.
    const records::BodyLines codes = records::rpn_record(s.rpn_count, s.rpn_list);
    for (const records::BodyLines* body : {&constants, &codes}) {
        for (int i = 0; i < body->count; ++i) {
            if (files.write_body_line(body->line[static_cast<std::size_t>(i)]) == Flow::run_stop)
                return Flow::run_stop;
        }
    }
    w.body_record_count = records::body_record_lines(s.constant_count, s.rpn_count);

    // 5. Diagnostic line.
    const Destination destination = records::destination_of(header.equation_class);
    const long number = header.equation_number;
    const long record = destination == Destination::library ? records::d_header_record(number)
                                                             : records::scratch_header_record(number);
    if (files.diag_enabled()) {
        files.diag_line(emission_diag_line(header.fields, w.body_offset, w.body_record_count, record,
                                           files.unit_of(destination)));
    }

    // 6. Header record.
    const records::Record header_record = records::header_record(header.fields, w.body_offset, w.body_record_count);
    if (files.write_header(destination, record, header_record) == Flow::run_stop) return Flow::run_stop;
    if (number >= records::first_equation_number && number <= records::last_equation_number) {
        auto& written = destination == Destination::library ? w.d_written : w.l_written;
        written[static_cast<std::size_t>(number)] = true;
    }

    // 7. The next equation's lines follow these.
    w.body_offset += w.body_record_count;
    return Flow::go_on;
}

}  // namespace karvex
