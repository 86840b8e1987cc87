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
    for (int c = 1; c <= sequence_columns; ++c) {
        if (card_column(card, c) != card_column(saved_id, c)) return false;
    }
    return true;
}

void save_id(std::string& saved_id, std::string_view card) {
    saved_id.assign(card.substr(0, type_column));
    saved_id.resize(type_column, ' ');
}

int find_keyword(std::string_view card, std::string_view keyword) {
    std::size_t at = card.substr(0, card_columns).find(keyword);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

namespace {

// Appends columns text_column..last of the card, blanks past its end.
void append_columns(std::string& statement, std::string_view card, int last) {
    const std::size_t start = statement.size();
    const auto first = static_cast<std::size_t>(text_column - 1);
    if (card.size() > first) statement.append(card.substr(first, static_cast<std::size_t>(last) - first));
    statement.resize(start + static_cast<std::size_t>(last) - first, ' ');
}

}  // namespace

// Both work in the statement's own storage, which keeps its room from one
// statement to the next.
void start_statement(std::string& statement, std::string_view card) {
    statement.clear();
    append_columns(statement, card, card_columns);
    statement.resize(statement_positions, ' ');
}

void join_continuation(std::string& statement, std::string_view card) {
    statement.resize(short_scan, ' ');
    append_columns(statement, card, card_columns - 1);
}

void report_undecodable(Reporter& reporter, std::string_view card) {
    reporter.write_error(" ***ERROR*** Decoding the following line:");
    reporter.write_error(make_card(card));
}

void report_missing_equation(Reporter& reporter, std::string_view saved_id) {
    reporter.write_error(" **ERROR** Did not find equation for item: " + columns(saved_id, 1, 6));
}

}  // namespace karvex
