#include "library/records.hpp"

#include <algorithm>
#include <cstring>

#include "text/fixed.hpp"

namespace karvex::records {

namespace {

constexpr long first_equation_number = 1000;

// Puts `text` into the columns of `field` in `line`, which is wide enough:
// cut or blank-filled to the field's width. Written in place, since every
// body line of a run passes through here.
void put(std::string& line, Column field, std::string_view text) {
    copy_padded(&line[static_cast<std::size_t>(field.first - 1)], text, static_cast<std::size_t>(field.width));
}

// 0 to 99 as two right-justified columns.
constexpr std::array<std::array<char, 2>, 100> make_two_columns() {
    std::array<std::array<char, 2>, 100> table{};
    for (int v = 0; v < 100; ++v) {
        table[static_cast<std::size_t>(v)] = {v < 10 ? ' ' : static_cast<char>('0' + v / 10),
                                              static_cast<char>('0' + v % 10)};
    }
    return table;
}
constexpr std::array<std::array<char, 2>, 100> two_columns = make_two_columns();

// An integer field written in place, by the rule of int_field: right-justified,
// blank-filled, the minus sign before the first digit, asterisks when the
// value does not fit.
void put_int(std::string& line, Column field, long value) {
    // Codes and counts: two columns, 0 to 99.
    if (field.width == 2 && value >= 0 && value < 100) {
        std::memcpy(&line[static_cast<std::size_t>(field.first - 1)], two_columns[static_cast<std::size_t>(value)].data(), 2);
        return;
    }
    int_field_into(&line[static_cast<std::size_t>(field.first - 1)], value, field.width);
}

std::string text_at(std::string_view record, Column field) { return columns(record, field.first, field.last()); }

char flag_at(std::string_view record, int column) { return columns(record, column, column)[0]; }

// A blank line of `width` with room for the whole record, so that the end
// marker is added without moving it.
std::string blank_line(int width) {
    std::string line;
    line.reserve(static_cast<std::size_t>(record_width));
    line.assign(static_cast<std::size_t>(width), ' ');
    return line;
}

// The same in a line's own storage.
void make_blank(std::string& line, int width) {
    line.reserve(static_cast<std::size_t>(record_width));
    line.assign(static_cast<std::size_t>(width), ' ');
}

void add_end_marker(std::string& line) {
    line.resize(static_cast<std::size_t>(line_width), ' ');
    line += end_marker;
}

std::string with_end_marker(std::string line) {
    add_end_marker(line);
    return line;
}

// Count, flag and the texts first..last (list places from 0) in fields of 8.
// A blank body line with the count and continuation flag of a first line;
// a second line (count below 0) has neither.
void make_body_line_head(std::string& line, int count, char flag) {
    make_blank(line, line_width);
    if (count < 0) return;
    put_int(line, body_count, count);
    line[continuation_column - 1] = flag;
}

void make_texts_line(std::string& line, int count, char flag, const std::string* texts, int first, int last,
                     int column) {
    make_body_line_head(line, count, flag);
    for (int i = first; i < last; ++i) {
        put(line, {column + (i - first) * text_field_width, text_field_width}, texts[i]);
    }
}

void make_codes_line(std::string& line, int count, char flag, const int* codes, int first, int last) {
    make_body_line_head(line, count, flag);
    for (int i = first; i < last; ++i) {
        put_int(line, {code_first_column + (i - first) * code_field_width, code_field_width}, codes[i]);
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
    if (!has_d && !has_l) {
        layout.l_header_offset = highest_d - 998;
        layout.last_header_record = highest_d + highest_l - 1997;
        return layout;
    }
    layout.l_header_offset = has_d ? d_header_record(highest_d) : 1;
    layout.last_header_record = layout.l_header_offset + (has_l ? highest_l - 999 : 0);
    return layout;
}

long header_record_of(const LibraryLayout& layout, char equation_class, long number) {
    if (number < first_equation_number) return 0;
    if (equation_class == 'D') return number <= layout.highest_d ? d_header_record(number) : 0;
    if (equation_class == 'L') return number <= layout.highest_l ? l_header_record(layout, number) : 0;
    return 0;
}

void control_record(std::string& record, const LibraryLayout& layout) {
    make_blank(record, line_width);
    put_int(record, control_highest_d, layout.highest_d);
    put_int(record, control_highest_l, layout.highest_l);
    put_int(record, control_l_header_offset, layout.l_header_offset);
    put_int(record, control_last_header_record, layout.last_header_record);
    add_end_marker(record);
}

std::string control_record(const LibraryLayout& layout) {
    std::string record;
    control_record(record, layout);
    return record;
}

namespace {

void make_header_fields(std::string& text, const HeaderFields& fields, long body_offset, int body_record_count) {
    make_blank(text, header_fields_width);
    put(text, header_name, fields.name);
    put(text, header_unit_flag, std::string_view(&fields.unit_flag, 1));
    put(text, header_min_flag, std::string_view(&fields.min_flag, 1));
    put(text, header_min_text, fields.min_text);
    put(text, header_max_flag, std::string_view(&fields.max_flag, 1));
    put(text, header_max_text, fields.max_text);
    put_int(text, header_body_offset, body_offset);
    put_int(text, header_body_record_count, body_record_count);
}

}  // namespace

void header_fields_text(std::string& text, const HeaderFields& fields, long body_offset, int body_record_count) {
    make_header_fields(text, fields, body_offset, body_record_count);
}

std::string header_fields_text(const HeaderFields& fields, long body_offset, int body_record_count) {
    std::string text;
    make_header_fields(text, fields, body_offset, body_record_count);
    return text;
}

void header_record(std::string& record, const HeaderFields& fields, long body_offset, int body_record_count) {
    make_header_fields(record, fields, body_offset, body_record_count);
    add_end_marker(record);
}

std::string header_record(const HeaderFields& fields, long body_offset, int body_record_count) {
    std::string record;
    header_record(record, fields, body_offset, body_record_count);
    return record;
}

void not_used_record(std::string& record) {
    make_blank(record, line_width);
    put(record, Column{1, static_cast<int>(not_used_text.size())}, not_used_text);
    add_end_marker(record);
}

std::string not_used_record() {
    std::string record;
    not_used_record(record);
    return record;
}

void symbol_record(std::string& line, int symbol_count, const std::array<std::string, max_symbols>& symbol_list) {
    const int n = std::clamp(symbol_count, 0, max_symbols);
    make_texts_line(line, symbol_count, flag_one_line, symbol_list.data(), 0, n, text_first_column);
}

std::string symbol_record(int symbol_count, const std::array<std::string, max_symbols>& symbol_list) {
    std::string line;
    symbol_record(line, symbol_count, symbol_list);
    return line;
}

void constant_record(BodyLines& out, int constant_count, const std::array<std::string, max_constants>& constant_list) {
    const int n = std::clamp(constant_count, 0, max_constants);
    if (n <= texts_per_line) {
        make_texts_line(out.line[0], constant_count, flag_one_line, constant_list.data(), 0, n, text_first_column);
        out.count = 1;
        return;
    }
    make_texts_line(out.line[0], constant_count, flag_two_lines, constant_list.data(), 0, texts_per_line,
                    text_first_column);
    make_texts_line(out.line[1], -1, ' ', constant_list.data(), texts_per_line, n, second_text_first_column);
    out.count = 2;
}

BodyLines constant_record(int constant_count, const std::array<std::string, max_constants>& constant_list) {
    BodyLines out;
    constant_record(out, constant_count, constant_list);
    return out;
}

void rpn_record(BodyLines& out, int rpn_count, const std::array<int, max_codes>& rpn_list) {
    const int n = std::clamp(rpn_count, 0, max_codes);
    if (n <= codes_per_line) {
        make_codes_line(out.line[0], rpn_count, flag_one_line, rpn_list.data(), 0, n);
        out.count = 1;
        return;
    }
    make_codes_line(out.line[0], rpn_count, flag_two_lines, rpn_list.data(), 0, codes_per_line);
    make_codes_line(out.line[1], -1, ' ', rpn_list.data(), codes_per_line, n);
    out.count = 2;
}

BodyLines rpn_record(int rpn_count, const std::array<int, max_codes>& rpn_list) {
    BodyLines out;
    rpn_record(out, rpn_count, rpn_list);
    return out;
}

std::string library_body_line(std::string_view line) {
    std::string record = blank_line(line_width);
    line.substr(0, static_cast<std::size_t>(line_width)).copy(&record[0], static_cast<std::size_t>(line_width));
    return with_end_marker(std::move(record));
}

void make_library_body_line(std::string& line) { add_end_marker(line); }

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
