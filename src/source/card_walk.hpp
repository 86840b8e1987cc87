// The road of the card loop, card by card: a comment card ("*" in column 1)
// is skipped; column 6 sends a card to the header card, the expression card
// (with at most its continuation cards behind it, then the statement they
// make) or the undecodable card. The card that ends a statement is held and
// classified without being read again, unless it is a comment card.
//
// The compiler's run and karvex-lint walk this one road; each passes a Road
// that does the work of each card and says what a stop means for it:
//
//   CardRead read_card();       the next line into cards().card
//   Flow header_card();         column 6 "D"
//   Flow expression_card();     column 6 "E"; go_on when accepted
//   Flow continuation_card();   column 6 "F" behind an expression card
//   Flow statement();           the statement the cards made
//   Flow undecodable_card();    any other column 6
//   Flow end_of_input();        the source read to its end
//   CardState& cards();
//   static constexpr bool resumes_after_stop;
//
// A Flow::run_stop of a card ends the walk, unless the road resumes after a
// stop (the lint): it then takes up again at the next header card, as if
// that equation came first. A read that fails always ends the walk.
#pragma once

#include "io/flow.hpp"
#include "source/card.hpp"
#include "source/card_state.hpp"

namespace karvex {

enum class CardRead { card, end, stop };

namespace card_walk_detail {

// What ended a statement: the card after it, which the road classifies
// next, the end of the source, a continuation card refused, or a read that
// failed.
enum class StatementEnd { card, end_of_source, refused, failed };

// The cards after an expression card: continuation cards join the
// statement. Column 1 is not looked at here.
template <class Road>
StatementEnd collect_continuation(Road& road) {
    for (;;) {
        const CardRead r = road.read_card();
        if (r == CardRead::stop) return StatementEnd::failed;
        if (r == CardRead::end) return StatementEnd::end_of_source;
        if (road.cards().card.column(type_column) != 'F') return StatementEnd::card;
        if (road.continuation_card() == Flow::run_stop) return StatementEnd::refused;
    }
}

inline bool is_header_card(const Card& card) { return card.column(1) != '*' && card.column(type_column) == 'D'; }

}  // namespace card_walk_detail

template <class Road>
Flow walk_cards(Road& road) {
    using card_walk_detail::StatementEnd;
    const Card& card = road.cards().card;
    bool held = false;
    for (;;) {
        if (!held) {
            const CardRead r = road.read_card();
            if (r == CardRead::stop) return Flow::run_stop;
            if (r == CardRead::end) return road.end_of_input();
            if (card.column(1) == '*') continue;
        }
        held = false;
        Flow flow = Flow::go_on;
        switch (card.column(type_column)) {
            case 'D': flow = road.header_card(); break;
            case 'E': {
                flow = road.expression_card();
                if (flow == Flow::run_stop) break;
                const StatementEnd ended = card_walk_detail::collect_continuation(road);
                if (ended == StatementEnd::failed) return Flow::run_stop;
                if (ended == StatementEnd::refused) {
                    flow = Flow::run_stop;
                    break;
                }
                flow = road.statement();
                if (flow == Flow::run_stop && !Road::resumes_after_stop) return Flow::run_stop;
                if (ended == StatementEnd::end_of_source) return road.end_of_input();
                // The card that ended the statement is held, unless it is a
                // comment card, which is skipped.
                held = card.column(1) != '*';
                break;
            }
            default: flow = road.undecodable_card(); break;
        }
        if (flow == Flow::go_on) continue;
        if constexpr (!Road::resumes_after_stop) {
            return Flow::run_stop;
        } else {
            // Up to the next header card: the card held, when it is one, or
            // the next one read.
            if (held && card_walk_detail::is_header_card(card)) continue;
            for (;;) {
                const CardRead r = road.read_card();
                if (r == CardRead::stop) return Flow::run_stop;
                if (r == CardRead::end) return road.end_of_input();
                if (card_walk_detail::is_header_card(card)) break;
            }
            held = true;
        }
    }
}

}  // namespace karvex
