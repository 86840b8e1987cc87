#include "source/card_loop.hpp"

#include "expr/compile_statement.hpp"
#include "library/assemble_library.hpp"
#include "library/emit_equation.hpp"
#include "run/run.hpp"
#include "source/card.hpp"
#include "source/header_card.hpp"
#include "text/fixed.hpp"

namespace karvex {
namespace {

enum class Read { card, end, stop };

// Reads the next line of the source into the card. A failure other than the
// end of the file is reported and stops the run.
Read read_card(Run& run) {
    CardState& cs = run.cards;
    int code = 0;
    switch (run.files.read_line(run.units.unit_input, cs.line, code)) {
    case ReadResult::ok:
        // The line blank-filled or cut to 80 columns, in the card's own storage.
        pad_into(cs.card, cs.line, card_columns);
        return Read::card;
    case ReadResult::end:
        return Read::end;
    case ReadResult::error:
        break;
    }
    run.messages.write_file_error(run.units.unit_input, name_source, read_failure_verb(run.files), code);
    return Read::stop;
}

// " Sequence numbers out of sequence: ", the saved identification, a blank
// and columns 1-40 of the card: 82 characters, of which the first 80 are
// reported.
void report_out_of_sequence(Run& run) {
    run.messages.write_error(MessageText()
                                 .add(" Sequence numbers out of sequence: ")
                                 .add(run.cards.saved_id)
                                 .add(" ")
                                 .add_columns(run.cards.card, 1, 40));
}

// An expression card is accepted when its columns 1-5 are those of the
// saved identification, and there is a header card behind it: before any
// header card a card with blank columns 1-5 is out of sequence too.
Flow accept_expression(Run& run) {
    CardState& cs = run.cards;
    if (!run.header.seen || !same_sequence(cs.card, cs.saved_id)) {
        report_out_of_sequence(run);
        return Flow::run_stop;
    }
    save_id(cs.saved_id, cs.card);
    start_statement(cs.statement, cs.card);
    cs.scan_length = short_scan;
    cs.statement_pending = true;
    return Flow::go_on;
}

// The cards after an expression card: at most one continuation card joins
// the statement. The first other card stays held; the end of the file sets
// input_ended. Column 1 is not looked at here.
Flow collect_continuation(Run& run, bool& held) {
    CardState& cs = run.cards;
    for (;;) {
        Read r = read_card(run);
        if (r == Read::stop) return Flow::run_stop;
        if (r == Read::end) {
            cs.input_ended = true;
            return Flow::go_on;
        }
        if (card_column(cs.card, type_column) != 'F') {
            held = true;
            return Flow::go_on;
        }
        if (!same_sequence(cs.card, cs.saved_id)) {
            report_out_of_sequence(run);
            return Flow::run_stop;
        }
        if (cs.scan_length == long_scan) {
            run.messages.write_error(MessageText().add(" Only ONE continuation card allowed: ").add_columns(cs.card, 1, 40));
            return Flow::run_stop;
        }
        save_id(cs.saved_id, cs.card);
        join_continuation(cs.statement, cs.card);
        cs.scan_length = long_scan;
    }
}

Flow compile_and_emit(Run& run) {
    run.cards.statement_pending = false;
    if (compile_statement(run.cards.statement, run.cards.scan_length, run.statement, run.messages) ==
        Flow::run_stop)
        return Flow::run_stop;
    return emit_equation(run);
}

// The end of the source: a last header card without its expression card is
// reported, then the library is assembled.
Flow end_of_input(Run& run) {
    if (card_column(run.cards.saved_id, type_column) == 'D') report_missing_equation(run.messages, run.cards.saved_id);
    return assemble_library(run);
}

}  // namespace

Flow run_card_loop(Run& run) {
    CardState& cs = run.cards;
    cs.saved_id = std::string(type_column, ' ');
    cs.statement_pending = false;
    cs.input_ended = false;
    run.header.seen = false;
    run.numbers.highest_d = 0;
    run.numbers.highest_l = 0;

    // A card that ended a statement is held and classified without being
    // read again.
    bool held = false;
    for (;;) {
        if (!held) {
            Read r = read_card(run);
            if (r == Read::stop) return Flow::run_stop;
            if (r == Read::end) return end_of_input(run);
            if (card_column(cs.card, 1) == '*') continue;
        }
        held = false;
        switch (card_column(cs.card, type_column)) {
        case 'D':
            if (parse_header_card(cs.card, cs.saved_id, run.header, run.numbers, run.messages) == Flow::run_stop)
                return Flow::run_stop;
            break;
        case 'E':
            if (accept_expression(run) == Flow::run_stop) return Flow::run_stop;
            if (collect_continuation(run, held) == Flow::run_stop) return Flow::run_stop;
            if (compile_and_emit(run) == Flow::run_stop) return Flow::run_stop;
            if (cs.input_ended) return end_of_input(run);
            // A comment card that ended the statement is skipped.
            if (card_column(cs.card, 1) == '*') held = false;
            break;
        default:
            report_undecodable(run.messages, cs.card);
            return Flow::run_stop;
        }
    }
}

}  // namespace karvex
