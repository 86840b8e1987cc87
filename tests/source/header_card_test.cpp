#include "source/header_card.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/recording.hpp"
#include "text/fixed.hpp"

namespace karvex {
namespace {

using test::RecordingReporter;

// A card: columns 1-6, a blank in column 7, then the text from column 8.
std::string card(const std::string& id, const std::string& text) {
    std::string c = id + " " + text;
    c.resize(80, ' ');
    return c;
}

// The card with `text` written over it from column `column`.
std::string place(std::string c, int column, const std::string& text) {
    c.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    c.resize(80, ' ');
    return c;
}

std::string processing(const std::string& c) { return message_line(" Processing: " + c.substr(0, 40)).str(); }

struct Parsed {
    Flow flow = Flow::go_on;
    SavedId saved_id;
    EquationHeader header;
    NumberBook numbers;
    RecordingReporter reporter;
};

std::unique_ptr<Parsed> parse(const std::string& c, const std::string& saved_id = "      ") {
    auto p = std::make_unique<Parsed>();
    p->saved_id = saved_id;
    p->flow = parse_header_card(Card(c), p->saved_id, p->header, p->numbers, p->reporter);
    return p;
}

// The errors reported after the progress note, as plain texts.
std::vector<std::string> errors_after_note(const Parsed& p, const std::string& c) {
    std::vector<std::string> out;
    EXPECT_FALSE(p.reporter.lines.empty()) << c;
    if (p.reporter.lines.empty()) return out;
    EXPECT_FALSE(p.reporter.lines[0].error) << c;
    EXPECT_EQ(p.reporter.lines[0].line, processing(c)) << c;
    for (std::size_t i = 1; i < p.reporter.lines.size(); ++i) {
        EXPECT_TRUE(p.reporter.lines[i].error) << c;
        out.push_back(p.reporter.lines[i].line);
    }
    return out;
}

std::vector<std::string> lines80(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(message_line(t).str());
    return out;
}

const std::string no_value(8, ' ');

// Accepted header cards: the fields they leave and the errors they report.
TEST(HeaderCard, FieldsOfAcceptedCards) {
    struct Row {
        std::string card;
        std::string name;
        char unit;
        char min_flag;
        std::string min_text;
        char max_flag;
        std::string max_text;
        std::vector<std::string> errors;
    } rows[] = {
        {card("D1001D", "PUMP HEAD I-P MIN=10 MAX=500"), "PUMP HEAD", 'I', 'Y', "10", 'Y', "500", {}},
        {card("D1001D", "EXCHANGER AREA METRIC"), "EXCHANGER AREA", 'M', 'N', "", 'N', "", {}},
        // Both unit keywords: "METRIC" wins and alone cuts the name.
        {card("D1001D", "FLOW I-P METRIC"), "FLOW I-P", 'M', 'N', "", 'N', "", {}},
        {card("D1001D", "FLOW METRIC I-P"), "FLOW", 'M', 'N', "", 'N', "", {}},
        // Keywords inside the name, or starting in column 8 or before.
        {card("D1001D", "TANKMIN=5 I-P"), "TANK", 'I', 'Y', "5", 'N', "", {}},
        {card("D1001D", "MAX=12 VESSEL I-P"), "", 'I', 'N', "", 'Y', "12", {}},
        {place(card("D1001D", "PUMP"), 7, "METRIC"), "", 'M', 'N', "", 'N', "", {}},
        {place(card("D1001D", "PUMP I-P"), 7, "MIN=5"), "", 'I', 'Y', "5", 'N', "", {}},
        // The name ends at column 31: exactly 24 characters.
        {card("D1001D", "ABCDEFGHIJKLMNOPQRSTUVWXYZ I-P"), "ABCDEFGHIJKLMNOPQRSTUVWX", 'I', 'N', "", 'N', "", {}},
        // Eight digits are the whole minimum; a ninth is not examined.
        {card("D1001D", "P I-P MIN=12345678"), "P", 'I', 'Y', "12345678", 'N', "", {}},
        {card("D1001D", "P I-P MIN=123456789"), "P", 'I', 'Y', "12345678", 'N', "", {}},
        {card("D1001D", "P I-P MIN=12345678X"), "P", 'I', 'Y', "12345678", 'N', "", {}},
        {card("D1001D", "P I-P MIN=1.5"), "P", 'I', 'N', "", 'N', "", {" Error in minimum value specified"}},
        {card("D1001D", "P I-P MIN=A"), "P", 'I', 'N', "", 'N', "", {" Error in minimum value specified"}},
        {card("D1001D", "P I-P MIN=12\t4"), "P", 'I', 'N', "", 'N', "", {" Error in minimum value specified"}},
        {card("D1001D", "P I-P MIN= 5"), "P", 'I', 'N', "", 'N', "", {}},
        {card("D1001D", "P I-P MAX=99999999"), "P", 'I', 'N', "", 'Y', "99999999", {}},
        {card("D1001D", "P I-P MAX=12345678X"), "P", 'I', 'N', "", 'Y', "12345678", {}},
        {card("D1001D", "P I-P MAX= 5"), "P", 'I', 'N', "", ' ', "", {}},
        {card("D1001D", "P I-P MAX=2.5"), "P", 'I', 'N', "", 'N', "", {" Error in maximum value specified"}},
        {card("D1001D", "P I-P MAX=S"), "P", 'I', 'N', "", 'N', "", {" Error in maximum value specified"}},
        // L cards: no minimum; a maximum of digits, or one that starts with
        // anything but a digit.
        {card("L1001D", "LINE I-P"), "LINE", 'I', 'N', "", 'N', "", {}},
        {card("L1001D", "LINE I-P MIN=5"), "LINE", 'I', 'N', "", 'N', "", {" Minimum NOT allowed for line equations"}},
        {card("L1001D", "LINE I-P MAX=S"), "LINE", 'I', 'N', "", 'S', "S", {}},
        {card("L1001D", "LINE I-P MAX=A12"), "LINE", 'I', 'N', "", 'S', "A12", {}},
        {card("L1001D", "LINE I-P MAX=SCHED40X9"), "LINE", 'I', 'N', "", 'S', "SCHED40X", {}},
        {card("L1001D", "LINE I-P MAX=150"), "LINE", 'I', 'N', "", 'Y', "150", {}},
        {card("L1001D", "LINE I-P MAX=12A"), "LINE", 'I', 'N', "", 'Y', "", {" Error in maximum specified"}},
        {card("L1001D", "LINE I-P MAX= 5"), "LINE", 'I', 'N', "", ' ', "", {}},
        // Errors in the optional parts are all reported, in card order.
        {card("L1001D", "LINE MIN=5 MAX=7B"),
         "LINE",
         'I',
         'N',
         "",
         'Y',
         "",
         {" I-P or METRIC indicator not found", " Minimum NOT allowed for line equations",
          " Error in maximum specified"}},
        {card("D1001D", "NO UNIT"), "NO UNIT", 'I', 'N', "", 'N', "", {" I-P or METRIC indicator not found"}},
        // Values so far right that they run past column 80: those columns
        // count as blanks.
        {place(card("D1001D", "P I-P"), 75, "MAX=12"), "P", 'I', 'N', "", 'Y', "12", {}},
        {place(card("D1001D", "P I-P"), 77, "MIN="), "P", 'I', 'N', "", 'N', "", {}},
        {place(card("D1001D", "P I-P"), 77, "MAX="), "P", 'I', 'N', "", ' ', "", {}},
        {place(card("D1001D", "P I-P"), 76, "MIN=7"), "P", 'I', 'Y', "7", 'N', "", {}},
        // A keyword that does not stand wholly in columns 1-80 is not found.
        {place(card("D1001D", "PUMP"), 78, "I-P"), "PUMP", 'I', 'N', "", 'N', "", {}},
        {place(card("D1001D", "PUMP"), 79, "I-P"),
         "PUMP",
         'I',
         'N',
         "",
         'N',
         "",
         {" I-P or METRIC indicator not found"}},
    };
    for (const Row& r : rows) {
        auto p = parse(r.card);
        std::vector<std::string> errors = errors_after_note(*p, r.card);
        EXPECT_EQ(errors, lines80(r.errors)) << r.card;
        ASSERT_EQ(p->flow, Flow::go_on) << r.card;
        const HeaderFields& f = p->header.fields;
        EXPECT_EQ(f.name, pad(r.name, 24)) << r.card;
        EXPECT_EQ(f.unit_flag, r.unit) << r.card;
        EXPECT_EQ(f.min_flag, r.min_flag) << r.card;
        EXPECT_EQ(f.min_text, pad(r.min_text, 8)) << r.card;
        EXPECT_EQ(f.max_flag, r.max_flag) << r.card;
        EXPECT_EQ(f.max_text, pad(r.max_text, 8)) << r.card;
        EXPECT_EQ(p->saved_id, r.card.substr(0, 6)) << r.card;
    }
}

// The equation number and the class: cards that stop the run, with what
// they report and the saved identification they leave.
TEST(HeaderCard, CardsThatStopTheRun) {
    const std::string undecodable = " ***ERROR*** Decoding the following line:";
    const std::string bad_number = " ERROR in equation number specified";
    struct Row {
        std::string card;
        std::vector<std::string> errors;  // the card itself stands for "@"
        bool saved_id_taken;
    } rows[] = {
        {card("D10A1D", "P I-P"), {undecodable, "@"}, false},
        {card("D10.0D", "P I-P"), {undecodable, "@"}, false},
        {card("D1-00D", "P I-P"), {undecodable, "@"}, false},
        {card("D    D", "P I-P"), {bad_number}, false},
        {card("D0000D", "P I-P"), {bad_number}, false},
        {card("D-100D", "P I-P"), {bad_number}, false},
        // A sign and blanks are read: the number is 999 or 101, below 1000.
        {card("D+999D", "P I-P"), {bad_number}, false},
        {card("D 101D", "P I-P"), {bad_number}, false},
        {card("D0999D", "P I-P"), {bad_number}, false},
        {card("L 1 1D", "P I-P"), {bad_number}, false},
        {card("X1001D", "P I-P"), {" Unknown line type: " + card("X1001D", "P I-P").substr(0, 40)}, true},
        {card("d1001D", "P I-P"), {" Unknown line type: " + card("d1001D", "P I-P").substr(0, 40)}, true},
    };
    for (const Row& r : rows) {
        auto p = parse(r.card, "D1000E");
        EXPECT_EQ(p->flow, Flow::run_stop) << r.card;
        std::vector<std::string> want;
        for (const auto& e : r.errors) want.push_back(message_line(e == "@" ? r.card : e).str());
        EXPECT_EQ(errors_after_note(*p, r.card), want) << r.card;
        EXPECT_EQ(p->saved_id, r.saved_id_taken ? r.card.substr(0, 6) : "D1000E") << r.card;
        EXPECT_EQ(p->numbers.highest_d + p->numbers.highest_l, 0) << r.card;
    }
}

// The number and class a card gives, and so the header record's place and
// destination by the library's rules.
TEST(HeaderCard, NumberClassAndHeaderRecord) {
    struct Row {
        std::string card;
        long number;
        long record;
        Destination destination;
    } rows[] = {
        {card("D1000D", "P I-P"), 1000, 2, Destination::library},
        {card("D9999D", "P I-P"), 9999, 9001, Destination::library},
        {card("L1000D", "P I-P"), 1000, 2, Destination::header_scratch},
        {card("L4321D", "P I-P"), 4321, 3323, Destination::header_scratch},
    };
    for (const Row& r : rows) {
        auto p = parse(r.card);
        ASSERT_EQ(p->flow, Flow::go_on) << r.card;
        EXPECT_EQ(p->header.equation_number, r.number) << r.card;
        EXPECT_EQ(p->header.equation_class, r.card[0]) << r.card;
        EXPECT_EQ(records::d_header_record(p->header.equation_number), r.record) << r.card;
        EXPECT_EQ(records::destination_of(p->header.equation_class), r.destination) << r.card;
    }
}

// The highest numbers of both classes over several cards; a D and an L
// card with the same number are both accepted, and the highest number is
// raised before errors later on the card.
TEST(HeaderCard, HighestNumbersOfBothClasses) {
    EquationHeader header;
    NumberBook numbers;
    RecordingReporter reporter;
    SavedId saved;
    for (const std::string& c : {card("D1500D", "A I-P"), card("D1200D", "B I-P"), card("L1500D", "C I-P"),
                                 card("L3000D", "D MIN=1"), card("D1500D", "E I-P")}) {
        saved[5] = 'E';  // an expression card followed each header
        EXPECT_EQ(parse_header_card(Card(c), saved, header, numbers, reporter), Flow::go_on) << c;
    }
    EXPECT_EQ(numbers.highest_d, 1500);
    EXPECT_EQ(numbers.highest_l, 3000);
    EXPECT_EQ(reporter.errors, 2);  // the L3000 card: no unit, a minimum
}

// A header card right after a header card: the missing equation of the
// first is reported before the progress note of the second.
TEST(HeaderCard, MissingEquationOfThePreviousHeader) {
    const std::string c = card("D1002D", "SECOND I-P");
    auto p = parse(c, "D1001D");
    EXPECT_EQ(p->flow, Flow::go_on);
    ASSERT_EQ(p->reporter.lines.size(), 2u);
    EXPECT_TRUE(p->reporter.lines[0].error);
    EXPECT_EQ(p->reporter.lines[0].line, message_line(" **ERROR** Did not find equation for item: D1001D"));
    EXPECT_FALSE(p->reporter.lines[1].error);
    EXPECT_EQ(p->reporter.lines[1].line, processing(c));
    EXPECT_EQ(p->saved_id, "D1002D");

    for (const char* before : {"D1001E", "D1001F", "      "}) {
        auto q = parse(c, before);
        EXPECT_EQ(q->reporter.errors, 0) << before;
    }
}

// The first column at which `keyword` stands wholly inside columns 1-80, or
// 0: a search of the card, the reference of the one pass.
int find_keyword(const Card& card, std::string_view keyword) {
    const std::size_t at = card.view().find(keyword);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The one pass over the card finds each keyword where find_keyword finds
// it: cards made of the keywords' own characters, the keywords placed
// anywhere (at the last columns too, cut there), and several on one card.
TEST(HeaderCard, KeywordsOfOnePassAsFindKeywordFindsThem) {
    std::mt19937 random(16u);
    const std::string alphabet = "MIETRC-P=NAX 0123456789D";
    const std::string keywords[] = {"METRIC", "I-P", "MIN=", "MAX="};
    for (int round = 0; round < 20000; ++round) {
        std::string text(80, ' ');
        for (char& ch : text) ch = alphabet[random() % alphabet.size()];
        for (int k = static_cast<int>(random() % 4); k > 0; --k) {
            const std::string& keyword = keywords[random() % 4];
            text = place(text, 1 + static_cast<int>(random() % 80), keyword);
        }
        const Card c(text);
        const HeaderKeywords found = find_header_keywords(c);
        EXPECT_EQ(found.metric, find_keyword(c, "METRIC")) << text;
        EXPECT_EQ(found.ip, find_keyword(c, "I-P")) << text;
        EXPECT_EQ(found.minimum, find_keyword(c, "MIN=")) << text;
        EXPECT_EQ(found.maximum, find_keyword(c, "MAX=")) << text;
    }
    const HeaderKeywords last = find_header_keywords(Card(place(card("D1000D", "A"), 75, "METRIC")));
    EXPECT_EQ(last.metric, 75);
    EXPECT_EQ(find_header_keywords(Card(place(card("D1000D", "A"), 76, "METRIC"))).metric, 0);
    EXPECT_EQ(find_header_keywords(Card(place(card("D1000D", "A"), 78, "I-P"))).ip, 78);
    EXPECT_EQ(find_header_keywords(Card(place(card("D1000D", "MIN=1 MIN=2"), 30, "MAX=3"))).minimum, 8);
}

}  // namespace
}  // namespace karvex
