#include "library/records.hpp"

#include <algorithm>
#include <cstring>

#include "text/fixed.hpp"

namespace karvex::records {

namespace {

std::string text_at(std::string_view record, Column field) { return columns(record, field.first, field.last()); }

char flag_at(std::string_view record, int column) { return columns(record, column, column)[0]; }

template <std::size_t N>
void put(Fixed<N>& line, Column field, std::string_view text) {
    line.put(field.first, static_cast<std::size_t>(field.width), text);
}

template <std::size_t N>
void put_int(Fixed<N>& line, Column field, long value) {
    line.put_int(field.first, static_cast<std::size_t>(field.width), value);
}

// Columns 1-80 of a record, then the end marker.
Record with_end_marker(std::string_view line) {
    Record record(line.substr(0, static_cast<std::size_t>(line_width)));
    record.put(end_marker_column.first, end_marker.size(), end_marker);
    return record;
}

// A first body line: the count and the continuation flag.
void put_head(BodyLine& line, int count, char flag) {
    put_int(line, body_count, count);
    line[continuation_column - 1] = flag;
}

// The names first..last (list places from 0) in fields of 8 from `column`.
void put_texts(BodyLine& line, const Name* texts, int first, int last, int column) {
    for (int i = first; i < last; ++i) {
        put(line, {column + (i - first) * text_field_width, text_field_width}, texts[i].view());
    }
}

// The codes first..last (list places from 0) in fields of 2 from column 11.
// The fields stand side by side, so one pointer walks them.
void put_codes(BodyLine& line, const int* codes, int first, int last) {
    char* out = line.data() + (code_first_column - 1);
    for (const int* code = codes + first; code != codes + last; ++code, out += code_field_width) {
        put_int_field(out, code_field_width, *code);
    }
}

// The count and continuation flag of a body record's first line; no value
// when the count is out of 0..capacity or the flag does not fit it, and then
// `why` says which.
std::optional<int> body_head(std::string_view line, int capacity, int per_line, const char* record,
                             std::string& why) {
    std::optional<long> count = read_integer(line, body_count);
    if (!count || *count < 0 || *count > capacity) {
        why = std::string("the count of the ") + record + " record, \"" + text_at(line, body_count) +
              "\", is not 0 to " + std::to_string(capacity);
        return std::nullopt;
    }
    char flag = flag_at(line, continuation_column);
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
        std::optional<long> code = read_integer(line, {code_first_column + i * code_field_width, code_field_width});
        if (!code) return i;
        codes[i] = static_cast<int>(*code);
    }
    return -1;
}

}  // namespace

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
    if (number < first_equation_number) return 0;
    if (equation_class == 'D') return number <= layout.highest_d ? d_header_record(number) : 0;
    if (equation_class == 'L') return number <= layout.highest_l ? l_header_record(layout, number) : 0;
    return 0;
}

Record control_record(const LibraryLayout& layout) {
    BodyLine line;
    put_int(line, control_highest_d, layout.highest_d);
    put_int(line, control_highest_l, layout.highest_l);
    put_int(line, control_l_header_offset, layout.l_header_offset);
    put_int(line, control_last_header_record, layout.last_header_record);
    return with_end_marker(line);
}

HeaderFieldsText header_fields_text(const HeaderFields& fields, long body_offset, int body_record_count) {
    HeaderFieldsText text;
    put(text, header_name, fields.name);
    put(text, header_unit_flag, std::string_view(&fields.unit_flag, 1));
    put(text, header_min_flag, std::string_view(&fields.min_flag, 1));
    put(text, header_min_text, fields.min_text);
    put(text, header_max_flag, std::string_view(&fields.max_flag, 1));
    put(text, header_max_text, fields.max_text);
    put_int(text, header_body_offset, body_offset);
    put_int(text, header_body_record_count, body_record_count);
    return text;
}

Record header_record(const HeaderFields& fields, long body_offset, int body_record_count) {
    return with_end_marker(header_fields_text(fields, body_offset, body_record_count));
}

Record not_used_record() { return with_end_marker(not_used_text); }

BodyLine symbol_record(int symbol_count, const std::array<Name, max_symbols>& symbol_list) {
    BodyLine line;
    put_head(line, symbol_count, flag_one_line);
    put_texts(line, symbol_list.data(), 0, std::clamp(symbol_count, 0, max_symbols), text_first_column);
    return line;
}

BodyLines constant_record(int constant_count, const std::array<Name, max_constants>& constant_list) {
    BodyLines out;
    const int n = std::clamp(constant_count, 0, max_constants);
    out.count = constant_record_lines(n);
    put_head(out.line[0], constant_count, out.count == 1 ? flag_one_line : flag_two_lines);
    put_texts(out.line[0], constant_list.data(), 0, std::min(n, texts_per_line), text_first_column);
    if (out.count == 2) put_texts(out.line[1], constant_list.data(), texts_per_line, n, second_text_first_column);
    return out;
}

