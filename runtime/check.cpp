/*
 * Checks a library record by record and gathers the faults as a sorted list of defects.
 * Checker::run() goes from framing to control record, body area, header area and, if given, the
 * directory copy. The order matters: the control record sets layout_ and headers_end_, by which
 * the later steps locate records, and the walk over the body area fills starts_ and walked_to_,
 * against which header records are then checked. A fault that leaves later places unknown ends
 * that step, or the whole run, while other faults are noted and checking goes on.
 */
#include "runtime/check.hpp"

#include <algorithm>

#include "expr/token_codes.hpp"
#include "runtime/codes.hpp"
#include "runtime/text_lines.hpp"
#include "text/fixed.hpp"

namespace karvex::runtime {

namespace {

using records::LibraryLayout;

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// A field of a record as a message writes its place ("81-82"), and its text.
std::string span(records::Column field) { return std::to_string(field.first) + "-" + std::to_string(field.last()); }
std::string text_in(std::string_view record, records::Column field) {
    return columns(record, field.first, field.last());
}

// The control record: its four numbers, then blanks to the end of the line.
constexpr records::Column control_numbers{records::control_highest_d.first,
                                          records::control_last_header_record.last()};
constexpr records::Column control_blanks{control_numbers.last() + 1, records::line_width - control_numbers.last()};

// Zero is allowed because a library may have no equation of a class.
bool equation_number_or_none(long n) {
    return n == 0 || (n >= records::first_equation_number && n <= records::last_equation_number);
}

class Checker {
public:
    Checker(const Library& library, std::vector<Defect>& out) : lib_(library), out_(out) {}

    // Without a usable control record the run stops, since neither area nor the length of the
    // directory copy can be worked out. body_area() must come before header_area(), which looks up
    // what the walk found.
    void run(ByteSource* directory) {
        framing_and_end_markers();
        if (lib_.record_count() == 0) return;
        if (!control_record()) return;
        body_area();
        header_area();
        if (directory != nullptr) directory_copy(*directory);
    }

private:
    void add(long record, std::string text) { out_.push_back({DefectPlace::library, record, std::move(text)}); }

    void framing_and_end_markers() {
        const Framing& f = lib_.framing();
        for (long r = 1; r <= lib_.record_count(); ++r) {
            const std::string_view rec = lib_.record_view(r, scratch_[0]);
            if (!records::has_end_marker(rec))
                add(r, "the end marker in columns " + span(records::end_marker_column) + " is \"" +
                           text_in(rec, records::end_marker_column) + "\", not \"" + std::string(records::end_marker) +
                           "\"");
        }
        // This one defect stands for the records that cannot be reached. The added words are left
        // out for record 1, where nothing before the fault was readable either.
        if (f.bad_record != 0) {
            std::string text = f.fault;
            if (f.bad_record > 1) text += "; the records from here on cannot be read by record number";
            add(f.bad_record, text);
        }
    }

    // The control record's four numbers and the areas they lay out; false
    // when nothing after it can be located.
    bool control_record() {
        const std::string control = lib_.record(1).value_or(std::string());
        const std::optional<LibraryLayout>& layout = lib_.layout();
        if (!layout) {
            add(1, "the control record does not hold four integers in columns " + span(control_numbers));
            return false;
        }
        // Stray text here does not change the layout, so checking goes on, unlike after the faults
        // below.
        if (!blank(text_in(control, control_blanks)))
            add(1, "columns " + span(control_blanks) + " of the control record are not blank");
        if (!equation_number_or_none(layout->highest_d) || !equation_number_or_none(layout->highest_l)) {
            add(1, "the highest D number " + std::to_string(layout->highest_d) + " or L number " +
                       std::to_string(layout->highest_l) + " is neither 0 nor an equation number");
            return false;
        }
        // The two highest numbers determine the whole layout, so the stored offsets are compared
        // with a computed one. On a mismatch neither can be relied on to locate records, and the
        // check ends.
        const LibraryLayout expected = records::layout_for(layout->highest_d, layout->highest_l);
        if (!(expected == *layout)) {
            add(1, "l_header_offset " + std::to_string(layout->l_header_offset) + " and last_header_record " +
                       std::to_string(layout->last_header_record) + " do not follow from the highest numbers " +
                       std::to_string(layout->highest_d) + " and " + std::to_string(layout->highest_l) +
                       " (expected " + std::to_string(expected.l_header_offset) + " and " +
                       std::to_string(expected.last_header_record) + ")");
            return false;
        }
        layout_ = *layout;
        headers_end_ = std::max(1L, layout_.last_header_record);
        const bool no_equations = layout_.highest_d == 0 && layout_.highest_l == 0;
        if (no_equations && lib_.record_count() > 1)
            add(2, "a library without equations holds records after the control record");
        // With a framing fault the record count may be short for that reason, which has been
        // reported already, so this defect is added only when the framing is sound.
        if (headers_end_ > lib_.record_count() && lib_.framing().bad_record == 0)
            add(1, "the header area ends at record " + std::to_string(headers_end_) + ", past the last record " +
                       std::to_string(lib_.record_count()));
        return true;
    }

