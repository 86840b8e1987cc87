#include "compiler/card_loop.hpp"

#include "compiler/run.hpp"
#include "expr/compile_statement.hpp"
#include "library/emit_equation.hpp"
#include "source/card_rules.hpp"
#include "source/card_walk.hpp"

namespace karvex {
namespace {

// The compiler's work on each card of the card loop's road (walk_cards):
// the card rules, the header parser, compile_statement and emission. A stop
// ends the run.
class CompilerRoad {
public:
    static constexpr bool resumes_after_stop = false;

    explicit CompilerRoad(Run& run) : run_(run) {}

    CardState& cards() { return run_.cards; }

    // Reads the next line of the source into the card. A failure other than
    // the end of the file is reported and stops the run.
    CardRead read_card() {
        int code = 0;
        std::string_view line;
        LineRest rest;
        switch (run_.files.read_line_view(run_.units.unit_input, line, code, rest)) {
        case ReadResult::ok:
            run_.cards.card = line;
            return CardRead::card;
        case ReadResult::end:
            return CardRead::end;
        case ReadResult::error:
            break;
        }
        run_.messages.write_file_error(run_.units.unit_input, name_source, read_failure_verb(run_.files), code);
        return CardRead::stop;
    }

    Flow header_card() { return accept_header_card(run_.cards, run_.header, run_.numbers, run_.messages); }
    Flow expression_card() { return accept_expression_card(run_.cards, run_.messages); }
    Flow continuation_card() { return accept_continuation_card(run_.cards, run_.messages); }

    Flow statement() {
        if (compile_statement(run_.cards.statement, run_.cards.scan_length, run_.statement, run_.messages) ==
            Flow::run_stop)
            return Flow::run_stop;
        return emit_equation(run_.header, run_.statement, run_.writer, run_.library);
    }

    Flow undecodable_card() {
        report_undecodable(run_.messages, run_.cards.card);
        return Flow::run_stop;
    }

    // The end of the source: a last header card without its expression card
    // is reported; the source was read to its end.
    Flow end_of_input() {
        end_of_source(run_.cards, run_.messages);
        return Flow::go_on;
    }

private:
    Run& run_;
};

}  // namespace

Flow run_card_loop(Run& run) {
    CompilerRoad road(run);
    return walk_cards(road);
}

}  // namespace karvex