BodyLines rpn_record(int rpn_count, const std::array<int, max_codes>& rpn_list) {
    BodyLines out;
    const int n = std::clamp(rpn_count, 0, max_codes);
    out.count = rpn_record_lines(n);
    put_head(out.line[0], rpn_count, out.count == 1 ? flag_one_line : flag_two_lines);
    put_codes(out.line[0], rpn_list.data(), 0, std::min(n, codes_per_line));
    if (out.count == 2) put_codes(out.line[1], rpn_list.data(), codes_per_line, n);
    return out;
}

Record library_body_line(std::string_view line) { return with_end_marker(line); }

bool has_end_marker(std::string_view record) {
    return record.size() == static_cast<std::size_t>(record_width) &&
           record.substr(static_cast<std::size_t>(end_marker_column.first - 1)) == end_marker;
}

std::optional<long> read_integer(std::string_view record, Column field) {
    const std::string text = text_at(record, field);
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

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
    std::optional<long> offset = read_integer(record, header_body_offset);
    std::optional<long> count = read_integer(record, header_body_record_count);
    if (!offset || !count) return std::nullopt;
    HeaderRecord out;
    out.fields.name = text_at(record, header_name);
    out.fields.unit_flag = flag_at(record, header_unit_flag.first);
    out.fields.min_flag = flag_at(record, header_min_flag.first);
    out.fields.min_text = text_at(record, header_min_text);
    out.fields.max_flag = flag_at(record, header_max_flag.first);
    out.fields.max_text = text_at(record, header_max_text);
    out.body_offset = *offset;
    out.body_record_count = static_cast<int>(*count);
    return out;
}

bool is_not_used_record(std::string_view record) {
    return columns(record, 1, line_width) == pad(not_used_text, static_cast<std::size_t>(line_width));
}

std::optional<CompiledStatement> parse_body(const std::vector<std::string>& lines) {
    std::size_t used = 0;
    std::optional<CompiledStatement> out = parse_body_at(lines, 0, used);
    if (!out || used != lines.size()) return std::nullopt;
    return out;
}

std::optional<CompiledStatement> parse_body_at(const std::vector<std::string>& lines, std::size_t first,
                                               std::size_t& used, BodyFault* fault) {
    CompiledStatement out;
    std::size_t next = first;
    used = 0;
    // A fault on the line just taken, or on the missing line after it.
    auto fail = [&](bool missing, std::string what) -> std::optional<CompiledStatement> {
        if (fault != nullptr) *fault = BodyFault{next - first - (missing ? 0 : 1), std::move(what)};
        return std::nullopt;
    };
    auto take = [&]() -> const std::string* { return next < lines.size() ? &lines[next++] : nullptr; };
    std::string why;

    const std::string* line = take();
    if (line == nullptr) return fail(true, "the symbol record is missing");
    std::optional<int> symbols = body_head(*line, max_symbols, texts_per_line, "symbol", why);
    if (!symbols) return fail(false, why);
    out.symbol_count = *symbols;
    for (int i = 0; i < out.symbol_count; ++i) {
        out.symbol_list[static_cast<std::size_t>(i)] =
            text_at(*line, {text_first_column + i * text_field_width, text_field_width});
    }

    line = take();
    if (line == nullptr) return fail(true, "the constant record is missing");
    std::optional<int> constants = body_head(*line, max_constants, texts_per_line, "constant", why);
    if (!constants) return fail(false, why);
    out.constant_count = *constants;
    for (int i = 0; i < std::min(out.constant_count, texts_per_line); ++i) {
        out.constant_list[static_cast<std::size_t>(i)] =
            text_at(*line, {text_first_column + i * text_field_width, text_field_width});
    }
    if (out.constant_count > texts_per_line) {
        line = take();
        if (line == nullptr) return fail(true, "the second line of the constant record is missing");
        for (int i = texts_per_line; i < out.constant_count; ++i) {
            out.constant_list[static_cast<std::size_t>(i)] = text_at(
                *line, {second_text_first_column + (i - texts_per_line) * text_field_width, text_field_width});
        }
    }

    line = take();
    if (line == nullptr) return fail(true, "the RPN record is missing");
    std::optional<int> codes = body_head(*line, max_codes, codes_per_line, "RPN", why);
    if (!codes) return fail(false, why);
    out.rpn_count = *codes;
    auto bad_code = [&](int place) {
        return fail(false, "code " + std::to_string(place + 1) + " of the RPN record is no integer");
    };
    if (int bad = read_codes(*line, std::min(out.rpn_count, codes_per_line), out.rpn_list.data()); bad >= 0)
        return bad_code(bad);
    if (out.rpn_count > codes_per_line) {
        line = take();
        if (line == nullptr) return fail(true, "the second line of the RPN record is missing");
        if (int bad = read_codes(*line, out.rpn_count - codes_per_line, out.rpn_list.data() + codes_per_line);
            bad >= 0)
            return bad_code(bad + codes_per_line);
    }
    used = next - first;
    return out;
}

}  // namespace karvex::records
