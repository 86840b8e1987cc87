#include "source/card.hpp"

#include "source/card_state.hpp"
#include "text/fixed.hpp"

namespace karvex {
namespace {

// The card from its expression text column on.
std::string_view text_columns(std::string_view card) {
    const auto first = static_cast<std::size_t>(text_column - 1);
    return card.size() > first ? card.substr(first) : std::string_view();
}

}  // namespace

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
    pad_into(saved_id, card, type_column);
}

int find_keyword(std::string_view card, std::string_view keyword) {
    std::size_t at = card.substr(0, card_columns).find(keyword);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Both work in the statement's own storage, which keeps its room from one
// statement to the next.
void start_statement(std::string& statement, std::string_view card) {
    constexpr auto taken = static_cast<std::size_t>(card_columns - (text_column - 1));
    pad_into(statement, text_columns(card).substr(0, taken), statement_positions);
}

void join_continuation(std::string& statement, std::string_view card) {
    statement.resize(statement_positions);
    copy_padded(&statement[short_scan], text_columns(card),
                static_cast<std::size_t>(statement_positions - short_scan));
}

void report_undecodable(Reporter& reporter, std::string_view card) {
    reporter.write_error(" ***ERROR*** Decoding the following line:");
    reporter.write_error(MessageText().add_columns(card, 1, card_columns));
}

void report_missing_equation(Reporter& reporter, std::string_view saved_id) {
    reporter.write_error(MessageText().add(" **ERROR** Did not find equation for item: ").add_columns(saved_id, 1, 6));
}

}  // namespace karvex
