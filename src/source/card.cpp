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
    reporter.write_error(undecodable_text);
    reporter.write_error(make_card(card));
}

void report_missing_equation(Reporter& reporter, std::string_view saved_id) {
    reporter.write_error(std::string(missing_equation_text) + columns(saved_id, 1, 6));
}

bool awaits_equation(std::string_view saved_id) { return card_column(saved_id, type_column) == 'D'; }

namespace {

// " Sequence numbers out of sequence: ", the saved identification, a blank
// and columns 1-40 of the card: 82 characters, of which the first 80 are
// reported.
Flow report_out_of_sequence(const CardState& cs, Reporter& reporter) {
    reporter.write_error(message_line(std::string(out_of_sequence_text) + cs.saved_id + " " + columns(cs.card, 1, 40)));
    return Flow::run_stop;
}

}  // namespace

// Before any header card a card with blank columns 1-5 is out of sequence
// too: its statement would have no header behind it.
Flow accept_expression(CardState& cs, bool header_seen, Reporter& reporter) {
    if (!header_seen || !same_sequence(cs.card, cs.saved_id)) return report_out_of_sequence(cs, reporter);
    save_id(cs.saved_id, cs.card);
    start_statement(cs.statement, cs.card);
    cs.scan_length = short_scan;
    cs.statement_pending = true;
    return Flow::go_on;
}

// The sequence is tested before continuation cards are counted.
Flow accept_continuation(CardState& cs, Reporter& reporter) {
    if (!same_sequence(cs.card, cs.saved_id)) return report_out_of_sequence(cs, reporter);
    if (cs.scan_length == long_scan) {
        reporter.write_error(std::string(second_continuation_text) + columns(cs.card, 1, 40));
        return Flow::run_stop;
    }
    save_id(cs.saved_id, cs.card);
    join_continuation(cs.statement, cs.card);
    cs.scan_length = long_scan;
    return Flow::go_on;
}

}  // namespace karvex
