/*
 * Cuts the bytes of a library file into records of fixed width and reads equations out of them.
 * frame_records stops at the first record that breaks the framing and gives its number. Library
 * keeps the framed records and parses the first as the layout by which the others are located.
 * From there entries and find turn a class and number into a header record number, and read_entry
 * follows that header to its body, noting in the entry's state how far it got.
 */
#include "karvex_lib/library_file.hpp"

#include <cctype>

namespace karvex::libtool {

namespace {

constexpr std::size_t record_chars = static_cast<std::size_t>(records::record_width);

// The length of the line that starts at `at`, up to its "\n" (a "\r" before
// it not counted), and whether a "\n" was found.
std::size_t line_length(std::string_view bytes, std::size_t at, bool& ended) {
    const std::size_t nl = bytes.find('\n', at);
    ended = nl != std::string_view::npos;
    std::size_t end = ended ? nl : bytes.size();
    // Without a "\n" a final "\r" counts as a character of the line, because it is then no part of
    // a line end.
    if (ended && end > at && bytes[end - 1] == '\r') --end;
    return end - at;
}

std::string not_framed(std::size_t length, bool ended) {
    if (length != record_chars) return "the record is " + std::to_string(length) + " characters long, not " + std::to_string(record_chars);
    if (!ended) return "the record has no line end";
    // Left for a line of the right length that ends differently, such as "\n" where record 1 has
    // "\r\n".
    return "the record does not end with the line end of record 1";
}

}  // namespace

Framing frame_records(std::string_view bytes) {
    Framing out;
    if (bytes.empty()) {
        out.bad_record = 1;
        out.fault = "the file is empty";
        return out;
    }
    bool ended = false;
    const std::size_t first = line_length(bytes, 0, ended);
    if (first != record_chars || !ended) {
        out.bad_record = 1;
        out.fault = not_framed(first, ended);
        return out;
    }
    // The index is in range: the first line has exactly record_chars characters and a line end
    // after them. What record 1 uses is then required of every later record.
    out.line_end = bytes[record_chars] == '\r' ? "\r\n" : "\n";
    const std::size_t size = record_chars + out.line_end.size();
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        const long n = static_cast<long>(out.records.size()) + 1;
        const std::string_view content = bytes.substr(at, record_chars);
        // The last record needs its line end too. The search for "\n" catches a short line, whose
        // slice would otherwise run on into the next one.
        const bool framed = at + size <= bytes.size() && content.find('\n') == std::string_view::npos &&
                            bytes.substr(at + record_chars, out.line_end.size()) == out.line_end;
        if (!framed) {
            const std::size_t length = line_length(bytes, at, ended);
            out.bad_record = n;
            out.fault = not_framed(length, ended);
            // The records framed before this one stay in the result beside the fault.
            return out;
        }
        out.records.emplace_back(content);
    }
    return out;
}

// Only the blank itself is cut, and only at the ends: "  A B " gives "A B", while a tab stays.
std::string trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::vector<std::string> split_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t nl = bytes.find('\n', at);
        if (nl == std::string_view::npos) nl = bytes.size();
        std::string_view line = bytes.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // After a last line without "\n" this lands one past the size and ends the loop. A closing
        // "\n" adds no empty line: "A\n" gives one line, "A\n\nB" three.
        at = nl + 1;
    }
    return lines;
}

std::string EquationId::text() const { return std::string(1, equation_class) + std::to_string(number); }

std::optional<EquationId> parse_equation_id(std::string_view text) {
    if (text.size() != 5) return std::nullopt;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (c != 'D' && c != 'L') return std::nullopt;
    long number = 0;
    // Testing each character refuses signs and blanks, and four digits cannot overflow a long.
    for (char digit : text.substr(1)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + (digit - '0');
    }
    if (number < records::first_equation_number || number > records::last_equation_number) return std::nullopt;
    return EquationId{c, number};
}

Library::Library(Framing framing) : framing_(std::move(framing)) {
    // Reads framing_, since the parameter has been moved from. While layout_ is unset, entries and
    // find give nothing.
    if (!framing_.records.empty()) layout_ = records::parse_control_record(framing_.records[0]);
}

// Records count from 1, as in the messages, so record 1 is element 0. The pointer leads into
// framing_ and is null outside the file.
const std::string* Library::record(long n) const {
    if (n < 1 || n > record_count()) return nullptr;
    return &framing_.records[static_cast<std::size_t>(n - 1)];
}

// Needs layout_ to be set, because it is dereferenced for the body's place; entries and find both
// test it before calling.
Entry Library::read_entry(const EquationId& id, long header_record) const {
    Entry e;
    e.id = id;
    e.header_record = header_record;
    const std::string* rec = record(header_record);
    if (rec == nullptr) {
        e.state = EntryState::missing;
        return e;
    }
    // Tested before the header is parsed, so that an unused place is not reported as a bad header.
    if (records::is_not_used_record(*rec)) {
        e.state = EntryState::not_used;
        return e;
    }
    std::optional<records::HeaderRecord> header = records::parse_header_record(*rec);
    if (!header) {
        e.state = EntryState::bad_header;
        e.fault = "neither a header record nor a not-used record";
        return e;
    }
    e.header = *header;
    // Set ahead of the body checks, so that each early return below reports a bad body; only
    // passing them all changes it to an equation.
    e.state = EntryState::bad_body;
    e.first_body_record = records::body_record(*layout_, header->body_offset);
    // The last record is included: a body of 3 records from record 10 ends at 12. The bound
    // against record_count matters because the loop below dereferences record(r), which is null
    // past the end.
    const long last = e.first_body_record + header->body_record_count - 1;
    if (header->body_offset < 1 || header->body_record_count < 1 || last > record_count()) {
        e.fault = "its body records lie outside the body area";
        return e;
    }
    std::vector<std::string> lines;
    for (long r = e.first_body_record; r <= last; ++r) lines.push_back(*record(r));
    std::size_t used = 0;
    records::BodyFault fault;
    std::optional<CompiledStatement> body = records::parse_body_at(lines, 0, used, &fault);
    if (!body) {
        e.fault = "record " + std::to_string(e.first_body_record + static_cast<long>(fault.line)) + ": " + fault.what;
        return e;
    }
    // The parser finds the body's length by itself, so a header that claims more lines than it
    // used is a fault even though the body parsed.
    if (used != lines.size()) {
        e.fault = "its body records take " + std::to_string(used) + " lines, its header says " +
                  std::to_string(lines.size());
        return e;
    }
    e.body = *body;
    e.state = EntryState::equation;
    return e;
}

std::vector<Entry> Library::entries() const {
    std::vector<Entry> out;
    if (!layout_) return out;
    for (char c : {'D', 'L'}) {
        const long highest = c == 'D' ? layout_->highest_d : layout_->highest_l;
        // Stops at the lower of the class's highest number and the last number allowed. Missing,
        // unused and faulty entries are listed too, told apart by their state.
        for (long n = records::first_equation_number; n <= highest && n <= records::last_equation_number; ++n) {
            const EquationId id{c, n};
            out.push_back(read_entry(id, records::header_record_of(*layout_, c, n)));
        }
    }
    return out;
}

std::optional<Entry> Library::find(const EquationId& id) const {
    if (!layout_) return std::nullopt;
    const long r = records::header_record_of(*layout_, id.equation_class, id.number);
    // Record 1 is the control record, so no header can stand before record 2. A header record past
    // the end of the file still gives an entry, with the state missing.
    if (r < 2) return std::nullopt;
    return read_entry(id, r);
}

}  // namespace karvex::libtool
