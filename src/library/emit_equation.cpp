#include "library/emit_equation.hpp"

#include <cstring>

#include "library/diag_lines.hpp"
#include "library/records.hpp"
#include "library/library_io.hpp"
#include "run/run.hpp"

namespace karvex {

// A constant whose 8th character is a blank moves one place to the right,
// once: characters 1-7 go to positions 2-8 and position 1 becomes a blank.
void shift_constant(std::string& constant) {
    constant.resize(name_width, ' ');
    if (constant[name_width - 1] != ' ') return;
    std::memmove(&constant[1], &constant[0], name_width - 1);  // in the entry's own storage
    constant[0] = ' ';
}

// The three body records of the statement to TMP$FIL, the diagnostic line,
// the header record to the library (D) or to TMP$EQN (L) at the record
// number, and body_offset advanced past the equation's lines.
Flow emit_equation(Run& run) {
    CompiledStatement& s = run.statement;
    WriterState& w = run.writer;
    Units& u = run.units;
    // The header record's field holds 5 digits; past that the equation could
    // not be found.
    if (w.body_offset > records::max_body_offset) {
        run.messages.write_error(" Equation library too large: more than 99999 body records");
        return Flow::run_stop;
    }

    // 1. Symbol record.
    records::symbol_record(w.symbol_line, s.symbol_count, s.symbol_list);
    if (!write_body_line(run, w.symbol_line)) return Flow::run_stop;

    // 2. and 3. Constants shifted, then the constant record in one or two lines.
    for (int i = 0; i < s.constant_count && i < max_constants; ++i) {
        shift_constant(s.constant_list[static_cast<std::size_t>(i)]);
    }
    records::BodyLines& constants = w.constant_lines;
    records::constant_record(constants, s.constant_count, s.constant_list);
    // 4. RPN record in one or two lines.
    records::BodyLines& codes = w.code_lines;
    records::rpn_record(codes, s.rpn_count, s.rpn_list);
    for (const records::BodyLines* body : {&constants, &codes}) {
        for (int i = 0; i < body->count; ++i) {
            if (!write_body_line(run, body->line[static_cast<std::size_t>(i)])) return Flow::run_stop;
        }
    }
    w.body_record_count = 1 + constants.count + codes.count;

    // 5. Diagnostic line.
    const HeaderState& h = run.header;
    const bool d_equation = h.destination == Destination::library;
    int& destination = d_equation ? u.LUD : u.LUE;
    if (u.diag_enabled) {
        emission_diag_line(w.diag_text, h.fields, w.body_offset, w.body_record_count, h.record_number, destination);
        run.messages.diag_line(w.diag_text);
    }

    // 6. Header record.
    std::string& header = w.header_line;
    records::header_record(header, h.fields, w.body_offset, w.body_record_count);
    const char* name = d_equation ? name_library : name_header_scratch;
    if (!write_record_or_report(run, destination, name, h.record_number, header)) return Flow::run_stop;
    if (h.equation_number >= 1 && h.equation_number <= highest_equation_number) {
        auto& written = d_equation ? w.d_written : w.l_written;
        written[static_cast<std::size_t>(h.equation_number)] = true;
    }

    // 7. The next equation's lines follow these.
    w.body_offset += w.body_record_count;
    return Flow::go_on;
}

}  // namespace karvex
