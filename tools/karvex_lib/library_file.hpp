// The equation library as karvex-lib reads it: the file's bytes cut into
// 82-character records by record number, the control record's layout, and
// each equation's header and body records found by class and number.
// Everything here is pure: bytes in, records and equations out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/compiled_statement.hpp"
#include "library/records.hpp"

namespace karvex::libtool {

// The records of a library file. Each record is 82 characters followed by
// the line end of the first record ("\n" or "\r\n"), so record n starts at
// (n - 1) * (82 + line end). Reading stops at the first record that is not
// framed that way: the records after it are not where a reader looks.
struct Framing {
    std::string line_end;                 // empty when the first record has none
    std::vector<std::string> records;     // record n is records[n - 1], 82 characters
    long bad_record = 0;                  // the first record not framed, 0 when all are
    std::string fault;                    // what is wrong with it
};

Framing frame_records(std::string_view bytes);

// A field's text without the blanks around it (a constant in the library
// has one before it).
std::string trim_blanks(std::string_view text);

// The lines of a text file (the directory copy), without "\n" or "\r\n".
std::vector<std::string> split_lines(std::string_view bytes);

// A class letter and an equation number, written as in "D1001".
struct EquationId {
    char equation_class = 'D';
    long number = 0;
    std::string text() const;
    bool operator==(const EquationId& o) const {
        return equation_class == o.equation_class && number == o.number;
    }
};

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
    explicit Library(Framing framing);

    const Framing& framing() const { return framing_; }
    long record_count() const { return static_cast<long>(framing_.records.size()); }
    // Record n (from 1), or nullptr when it was not read.
    const std::string* record(long n) const;
    // The control record's four numbers; no value when record 1 is missing or
    // does not hold them.
    const std::optional<records::LibraryLayout>& layout() const { return layout_; }

    // Every number of the D header area, then of the L header area.
    std::vector<Entry> entries() const;
    // The entry of one equation; no value when the header area has no record
    // for its class and number.
    std::optional<Entry> find(const EquationId& id) const;

private:
    Entry read_entry(const EquationId& id, long header_record) const;

    Framing framing_;
    std::optional<records::LibraryLayout> layout_;
};

}  // namespace karvex::libtool