    // Never negative, even when the library ends inside the header area. With headers_end_ 10 and
    // 25 records there are 15 body lines, at records 11 to 25.
    long body_lines() const { return std::max(0L, lib_.record_count() - headers_end_); }
    long record_of_line(long k) const { return headers_end_ + k; }  // body line k from 1

    // The codes of one equation's RPN list: each valid, each constant code of
    // the kind its text shows, and the list well formed.
    void codes(const CompiledStatement& eq, long rpn_record) {
        // Cleared by a code that refers to nothing. build_tree() would stop at that same code, so
        // its message would only repeat the defect added here.
        bool valid = true;
        // The values the list holds as it is read, as build_tree counts them:
        // only a list that is not well formed is given to it for the message.
        int values = 0;
        // Stays set once an operation lacks operands, because the count alone can recover: an
        // operator first and then two operands takes values from 0 to -1 and back up to 1, which
        // looks like a complete list.
        bool depth_fault = false;
        for (int i = 0; i < eq.rpn_count; ++i) {
            const int code = eq.rpn_list[static_cast<std::size_t>(i)];
            if (is_binary_code(code)) {
                depth_fault = depth_fault || values < 2;
                --values;
            } else if (is_operand_code(code)) {
                ++values;
            } else {
                depth_fault = depth_fault || values < 1;
            }
            // The RPN list may run on to a second record; index i counts from 0, so i equal to
            // codes_per_line is the first code there.
            const long at = rpn_record + (i >= records::codes_per_line ? 1 : 0);
            const auto place = [&] {
                return "code " + std::to_string(i + 1) + " of the RPN record, " + std::to_string(code);
            };
            if (!is_valid_code(code, eq)) {
                add(at, place() + ", is " + code_meaning(code, eq));
                valid = false;
                continue;
            }
            const bool decimal = is_decimal_code(code);
            const bool integer = is_integer_code(code);
            if (!decimal && !integer) continue;
            // Constants are numbered from 1 in their code, hence the -1. is_valid_code() has
            // already ruled out a number beyond constant_count.
            const std::string_view text = eq.constant_list[static_cast<std::size_t>(
                code - (decimal ? decimal_code_base : integer_code_base) - 1)];
            const bool has_point = text.find('.') != std::string_view::npos;
            // The kind in the code and the text must agree: a text such as "2.5" needs a decimal
            // code and "2" an integer code.
            if (decimal != has_point)
                add(at, place() + ", marks " + (decimal ? "a decimal" : "an integer") + " constant, but its text \"" +
                            operand_text(code, eq) + "\" " + (has_point ? "holds a" : "has no") + " decimal point");
        }
        std::string fault;
        // An empty list leaves values at 0 and is not a fault. The tree is built only to get the
        // wording of the fault, so sound lists cost no tree.
        if (valid && (depth_fault || values > 1) && !build_tree(eq, &fault))
            add(rpn_record, "the RPN list is not well formed: " + fault);
    }

