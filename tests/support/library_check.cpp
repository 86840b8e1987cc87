/*
 * Checks a library from front to back and gives the first inconsistency as a text. library_fault
 * cuts the bytes into records, reads the control record to learn where the header area ends, and
 * has BodyReader walk the rest equation by equation. The walk notes where each equation starts and
 * how many lines it takes, and the header records are then held against those notes. The directory
 * copy comes last, compared with text rebuilt from the same records. Each step relies on the
 * earlier ones having passed.
 */
#include "support/library_check.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace karvex::test {
namespace {

// 80 columns of data and the two characters of the marker; the line end is not counted.
constexpr std::size_t width = 82;
const std::string marker = ": ";
const std::string not_used = " *Not Used*";

// Columns first..first+count-1 (from 1) of a record.
std::string cols(const std::string& record, std::size_t first, std::size_t count) {
    // substr throws when the start lies past the record's end and shortens a count that runs over
    // it, so records are checked for their full width before their columns are read.
    return record.substr(first - 1, count);
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A strict integer field: blanks, an optional minus sign, digits, nothing
// after them.
std::optional<long> integer(const std::string& field) {
    std::size_t i = field.find_first_not_of(' ');
    // An all-blank field is no number, not 0. A blank after the digits fails as well: " 12" gives
    // 12, "12 " gives nothing.
    if (i == std::string::npos) return std::nullopt;
    bool negative = field[i] == '-';
    if (negative) ++i;
    if (i == field.size()) return std::nullopt;
    // The sum has no bound of its own; the callers' fields are at most five columns wide, so it
    // stays small.
    long value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

// 0 stands for a class without equations. Holding the others to 1000 through 9999 keeps area_size
// between 1 and 9000, so it cannot go negative.
bool equation_number_or_none(long n) { return n == 0 || (n >= 1000 && n <= 9999); }

// The number of header records of a class whose highest number is `highest`.
long area_size(long highest) { return highest == 0 ? 0 : highest - 999; }

std::string at(const char* what, long record) { return std::string(what) + " at record " + std::to_string(record); }

// A code of an RPN record: an operator, function or fluid code, "CALC", or a
// constant or symbol code within the equation's own lists.
bool valid_code(long code, long symbols, long constants) {
    if ((code >= 1 && code <= 5) || (code >= 11 && code <= 15) || (code >= 21 && code <= 25) || code == 99)
        return true;
    // With 2 constants the codes 31, 32, 51 and 52 pass; with 3 symbols, 81 to 83. The callers
    // allow at most 19 constants and 9 symbols, so the ranges end at 49, 69 and 89 and do not
    // meet.
    if ((code > 30 && code <= 30 + constants) || (code > 50 && code <= 50 + constants)) return true;
    return code > 80 && code <= 80 + symbols;
}

// Fields of `width` characters from column `first` of a line: the first
// `used` of the `fields` are filled, the others blank.
bool fields_match_count(const std::string& line, std::size_t first, std::size_t field_width, long fields,
                        long used) {
    for (long i = 0; i < fields; ++i) {
        // The two sides are equal in both bad cases: a field that should be filled but is blank,
        // and one that should be blank but is filled.
        if ((i < used) == blank(cols(line, first + static_cast<std::size_t>(i) * field_width, field_width)))
            return false;
    }
    return true;
}

// Reads the body area: one equation after another, each a symbol record, a
// constant record and an RPN record of one or two lines.
struct BodyReader {
    // Held by reference, so the lines must outlive the reader.
    const std::vector<std::string>& body;
    long first_record;  // library record of body line 1
    std::string fault;

    const std::string* line(std::size_t i) const { return i < body.size() ? &body[i] : nullptr; }
    long fail(const char* what, std::size_t i) {
        fault = at(what, first_record + static_cast<long>(i));
        return 0;
    }
    // The count field and continuation flag of a record's first line.
    std::optional<long> head(const std::string& text, long most, long one_line_most, std::size_t blank_to) {
        auto n = integer(cols(text, 1, 2));
        // Column 3 must be 'Y' exactly when the count needs a second line: with room for 9 on one
        // line, 9 goes with 'N' and 10 with 'Y'. The test for a missing count has to come first,
        // as the others use its value.
        if (!n || *n < 0 || *n > most || text[2] != (*n > one_line_most ? 'Y' : 'N') ||
            !blank(cols(text, 4, blank_to - 3)))
            return std::nullopt;
        return n;
    }

    // The equation whose symbol record is body line k (from 0): its line
    // count, or 0 with `fault` set.
    long equation(std::size_t k) {
        const std::string* symbols = line(k);
        if (symbols == nullptr) return fail("symbol record missing", k);
        auto symbol_count = head(*symbols, 9, 9, 8);
        if (!symbol_count || !fields_match_count(*symbols, 9, 8, 9, *symbol_count))
            return fail("bad symbol record", k);

        std::size_t at_line = k + 1;
        const std::string* constants = line(at_line);
        if (constants == nullptr) return fail("constant record missing", at_line);
        auto constant_count = head(*constants, 19, 9, 8);
        if (!constant_count || !fields_match_count(*constants, 9, 8, 9, std::min(*constant_count, 9L)))
            return fail("bad constant record", at_line);
        // The second line has ten fields and starts at column 1, not 9. A count of 12 puts 9
        // constants on the first line and 3 here.
        if (*constant_count > 9) {
            ++at_line;
            const std::string* more = line(at_line);
            if (more == nullptr || !fields_match_count(*more, 1, 8, 10, *constant_count - 9))
                return fail("bad second line of a constant record", at_line);
        }

        ++at_line;
        const std::string* codes = line(at_line);
        if (codes == nullptr) return fail("RPN record missing", at_line);
        auto code_count = head(*codes, 70, 35, 10);
        if (!code_count || !fields_match_count(*codes, 11, 2, 35, std::min(*code_count, 35L)))
            return fail("bad RPN record", at_line);
        // The codes of both lines are gathered first and judged together, once the symbol and
        // constant counts they refer to are known.
        std::vector<std::string> fields;
        for (long i = 0; i < std::min(*code_count, 35L); ++i)
            fields.push_back(cols(*codes, 11 + static_cast<std::size_t>(i) * 2, 2));
        if (*code_count > 35) {
            ++at_line;
            const std::string* more = line(at_line);
            // The second line has no count or flag of its own: its first ten columns stay blank,
            // and its codes start at column 11 as on the first line.
            if (more == nullptr || !blank(cols(*more, 1, 10)) || !fields_match_count(*more, 11, 2, 35, *code_count - 35))
                return fail("bad second line of an RPN record", at_line);
            for (long i = 0; i < *code_count - 35; ++i)
                fields.push_back(cols(*more, 11 + static_cast<std::size_t>(i) * 2, 2));
        }
        for (const std::string& field : fields) {
            auto code = integer(field);
            if (!code || !valid_code(*code, *symbol_count, *constant_count))
                return fail("invalid code in an RPN record", at_line);
        }
        // at_line now stands on the equation's last line, so this gives 3 when each record takes
        // one line and 5 when constants and codes both run on to a second.
        return static_cast<long>(at_line - k) + 1;
    }
};

}  // namespace

std::string library_fault(const std::string& library, const std::string& directory, std::string_view line_end) {
    const std::size_t size = width + line_end.size();
    // Refusing an empty library here also makes sure that records[0], the control record, exists
    // below.
    if (library.empty() || library.size() % size != 0) return "the library is not a whole number of records";
    std::vector<std::string> records;
    for (std::size_t i = 0; i < library.size(); i += size) {
        const long r = static_cast<long>(records.size()) + 1;
        if (library.compare(i + width, line_end.size(), line_end) != 0) return at("record not ended by a line end", r);
        records.push_back(library.substr(i, width));
        if (records.back().compare(80, 2, marker) != 0) return at("record without the end marker", r);
    }
    const long count = static_cast<long>(records.size());

    const std::string& control = records[0];
    auto highest_d = integer(cols(control, 1, 5));
    auto highest_l = integer(cols(control, 6, 5));
    auto l_offset = integer(cols(control, 11, 5));
    auto last_header = integer(cols(control, 16, 5));
    if (!highest_d || !highest_l || !l_offset || !last_header || !blank(cols(control, 21, 60)))
        return "the control record does not hold four integers";
    if (!equation_number_or_none(*highest_d) || !equation_number_or_none(*highest_l))
        return "the control record's highest numbers are no equation numbers";
    long headers_end = 1;  // the last record of the header area
    if (*highest_d != 0 || *highest_l != 0) {
        // With highest numbers 1002 and 1001 the D area has 3 records and the L area 2: l_offset
        // must be 4, the last D header, and last_header 6, the last L header.
        if (*l_offset != 1 + area_size(*highest_d) || *last_header != *l_offset + area_size(*highest_l))
            return "the control record's offsets do not match its highest numbers";
        headers_end = *last_header;
    } else if (*last_header > 1) {
        return "a library without equations has a header area";
    }
    // Must come before the body is cut out, whose start would otherwise lie beyond the last
    // record.
    if (headers_end > count) return "the header area runs past the end of the library";

    // The body area: whole equations, one after another.
    const std::vector<std::string> body(records.begin() + headers_end, records.end());
    std::map<long, long> equation_lines;  // first body line (from 1) -> line count
    BodyReader reader{body, headers_end + 1, {}};
    for (std::size_t k = 0; k < body.size();) {
        long lines = reader.equation(k);
        if (lines == 0) return reader.fault;
        equation_lines[static_cast<long>(k) + 1] = lines;
        // lines is at least 3 here, so the walk moves forward on each pass and ends.
        k += static_cast<std::size_t>(lines);
    }

    for (long r = 2; r <= headers_end; ++r) {
        const std::string& h = records[static_cast<std::size_t>(r - 1)];
        // A number without an equation still has its record, and such a record has no pointers to
        // follow.
        if (h.compare(0, not_used.size(), not_used) == 0 && blank(h.substr(not_used.size(), 80 - not_used.size())))
            continue;
        const char unit = h[24], min_flag = h[25], max_flag = h[34];
        // The blank inside "YS N" is meant to match: max_flag may be blank, while min_flag may
        // not.
        if ((unit != 'M' && unit != 'I') || (min_flag != 'Y' && min_flag != 'N') ||
            std::string("YS N").find(max_flag) == std::string::npos || !blank(cols(h, 51, 30)))
            return at("bad header record", r);
        auto offset = integer(cols(h, 44, 5));
        auto lines = integer(cols(h, 49, 2));
        if (!offset || !lines || *lines < 3 || *lines > 5) return at("bad header record pointers", r);
        // Offsets count body lines from 1, not library records. Only the first line of an equation
        // is in the map, so a pointer into the middle of one is not found, and the line count must
        // agree too.
        auto found = equation_lines.find(*offset);
        if (found == equation_lines.end() || found->second != *lines)
            return at("header record does not point to one equation's body records", r);
    }

    std::string expected;
    // The copy is rebuilt with the line end the library uses, so a copy with another line end
    // differs.
    for (long r = 1; r <= *last_header && r <= count; ++r) {
        expected += records[static_cast<std::size_t>(r - 1)];
        expected += line_end;
    }
    if (directory != expected) return "the directory copy is not records 1 to last_header_record";
    return {};
}

}  // namespace karvex::test
