/*
 * Columns 1-6 of an accepted card become the identification that later cards are compared with;
 * columns from 8 on fill the statement, start_statement first, because it resets what
 * join_continuation adds.
 */
#include "source/card.hpp"

#include <string>

namespace karvex {

bool same_sequence(const Card& card, const SavedId& saved_id) {
    return card.view().substr(0, sequence_columns) == saved_id.view().substr(0, sequence_columns);
}

void save_id(SavedId& saved_id, const Card& card) { saved_id.assign(card.view()); }

void start_statement(StatementText& statement, const Card& card) {
    statement.assign(card.view().substr(text_column - 1));
}

void join_continuation(StatementText& statement, const Card& card) {
    // The first character replaces the expression card's column 80, which start_statement left in
    // position 73.
    statement.put(card_positions + 1, card_positions, card.view().substr(text_column - 1));
}

void report_undecodable(Reporter& reporter, const Card& card) {
    reporter.write_error_at(undecodable_text, {MessageKind::undecodable});
    reporter.write_error_at(card.view(), {MessageKind::undecodable_card});
}

void check_missing_equation(Reporter& reporter, const SavedId& saved_id) {
    // Saving an expression card replaces the 'D', so only a header still waiting gets past here.
    if (saved_id.column(type_column) != 'D') return;
    reporter.write_error_at(MessageText().add(missing_equation_text).add(saved_id), {MessageKind::missing_equation});
}

}  // namespace karvex
