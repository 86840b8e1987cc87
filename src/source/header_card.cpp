#include "source/header_card.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/bits.hpp"
#include "text/fixed.hpp"

namespace karvex {
namespace {

// Up to 8 characters as a number in the order of memory, and the number
// that keeps that many characters of another.
constexpr std::size_t word_width = 8;
inline std::uint64_t word_of(std::string_view text) {
    char bytes[word_width] = {};
    std::memcpy(bytes, text.data(), std::min(text.size(), word_width));
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}
inline std::uint64_t kept_of(std::size_t length) {
    char bytes[word_width] = {};
    std::memset(bytes, 0xFF, length);
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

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
    reporter.write_error_at(unit_missing_text, {MessageKind::unit_missing});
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
        reporter.write_error_at(minimum_on_line_equation_text, {MessageKind::minimum_on_line_equation, p});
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
            reporter.write_error_at(minimum_error_text, {MessageKind::minimum_error, first});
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
            reporter.write_error_at(maximum_error_text, {MessageKind::maximum_error, first});
            return q;
        } else if (state == 'Y') {
            reporter.write_error_at(line_maximum_error_text, {MessageKind::line_maximum_error, first});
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
    reporter.write_note_at(line, {MessageKind::processing});
}

}  // namespace

HeaderKeywords find_header_keywords(const Card& card) {
    // The card, and past it characters 0, which no keyword holds, for the
    // reads of 8 characters from each column.
    constexpr std::size_t room = card_columns + 16;
    char text[room];
    std::memcpy(text, card.data(), card_columns);
    std::memset(text + card_columns, 0, room - card_columns);

    // The columns that hold "M" or "I", one bit each.
    std::uint64_t starts[2] = {0, 0};
#if defined(__SSE2__)
    for (std::size_t at = 0; at < card_columns; at += 16) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('M')),
                                            _mm_cmpeq_epi8(chars, _mm_set1_epi8('I')));
        starts[at / 64] |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(either))) << (at % 64);
    }
#else
    for (std::size_t at = 0; at < card_columns; ++at) {
        if (text[at] == 'M' || text[at] == 'I') starts[at / 64] |= std::uint64_t{1} << (at % 64);
    }
#endif
    static_assert(metric_keyword[0] == 'M' && ip_keyword[0] == 'I' && minimum_keyword[0] == 'M' &&
                      maximum_keyword[0] == 'M',
                  "every keyword starts with M or I");

    const std::uint64_t metric = word_of(metric_keyword);
    const std::uint64_t ip = word_of(ip_keyword);
    const std::uint64_t minimum = word_of(minimum_keyword);
    const std::uint64_t maximum = word_of(maximum_keyword);
    const std::uint64_t six = kept_of(metric_keyword.size());
    const std::uint64_t three = kept_of(ip_keyword.size());
    const std::uint64_t four = kept_of(value_keyword_width);
    HeaderKeywords found;
    // Each keyword keeps the first column it is found at.
    const auto first = [](int& column, bool here, int at) { column = column == 0 && here ? at : column; };
    for (std::size_t w = 0; w < 2; ++w) {
        for (std::uint64_t bits = starts[w]; bits != 0; bits &= bits - 1) {
            const std::size_t at = w * 64 + static_cast<std::size_t>(lowest_bit(bits));
            std::uint64_t chars;
            std::memcpy(&chars, text + at, sizeof chars);
            const int column = static_cast<int>(at) + 1;
            first(found.metric, (chars & six) == metric, column);
            first(found.ip, (chars & three) == ip, column);
            first(found.minimum, (chars & four) == minimum, column);
            first(found.maximum, (chars & four) == maximum, column);
        }
    }
    return found;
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
        reporter.write_error_at(number_error_text, {MessageKind::number_error, 2});
        return Flow::run_stop;
    }
    save_id(saved_id, card);

    // The class: the highest number is kept before the rest of the card is
    // judged.
    const char klass = card.column(1);
    if (klass != 'D' && klass != 'L') {
        reporter.write_error_at(MessageText().add(unknown_line_type_text).add(card.view().substr(0, 40)),
                                {MessageKind::unknown_line_type, 1});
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
