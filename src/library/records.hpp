// The record layouts of the equation library KARVEXQN.RPN, its directory copy
// KARVEXQN.CTX and the scratch files TMP$FIL and TMP$EQN, the equation
// numbers and the record-number rules that place each record. One definition
// serves the writer (emit_equation, assemble_library), the header parser and
// any reader of a library. Everything here is pure: values in, characters
// out, and back.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "text/fixed_text.hpp"

namespace karvex {

// An equation's name and a minimum or maximum as its header record holds them.
inline constexpr int equation_name_width = 24;
inline constexpr int value_width = 8;

// The header fields of one equation, as its header card leaves them and its
// header record holds them.
struct HeaderFields {
    Fixed<equation_name_width> name;   // columns 8 to at most 31 of the header card
    char unit_flag = 'I';              // "M" or "I"
    char min_flag = 'N';               // "Y" or "N"
    Fixed<value_width> min_text;
    char max_flag = 'N';               // "Y", "S", blank or "N"
    Fixed<value_width> max_text;
};

// What a header card settles about its equation for the library: its class
// ('D' or 'L'), its number and its header fields. Where its header record
// goes follows from the class and the number.
struct EquationHeader {
    char equation_class = ' ';
    long equation_number = 0;
    HeaderFields fields;
};

// Where a header record is written as its equation is emitted: the library
// (LUD) for a D equation, TMP$EQN (LUE) for an L equation.
enum class Destination { library, header_scratch };

}  // namespace karvex