    // The body records of one equation at body line k: their faults, and
    // the number of lines they take (0 when they cannot be read). Only the
    // lines one equation can take are read.
    std::size_t equation_at(long k) {
        // All these lines are in use at the same time, so each is read with its own scratch
        // string; sharing one would let a later record overwrite an earlier line.
        std::string_view lines[most_body_lines];
        std::size_t count = 0;
        for (; count < std::size(lines); ++count) {
            lines[count] = lib_.record_view(record_of_line(k) + static_cast<long>(count), scratch_[count]);
            if (lines[count].empty()) break;
        }
        std::size_t used = 0;
        records::BodyFault fault;
        std::optional<CompiledStatement> eq = records::parse_body_at(lines, count, used, &fault);
        if (!eq) {
            // fault.line counts from 0 within the lines passed in, so adding it to k gives the
            // body line at fault.
            add(record_of_line(k + static_cast<long>(fault.line)), fault.what);
            return 0;
        }
        const long rpn_line = k + static_cast<long>(used) - (eq->rpn_count > records::codes_per_line ? 2 : 1);
        codes(*eq, record_of_line(rpn_line));
        return used;
    }

    // The body area is one equation's body records after another.
    void body_area() {
        // One entry more than there are body lines, so that lines can be used as indexes from 1;
        // entry 0 stays 0.
        starts_.assign(static_cast<std::size_t>(body_lines()) + 1, 0);
        long k = 1;
        while (k <= body_lines()) {
            const std::size_t used = equation_at(k);
            // The length of a faulty equation is unknown, and so is the start of the next one. The
            // walk ends here, and header() reads later equations through their own offsets.
            if (used == 0) break;
            starts_[static_cast<std::size_t>(k)] = static_cast<unsigned char>(used);
            k += static_cast<long>(used);
        }
        // After a full walk this is one past the last body line; after a fault it is the line
        // where the faulty equation starts. Two equations of 6 and 5 lines give starts_[1] = 6,
        // starts_[7] = 5 and walked_to_ = 12.
        walked_to_ = k;
    }

    // The lines of the equation whose body records start at body line k, 0
    // when none starts there.
    long start_at(long k) const {
        // Lines outside the body area also give 0, so callers need no range check first.
        return k >= 1 && k < static_cast<long>(starts_.size()) ? starts_[static_cast<std::size_t>(k)] : 0;
    }

    void header_area() {
        // A library cut short may end before its header area does; only records that exist are
        // checked.
        const long last = std::min(headers_end_, lib_.record_count());
        for (long r = 2; r <= last; ++r) header(r);
    }

    void header(long r) {
        const std::string_view rec = lib_.record_view(r, scratch_[0]);
        if (records::is_not_used_record(rec)) return;
        const records::EquationPlace place = records::equation_at_header_record(layout_, r);
        const std::string who = "header record of " + EquationId{place.equation_class, place.number}.text() + ": ";
        // The place of the record, not its text, tells which equation it belongs to, so even an
        // unreadable record can be named in the message.
        std::optional<records::HeaderRecord> h = records::parse_header_record(rec);
        if (!h) {
            add(r, who + "neither a header record nor a not-used record (body_offset \"" +
                       text_in(rec, records::header_body_offset) + "\", body_record_count \"" +
                       text_in(rec, records::header_body_record_count) + "\")");
            return;
        }
        const char unit = h->fields.unit_flag, min = h->fields.min_flag, max = h->fields.max_flag;
        // `allowed` is a set of single characters, so the space inside "YS N" is what admits a
        // blank maximum flag. A bad flag does not stop the checks of the offset and count below.
        auto flag = [&](const char* name, char value, const char* allowed, const char* which) {
            if (std::string(allowed).find(value) == std::string::npos)
                add(r, who + "the " + name + " flag \"" + std::string(1, value) + "\" is " + which);
        };
        flag("unit", unit, "MI", "neither M nor I");
        flag("minimum", min, "YN", "neither Y nor N");
        flag("maximum", max, "YS N", "none of Y, S, N and blank");
        const long offset = h->body_offset;
        const long count = h->body_record_count;
        // The count is checked before the offset because the range test below uses it.
        if (count < fewest_body_lines || count > most_body_lines) {
            add(r, who + "body_record_count " + std::to_string(count) + " is not " +
                       std::to_string(fewest_body_lines) + " to " + std::to_string(most_body_lines));
            return;
        }
        if (offset < 1 || offset + count - 1 > body_lines()) {
            add(r, who + "body_offset " + std::to_string(offset) + " and body_record_count " + std::to_string(count) +
                       " point outside the body area (body lines 1 to " + std::to_string(body_lines()) + ")");
            return;
        }
        // The walk has already checked the codes of an equation that starts here, so only the line
        // count is left to compare.
        if (const long lines = start_at(offset); lines != 0) {
            if (lines != count)
                add(r, who + "body_record_count " + std::to_string(count) + ", but the body records at record " +
                           std::to_string(record_of_line(offset)) + " take " + std::to_string(lines) + " lines");
            return;
        }
        // The walk passed this line without finding a start, so it lies inside another equation's
        // records.
        if (offset < walked_to_) {
            add(r, who + "body_offset " + std::to_string(offset) + " (record " +
                       std::to_string(record_of_line(offset)) + ") is not where an equation's body records start");
            return;
        }
        // Past a fault of the body area: read its own body records.
        const std::size_t used = offset == walked_to_ ? 0 : equation_at(offset);
        // A value of 0 means the records have a fault that is already reported: by the walk when
        // the offset is walked_to_, otherwise by equation_at() just now. Only a readable equation
        // has a length to compare.
        if (used != 0 && static_cast<long>(used) != count)
            add(r, who + "body_record_count " + std::to_string(count) + ", but the body records at record " +
                       std::to_string(record_of_line(offset)) + " take " + std::to_string(used) + " lines");
    }

