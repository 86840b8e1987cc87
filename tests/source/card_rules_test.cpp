#include "source/card_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording.hpp"

namespace karvex {
namespace {

using test::line80;

// One card after another through the rules, as the card loop classifies
// them by column 6, with nothing but the loop's state and a reporter.
struct Cards {
    CardState cards;
    EquationHeader header;
    NumberBook numbers;
    test::RecordingReporter reporter;

    Flow take(const std::string& card) {
        cards.card = card;
        switch (cards.card.column(type_column)) {
        case 'D': return accept_header_card(cards, header, numbers, reporter);
        case 'E': return accept_expression_card(cards, reporter);
        default: return accept_continuation_card(cards, reporter);
        }
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const test::Reported& r : reporter.lines) {
            if (r.error) out.push_back(r.line);
        }
        return out;
    }
};

// Sequences of cards: the result of the last card, the errors all of them
// reported, and the scan length and saved identification they leave.
TEST(CardRules, SequenceAndContinuation) {
    const std::string header = "D1001D PUMP I-P";
    const std::string expression = "D1001E AREA*DIA";
    const std::string continuation = "D1001F +HEAD";
    struct Row {
        const char* what;
        std::vector<std::string> cards;
        Flow last;
        std::vector<std::string> errors;
        int scan_length;
        const char* saved_id;
    } rows[] = {
        {"header and expression", {header, expression}, Flow::go_on, {}, 72, "D1001E"},
        {"with a continuation card", {header, expression, continuation}, Flow::go_on, {}, 144, "D1001F"},
        {"expression before any header, blank columns 1-5", {"     E AREA"}, Flow::run_stop,
         {line80(" Sequence numbers out of sequence: " + std::string(6, ' ') + " " + "     E AREA")}, 72, "      "},
        {"expression of another number", {header, "D1002E AREA"}, Flow::run_stop,
         {line80(" Sequence numbers out of sequence: D1001D D1002E AREA")}, 72, "D1001D"},
        {"continuation of another class", {header, expression, "L1001F +HEAD"}, Flow::run_stop,
         {line80(" Sequence numbers out of sequence: D1001E L1001F +HEAD")}, 72, "D1001E"},
        {"a second continuation card", {header, expression, continuation, continuation}, Flow::run_stop,
         {line80(" Only ONE continuation card allowed: D1001F +HEAD")}, 144, "D1001F"},
    };
    for (const Row& r : rows) {
        Cards c;
        Flow last = Flow::go_on;
        for (const std::string& card : r.cards) last = c.take(card);
        EXPECT_EQ(last, r.last) << r.what;
        EXPECT_EQ(c.errors(), r.errors) << r.what;
        EXPECT_EQ(c.cards.scan_length, r.scan_length) << r.what;
        EXPECT_EQ(c.cards.saved_id, r.saved_id) << r.what;
    }
}

// A header card is accepted only when its number and class are; the
// expression card after a refused one finds no header behind it.
TEST(CardRules, HeaderSeenOnlyOnAcceptance) {
    Cards refused;
    EXPECT_EQ(refused.take("X1001D PUMP I-P"), Flow::run_stop);
    EXPECT_FALSE(refused.cards.header_seen);

    Cards accepted;
    EXPECT_EQ(accepted.take("D1001D PUMP"), Flow::go_on);  // its missing unit is counted, not a stop
    EXPECT_TRUE(accepted.cards.header_seen);
    EXPECT_EQ(accepted.header.equation_number, 1001);
    EXPECT_EQ(accepted.numbers.highest_d, 1001);
}

// At the end of the source only a header card left without its expression
// card is reported.
TEST(CardRules, EndOfSource) {
    struct Row {
        std::vector<std::string> cards;
        std::vector<std::string> errors;
    } rows[] = {
        {{}, {}},
        {{"D1001D P I-P", "D1001E A"}, {}},
        {{"D1001D P I-P", "D1001E A", "D1001F B"}, {}},
        {{"D1001D P I-P"}, {line80(" **ERROR** Did not find equation for item: D1001D")}},
    };
    for (const Row& r : rows) {
        Cards c;
        for (const std::string& card : r.cards) ASSERT_EQ(c.take(card), Flow::go_on) << card;
        end_of_source(c.cards, c.reporter);
        EXPECT_EQ(c.errors(), r.errors) << r.cards.size() << " cards";
    }
}

}  // namespace
}  // namespace karvex
