// parse_header_card on arbitrary 80-column cards. The first byte chooses the
// saved identification the card meets (none yet, after a header card, after
// an expression card, after a continuation card); the rest is the card, cut
// or blank-filled to 80 columns, with "D" in column 6 as the card loop hands
// it over.
//
// Checked after every card: a stopped card reported an error; an accepted one
// has an equation number of 1000 to 9999 as columns 2-5 spell it, the record
// number and destination of its class and the highest number of its class
// raised, the saved identification replaced, header
// fields of their widths with flag values of their class, values of digits
// (or, on an L card, starting with a character other than a digit), a name
// taken from columns 8-31 up to the first keyword, and only the errors of the
// optional parts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "source/header_card.hpp"
#include "support/recording.hpp"

namespace karvex {
namespace {

using fuzz::require;

constexpr std::array<const char*, 4> saved_ids{"      ", "D1001D", "D1001E", "L1002F"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Digits from the first character, then blanks only; at least one digit.
bool digits_then_blanks(const std::string& s) {
    std::size_t n = 0;
    while (n < s.size() && is_digit(s[n])) ++n;
    return n > 0 && all_blank(s.substr(n));
}

// Columns 2-5 read as a width-4 integer field: blanks anywhere are ignored,
// a sign may stand before the digits. False when the field is no integer.
bool read_number(const std::string& card, long& number) {
    std::string field;
    for (char c : card.substr(1, 4)) {
        if (c != ' ') field += c;
    }
    if (field.empty()) {
        number = 0;
        return true;
    }
    std::size_t first = (field[0] == '+' || field[0] == '-') ? 1 : 0;
    if (first == field.size()) return false;
    if (!std::all_of(field.begin() + static_cast<long>(first), field.end(), is_digit)) return false;
    number = std::stol(field.substr(first));
    if (field[0] == '-') number = -number;
    return true;
}

// The first column of `keyword` on the card, 80 when it is not there.
int keyword_column(const std::string& card, const char* keyword) {
    std::size_t at = card.find(keyword);
    return at == std::string::npos ? 80 : static_cast<int>(at) + 1;
}

const std::array<std::string, 6> optional_part_errors{
    " **ERROR** Did not find equation for item: ", " I-P or METRIC indicator not found",
    " Minimum NOT allowed for line equations",   " Error in minimum value specified",
    " Error in maximum value specified",         " Error in maximum specified"};

bool is_optional_part_error(const std::string& line) {
    return std::any_of(optional_part_errors.begin(), optional_part_errors.end(),
                       [&](const std::string& text) { return line.compare(0, text.size(), text) == 0; });
}

// The text up to its first blank stands on the card right after the first
// occurrence of the keyword.
bool written_after(const std::string& card, const char* keyword, const std::string& text) {
    const std::size_t n = std::min(text.find(' '), text.size());
    const std::size_t at = card.find(keyword);
    return n == 0 || (at != std::string::npos && card.substr(at + 4, n) == text.substr(0, n));
}

void check_accepted(const std::string& card, const SavedId& saved_id, const EquationHeader& header,
                    const NumberBook& book, const test::RecordingReporter& reporter) {
    long number = 0;
    require(read_number(card, number), "an accepted card has an integer in columns 2-5");
    require(header.equation_number == number, "equation number as columns 2-5 spell it");
    require(number >= 1000 && number <= 9999, "equation number 1000 to 9999");
    require(records::d_header_record(number) == number - 998, "header record number is the number less 998");
    require(saved_id == card.substr(0, 6), "saved identification is columns 1-6");
    const char klass = card[0];
    require(klass == 'D' || klass == 'L', "class D or L");
    require(header.equation_class == klass, "class from column 1");
    require(records::destination_of(header.equation_class) ==
                (klass == 'D' ? Destination::library : Destination::header_scratch),
            "destination of the class");
    require((klass == 'D' ? book.highest_d : book.highest_l) == number, "highest number raised");
    require((klass == 'D' ? book.highest_l : book.highest_d) == 0, "the other class untouched");

    const HeaderFields& f = header.fields;
    const std::string name_text = f.name.str(), min_text = f.min_text.str(), max_text = f.max_text.str();
    const bool metric = card.find("METRIC") != std::string::npos;
    require(f.unit_flag == (metric ? 'M' : 'I'), "unit flag M exactly when METRIC stands on the card");

    require(f.min_flag == 'Y' || f.min_flag == 'N', "minimum flag Y or N");
    if (f.min_flag == 'Y') {
        require(klass == 'D', "only a D card has a minimum");
        require(digits_then_blanks(min_text), "minimum of 1 to 8 digits", min_text);
        require(written_after(card, "MIN=", min_text), "minimum as written after MIN=", min_text);
    } else {
        require(all_blank(min_text), "no minimum leaves a blank text", min_text);
    }

    switch (f.max_flag) {
        case 'Y':
            require(digits_then_blanks(max_text) || (klass == 'L' && all_blank(max_text)),
                    "maximum Y holds digits", max_text);
            break;
        case 'S':
            require(klass == 'L', "maximum S only on an L card");
            require(max_text[0] != ' ' && !is_digit(max_text[0]), "maximum S starts with a non-digit",
                    max_text);
            break;
        case ' ':
        case 'N':
            require(all_blank(max_text), "maximum blank or N leaves a blank text", max_text);
            break;
        default:
            require(false, "maximum flag Y, S, blank or N", std::string(1, f.max_flag));
    }
    if (f.max_flag == 'Y' || f.max_flag == 'S') {
        require(written_after(card, "MAX=", max_text), "maximum as written after MAX=", max_text);
    }

    // The name: columns 8 to just before the first keyword found, at most
    // to column 31.
    const int unit_at = metric ? keyword_column(card, "METRIC") : keyword_column(card, "I-P");
    const int last = std::min({31, keyword_column(card, "MAX=") - 1, keyword_column(card, "MIN=") - 1, unit_at - 1});
    std::string name = last >= 8 ? card.substr(7, static_cast<std::size_t>(last - 7)) : std::string();
    name.resize(24, ' ');
    require(f.name == name, "name from columns 8 up to the first keyword", name_text);

    for (const auto& line : reporter.lines) {
        if (line.error) require(is_optional_part_error(line.line), "only errors of the optional parts", line.line);
    }
}

}  // namespace
}  // namespace karvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karvex;
    if (size == 0) return 0;
    SavedId saved_id(saved_ids[data[0] % saved_ids.size()]);
    std::string card(reinterpret_cast<const char*>(data + 1), std::min<std::size_t>(size - 1, 80));
    card.resize(80, ' ');
    card[5] = 'D';

    NumberBook book;
    EquationHeader header;
    test::RecordingReporter reporter;
    const Flow flow = parse_header_card(Card(card), saved_id, header, book, reporter);

    require(!reporter.lines.empty(), "the card is announced or refused");
    if (flow == Flow::run_stop) {
        require(reporter.errors >= 1, "a stopped card reported an error");
    } else {
        check_accepted(card, saved_id, header, book, reporter);
    }
    return 0;
}
