// The record layouts of the equation library KARVEXQN.RPN, its directory copy
// KARVEXQN.CTX and the scratch files TMP$FIL and TMP$EQN, and the
// record-number rules that place each record. One definition serves the
// writer (emit_equation, assemble_library) and any reader of a library.
// Everything here is pure: values in, characters out, and back.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "source/header_state.hpp"

namespace karvex::records {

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

// Control record (library record 1): four integer fields of width 5.
inline constexpr Column control_highest_d{1, 5};
inline constexpr Column control_highest_l{6, 5};
inline constexpr Column control_l_header_offset{11, 5};
inline constexpr Column control_last_header_record{16, 5};

// Header record: the six header fields, body_offset and body_record_count.
inline constexpr Column header_name{1, 24};
inline constexpr Column header_unit_flag{25, 1};
inline constexpr Column header_min_flag{26, 1};
inline constexpr Column header_min_text{27, 8};
inline constexpr Column header_max_flag{35, 1};
inline constexpr Column header_max_text{36, 8};
inline constexpr Column header_body_offset{44, 5};
inline constexpr Column header_body_record_count{49, 2};
// Columns 1-50: the part of a header record the emission diagnostic line
// repeats.
inline constexpr int header_fields_width = 50;

// Not-used record: this literal from column 1.
inline constexpr std::string_view not_used_text = " *Not Used*";

// Body records: the count in columns 1-2, the continuation flag in column 3
// ("N" for a one-line record, "Y" when a second line follows).
inline constexpr Column body_count{1, 2};
inline constexpr int continuation_column = 3;
inline constexpr char flag_one_line = 'N';
inline constexpr char flag_two_lines = 'Y';
// Symbol and constant records: fields of 8 from column 9, nine on a line; the
// second line of a constant record holds constants 10 onward from column 1.
inline constexpr int text_field_width = 8;
inline constexpr int text_first_column = 9;
inline constexpr int texts_per_line = 9;
inline constexpr int second_text_first_column = 1;
// RPN record: codes in fields of 2 from column 11, 35 on a line, on both lines.
inline constexpr int code_field_width = 2;
inline constexpr int code_first_column = 11;
inline constexpr int codes_per_line = 35;

// The largest body_offset its field can hold.
inline constexpr long max_body_offset = 99999;

// ---- Record numbers ----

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

// The layout for the highest D and L numbers (each 0 when its class has no
// header card). An absent class has no header records: without D equations
// the D area is empty (l_header_offset 1), without L equations the L area is.
// A source without any equation keeps the plain arithmetic (0, 0, -998,
// -1997): the library is then the control record alone.
LibraryLayout layout_for(long highest_d, long highest_l);

// Header record of D number N in the library, and of L number N in TMP$EQN.
constexpr long d_header_record(long number) { return number - 998; }
constexpr long scratch_header_record(long number) { return number - 998; }
// Header record of L number N in the library.
constexpr long l_header_record(const LibraryLayout& layout, long number) {
    return layout.l_header_offset + number - 999;
}
// Body record line k (from 1) of the body area in the library.
constexpr long body_record(const LibraryLayout& layout, long k) { return layout.last_header_record + k; }

// The library record of the header of equation `number` of class 'D' or 'L',
// or 0 when the library has no header record for it.
long header_record_of(const LibraryLayout& layout, char equation_class, long number);

// ---- Writing ----

// A body record of one or two lines, each at most 80 columns.
struct BodyLines {
    std::array<std::string, 2> line;
    int count = 1;
};

std::string control_record(const LibraryLayout& layout);
// Columns 1-50 of a header record.
std::string header_fields_text(const HeaderFields& fields, long body_offset, int body_record_count);
std::string header_record(const HeaderFields& fields, long body_offset, int body_record_count);
std::string not_used_record();
std::string symbol_record(int symbol_count, const std::array<std::string, max_symbols>& symbol_list);
BodyLines constant_record(int constant_count, const std::array<std::string, max_constants>& constant_list);
BodyLines rpn_record(int rpn_count, const std::array<int, max_codes>& rpn_list);
// The same made in the caller's storage, which keeps its room from one
// equation to the next: the emitter and the assembly make their records so.
void control_record(std::string& record, const LibraryLayout& layout);
void not_used_record(std::string& record);
void header_fields_text(std::string& text, const HeaderFields& fields, long body_offset, int body_record_count);
void header_record(std::string& record, const HeaderFields& fields, long body_offset, int body_record_count);
void symbol_record(std::string& line, int symbol_count, const std::array<std::string, max_symbols>& symbol_list);
void constant_record(BodyLines& out, int constant_count, const std::array<std::string, max_constants>& constant_list);
void rpn_record(BodyLines& out, int rpn_count, const std::array<int, max_codes>& rpn_list);
// A body record line as it stands in the library: blank-padded to 80
// columns, then the end marker.
std::string library_body_line(std::string_view line);
// The same in place: `line` becomes its library body line.
void make_library_body_line(std::string& line);

// ---- Reading ----

// Whether the record is 82 characters ending in the end marker.
bool has_end_marker(std::string_view record);
// A strict integer field: blanks, an optional minus sign, digits, nothing
// after them. Blanks only, or asterisks, give no value.
std::optional<long> read_integer(std::string_view record, Column field);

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

}  // namespace karvex::records
