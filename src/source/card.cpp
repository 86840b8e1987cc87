#include "source/card.hpp"

#include "source/card_state.hpp"
#include "text/fixed.hpp"

namespace karvex {

std::string make_card(std::string_view line) { return pad(line, card_columns); }

char card_column(std::string_view card, int c) {
    std::size_t i = static_cast<std::size_t>(c - 1);
    return c >= 1 && i < card.size() ? card[i] : ' ';
}

bool same_sequence(std::string_view card, std::string_view saved_id) {
    return columns(card, 1, sequence_columns) == columns(saved_id, 1, sequence_columns);
}

int find_keyword(std::string_view card, std::string_view keyword) {
    std::size_t at = card.substr(0, card_columns).find(keyword);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void start_statement(std::string& statement, std::string_view card) {
    statement = pad(columns(card, text_column, card_columns), statement_positions);
}

void join_continuation(std::string& statement, std::string_view card) {
    statement = pad(statement, short_scan) + columns(card, text_column, card_columns - 1);
}

void report_undecodable(Reporter& reporter, std::string_view card) {
    reporter.write_error(" ***ERROR*** Decoding the following line:");
    reporter.write_error(make_card(card));
}

void report_missing_equation(Reporter& reporter, std::string_view saved_id) {
    reporter.write_error(" **ERROR** Did not find equation for item: " + columns(saved_id, 1, 6));
}

}  // namespace karvex
