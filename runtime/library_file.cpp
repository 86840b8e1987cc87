/*
 * Reads an equation library as numbered fixed-width records and finds equations in it by class and
 * number. Constructing a Library frames the bytes first, which settles the line end and how many
 * records can be asked for, and then takes the layout from record 1. A lookup turns the id into a
 * header record number through that layout, follows the header to its body records and reports the
 * outcome as an EntryState. Without a layout there are no ids and no entries.
 */
#include "runtime/library_file.hpp"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "runtime/number_text.hpp"
#include "runtime/text_lines.hpp"

namespace karvex::runtime {

namespace {

constexpr std::size_t record_chars = static_cast<std::size_t>(records::record_width);

// The order of the tests picks the message: the last one is left for a record of the right length
// whose line end differs from record 1's, such as "\r\n" after a first record ended by "\n", since
// LineReader leaves out either.
std::string not_framed(const TextLine& line) {
    if (line.length != record_chars)
        return "the record is " + std::to_string(line.length) + " characters long, not " + std::to_string(record_chars);
    if (!line.ended) return "the record has no line end";
    return "the record does not end with the line end of record 1";
}

// Why record n, which starts at `offset`, is not framed: its line as far as
// the next "\n", however long.
Framing refused(Framing out, long n, ByteSource& bytes, std::uint64_t offset) {
    TextLine line;
    LineReader(bytes, 0, offset).next(line);
    out.bad_record = n;
    out.fault = bytes.failure().empty() ? not_framed(line) : "the file cannot be read: " + bytes.failure();
    return out;
}

// Record 1 decides the line end of every record.
std::string first_line_end(ByteSource& bytes) {
    char head[record_chars + 2];
    const std::size_t got = bytes.read_at(0, head, sizeof head);
    // A "\n" inside the record's width means record 1 is too short, so no line end can be taken
    // from it.
    if (got <= record_chars || std::memchr(head, '\n', record_chars) != nullptr) return {};
    if (head[record_chars] == '\n') return "\n";
    if (got == sizeof head && head[record_chars] == '\r' && head[record_chars + 1] == '\n') return "\r\n";
    return {};
}

}  // namespace

long most_library_records() {
    const records::LibraryLayout widest = records::layout_for(records::last_equation_number, records::last_equation_number);
    return records::body_record(widest, records::max_body_offset + most_body_lines - 1);
}

Framing frame_records(ByteSource& bytes) {
    Framing out;
    char probe = 0;
    if (bytes.read_at(0, &probe, 1) == 0) {
        out.bad_record = 1;
        out.fault = bytes.failure().empty() ? "the file is empty" : "the file cannot be read: " + bytes.failure();
        return out;
    }
    out.line_end = first_line_end(bytes);
    if (out.line_end.empty()) return refused(out, 1, bytes, 0);

    // Whole records a block at a time.
    const std::size_t size = record_chars + out.line_end.size();
    // Rounding down to whole records keeps a record from straddling two blocks, so offset + at is
    // where record n starts.
    std::vector<char> block(size * (read_block / size));
    const long most = most_library_records();
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t got = bytes.read_at(offset, block.data(), block.size());
        for (std::size_t at = 0; at < got; at += size) {
            const long n = out.records + 1;
            const char* record = block.data() + at;
            // The length test comes first, so a cut-off last record is refused before memchr and
            // memcmp look past the bytes read.
            const bool framed = at + size <= got && std::memchr(record, '\n', record_chars) == nullptr &&
                                std::memcmp(record + record_chars, out.line_end.data(), out.line_end.size()) == 0;
            if (!framed) return refused(out, n, bytes, offset + at);
            if (n > most) {
                out.bad_record = n;
                out.fault = "a library has at most " + std::to_string(most) + " records";
                return out;
            }
            out.records = n;
        }
        // A short read is the end of the bytes or a failure; a file that ends exactly on a block
        // boundary gets here with got at 0.
        if (got < block.size()) {
            if (!bytes.failure().empty()) return refused(out, out.records + 1, bytes, offset + got);
            return out;
        }
        offset += got;
    }
}

std::string trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::optional<std::string> minimum_of(const records::HeaderRecord& h) {
    if (h.fields.min_flag != 'Y') return std::nullopt;
    return trim_blanks(h.fields.min_text);
}

std::optional<std::string> maximum_of(const records::HeaderRecord& h) {
    // The two flags are tested differently: a minimum needs 'Y', while a maximum is there for
    // anything but 'N', so a third flag value yields a maximum and no minimum.
    if (h.fields.max_flag == 'N') return std::nullopt;
    return trim_blanks(h.fields.max_text);
}

Limits limits_of(const records::HeaderRecord& h) {
    Limits l;
    if (const std::optional<std::string> low = minimum_of(h)) {
        l.minimum_text = *low;
        l.minimum = parse_number(*low);
    }
    // The text is kept even when it is no number: "SCH40" sets maximum_text and leaves maximum
    // empty, so range_of ignores it.
    if (const std::optional<std::string> high = maximum_of(h)) {
        l.maximum_text = *high;
        l.maximum = parse_number(*high);
    }
    return l;
}

int range_of(const Limits& limits, double value) {
    if (limits.minimum && value < *limits.minimum) return -1;
    if (limits.maximum && value > *limits.maximum) return 1;
    return 0;
}

std::string directory_beside(const std::string& library) {
    return (std::filesystem::path(library).parent_path() / directory_name).string();
}

std::string EquationId::text() const { return std::string(1, equation_class) + std::to_string(number); }

