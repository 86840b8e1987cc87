#include "karvex_lint/card_checks.hpp"

#include <cstdio>
#include <string>

#include "source/card.hpp"

namespace karvex::lint {

namespace {

constexpr int last_expression_column = 79;  // column 80 is never scanned

// Without a branch, so that a pass over a card can ask it of many columns
// at a time.
bool is_control(char c) {
    const auto u = static_cast<unsigned char>(c);
    return static_cast<bool>(static_cast<unsigned>(u < 0x20) | static_cast<unsigned>(u == 0x7f));
}

std::string control_name(char c) {
    if (c == '\t') return "a tab";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return std::string("a control character (0x") + hex + ")";
}

// The columns of the card where a control character is the lint's to
// report: all of a header card; on an expression or continuation card only
// those the expression compiler does not scan (a character it scans draws
// its own error).
bool control_is_silent(CardRole role, int column) {
    switch (role) {
    case CardRole::header:
        return true;
    case CardRole::expression:
    case CardRole::continuation:
        return column < text_column || column > last_expression_column;
    case CardRole::undecodable:
        return false;
    }
    return false;
}

// Whether any column holds a control character: asked of every card, and
// nearly always no, so a pass with no early way out (which the compiler can
// do many columns at a time) before the pass that finds which.
bool any_control(const Card& card) {
    unsigned any = 0;
    for (char c : card.view()) any |= static_cast<unsigned>(is_control(c));
    return any != 0;
}

void check_control(const Card& card, CardRole role, int name_last, std::vector<Finding>& out) {
    if (!any_control(card)) return;
    int first = 0;
    int more = 0;
    for (int c = 1; c <= card_columns; ++c) {
        if (!is_control(card.column(c)) || !control_is_silent(role, c)) continue;
        if (first == 0) {
            first = c;
        } else {
            ++more;
        }
    }
    if (first == 0) return;
    std::string message = control_name(card.column(first)) + " in column " +
                          std::to_string(first) + " is kept as it is";
    if (role == CardRole::header && first >= text_column && first <= name_last) {
        message += ": it goes into the library as part of the equation name";
    } else if (role == CardRole::header) {
        message += ": the header card reads it as an ordinary character";
    } else {
        message += ": the card loop reads it as an ordinary character";
    }
    if (more > 0) message += " (and " + std::to_string(more) + " more on this card)";
    out.push_back({WarningKind::control, first, std::move(message)});
}

}  // namespace

bool text_past_card(const LineRest& rest) { return rest.nonblank; }

void check_card(std::string_view line, const LineRest& rest, CardRole role, int name_last, std::vector<Finding>& out) {
    const Card card(line);
    if (text_past_card(rest)) {
        out.push_back({WarningKind::columns, card_columns + 1,
                       "text past column 80 is dropped: a card has 80 columns"});
    }
    if ((role == CardRole::expression || role == CardRole::continuation) &&
        card.column(card_columns) != ' ') {
        out.push_back({WarningKind::columns, card_columns,
                       "column 80 is not part of the expression: the expression compiler reads columns 8-79"});
    }
    check_control(card, role, name_last, out);
}

}  // namespace karvex::lint
