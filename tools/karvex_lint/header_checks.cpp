#include "karvex_lint/header_checks.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "text/fixed.hpp"

namespace karvex::lint {

namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The first column from `first` to `last` that is not a blank, or 0.
int first_text(const Card& card, int first, int last) {
    for (int c = first; c <= last; ++c) {
        if (card.column(c) != ' ') return c;
    }
    return 0;
}

std::string quoted_kept(std::string_view field) { return "\"" + trim_right(field) + "\""; }

// Text between column 31 and the first keyword: the name the compiler keeps
// is columns 8-31.
void check_name(const Card& card, const HeaderFields& fields, const HeaderColumns& k, std::vector<Finding>& out) {
    const int first_keyword = std::min({k.unit, k.minimum, k.maximum});
    const int dropped_last = first_keyword < card_columns ? first_keyword - 1 : card_columns;
    if (k.name_last != name_last_column) return;
    if (int c = first_text(card, name_last_column + 1, dropped_last); c > 0) {
        out.push_back({WarningKind::truncated, c,
                       "the name is longer than 24 characters: the compiler keeps " +
                           quoted_kept(fields.name)});
    }
}

// A value of "MIN=" or "MAX=" at `keyword` that filled its 8 columns: a
// character after them is dropped.
void check_value(const Card& card, std::string_view keyword_text, int keyword, std::string_view kept,
                 std::vector<Finding>& out) {
    if (keyword >= card_columns) return;
    if (kept.find(' ') != std::string_view::npos) return;
    const int after = keyword + value_keyword_width + value_width;
    if (after > card_columns || card.column(after) == ' ') return;
    out.push_back({WarningKind::truncated, after,
                   std::string(keyword_text) + " value longer than 8 characters: the compiler keeps " +
                       quoted_kept(kept)});
}

// Each keyword written with some letter in lower case where the card has no
// upper-case keyword: standing as a word of its own (no letter joined to it).
void check_case(const Card& card, std::vector<Finding>& out) {
    static constexpr std::array<std::string_view, 4> keywords{"METRIC", "I-P", "MIN=", "MAX="};
    const std::string_view text = card.view();
    // A keyword not in upper case holds a lower-case letter: most cards have none.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return;
    for (std::string_view keyword : keywords) {
        const bool ends_in_letter = is_letter(keyword.back());
        for (std::size_t at = 0; at + keyword.size() <= text.size(); ++at) {
            const std::string_view written = text.substr(at, keyword.size());
            if (written == keyword) continue;
            bool same = true;
            for (std::size_t i = 0; i < keyword.size() && same; ++i) {
                same = std::toupper(static_cast<unsigned char>(written[i])) == keyword[i];
            }
            if (!same) continue;
            if (at > 0 && is_letter(text[at - 1])) continue;
            if (ends_in_letter && at + keyword.size() < text.size() && is_letter(text[at + keyword.size()])) continue;
            out.push_back({WarningKind::letter_case, static_cast<int>(at) + 1,
                           "\"" + std::string(written) + "\" is not the keyword " + std::string(keyword) +
                               ": the header card looks for keywords in upper case only"});
        }
    }
}

}  // namespace

void check_header(const Card& card, const HeaderFields& fields, const HeaderColumns& columns, bool min_refused,
                  bool max_refused, std::vector<Finding>& out) {
    check_name(card, fields, columns, out);
    if (!min_refused && fields.min_flag == 'Y') {
        check_value(card, "MIN=", columns.minimum, fields.min_text, out);
    }
    if (!max_refused && (fields.max_flag == 'Y' || fields.max_flag == 'S')) {
        check_value(card, "MAX=", columns.maximum, fields.max_text, out);
    }
    check_case(card, out);
}

}  // namespace karvex::lint
