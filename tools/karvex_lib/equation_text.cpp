/*
 * Puts the header fields, expressions and faults of equations into the wording that the text and
 * JSON output use. find_equation and readable also write the error line themselves, so their
 * callers need only act on the result.
 */
#include "karvex_lib/equation_text.hpp"

#include "text/fixed.hpp"

namespace karvex::libtool {

std::string unit_name(char flag) { return flag == 'M' ? "METRIC" : flag == 'I' ? "I-P" : std::string(1, flag); }

namespace {

// A blank between parentheses could not be seen, so it is spelled out.
std::string flag_text(char f) { return f == ' ' ? std::string("blank") : std::string(1, f); }

}  // namespace

std::string unit_text(const records::HeaderRecord& h) {
    return unit_name(h.fields.unit_flag) + " (" + flag_text(h.fields.unit_flag) + ")";
}
// The flag follows even when there is no minimum, so two headers that both read "none" can still
// differ by it.
std::string minimum_text(const records::HeaderRecord& h) {
    return minimum_of(h).value_or("none") + " (" + flag_text(h.fields.min_flag) + ")";
}
std::string maximum_text(const records::HeaderRecord& h) {
    return maximum_of(h).value_or("none") + " (" + flag_text(h.fields.max_flag) + ")";
}

void add_header_json(Json& object, const records::HeaderRecord& h) {
    // A missing limit is written as null and its key stays, so the object has the same keys for
    // every header.
    auto text_or_null = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
    object["name"] = trim_right(h.fields.name);
    object["unit_flag"] = std::string(1, h.fields.unit_flag);
    object["unit"] = unit_name(h.fields.unit_flag);
    object["minimum_flag"] = std::string(1, h.fields.min_flag);
    object["minimum"] = text_or_null(minimum_of(h));
    object["maximum_flag"] = std::string(1, h.fields.max_flag);
    object["maximum"] = text_or_null(maximum_of(h));
}

std::string infix_line(const CompiledStatement& body, const std::optional<Infix>& infix) {
    if (!infix) {
        std::string fault;
        // write_infix gives no reason when it fails, so the tree is built again just to get the
        // fault.
        build_tree(body, &fault);
        return "(none: the RPN list is not well formed: " + fault + ")";
    }
    // A list without codes is well formed but gives an empty text, which would leave the line
    // bare.
    return infix->text.empty() ? "(empty: no codes)" : infix->text;
}

std::string entry_problem(const Entry& e) {
    const std::string r = "record " + std::to_string(e.header_record);
    switch (e.state) {
        case EntryState::equation: return {};
        case EntryState::not_used: return r + " is a not-used record";
        case EntryState::bad_header: return r + " is " + e.fault;
        case EntryState::missing: return r + " lies past the last record read";
        case EntryState::bad_body: return "its body records cannot be read: " + e.fault;
    }
    return {};
}

std::optional<Entry> find_equation(const Library& library, const std::string& library_name, const EquationId& id,
                                   std::ostream& err) {
    std::optional<Entry> e = library.find(id);
    // An entry in another state is refused like a missing one, but its state is added to the
    // message below.
    if (e && e->state == EntryState::equation) return e;
    err << program_prefix << "no equation " << id.text() << " in " << library_name;
    if (e) err << ": " << entry_problem(*e);
    err << "\n";
    return std::nullopt;
}

bool readable(const Library& library, const std::string& library_name, std::ostream& err) {
    if (library.layout()) return true;
    const Framing& f = library.framing();
    // The framing fault explains the refusal only when it concerns record 1; otherwise that record
    // was framed properly and its contents are to blame.
    err << program_prefix << library_name << " is not an equation library: record 1: "
        << (f.bad_record == 1 ? f.fault : "the control record does not hold four integers") << "\n";
    return false;
}

}  // namespace karvex::libtool
