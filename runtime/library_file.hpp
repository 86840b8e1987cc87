// The equation library as the runtime and karvex-lib read it: 82-character records read by
// record number from the file where they are, the control record's layout,
// and each equation's header and body records found by class and number.
// No more of the file is held in memory than the records in use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "runtime/byte_source.hpp"
#include "library/records.hpp"

namespace karvex::runtime {

// The body records of one equation take 3 lines (symbols, constants, codes)
// to 5 (constants and codes on two lines each).
inline constexpr int fewest_body_lines = 3;
inline constexpr int most_body_lines = 5;

// The most records a library can have: the header area of D and L numbers
// up to 9999, and body lines up to the last one a body_offset can reach.
long most_library_records();

// The records of a library file. Each record is 82 characters followed by
// the line end of the first record ("\n" or "\r\n"), so record n starts at
// (n - 1) * (82 + line end). Reading stops at the first record that is not
// framed that way (the records after it are not where a reader looks), and
// after the most records a library can have.
struct Framing {
    std::string line_end;   // empty when the first record has none
    long records = 0;       // records 1 to `records` are framed
    long bad_record = 0;    // the first record not framed, 0 when all are
    std::string fault;      // what is wrong with it
};

// Reads the whole file once, a block at a time.
Framing frame_records(ByteSource& bytes);

// A field's text without the blanks around it (a constant in the library
// has one before it).
std::string trim_blanks(std::string_view text);

// A class letter and an equation number, written as in "D1001".
struct EquationId {
    char equation_class = 'D';
    long number = 0;
    std::string text() const;
};

// The minimum and maximum as a source card gives them (without blanks); no
// value when the flag says there is none.
std::optional<std::string> minimum_of(const records::HeaderRecord& h);
std::optional<std::string> maximum_of(const records::HeaderRecord& h);

// The minimum and maximum that are numbers, as limits of the equation's
// value; a maximum of text (a line equation's schedule such as SCH40) is no
// limit of a value.
struct Limits {
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::string minimum_text;  // as the header card gives it
    std::string maximum_text;
};
Limits limits_of(const records::HeaderRecord& h);
// Where a value lies: -1 below the minimum, 1 above the maximum, else 0.
int range_of(const Limits& limits, double value);

// The directory copy's name, and its path beside the library at `library`.
inline constexpr const char* directory_name = "KARVEXQN.CTX";
std::string directory_beside(const std::string& library);

// "D1001" or "L1002": the class letter (either case) and four digits of 1000
// to 9999.
std::optional<EquationId> parse_equation_id(std::string_view text);

enum class EntryState {
    equation,       // a header record with readable body records
    bad_body,       // a header record whose body records cannot be read
    not_used,       // a not-used record
    bad_header,     // neither a header record nor a not-used record
    missing,        // the header record lies past the records read
};

// One number of the header area and what its record holds.
struct Entry {
    EquationId id;
    long header_record = 0;
    EntryState state = EntryState::missing;
    records::HeaderRecord header;           // state equation or bad_body
    long first_body_record = 0;             // library record of its symbol record
    CompiledStatement body;                 // state equation
    std::string fault;                      // state bad_body or bad_header: why
};

class Library {
public:
    // Frames the records of `bytes`, which must outlive the library.
    explicit Library(ByteSource& bytes);

    const Framing& framing() const { return framing_; }
    long record_count() const { return framing_.records; }
    // Record n (from 1), or no value when it was not framed.
    std::optional<std::string> record(long n) const;
    // Up to `count` records from record `first`, fewer at the last record.
    std::vector<std::string> records(long first, long count) const;
    // Record n's characters where the bytes are in memory, else read into
    // `scratch`; empty when record n was not framed.
    std::string_view record_view(long n, std::string& scratch) const;
    // The control record's four numbers; no value when record 1 is missing or
    // does not hold them.
    const std::optional<records::LibraryLayout>& layout() const { return layout_; }

    // The class and number of every record of the D header area, then of the
    // L header area.
    std::vector<EquationId> header_ids() const;
    // The entry of one equation; no value when the header area has no record
    // for its class and number.
    std::optional<Entry> find(const EquationId& id) const;

private:
    Entry read_entry(const EquationId& id, long header_record) const;

    ByteSource& bytes_;
    Framing framing_;
    std::optional<records::LibraryLayout> layout_;
};

}  // namespace karvex::runtime
