#include "source/header_card.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/fixed.hpp"

namespace karvex {
namespace {

// The keywords of a header card.
constexpr std::string_view metric_keyword = "METRIC";
constexpr std::string_view ip_keyword = "I-P";
constexpr std::string_view minimum_keyword = "MIN=";
constexpr std::string_view maximum_keyword = "MAX=";
static_assert(minimum_keyword.size() == value_keyword_width && maximum_keyword.size() == value_keyword_width,
              "the value follows MIN= and MAX= at the width of the keyword");

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of "MIN=" or "MAX=" found at column k: columns k+4 to c-1, as far
// as the first blank. Columns past 80 read as blanks.
std::string_view value_text(const Card& card, int k, int c) {
    const int first = k + value_keyword_width;
    const int last = std::min(c - 1, card_columns);
    if (last < first) return {};
    return card.view().substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

// "METRIC" gives "M"; else "I-P" gives "I"; else an error, "I" all the same.
// Returns the column of the keyword found, 80 when neither stands on the card.
int parse_unit(const HeaderKeywords& keywords, HeaderFields& f, Reporter& reporter) {
    if (keywords.metric > 0) {
        f.unit_flag = 'M';
        return keywords.metric;
    }
    if (keywords.ip > 0) {
        f.unit_flag = 'I';
        return keywords.ip;
    }
    reporter.write_error(unit_missing_text);
    f.unit_flag = 'I';
    return card_columns;
}

// "MIN=": a D card may give 1 to 8 digits; an L card may give no minimum.
// Whenever no valid minimum is stored the flag is "N" and the text blanks.
// Returns the column of "MIN=", 80 when it is not on the card.
int parse_minimum(const Card& card, int p, char klass, HeaderFields& f, Reporter& reporter) {
    f.min_flag = 'N';
    f.min_text.blank();
    if (p == 0) return card_columns;
    if (klass == 'L') {
        reporter.write_error(minimum_on_line_equation_text);
        return p;
    }
    int first = p + value_keyword_width;
    for (int c = first; c < first + value_width; ++c) {
        char ch = card.column(c);
        if (ch == ' ') {
            if (c > first) {
                f.min_flag = 'Y';
                f.min_text = value_text(card, p, c);
            }
            return p;
        }
        if (!is_digit(ch)) {
            reporter.write_error(minimum_error_text);
            return p;
        }
    }
    f.min_flag = 'Y';
    f.min_text = value_text(card, p, first + value_width);
    return p;
}

// "MAX=": digits only on a D card; on an L card either digits, or any
// characters of which the first is not a digit ("S"). A blank straight after
// "=" leaves the flag blank. Returns the column of "MAX=", 80 when absent.
int parse_maximum(const Card& card, int q, char klass, HeaderFields& f, Reporter& reporter) {
    f.max_flag = 'N';
    f.max_text.blank();
    if (q == 0) return card_columns;
    f.max_flag = ' ';
    char state = ' ';
    int first = q + value_keyword_width;
    for (int c = first; c < first + value_width; ++c) {
        char ch = card.column(c);
        if (ch == ' ') {
            f.max_text = value_text(card, q, c);
            return q;
        }
        if (is_digit(ch)) {
            if (state == ' ') f.max_flag = state = 'Y';
        } else if (klass == 'D') {
            f.max_flag = 'N';
            reporter.write_error(maximum_error_text);
            return q;
        } else if (state == 'Y') {
            reporter.write_error(line_maximum_error_text);
            return q;
        } else {
            f.max_flag = state = 'S';
        }
    }
    f.max_text = value_text(card, q, first + value_width);
    return q;
}

// " Processing: " and columns 1-40 of the card, made without allocating.
void report_processing(Reporter& reporter, const Card& card) {
    constexpr std::string_view lead = processing_text;
    constexpr std::size_t shown = 40;
    Fixed<lead.size() + shown> line;
    line.put(1, lead.size(), lead);
    line.put(static_cast<int>(lead.size()) + 1, shown, card.view());
    reporter.write_note(line);
}

}  // namespace

HeaderKeywords find_header_keywords(const Card& card) {
    return HeaderKeywords{find_keyword(card, metric_keyword), find_keyword(card, ip_keyword),
                          find_keyword(card, minimum_keyword), find_keyword(card, maximum_keyword)};
}

Flow parse_header_card(const Card& card, SavedId& saved_id, EquationHeader& header, NumberBook& numbers,
                       Reporter& reporter, HeaderColumns* columns) {
    // The previous accepted card was a header card: its equation is missing.
    check_missing_equation(reporter, saved_id);
    report_processing(reporter, card);

    // Columns 2-5.
    long number = 0;
    if (!read_int_field(card.view().substr(1, 4), number)) {
        report_undecodable(reporter, card);
        return Flow::run_stop;
    }
    if (number < records::first_equation_number) {
        reporter.write_error(number_error_text);
        return Flow::run_stop;
    }
    save_id(saved_id, card);

    // The class: the highest number is kept before the rest of the card is
    // judged.
    const char klass = card.column(1);
    if (klass != 'D' && klass != 'L') {
        reporter.write_error(MessageText().add(unknown_line_type_text).add(card.view().substr(0, 40)));
        return Flow::run_stop;
    }
    numbers.note(klass, number);
    header.equation_class = klass;
    header.equation_number = number;

    HeaderFields& f = header.fields;  // every field is set below
    const HeaderKeywords keywords = find_header_keywords(card);
    int unit_at = parse_unit(keywords, f, reporter);
    int min_at = parse_minimum(card, keywords.minimum, klass, f, reporter);
    int max_at = parse_maximum(card, keywords.maximum, klass, f, reporter);
    // The name runs from column 8 to just before the first keyword found,
    // never past column 31.
    const int last = std::min({name_last_column, max_at - 1, min_at - 1, unit_at - 1});
    if (columns != nullptr) *columns = HeaderColumns{unit_at, min_at, max_at, last};
    f.name = last < text_column ? std::string_view()
                                : card.view().substr(text_column - 1, static_cast<std::size_t>(last - text_column + 1));
    return Flow::go_on;
}

}  // namespace karvex
