// The records of the library as a reader takes them, values from
// characters, and the layout that places every record: what the writer and
// every reader of a library share.
#include "library/records.hpp"

#include <algorithm>

#include "text/fixed.hpp"

namespace karvex::records {

namespace {

// The columns of a field that the record has; those past its end are
// blanks, which a reader of the view adds where it needs them.
std::string_view field_view(std::string_view record, Column field) {
    // Columns count from 1 and the view from 0. The test comes first because substr throws when
    // its start lies past the end; a start inside is merely clipped, so field {36, 8} of a
    // 40-character record gives the 5 characters of columns 36-40.
    const auto from = static_cast<std::size_t>(field.first - 1);
    if (from >= record.size()) return {};
    return record.substr(from, static_cast<std::size_t>(field.width));
}

std::string text_at(std::string_view record, Column field) { return columns(record, field.first, field.last()); }

char flag_at(std::string_view record, int column) {
    return static_cast<std::size_t>(column) <= record.size() ? record[static_cast<std::size_t>(column - 1)] : ' ';
}

// The count and continuation flag of a body record's first line; no value
// when the count is out of 0..capacity or the flag does not fit it, and then
// `why` says which.
std::optional<int> body_head(std::string_view line, int capacity, int per_line, const char* record,
                             std::string& why) {
    // The range test comes before the count is used: callers take it as a loop limit over lists of
    // `capacity` places.
    std::optional<long> count = read_integer(line, body_count);
    if (!count || *count < 0 || *count > capacity) {
        why = std::string("the count of the ") + record + " record, \"" + text_at(line, body_count) +
              "\", is not 0 to " + std::to_string(capacity);
        return std::nullopt;
    }
    char flag = flag_at(line, continuation_column);
    // The flag must agree with the count in both directions: with 9 to a line, 9 needs "N" and 10
    // needs "Y". The caller can then decide from the count alone whether to take a second line.
    char expected = *count > per_line ? flag_two_lines : flag_one_line;
    if (flag != expected) {
        why = std::string("the continuation flag of the ") + record + " record is \"" + std::string(1, flag) +
              "\", the count " + std::to_string(*count) + " needs \"" + std::string(1, expected) + "\"";
        return std::nullopt;
    }
    return static_cast<int>(*count);
}

// Reads `count` codes from column 11; the place (from 0) of the first field
// that is no integer, or -1 when all are.
int read_codes(std::string_view line, int count, int* codes) {
    for (int i = 0; i < count; ++i) {
        // Code i stands at column 11 + 2i, so i = 2 reads columns 15-16. Codes before a bad field
        // are already stored when its place is returned.
        std::optional<long> code = read_integer(line, {code_first_column + i * code_field_width, code_field_width});
        if (!code) return i;
        codes[i] = static_cast<int>(*code);
    }
    return -1;
}

}  // namespace

// For highest numbers 1005 and 1003 the D headers take records 2-7, so l_header_offset is 7, and
// the L headers take 8-11, so last_header_record is 11. With D alone both values are 7. With L
// alone the offset is 1 and the L headers take records 2-5.
LibraryLayout layout_for(long highest_d, long highest_l) {
    LibraryLayout layout;
    layout.highest_d = highest_d;
    layout.highest_l = highest_l;
    const bool has_d = highest_d >= first_equation_number;
    const bool has_l = highest_l >= first_equation_number;
    // Without any equation the plain rules stand; an absent class of two
    // takes no records.
    layout.l_header_offset = has_d || !has_l ? d_header_record(highest_d) : first_header_record - 1;
    layout.last_header_record = has_l || !has_d ? l_header_record(layout, highest_l) : layout.l_header_offset;
    return layout;
}

long header_record_of(const LibraryLayout& layout, char equation_class, long number) {
    // Without this test D number 999 would give record 1, the control record. 0 can stand for no
    // record because records count from 1.
    if (number < first_equation_number) return 0;
    if (equation_class == 'D') return number <= layout.highest_d ? d_header_record(number) : 0;
    if (equation_class == 'L') return number <= layout.highest_l ? l_header_record(layout, number) : 0;
    return 0;
}

bool has_end_marker(std::string_view record) {
    // The exact length is tested first, so the substr from column 81 always starts inside the
    // record.
    return record.size() == static_cast<std::size_t>(record_width) &&
           record.substr(static_cast<std::size_t>(end_marker_column.first - 1)) == end_marker;
}


// Negative numbers are accepted: a library without equations holds -998 and -1997, and the latter
// just fills its 5 columns.
std::optional<LibraryLayout> parse_control_record(std::string_view record) {
    std::optional<long> d = read_integer(record, control_highest_d);
    std::optional<long> l = read_integer(record, control_highest_l);
    std::optional<long> offset = read_integer(record, control_l_header_offset);
    std::optional<long> last = read_integer(record, control_last_header_record);
    if (!d || !l || !offset || !last) return std::nullopt;
    return LibraryLayout{*d, *l, *offset, *last};
}

std::optional<HeaderRecord> parse_header_record(std::string_view record) {
    if (is_not_used_record(record)) return std::nullopt;
    // These two numbers alone decide whether there is a value; the flags and the minimum and
    // maximum texts are taken as they stand, blank where the record is too short.
    std::optional<long> offset = read_integer(record, header_body_offset);
    std::optional<long> count = read_integer(record, header_body_record_count);
    if (!offset || !count) return std::nullopt;
    HeaderRecord out;
    out.fields.name = field_view(record, header_name);
    out.fields.unit_flag = flag_at(record, header_unit_flag.first);
    out.fields.min_flag = flag_at(record, header_min_flag.first);
    out.fields.min_text = field_view(record, header_min_text);
    out.fields.max_flag = flag_at(record, header_max_flag.first);
    out.fields.max_text = field_view(record, header_max_text);
    out.body_offset = *offset;
    out.body_record_count = static_cast<int>(*count);
    return out;
}

bool is_not_used_record(std::string_view record) {
    // Columns 1-80 as the literal and blanks; columns past the record's end are blanks.
    for (std::size_t i = 0; i < static_cast<std::size_t>(line_width); ++i) {
        const char have = i < record.size() ? record[i] : ' ';
        const char want = i < not_used_text.size() ? not_used_text[i] : ' ';
        if (have != want) return false;
    }
    return true;
}

std::optional<CompiledStatement> parse_body(const std::vector<std::string>& lines) {
    std::size_t used = 0;
    std::optional<CompiledStatement> out = parse_body_at(lines, 0, used);
    // The statement must use up all the lines; one line left over makes the whole group invalid
    // even though its three records were read.
    if (!out || used != lines.size()) return std::nullopt;
    return out;
}

std::optional<CompiledStatement> parse_body_at(const std::vector<std::string>& lines, std::size_t first,
                                               std::size_t& used, BodyFault* fault) {
    std::string_view views[most_body_record_lines];
    // The inner min keeps the unsigned subtraction from wrapping when `first` lies past the end:
    // count is then 0 and the fault is a missing symbol record. The views point into the caller's
    // strings, so nothing is copied for lines beyond the five that can matter.
    const std::size_t count = std::min(lines.size() - std::min(first, lines.size()), std::size(views));
    for (std::size_t k = 0; k < count; ++k) views[k] = lines[first + k];
    return parse_body_at(views, count, used, fault);
}

// Takes the symbol, constant and RPN records in that order, each count deciding whether a second
// line belongs to the record. A fault ends the reading at once, with `used` still 0.
std::optional<CompiledStatement> parse_body_at(const std::string_view* lines, std::size_t count, std::size_t& used,
                                               BodyFault* fault) {
    CompiledStatement out;
    std::size_t next = 0;
    used = 0;
    // A fault on the line just taken, or on the missing line after it.
    auto fail = [&](bool missing, std::string what) -> std::optional<CompiledStatement> {
        if (fault != nullptr) *fault = BodyFault{next - (missing ? 0 : 1), std::move(what)};
        return std::nullopt;
    };
    auto take = [&]() -> const std::string_view* { return next < count ? &lines[next++] : nullptr; };
    std::string why;

    const std::string_view* line = take();
    if (line == nullptr) return fail(true, "the symbol record is missing");
    std::optional<int> symbols = body_head(*line, max_symbols, texts_per_line, "symbol", why);
    if (!symbols) return fail(false, why);
    out.symbol_count = *symbols;
    for (int i = 0; i < out.symbol_count; ++i) {
        // Name i starts at column 9 + 8i, so the ninth, i = 8, ends the line in columns 73-80.
        out.symbol_list[static_cast<std::size_t>(i)] =
            field_view(*line, {text_first_column + i * text_field_width, text_field_width});
    }

    line = take();
    if (line == nullptr) return fail(true, "the constant record is missing");
    std::optional<int> constants = body_head(*line, max_constants, texts_per_line, "constant", why);
    if (!constants) return fail(false, why);
    out.constant_count = *constants;
    for (int i = 0; i < std::min(out.constant_count, texts_per_line); ++i) {
        out.constant_list[static_cast<std::size_t>(i)] =
            field_view(*line, {text_first_column + i * text_field_width, text_field_width});
    }
    // The second line has no count or flag of its own. Its fields start at column 1, so constant
    // 10 (i = 9) is in columns 1-8 and constant 12 in columns 17-24.
    if (out.constant_count > texts_per_line) {
        line = take();
        if (line == nullptr) return fail(true, "the second line of the constant record is missing");
        for (int i = texts_per_line; i < out.constant_count; ++i) {
            out.constant_list[static_cast<std::size_t>(i)] = field_view(
                *line, {second_text_first_column + (i - texts_per_line) * text_field_width, text_field_width});
        }
    }

    line = take();
    if (line == nullptr) return fail(true, "the RPN record is missing");
    std::optional<int> codes = body_head(*line, max_codes, codes_per_line, "RPN", why);
    if (!codes) return fail(false, why);
    out.rpn_count = *codes;
    // Places count from 0 over both lines and the message counts from 1. A bad field at place 2 of
    // the second line is place 37 of the list and is reported as code 38.
    auto bad_code = [&](int place) {
        return fail(false, "code " + std::to_string(place + 1) + " of the RPN record is no integer");
    };
    if (int bad = read_codes(*line, std::min(out.rpn_count, codes_per_line), out.rpn_list.data()); bad >= 0)
        return bad_code(bad);
    if (out.rpn_count > codes_per_line) {
        line = take();
        if (line == nullptr) return fail(true, "the second line of the RPN record is missing");
        // The second line continues the list at place 35 but starts again at column 11: of 40
        // codes, its 5 are in columns 11-20.
        if (int bad = read_codes(*line, out.rpn_count - codes_per_line, out.rpn_list.data() + codes_per_line);
            bad >= 0)
            return bad_code(bad + codes_per_line);
    }
    // Set only here, so a caller can step by `used` to the next equation's lines only after a
    // success.
    used = next;
    return out;
}

}  // namespace karvex::records
