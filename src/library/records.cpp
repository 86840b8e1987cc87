// The records of the library as the writer makes them: characters from
// values.
#include "library/records.hpp"

#include <algorithm>
#include <cstring>

#include "text/fixed.hpp"

namespace karvex::records {

namespace {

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
    // The cut at column 80 keeps columns 81-82 free for the marker. Shorter text, such as the 50
    // columns of header fields, leaves blanks up to it.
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
        // The column counts from `first`, not from 0, so constant place 9 lands in column 1 of the
        // second line.
        put(line, {column + (i - first) * text_field_width, text_field_width}, texts[i].view());
    }
}

// The codes first..last (list places from 0) in fields of 2 from column 11.
// The fields stand side by side, so one pointer walks them.
void put_codes(BodyLine& line, const int* codes, int first, int last) {
    // The pointer is not checked against the line's end: 35 codes fill columns 11-80 exactly, so
    // callers must not pass a longer range. An empty range writes nothing.
    char* out = line.data() + (code_first_column - 1);
    for (const int* code = codes + first; code != codes + last; ++code, out += code_field_width) {
        put_int_field(out, code_field_width, *code);
    }
}

}  // namespace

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
    // Five columns hold at most max_body_offset, so a larger offset has to be refused before the
    // record is made.
    put_int(text, header_body_offset, body_offset);
    put_int(text, header_body_record_count, body_record_count);
    return text;
}

Record header_record(const HeaderFields& fields, long body_offset, int body_record_count) {
    return with_end_marker(header_fields_text(fields, body_offset, body_record_count));
}

Record not_used_record() { return with_end_marker(not_used_text); }

// The clamp only keeps the names inside the list; the count is printed as given, and body_head
// refuses one out of range when the record is read.
BodyLine symbol_record(int symbol_count, const std::array<Name, max_symbols>& symbol_list) {
    BodyLine line;
    put_head(line, symbol_count, flag_one_line);
    put_texts(line, symbol_list.data(), 0, std::clamp(symbol_count, 0, max_symbols), text_first_column);
    return line;
}

BodyLines constant_record(int constant_count, const std::array<Name, max_constants>& constant_list) {
    BodyLines out;
    const int n = std::clamp(constant_count, 0, max_constants);
    // Uses the same line rule as body_record_lines, so a header's body_record_count can match the
    // lines made here. With 12 constants the flag is "Y", places 0-8 go on the first line and 9-11
    // in columns 1-24 of the second. Without constants there is still one line, with count 0.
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
    // Place 35 starts the second line at column 11 again, the column from which read_codes reads
    // both lines.
    if (out.count == 2) put_codes(out.line[1], rpn_list.data(), codes_per_line, n);
    return out;
}

Record library_body_line(std::string_view line) { return with_end_marker(line); }

}  // namespace karvex::records
