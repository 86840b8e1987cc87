/*
 * Applies the sequence rules to one classified card at a time and keeps the outcome in CardState.
 * Each accepted card renews saved_id, against which the next expression or continuation card is
 * compared. A refused expression or continuation card leaves the state untouched.
 */
#include "source/card_rules.hpp"

namespace karvex {

namespace {

// " Sequence numbers out of sequence: ", the saved identification, a blank
// and columns 1-40 of the card: 82 characters, of which the first 80 are
// reported.
Flow out_of_sequence(const CardState& cards, Reporter& reporter) {
    reporter.write_error_at(
        MessageText().add(out_of_sequence_text).add(cards.saved_id).add(" ").add(cards.card.view().substr(0, 40)),
        {MessageKind::out_of_sequence});
    return Flow::run_stop;
}

}  // namespace

Flow accept_header_card(CardState& cards, EquationHeader& header, NumberBook& numbers, Reporter& reporter,
                        HeaderColumns* columns) {
    if (parse_header_card(cards.card, cards.saved_id, header, numbers, reporter, columns) == Flow::run_stop)
        return Flow::run_stop;
    // The parser renews saved_id before it judges the class, so a card refused for its class
    // changes saved_id but not this flag.
    cards.header_seen = true;
    return Flow::go_on;
}

Flow accept_expression_card(CardState& cards, Reporter& reporter) {
    if (!cards.header_seen || !same_sequence(cards.card, cards.saved_id)) return out_of_sequence(cards, reporter);
    save_id(cards.saved_id, cards.card);
    start_statement(cards.statement, cards.card);
    cards.scan_length = card_positions;
    return Flow::go_on;
}

Flow accept_continuation_card(CardState& cards, Reporter& reporter) {
    if (!same_sequence(cards.card, cards.saved_id)) return out_of_sequence(cards, reporter);
    // scan_length doubles as the mark of a continuation already joined: an expression card sets it
    // back to card_positions, the first continuation card raises it to statement_positions.
    if (cards.scan_length == statement_positions) {
        reporter.write_error_at(MessageText().add(second_continuation_text).add(cards.card.view().substr(0, 40)),
                                {MessageKind::second_continuation, type_column});
        return Flow::run_stop;
    }
    save_id(cards.saved_id, cards.card);
    join_continuation(cards.statement, cards.card);
    cards.scan_length = statement_positions;
    return Flow::go_on;
}

void end_of_source(const CardState& cards, Reporter& reporter) { check_missing_equation(reporter, cards.saved_id); }

}  // namespace karvex
