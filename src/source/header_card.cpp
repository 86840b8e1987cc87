#include "source/header_card.hpp"

#include <algorithm>

#include "source/card.hpp"
#include "source/card_state.hpp"
#include "text/fixed.hpp"

namespace karvex {
namespace {

constexpr int name_last_column = 31;
constexpr std::size_t header_name_width = 24;
constexpr int value_width = 8;   // a minimum or maximum holds at most 8 characters
constexpr int keyword_width = 4; // "MIN=", "MAX="

const std::string blank_value(value_width, ' ');

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of "MIN=" or "MAX=" found at column k: columns k+4 to c-1, as far
// as the first blank, blank-filled to 8.
std::string value_text(std::string_view card, int k, int c) {
    return pad(columns(card, k + keyword_width, c - 1), value_width);
}

// "METRIC" gives "M"; else "I-P" gives "I"; else an error, "I" all the same.
// Returns the column of the keyword found, 80 when neither stands on the card.
int parse_unit(std::string_view card, HeaderFields& f, Reporter& reporter) {
    if (int u = find_keyword(card, "METRIC"); u > 0) {
        f.unit_flag = 'M';
        return u;
    }
    if (int u = find_keyword(card, "I-P"); u > 0) {
        f.unit_flag = 'I';
        return u;
    }
    reporter.write_error(" I-P or METRIC indicator not found");
    f.unit_flag = 'I';
    return card_columns;
}

// "MIN=": a D card may give 1 to 8 digits; an L card may give no minimum.
// Whenever no valid minimum is stored the flag is "N" and the text blanks.
// Returns the column of "MIN=", 80 when it is not on the card.
int parse_minimum(std::string_view card, char klass, HeaderFields& f, Reporter& reporter) {
    f.min_flag = 'N';
    f.min_text = blank_value;
    int p = find_keyword(card, "MIN=");
    if (p == 0) return card_columns;
    if (klass == 'L') {
        reporter.write_error(" Minimum NOT allowed for line equations");
        return p;
    }
    int first = p + keyword_width;
    for (int c = first; c < first + value_width; ++c) {
        char ch = card_column(card, c);
        if (ch == ' ') {
            if (c > first) {
                f.min_flag = 'Y';
                f.min_text = value_text(card, p, c);
            }
            return p;
        }
        if (!is_digit(ch)) {
            reporter.write_error(" Error in minimum value specified");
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
int parse_maximum(std::string_view card, char klass, HeaderFields& f, Reporter& reporter) {
    f.max_flag = 'N';
    f.max_text = blank_value;
    int q = find_keyword(card, "MAX=");
    if (q == 0) return card_columns;
    f.max_flag = ' ';
    char state = ' ';
    int first = q + keyword_width;
    for (int c = first; c < first + value_width; ++c) {
        char ch = card_column(card, c);
        if (ch == ' ') {
            f.max_text = value_text(card, q, c);
            return q;
        }
        if (is_digit(ch)) {
            if (state == ' ') f.max_flag = state = 'Y';
        } else if (klass == 'D') {
            f.max_flag = 'N';
            reporter.write_error(" Error in maximum value specified");
            return q;
        } else if (state == 'Y') {
            reporter.write_error(" Error in maximum specified");
            return q;
        } else {
            f.max_flag = state = 'S';
        }
    }
    f.max_text = value_text(card, q, first + value_width);
    return q;
}

// " Processing: " and columns 1-40 of the card, made without allocating.
void report_processing(Reporter& reporter, std::string_view card) {
    constexpr std::string_view lead = " Processing: ";
    constexpr std::size_t shown = 40;
    char line[lead.size() + shown];
    lead.copy(line, lead.size());
    const std::size_t n = card.copy(line + lead.size(), shown);
    std::fill(line + lead.size() + n, line + sizeof line, ' ');
    reporter.write_note(std::string_view(line, sizeof line));
}

// Columns first..last of the card into `field`, cut or blank-filled to
// `width`, in the field's own storage.
void put_columns(std::string& field, std::size_t width, std::string_view card, int first, int last) {
    field.assign(width, ' ');
    if (last < first || card.size() < static_cast<std::size_t>(first)) return;
    card.copy(&field[0], std::min(width, static_cast<std::size_t>(last - first + 1)),
              static_cast<std::size_t>(first - 1));
}

}  // namespace

Flow parse_header_card(std::string_view card, std::string& saved_id, HeaderState& header,
                       NumberBook& numbers, Reporter& reporter) {
    // The previous accepted card was a header card: its equation is missing.
    if (card_column(saved_id, type_column) == 'D') report_missing_equation(reporter, saved_id);
    report_processing(reporter, card);

    long number = 0;
    // Columns 2-5; those past the end of the card are blanks, which the
    // field read passes over.
    if (!read_int_field(card.substr(std::min<std::size_t>(1, card.size()), 4), number)) {
        report_undecodable(reporter, card);
        return Flow::run_stop;
    }
    // Numbers below 1000 would put their header record on the control
    // record or outside the file.
    if (number < lowest_equation_number) {
        reporter.write_error(" ERROR in equation number specified");
        return Flow::run_stop;
    }
    save_id(saved_id, card);
    header.equation_number = number;

    // The class: the used-number flag and the highest number are kept before
    // the rest of the card is judged.
    char klass = card_column(card, 1);
    std::size_t index = static_cast<std::size_t>(number);
    if (klass == 'D') {
        numbers.d_used[index] = 1;
        numbers.highest_d = std::max(numbers.highest_d, number);
        header.destination = Destination::library;
    } else if (klass == 'L') {
        numbers.l_used[index] = 1;
        numbers.highest_l = std::max(numbers.highest_l, number);
        header.destination = Destination::header_scratch;
    } else {
        reporter.write_error(MessageText().add(" Unknown line type: ").add_columns(card, 1, 40));
        return Flow::run_stop;
    }
    header.equation_class = klass;

    HeaderFields& f = header.fields;  // every field is set below
    int unit_at = parse_unit(card, f, reporter);
    int min_at = parse_minimum(card, klass, f, reporter);
    int max_at = parse_maximum(card, klass, f, reporter);
    // The name runs from column 8 to just before the first keyword found,
    // never past column 31.
    int last = std::min({name_last_column, max_at - 1, min_at - 1, unit_at - 1});
    put_columns(f.name, header_name_width, card, text_column, last);

    header.record_number = number - record_number_offset;
    header.seen = true;
    return Flow::go_on;
}

}  // namespace karvex