std::optional<EquationId> parse_equation_id(std::string_view text) {
    // Five characters leave four digits, so number cannot pass 9999 or overflow; "d1001" gives
    // class D and 1001.
    if (text.size() != 5) return std::nullopt;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (c != 'D' && c != 'L') return std::nullopt;
    long number = 0;
    for (char digit : text.substr(1)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + (digit - '0');
    }
    if (number < records::first_equation_number || number > records::last_equation_number) return std::nullopt;
    return EquationId{c, number};
}

Library::Library(ByteSource& bytes) : bytes_(bytes), framing_(frame_records(bytes)) {
    // record() needs framing_, which the initializer list has set by now; when record 1 was not
    // framed it gives no value and layout_ stays empty.
    if (const std::optional<std::string> control = record(1)) layout_ = records::parse_control_record(*control);
}

std::optional<std::string> Library::record(long n) const {
    if (n < 1 || n > record_count()) return std::nullopt;
    // The line end counts towards the step but is not part of the text: with "\n", record 3 starts
    // at 2 * 83 = 166.
    const std::uint64_t size = record_chars + framing_.line_end.size();
    std::string text(record_chars, ' ');
    if (bytes_.read_at(static_cast<std::uint64_t>(n - 1) * size, text.data(), record_chars) != record_chars)
        return std::nullopt;
    return text;
}

// The view points into the bytes' own memory or into scratch; in the second case it lasts only
// until scratch is changed or destroyed.
std::string_view Library::record_view(long n, std::string& scratch) const {
    if (n < 1 || n > record_count()) return {};
    const std::uint64_t size = record_chars + framing_.line_end.size();
    const std::uint64_t at = static_cast<std::uint64_t>(n - 1) * size;
    const std::string_view memory = bytes_.in_memory();
    if (!memory.empty()) return memory.substr(static_cast<std::size_t>(at), record_chars);
    scratch.resize(record_chars);
    if (bytes_.read_at(at, scratch.data(), record_chars) != record_chars) return {};
    return scratch;
}

std::vector<std::string> Library::records(long first, long count) const {
    std::vector<std::string> out;
    for (long r = first; r < first + count; ++r) {
        std::optional<std::string> text = record(r);
        if (!text) break;
        out.push_back(std::move(*text));
    }
    return out;
}

Entry Library::read_entry(const EquationId& id, long header_record) const {
    Entry e;
    e.id = id;
    e.header_record = header_record;
    std::string scratch[records::most_body_record_lines];
    const std::string_view rec = record_view(header_record, scratch[0]);
    if (rec.empty()) {
        e.state = EntryState::missing;
        return e;
    }
    if (records::is_not_used_record(rec)) {
        e.state = EntryState::not_used;
        return e;
    }
    std::optional<records::HeaderRecord> header = records::parse_header_record(rec);
    if (!header) {
        e.state = EntryState::bad_header;
        e.fault = "neither a header record nor a not-used record";
        return e;
    }
    e.header = *header;
    // Set ahead of the checks, so that each early return below leaves bad_body; only a body that
    // passes them all becomes an equation.
    e.state = EntryState::bad_body;
    e.first_body_record = records::body_record(*layout_, header->body_offset);
    const long last = e.first_body_record + header->body_record_count - 1;
    if (header->body_offset < 1 || header->body_record_count < 1 || last > record_count()) {
        e.fault = "its body records lie outside the body area";
        return e;
    }
    // The body records' lines, as many as one equation can take.
    std::string_view lines[records::most_body_record_lines];
    const std::size_t count = static_cast<std::size_t>(header->body_record_count);
    // The count comes from the file, so it is capped here to stay inside lines and scratch.
    const std::size_t viewed = std::min(count, std::size(lines));
    // Each line has its own scratch because the parser gets all the views at once; scratch[0] is
    // reused, so rec must not be read from here on.
    for (std::size_t k = 0; k < viewed; ++k) lines[k] = record_view(e.first_body_record + static_cast<long>(k), scratch[k]);
    std::size_t used = 0;
    records::BodyFault fault;
    std::optional<CompiledStatement> body = records::parse_body_at(lines, viewed, used, &fault);
    if (!body) {
        e.fault = "record " + std::to_string(e.first_body_record + static_cast<long>(fault.line)) + ": " + fault.what;
        return e;
    }
    if (used != count) {
        e.fault = "its body records take " + std::to_string(used) + " lines, its header says " +
                  std::to_string(count);
        return e;
    }
    e.body = *body;
    e.state = EntryState::equation;
    return e;
}

std::vector<EquationId> Library::header_ids() const {
    std::vector<EquationId> out;
    if (!layout_) return out;
    for (char c : {'D', 'L'}) {
        const long highest = c == 'D' ? layout_->highest_d : layout_->highest_l;
        // The second bound stops the loop at the last valid number even when the control record
        // gives a higher one; a highest number below the first gives no ids for that class.
        for (long n = records::first_equation_number; n <= highest && n <= records::last_equation_number; ++n)
            out.push_back(EquationId{c, n});
    }
    return out;
}

std::optional<Entry> Library::find(const EquationId& id) const {
    if (!layout_) return std::nullopt;
    const long r = records::header_record_of(*layout_, id.equation_class, id.number);
    // Record 1 is the control record, so a header record number starts at 2. A number past the
    // framed records still gives an entry, in state missing.
    if (r < 2) return std::nullopt;
    return read_entry(id, r);
}

}  // namespace karvex::runtime