    // The directory copy line by line: each compared with its library record
    // as far as the record goes, the rest only counted.
    void directory_copy(ByteSource& bytes) {
        // With no header area nothing is expected, not even a copy of the control record.
        const long expected = layout_.last_header_record >= 1 ? layout_.last_header_record : 0;
        auto add_line = [&](long n, std::string text) {
            out_.push_back({DefectPlace::directory, n, std::move(text)});
        };
        LineReader lines(bytes, static_cast<std::size_t>(records::record_width));
        TextLine line;
        long have = 0;
        bool comparing = true;
        while (lines.next(line)) {
            const long n = ++have;
            // Lines past the expected end, or past the last readable record, are still counted for
            // the totals reported below.
            if (!comparing || n > expected) continue;
            const std::string_view rec = lib_.record_view(n, scratch_[0]);
            // The library has no record to compare with from here on. That is its own fault,
            // reported elsewhere, so the copy gets no defect for each remaining line.
            if (rec.empty()) {
                comparing = false;
                continue;
            }
            if (line.length != rec.size() || line.head != rec)
                add_line(n, "differs from library record " + std::to_string(n));
        }
        // Must come before the comparison of totals: after a failed read `have` covers only the
        // lines read until then, and the copy would wrongly be called short.
        if (!bytes.failure().empty()) {
            add_line(have + 1, "cannot be read: " + bytes.failure());
            return;
        }
        if (have < expected)
            add_line(have + 1, "missing: the directory copy has " + std::to_string(have) + " lines, the header area " +
                                   std::to_string(expected) + " records");
        if (have > expected)
            add_line(expected + 1, "one line too many or more: the directory copy has " + std::to_string(have) +
                                       " lines, the header area " + std::to_string(expected) + " records");
    }

    const Library& lib_;
    std::vector<Defect>& out_;
    std::string scratch_[most_body_lines];   // records read where the bytes are not in memory
    LibraryLayout layout_;
    long headers_end_ = 1;
    std::vector<unsigned char> starts_;  // by body line: the lines of the equation that starts there, or 0
    long walked_to_ = 1;            // the first body line the walk did not read
};

}  // namespace

std::vector<Defect> check_library(const Library& library, ByteSource* directory) {
    std::vector<Defect> out;
    Checker(library, out).run(directory);
    // Body faults are found before header faults, so the list is not in record order yet. The sort
    // puts library defects before those of the directory copy, as the enum orders them, and being
    // stable keeps defects of one record in the order found.
    std::stable_sort(out.begin(), out.end(), [](const Defect& a, const Defect& b) {
        if (a.place != b.place) return a.place < b.place;
        return a.number < b.number;
    });
    return out;
}

std::vector<Defect> check_library(const Library& library, const DirectoryCopy& directory) {
    std::vector<Defect> defects = check_library(library, directory.bytes);
    // Added after the sort, since its number 0 would otherwise put it ahead of other directory
    // defects.
    if (directory.checked && directory.bytes == nullptr)
        defects.push_back({DefectPlace::directory, 0, "cannot be opened: " + directory.cannot_open});
    return defects;
}

}  // namespace karvex::runtime
