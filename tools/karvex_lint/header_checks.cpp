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

// The keyword a word of the card starts with, or none.
std::string_view keyword_at(std::string_view text, std::size_t at) {
    for (std::string_view k : {metric_keyword, ip_keyword, minimum_keyword, maximum_keyword}) {
        if (text.substr(at, k.size()) == k) return k;
    }
    return {};
}

// A blank-separated word of the card: its first column and its text.
struct Word {
    int column;
    std::string_view text;
};

std::vector<Word> words_from(const Card& card, int first) {
    std::vector<Word> words;
    const std::string_view text = card.view();
    std::size_t at = static_cast<std::size_t>(first - 1);
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', at), text.size());
        words.push_back({static_cast<int>(at) + 1, text.substr(at, end - at)});
        at = end;
    }
    return words;
}

// What the compiler keeps of a header card, for a message: the name, and
// the unit system.
std::string kept_name_and_unit(const HeaderFields& fields) {
    return "the compiler keeps the name " + quoted_kept(fields.name) + " and the unit system " +
           (fields.unit_flag == 'M' ? "METRIC" : "I-P");
}

// The keyword that ends the name, when the name seems to go on past it: a
// keyword inside a word ("GEOMETRIC"), or a word that is no keyword nor its
// value standing after it inside the name's columns. Where the keyword is
// a unit keyword and the other one stands later on the card, that the
// author perhaps meant is a note.
void check_keyword_in_name(const Card& card, const HeaderFields& fields, const HeaderColumns& k,
                           std::vector<Finding>& out) {
    const int first = std::min({k.unit, k.minimum, k.maximum});
    if (first > name_last_column) return;
    const std::string_view text = card.view();
    const std::size_t at = static_cast<std::size_t>(first - 1);
    const std::string_view keyword = keyword_at(text, at);
    if (keyword.empty()) return;
    const auto is_word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    bool goes_on = first > text_column && is_word_char(text[at - 1]);
    // A word glued to the keyword's end, as in "I-PIPE", goes on too.
    const std::size_t after = at + keyword.size();
    const bool value_keyword = keyword == minimum_keyword || keyword == maximum_keyword;
    if (!value_keyword && after < text.size() && is_word_char(text[after])) goes_on = true;
    bool bare_value_keyword = false;
    for (const Word& w : words_from(card, first)) {
        if (w.column > name_last_column || goes_on) break;
        if (w.column == first) {
            bare_value_keyword = value_keyword && w.text.size() == keyword.size();
            continue;
        }
        const std::string_view starts = keyword_at(text, static_cast<std::size_t>(w.column - 1));
        if (!starts.empty()) {
            bare_value_keyword =
                (starts == minimum_keyword || starts == maximum_keyword) && w.text.size() == starts.size();
            continue;
        }
        // The value after a bare "MIN=" or "MAX=" is the blank-value trap.
        if (bare_value_keyword) {
            bare_value_keyword = false;
            continue;
        }
        // A word of letters or digits is the name going on.
        goes_on = std::any_of(w.text.begin(), w.text.end(), is_word_char);
    }
    if (!goes_on) return;
    std::string message = "the header card reads \"" + std::string(keyword) + "\" in column " +
                          std::to_string(first) + " as its keyword and ends the name there: " +
                          kept_name_and_unit(fields);
    Finding f{WarningKind::header_trap, first, std::move(message)};
    const bool unit = keyword == metric_keyword || keyword == ip_keyword;
    if (unit) {
        const std::string_view other = keyword == metric_keyword ? ip_keyword : metric_keyword;
        const std::size_t later = text.find(other, after);
        if (later != std::string_view::npos) {
            f.notes.push_back({"\"" + std::string(other) + "\" in column " + std::to_string(later + 1) +
                                   " is not the unit system taken: where METRIC stands, the compiler takes it",
                               0, static_cast<int>(later) + 1});
        }
    }
    f.notes.push_back({"a name can hold no keyword (METRIC, I-P, MIN=, MAX=): reword it"});
    out.push_back(std::move(f));
}

// A keyword at `at` that stands as a word of its own, not inside a word
// such as "I-PIPE".
bool stands_alone(std::string_view text, std::size_t at, std::size_t size) {
    const bool before = at == 0 || text[at - 1] == ' ';
    const bool after = at + size >= text.size() || text[at + size] == ' ';
    return before && after;
}

// Both unit keywords on one card, each a word of its own: "METRIC" decides
// wherever it stands.
void check_two_units(const Card& card, const HeaderFields& fields, const HeaderColumns& k,
                     std::vector<Finding>& out) {
    const std::string_view text = card.view();
    const std::size_t metric = text.find(metric_keyword);
    const std::size_t ip = text.find(ip_keyword);
    if (metric == std::string_view::npos || ip == std::string_view::npos) return;
    if (!stands_alone(text, metric, metric_keyword.size()) || !stands_alone(text, ip, ip_keyword.size())) return;
    // Where the keyword of the name already says so, this is its note.
    for (const Finding& f : out) {
        if (f.kind == WarningKind::header_trap && f.column == k.unit) return;
    }
    out.push_back({WarningKind::header_trap, static_cast<int>(std::max(metric, ip)) + 1,
                   "both METRIC (column " + std::to_string(metric + 1) + ") and I-P (column " +
                       std::to_string(ip + 1) + ") stand on the card: the compiler takes " +
                       (fields.unit_flag == 'M' ? "METRIC" : "I-P") + ", wherever it stands",
                   {{"keep one unit keyword on the header card"}}});
}

