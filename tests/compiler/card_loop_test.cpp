#include "compiler/card_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/assemble_library.hpp"
#include "support/run_fixture.hpp"

namespace karvex {
namespace {

using test::line80;

const std::string header = "D1001D PUMP HEAD I-P";
const std::string expression = "D1001E AREA*DIA";
const std::string continuation = "D1001F +HEAD";
// The expression card with an "X" in column 80.
const std::string expression_x = expression + std::string(64, ' ') + "X";

std::string deck(const std::vector<std::string>& cards) {
    std::string text;
    for (const auto& c : cards) text += c + "\n";
    return text;
}

// A failure to read the source, other than its end, is a file error that
// stops the run: on the first card, on the card after a header, and while
// looking for a continuation card (the statement pending is not compiled).
// The source reaches the run a block of 32768 bytes at a time: a read(2)
// refused is met at the card that needs the next block, so the source before
// the header fills the first block to the header's end.
TEST(CardLoop, ReadFailureStopsTheRun) {
    const std::string failure = line80(" Error reading KARVEXQN.DAT.  Error code=    13");
    const std::string processing = line80(" Processing: " + header);
    const std::string comment = "*" + std::string(79, '-');
    std::vector<std::string> filled;  // comment cards, then the header at the block's end
    std::size_t size = header.size() + 1;
    while (size + comment.size() + 1 <= 32768) {
        filled.push_back(comment);
        size += comment.size() + 1;
    }
    filled.front() += std::string(32768 - size, '-');
    filled.push_back(header);
    const struct {
        const char* what;
        std::string source;
        int occurrence;
        bool processing;
    } rows[] = {
        {"the first card", deck({header, expression}), 1, false},
        {"the card after a header", deck(filled) + expression + "\n", 2, true},
        {"looking for a continuation card", deck({header, expression}), 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::RunFixture f;
        f.calls.plan.faults = {{"KARVEXQN.DAT", FileOp::read, row.occurrence, 13}};
        f.put("KARVEXQN.DAT", row.source);
        ASSERT_EQ(f.open_files(), Flow::go_on);
        EXPECT_EQ(run_card_loop(*f.run), Flow::run_stop);
        f.close_files();

        const std::string before = row.processing ? processing : std::string(80, ' ');
        const std::string report = row.processing ? processing + "\n" + failure + "\n" : failure + "\n";
        EXPECT_EQ(f.contents("KARVEXQN.REP"), report);
        EXPECT_EQ(f.contents("KARVEXQN.ERR"), before + "\n" + failure + "\n");
        ASSERT_EQ(f.platform.boxes.size(), 1u);
        EXPECT_EQ(f.platform.boxes[0].text, failure);
        EXPECT_EQ(f.run->messages.error_count, 1);
        EXPECT_FALSE(f.has("KARVEXQN.RPN"));
    }
}

// The statement text and scan length the last statement was compiled with:
// column 80 of an expression card alone stands in position 73, past a scan
// length of 72; a continuation card fills positions 73-144 and gives 144. A
// comment card between the two ends the statement at 72.
TEST(CardLoop, StatementTextOfTheCompiledStatement) {
    struct Row {
        std::vector<std::string> cards;
        Flow flow;
        int scan_length;
        std::string positions_73_to_80;
    } rows[] = {
        {{header, expression_x}, Flow::go_on, 72, "X       "},
        {{header, expression_x, continuation}, Flow::go_on, 144, "+HEAD   "},
        {{header, expression_x, "* a comment", continuation}, Flow::run_stop, 72, "X       "},
        {{header, expression, continuation, header, expression_x}, Flow::go_on, 72, "X       "},
    };
    for (const Row& r : rows) {
        test::RunFixture f;
        f.put("KARVEXQN.DAT", deck(r.cards));
        ASSERT_EQ(f.open_files(), Flow::go_on);
        EXPECT_EQ(run_card_loop(*f.run), r.flow) << deck(r.cards);
        EXPECT_EQ(f.run->cards.scan_length, r.scan_length) << deck(r.cards);
        EXPECT_EQ(f.run->cards.statement.view().substr(0, 8), "AREA*DIA") << deck(r.cards);
        EXPECT_EQ(f.run->cards.statement.view().substr(72, 8), r.positions_73_to_80) << deck(r.cards);
        f.close_files();
    }
}

// The loop reads the source to its end and stops there: the library
// assembly is the road's next stage, not the loop's.
TEST(CardLoop, LeavesTheAssemblyToTheRoad) {
    test::RunFixture f;
    f.put("KARVEXQN.DAT", deck({header, expression}));
    ASSERT_EQ(f.open_files(), Flow::go_on);
    EXPECT_EQ(run_card_loop(*f.run), Flow::go_on);
    const std::string note = " Line equations - Max Values:";
    EXPECT_EQ(f.run->messages.last_message, line80(" Processing: " + header));
    EXPECT_EQ(assemble_library(f.run->numbers, f.run->writer, f.run->library), Flow::go_on);
    EXPECT_EQ(f.run->messages.last_message.view().substr(0, note.size()), note);
    f.close_files();
    EXPECT_EQ(f.contents("KARVEXQN.CTX").substr(0, 20), " 1001    0    3    3");
}

}  // namespace
}  // namespace karvex
