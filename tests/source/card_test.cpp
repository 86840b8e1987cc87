#include "source/card.hpp"
#include "source/header_card.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karvex {
namespace {

// Columns 8-80 of a card whose column c holds the character for c % 10, so
// every position of the statement shows which column it came from.
std::string numbered_card(const std::string& id) {
    std::string c = id + " ";
    for (int col = 8; col <= 80; ++col) c.push_back(static_cast<char>('0' + col % 10));
    return c;
}

TEST(Card, LinesBecomeEightyColumns) {
    struct Row {
        std::string line;
        std::string card;
    } rows[] = {
        {"", std::string(80, ' ')},
        {"D1001D", "D1001D" + std::string(74, ' ')},
        {std::string(80, 'X') + "METRIC", std::string(80, 'X')},
    };
    for (const Row& r : rows) EXPECT_EQ(Card(r.line), r.card) << r.line;
}

TEST(Card, SequenceFieldComparedAsCharacters) {
    struct Row {
        std::string card;
        std::string saved;
        bool same;
    } rows[] = {
        {"D1001E", "D1001D", true},   // column 6 is not compared
        {"D1001F", "D1001E", true},
        {"D1002E", "D1001D", false},
        {"L1001E", "D1001D", false},
        {"D101 E", "D 101D", false},  // the same number, other characters
        {"     E", "      ", true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(same_sequence(Card(r.card), SavedId(r.saved)), r.same) << r.card << " vs " << r.saved;
    }
}

TEST(Card, KeywordsFoundWhollyInsideColumnsOneToEighty) {
    std::string c(80, ' ');
    c.replace(9, 4, "MIN=");
    c.replace(19, 4, "MIN=");
    c.replace(77, 3, "I-P");
    const HeaderKeywords found = find_header_keywords(Card(c));
    EXPECT_EQ(found.minimum, 10);
    EXPECT_EQ(found.ip, 78);
    EXPECT_EQ(found.maximum, 0);
    EXPECT_EQ(find_header_keywords(Card(c + "METRIC")).metric, 0);
}

// The statement text: columns 8-80 of the expression card in positions
// 1-73, and with a continuation card columns 8-79 of it in 73-144.
TEST(Card, StatementTextFromExpressionAndContinuationCards) {
    std::string expression = numbered_card("D1001E");
    std::string continuation = numbered_card("D1001F");
    continuation[79] = '#';  // column 80 of a continuation card is dropped

    StatementText statement(std::string(144, '?'));
    start_statement(statement, Card(expression));
    const std::string_view text = statement.view();
    EXPECT_EQ(text.substr(0, 73), expression.substr(7, 73));
    EXPECT_EQ(text[72], '0');  // column 80 in position 73
    EXPECT_EQ(text.substr(73), std::string(71, ' '));

    join_continuation(statement, Card(continuation));
    EXPECT_EQ(text.substr(0, 72), expression.substr(7, 72));
    EXPECT_EQ(text.substr(72), continuation.substr(7, 72));
    EXPECT_EQ(text[72], '8');  // column 8 of the continuation card
    EXPECT_EQ(text.find('#'), std::string::npos);
}

}  // namespace
}  // namespace karvex