// "MIN=" or "MAX=" followed by a blank: no value, which the compiler keeps
// in silence (no minimum, a blank maximum).
void check_blank_values(const Card& card, const HeaderFields& fields, const HeaderColumns& k, bool min_refused,
                        bool max_refused, std::vector<Finding>& out) {
    const auto blank_after = [&card](int keyword) {
        return keyword < card_columns && keyword + value_keyword_width <= card_columns &&
               card.column(keyword + value_keyword_width) == ' ';
    };
    // What the author perhaps meant: the keyword and the word after it.
    const auto joined = [&card](int keyword) {
        const std::vector<Word> after = words_from(card, keyword + value_keyword_width);
        return std::string(keyword_at(card.view(), static_cast<std::size_t>(keyword - 1))) +
               (after.empty() ? std::string("500") : std::string(after.front().text));
    };
    if (!min_refused && blank_after(k.minimum)) {
        out.push_back({WarningKind::header_trap, k.minimum + value_keyword_width,
                       "a blank follows \"MIN=\": the value ends at the first blank, so the compiler keeps no "
                       "minimum",
                       {{"write the value straight after the sign, as " + joined(k.minimum)}}});
    }
    if (!max_refused && blank_after(k.maximum) && fields.max_flag == ' ') {
        out.push_back({WarningKind::header_trap, k.maximum + value_keyword_width,
                       "a blank follows \"MAX=\": the value ends at the first blank, so the compiler keeps a blank "
                       "maximum",
                       {{"write the value straight after the sign, as " + joined(k.maximum)}}});
    }
}

// A minimum above the maximum, both of digits: kept as written.
void check_min_above_max(const HeaderFields& fields, const HeaderColumns& k, std::vector<Finding>& out) {
    if (fields.min_flag != 'Y' || fields.max_flag != 'Y') return;
    const std::string min = trim_right(fields.min_text);
    const std::string max = trim_right(fields.max_text);
    if (min.empty() || max.empty() || min.find_first_not_of("0123456789") != std::string::npos ||
        max.find_first_not_of("0123456789") != std::string::npos)
        return;
    if (std::stoll(min) <= std::stoll(max)) return;
    out.push_back({WarningKind::header_trap, k.minimum,
                   "MIN=" + min + " is above MAX=" + max + ": the compiler keeps both as written",
                   {{"\"MAX=\" is here", 0, k.maximum}}});
}

// Text between column 31 and the first keyword: the name the compiler keeps
// is columns 8-31.
// A keyword in lower case past column 31 is not dropped text of the name:
// its case warning explains it.
void check_name(const Card& card, const HeaderFields& fields, const HeaderColumns& k, std::vector<Finding>& out) {
    const int first_keyword = std::min({k.unit, k.minimum, k.maximum});
    const int dropped_last = first_keyword < card_columns ? first_keyword - 1 : card_columns;
    if (k.name_last != name_last_column) return;
    if (int c = first_text(card, name_last_column + 1, dropped_last); c > 0) {
        for (const Finding& f : out) {
            if (f.kind == WarningKind::letter_case && f.column == c) return;
        }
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
                               ": the header card looks for keywords in upper case only",
                           {},
                           {upper_case_fix(0, static_cast<int>(at) + 1, std::string(keyword))}});
        }
    }
}

}  // namespace

void check_header(const Card& card, const HeaderFields& fields, const HeaderColumns& columns, bool min_refused,
                  bool max_refused, std::vector<Finding>& out, std::vector<Note>* unit_notes) {
    // The case warnings are found first, as they explain other findings.
    std::vector<Finding> cases;
    check_case(card, cases);
    if (unit_notes != nullptr) {
        for (const Finding& f : cases) {
            const std::string_view written = card.view().substr(static_cast<std::size_t>(f.column - 1));
            for (std::string_view unit : {metric_keyword, ip_keyword}) {
                if (written.size() < unit.size()) continue;
                bool same = true;
                for (std::size_t i = 0; i < unit.size(); ++i) {
                    same = same && std::toupper(static_cast<unsigned char>(written[i])) == unit[i];
                }
                if (!same) continue;
                unit_notes->push_back({"\"" + std::string(written.substr(0, unit.size())) + "\" in column " +
                                           std::to_string(f.column) + " is the keyword " + std::string(unit) +
                                           " in lower case, which the header card does not see: write " +
                                           std::string(unit),
                                       0, f.column});
            }
        }
    }
    std::vector<Finding> found = cases;
    check_name(card, fields, columns, found);
    if (!min_refused && fields.min_flag == 'Y') {
        check_value(card, "MIN=", columns.minimum, fields.min_text, found);
    }
    if (!max_refused && (fields.max_flag == 'Y' || fields.max_flag == 'S')) {
        check_value(card, "MAX=", columns.maximum, fields.max_text, found);
    }
    check_keyword_in_name(card, fields, columns, found);
    check_two_units(card, fields, columns, found);
    check_blank_values(card, fields, columns, min_refused, max_refused, found);
    check_min_above_max(fields, columns, found);
    // The case warnings after the rest; a unit keyword's is a note already.
    for (std::size_t i = cases.size(); i < found.size(); ++i) out.push_back(std::move(found[i]));
    for (Finding& f : cases) {
        const bool noted = unit_notes != nullptr && std::any_of(unit_notes->begin(), unit_notes->end(),
                                                               [&f](const Note& n) { return n.column == f.column; });
        if (!noted) out.push_back(std::move(f));
    }
}

}  // namespace karvex::lint
