#include "compiler/card_loop.hpp"

#include "compiler/run.hpp"
#include "expr/compile_statement.hpp"
#include "library/emit_equation.hpp"
#include "source/card_rules.hpp"

namespace karvex {
namespace {

enum class Read { card, end, stop };

// Reads the next line of the source into the card. A failure other than the
// end of the file is reported and stops the run.
Read read_card(Run& run) {
    CardState& cs = run.cards;
    int code = 0;
    std::string_view line;
    LineRest rest;
    switch (run.files.read_line_view(run.units.unit_input, line, code, rest)) {
    case ReadResult::ok:
        cs.card = line;
        return Read::card;
    case ReadResult::end:
        return Read::end;
    case ReadResult::error:
        break;
    }
    run.messages.write_file_error(run.units.unit_input, name_source, read_failure_verb(run.files), code);
    return Read::stop;
}

// What ended a statement: the card after it, which the loop classifies
// next, or the end of the source.
enum class StatementEnd { card, end_of_source, stop };

// The cards after an expression card: at most one continuation card joins
// the statement. Column 1 is not looked at here.
StatementEnd collect_continuation(Run& run) {
    for (;;) {
        const Read r = read_card(run);
        if (r == Read::stop) return StatementEnd::stop;
        if (r == Read::end) return StatementEnd::end_of_source;
        if (run.cards.card.column(type_column) != 'F') return StatementEnd::card;
        if (accept_continuation_card(run.cards, run.messages) == Flow::run_stop) return StatementEnd::stop;
    }
}

Flow compile_and_emit(Run& run) {
    if (compile_statement(run.cards.statement, run.cards.scan_length, run.statement, run.messages) ==
        Flow::run_stop)
        return Flow::run_stop;
    return emit_equation(run.header, run.statement, run.writer, run.library);
}

// The end of the source: a last header card without its expression card is
// reported; the source was read to its end.
Flow end_of_input(Run& run) {
    end_of_source(run.cards, run.messages);
    return Flow::go_on;
}

}  // namespace

Flow run_card_loop(Run& run) {
    CardState& cs = run.cards;
    // A card that ended a statement is held and classified without being
    // read again.
    bool held = false;
    for (;;) {
        if (!held) {
            const Read r = read_card(run);
            if (r == Read::stop) return Flow::run_stop;
            if (r == Read::end) return end_of_input(run);
            if (cs.card.column(1) == '*') continue;
        }
        held = false;
        switch (cs.card.column(type_column)) {
        case 'D':
            if (accept_header_card(cs, run.header, run.numbers, run.messages) == Flow::run_stop)
                return Flow::run_stop;
            break;
        case 'E': {
            if (accept_expression_card(cs, run.messages) == Flow::run_stop) return Flow::run_stop;
            const StatementEnd ended = collect_continuation(run);
            if (ended == StatementEnd::stop) return Flow::run_stop;
            if (compile_and_emit(run) == Flow::run_stop) return Flow::run_stop;
            if (ended == StatementEnd::end_of_source) return end_of_input(run);
            // The card that ended the statement is held, unless it is a
            // comment card, which is skipped.
            held = cs.card.column(1) != '*';
            break;
        }
        default:
            report_undecodable(run.messages, cs.card);
            return Flow::run_stop;
        }
    }
}

}  // namespace karvex