namespace karvex::records {

// ---- Equation numbers and record numbers ----

// Each class numbers its equations from 1000 to 9999.
inline constexpr long first_equation_number = 1000;
inline constexpr long last_equation_number = 9999;

// The header destination of an equation of class 'D' or 'L'.
constexpr Destination destination_of(char equation_class) {
    return equation_class == 'L' ? Destination::header_scratch : Destination::library;
}

// The four numbers of the control record, which locate everything else.
struct LibraryLayout {
    long highest_d = 0;
    long highest_l = 0;
    long l_header_offset = 0;      // last record of the D header area
    long last_header_record = 0;   // last record of the header area
    bool operator==(const LibraryLayout& o) const {
        return highest_d == o.highest_d && highest_l == o.highest_l && l_header_offset == o.l_header_offset &&
               last_header_record == o.last_header_record;
    }
};

// Record 1 is the control record; the header area starts after it.
inline constexpr long first_header_record = 2;

// Header record of D number N in the library (N - 998), and of L number N in
// TMP$EQN, where it waits at the same place.
constexpr long d_header_record(long number) { return number - first_equation_number + first_header_record; }
constexpr long scratch_header_record(long number) { return d_header_record(number); }
// Header record of L number N in the library: l_header_offset + N - 999.
constexpr long l_header_record(const LibraryLayout& layout, long number) {
    return layout.l_header_offset + number - first_equation_number + 1;
}
// Body record line k (from 1) of the body area in the library.
constexpr long body_record(const LibraryLayout& layout, long k) { return layout.last_header_record + k; }

// The layout for the highest D and L numbers (each 0 when its class has no
// header card). An absent class has no header records: without D equations
// the D area is empty (l_header_offset 1), without L equations the L area is.
// A source without any equation keeps the plain arithmetic (0, 0, -998,
// -1997): the library is then the control record alone.
LibraryLayout layout_for(long highest_d, long highest_l);

// The library record of the header of equation `number` of class 'D' or 'L',
// or 0 when the library has no header record for it.
long header_record_of(const LibraryLayout& layout, char equation_class, long number);

// The other way round: the class and number whose header record is record r
// of the header area (2 to last_header_record).
struct EquationPlace {
    char equation_class;
    long number;
};
constexpr EquationPlace equation_at_header_record(const LibraryLayout& layout, long r) {
    if (r <= layout.l_header_offset) return {'D', r + first_equation_number - first_header_record};
    return {'L', r - layout.l_header_offset + first_equation_number - 1};
}

// ---- Record layouts ----

// A field of a record: its first column (from 1) and its width.
struct Column {
    int first;
    int width;
    constexpr int last() const { return first + width - 1; }
};

// Every record of the library and of TMP$EQN is 82 characters; columns 81-82
// hold the end marker. A body record line is 80 columns before completion.
inline constexpr int record_width = 82;
inline constexpr int line_width = 80;
inline constexpr Column end_marker_column{81, 2};
inline constexpr std::string_view end_marker = ": ";

using Record = Fixed<record_width>;
using BodyLine = Fixed<line_width>;

// Control record (library record 1): four integer fields of width 5.
inline constexpr Column control_highest_d{1, 5};
inline constexpr Column control_highest_l{6, 5};
inline constexpr Column control_l_header_offset{11, 5};
inline constexpr Column control_last_header_record{16, 5};

// Header record: the six header fields, body_offset and body_record_count.
inline constexpr Column header_name{1, equation_name_width};
inline constexpr Column header_unit_flag{25, 1};
inline constexpr Column header_min_flag{26, 1};
inline constexpr Column header_min_text{27, value_width};
inline constexpr Column header_max_flag{35, 1};
inline constexpr Column header_max_text{36, value_width};
inline constexpr Column header_body_offset{44, 5};
inline constexpr Column header_body_record_count{49, 2};
// Columns 1-50: the part of a header record the emission diagnostic line
// repeats.
inline constexpr int header_fields_width = 50;
using HeaderFieldsText = Fixed<header_fields_width>;

// Not-used record: this literal from column 1.
inline constexpr std::string_view not_used_text = " *Not Used*";

// Body records: the count in columns 1-2, the continuation flag in column 3
// ("N" for a one-line record, "Y" when a second line follows).
inline constexpr Column body_count{1, 2};
inline constexpr int continuation_column = 3;
inline constexpr char flag_one_line = 'N';
inline constexpr char flag_two_lines = 'Y';
// Symbol and constant records: names in fields of 8 from column 9, nine on a
// line; the second line of a constant record holds constants 10 onward from
// column 1.
inline constexpr int text_field_width = name_width;
inline constexpr int text_first_column = 9;
inline constexpr int texts_per_line = 9;
inline constexpr int second_text_first_column = 1;
// RPN record: codes in fields of 2 from column 11, 35 on a line, on both lines.
inline constexpr int code_field_width = 2;
inline constexpr int code_first_column = 11;
inline constexpr int codes_per_line = 35;

// The largest body_offset its field can hold.
inline constexpr long max_body_offset = 99999;

// The lines of a constant record and of an RPN record: one for up to 9
// constants or 35 codes, two beyond.
constexpr int constant_record_lines(int constant_count) { return constant_count > texts_per_line ? 2 : 1; }
constexpr int rpn_record_lines(int rpn_count) { return rpn_count > codes_per_line ? 2 : 1; }
// The body record lines of one equation: the symbol record and those two.
constexpr int body_record_lines(int constant_count, int rpn_count) {
    return 1 + constant_record_lines(constant_count) + rpn_record_lines(rpn_count);
}

// ---- Writing ----

// A body record of one or two lines.
struct BodyLines {
    std::array<BodyLine, 2> line;
    int count = 1;
};

Record control_record(const LibraryLayout& layout);
// Columns 1-50 of a header record.
HeaderFieldsText header_fields_text(const HeaderFields& fields, long body_offset, int body_record_count);
Record header_record(const HeaderFields& fields, long body_offset, int body_record_count);
Record not_used_record();
BodyLine symbol_record(int symbol_count, const std::array<Name, max_symbols>& symbol_list);
BodyLines constant_record(int constant_count, const std::array<Name, max_constants>& constant_list);
BodyLines rpn_record(int rpn_count, const std::array<int, max_codes>& rpn_list);
// A body record line as it stands in the library: its first 80 columns,
// blank-padded, then the end marker.
Record library_body_line(std::string_view line);

// ---- Reading ----

// Whether the record is 82 characters ending in the end marker.
bool has_end_marker(std::string_view record);
// A strict integer field: blanks, an optional minus sign, digits, nothing
// after them. Blanks only, or asterisks, give no value. (Inline: the reader
// of a library takes every code of it through here.)
inline std::optional<long> read_integer(std::string_view record, Column field) {
    // The columns of the field that the record has.
    const auto from = static_cast<std::size_t>(field.first - 1);
    const std::string_view text =
        from < record.size() ? record.substr(from, static_cast<std::size_t>(field.width)) : std::string_view();
    // Columns past the record's end are blanks after whatever it holds.
    if (text.size() < static_cast<std::size_t>(field.width)) return std::nullopt;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return std::nullopt;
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

std::optional<LibraryLayout> parse_control_record(std::string_view record);

struct HeaderRecord {
    HeaderFields fields;
    long body_offset = 0;
    int body_record_count = 0;
};
// A header record; no value for a not-used record or a record whose
// body_offset or body_record_count is not an integer.
std::optional<HeaderRecord> parse_header_record(std::string_view record);
bool is_not_used_record(std::string_view record);

// The three body records of one equation from its 3 to 5 lines (library
// records or TMP$FIL lines). No value when the lines are not exactly the
// three records of the layout: counts out of range, a wrong continuation
// flag, a code that is not an integer, a line missing or left over.
std::optional<CompiledStatement> parse_body(const std::vector<std::string>& lines);

// Where the body records of an equation cannot be read: the line (counted
// from the `first` given to parse_body_at) and what is wrong with it.
struct BodyFault {
    std::size_t line = 0;
    std::string what;
};
// The three body records that start at lines[first]; `used` gets the number
// of lines they take by their continuation flags (3 to 5). Lines after them
// are not looked at. No value when they are not the three records of the
// layout; `fault`, when given, then says where and why.
std::optional<CompiledStatement> parse_body_at(const std::vector<std::string>& lines, std::size_t first,
                                               std::size_t& used, BodyFault* fault = nullptr);
// The same on `count` lines from lines[0], which at most the 5 lines of one
// equation's body records (most_body_record_lines) need.
inline constexpr std::size_t most_body_record_lines = 5;
std::optional<CompiledStatement> parse_body_at(const std::string_view* lines, std::size_t count, std::size_t& used,
                                               BodyFault* fault = nullptr);

}  // namespace karvex::records
