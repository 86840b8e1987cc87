/*
 * Carries out check, list, show and eval, each writing its result to io.out and its problems to
 * io.err and returning the exit status, 0 or 1. The helpers in the unnamed namespace build the
 * text or JSON for a single equation, and the commands pick one of the two forms. list, show and
 * eval first make sure that the library is readable and stop with 1 if not, while check hands the
 * library straight to check_library and reports the defects it gets back. list and show carry on
 * past a bad equation and remember it in the status.
 */
#include "karvex_lib/commands.hpp"

#include <algorithm>

#include "common/shown_text.hpp"
#include "expr/token_codes.hpp"
#include "karvex_lib/check.hpp"
#include "karvex_lib/decompile.hpp"
#include "karvex_lib/evaluate.hpp"
#include "karvex_lib/exact_text.hpp"
#include "karvex_lib/limits.hpp"
#include "karvex_lib/number_text.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

// These words are the "state" values in the JSON of list, so changing one changes the output that
// other programs read.
const char* state_name(EntryState s) {
    switch (s) {
        case EntryState::equation: return "equation";
        case EntryState::bad_body: return "bad body records";
        case EntryState::not_used: return "not used";
        case EntryState::bad_header: return "bad header record";
        case EntryState::missing: return "missing";
    }
    return "";
}

// Pads with blanks but never cuts: a text longer than width stays whole and pushes the later
// columns to the right.
std::string field(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

// The code of the constant at `place`: a decimal constant's when its text
// holds a decimal point.
int code_of_constant(const CompiledStatement& body, int place) {
    // Places count from 1, as the codes do, while the list counts from 0. A place of 0 would wrap
    // to a huge index.
    const std::string_view text = body.constant_list[static_cast<std::size_t>(place - 1)];
    return constant_code(text.find('.') != std::string_view::npos, place);
}

// The shortest text that compiles back, a row for each card it takes, or
// why there is none.
template <class Row>
std::string exact_rows(const CompiledStatement& body, Row row) {
    const ExactText exact = write_exact(body);
    if (!exact.exact) return row("exact", "none: " + exact.why);
    if (exact.text.empty()) return row("exact", "(empty: no codes)");
    const std::vector<std::string> cards = card_texts(exact.text);
    std::string rows = row("exact", cards[0]);
    if (cards.size() > 1) rows += row("continuation", cards[1]);
    return rows;
}

// The last record is included: first record 5 with a count of 3 gives 7.
long last_body_record(const Entry& e) { return e.first_body_record + e.header.body_record_count - 1; }

// The JSON twin of show_text. Parts that could not be worked out stay in the object as null, so a
// reader finds the same keys for each equation.
Json show_json(const Entry& e, const std::optional<Infix>& infix) {
    const records::HeaderRecord& h = e.header;
    const CompiledStatement& b = e.body;
    Json j = {{"equation", e.id.text()}, {"record", e.header_record}};
    add_header_json(j, h);
    j["body_offset"] = h.body_offset;
    j["body_record_count"] = h.body_record_count;
    j["body_records"] = {e.first_body_record, last_body_record(e)};
    j["symbols"] = Json::array();
    for (int i = 1; i <= b.symbol_count; ++i) {
        // Symbol codes start one above symbol_code_base, so i counts from 1 here, unlike the loop
        // over the RPN codes, which indexes its list from 0.
        const int code = symbol_code_base + i;
        j["symbols"].push_back({{"code", code}, {"name", operand_text(code, b)}});
    }
    j["constants"] = Json::array();
    for (int i = 1; i <= b.constant_count; ++i) {
        const int code = code_of_constant(b, i);
        j["constants"].push_back({{"code", code}, {"text", operand_text(code, b)}});
    }
    j["rpn"] = Json::array();
    for (int i = 0; i < b.rpn_count; ++i) {
        const int code = b.rpn_list[static_cast<std::size_t>(i)];
        j["rpn"].push_back({{"code", code}, {"meaning", code_meaning(code, b)}});
    }
    j["infix"] = infix ? Json(infix->text) : Json(nullptr);
    // Without an infix both flags are false, so false alone does not tell an inexact text from an
    // absent one; the null in "infix" does.
    j["infix_exact"] = infix && infix->exact;
    j["infix_all_grouped"] = infix && infix->all_grouped;
    const ExactText exact = write_exact(b);
    j["exact"] = exact.exact ? Json(exact.text) : Json(nullptr);
    j["exact_cards"] = exact.exact ? Json(card_texts(exact.text)) : Json(nullptr);
    // Filled exactly when "exact" is null, so one of the two always explains the other.
    j["exact_why"] = exact.exact ? Json(nullptr) : Json(exact.why);
    return j;
}

std::string show_text(const Entry& e, const std::optional<Infix>& infix) {
    const records::HeaderRecord& h = e.header;
    const CompiledStatement& b = e.body;
    // Every text of the library shown safely.
    auto row = [](const char* label, const std::string& value) {
        // The label takes 18 columns with its indent, the same 18 that the notes under the infix
        // row are indented by. Change both together.
        return field(std::string("  ") + label, 18) + tools::shown(value) + "\n";
    };
    std::string text = e.id.text() + "  " + tools::shown(trim_right(h.fields.name)) + "\n";
    text += row("header record", std::to_string(e.header_record));
    text += row("unit", unit_text(h));
    text += row("minimum", minimum_text(h));
    text += row("maximum", maximum_text(h));
    text += row("body records", std::to_string(e.first_body_record) + " to " + std::to_string(last_body_record(e)) +
                                    " (body_offset " + std::to_string(h.body_offset) + ", body_record_count " +
                                    std::to_string(h.body_record_count) + ")");
    std::string list;
    for (int i = 1; i <= b.symbol_count; ++i) {
        const int code = symbol_code_base + i;
        list += (i > 1 ? ", " : "") + std::to_string(code) + " " + operand_text(code, b);
    }
    text += row("symbols", list.empty() ? "none" : list);
    list.clear();
    for (int i = 1; i <= b.constant_count; ++i) {
        const int code = code_of_constant(b, i);
        list += (i > 1 ? ", " : "") + std::to_string(code) + " " + operand_text(code, b);
    }
    text += row("constants", list.empty() ? "none" : list);
    list.clear();
    for (int i = 0; i < b.rpn_count; ++i)
        list += (i ? " " : "") + std::to_string(b.rpn_list[static_cast<std::size_t>(i)]);
    text += row("RPN codes", list.empty() ? "none" : list);
    for (int i = 0; i < b.rpn_count; ++i) {
        const int code = b.rpn_list[static_cast<std::size_t>(i)];
        // Codes are numbered from 1 for the reader, though i starts at 0.
        text += "    " + int_field(i + 1, 2) + "  " + int_field(code, 2) + "  " + tools::shown(code_meaning(code, b)) +
                "\n";
    }
    text += row("infix", infix_line(b, infix));
    // With no infix, the row above has already said what there is to say, and the notes and the
    // exact text are left out.
    if (!infix) return text;
    const std::string note = std::string(18, ' ') + "(";
    if (!infix->exact) text += note + "compiling this text does not give these codes back)\n";
    if (!infix->all_grouped) text += note + "each operator outside parentheses applies to all that follows it)\n";
    // Said only of an exact infix, since an inexact one is not a text to put on cards. The length
    // is that of the infix, not of the shorter text in the exact row.
    if (infix->exact && infix->text.size() > static_cast<std::size_t>(card_positions))
        text += note + std::to_string(infix->text.size()) + " positions: an expression card and a continuation card)\n";
    return text + exact_rows(b, row);
}

std::string list_line(const Entry& e) {
    std::string line = e.id.text() + "  ";
    // Only a good equation and one with bad body records have a header that can be shown in
    // columns. The other states get a short note instead.
    if (e.state != EntryState::equation && e.state != EntryState::bad_body)
        return line + (e.state == EntryState::not_used ? "*Not Used*" : "(" + entry_problem(e) + ")");
    const records::HeaderRecord& h = e.header;
    line += field(trim_right(h.fields.name), equation_name_width) + "  " + field(unit_name(h.fields.unit_flag), 6) + "  ";
    // A missing limit still fills its 12 columns, so the counts after it stay in line.
    line += field(minimum_of(h) ? "MIN=" + *minimum_of(h) : "", 12) + "  ";
    line += field(maximum_of(h) ? "MAX=" + *maximum_of(h) : "", 12) + "  ";
    if (e.state == EntryState::equation) {
        line += "symbols " + std::to_string(e.body.symbol_count) + "  constants " +
                std::to_string(e.body.constant_count) + "  codes " + std::to_string(e.body.rpn_count);
    } else {
        // The header columns are printed even though the body is bad; the problem takes the place
        // of the counts.
        line += "(" + entry_problem(e) + ")";
    }
    return tools::shown(trim_right(line));
}

Json list_json(const Entry& e) {
    Json j = {{"equation", e.id.text()}, {"record", e.header_record}, {"state", state_name(e.state)}};
    // Header fields are added under the same condition as in list_line, and the counts only for a
    // good body, so a reader has to look at "state" before expecting them.
    if (e.state == EntryState::equation || e.state == EntryState::bad_body) add_header_json(j, e.header);
    if (e.state == EntryState::equation) {
        j["symbols"] = e.body.symbol_count;
        j["constants"] = e.body.constant_count;
        j["codes"] = e.body.rpn_count;
    }
    if (!e.fault.empty()) j["fault"] = e.fault;
    return j;
}

}  // namespace

// Prints each defect on its own line and returns 1 if there is at least one; otherwise prints a
// single summary line and returns 0.
int check_command(const Library& library, const DirectoryCopy& directory, const FileNames& names, Streams io) {
    const std::vector<Defect> defects = check_library(library, directory);
    for (const Defect& d : defects) {
        if (d.place == DefectPlace::library) {
            io.out << names.library << " record " << d.number << ": " << tools::shown(d.text) << "\n";
        } else if (d.number == 0) {
            io.out << names.directory << ": " << tools::shown(d.text) << "\n";
        } else {
            io.out << names.directory << " line " << d.number << ": " << tools::shown(d.text) << "\n";
        }
    }
    if (!defects.empty()) {
        // Standard error says so too, for a run whose report goes elsewhere.
        io.err << program_prefix << names.library << ": " << defects.size()
               << (defects.size() == 1 ? " defect" : " defects") << "\n";
        return 1;
    }
    // The layout is dereferenced without a test, which relies on check_library having reported no
    // defects. Keep this after the return above.
    const records::LibraryLayout& l = *library.layout();
    std::string copy = ": not checked";
    // Null bytes mean that the directory copy was left out of the check, and the summary says so.
    if (directory.bytes != nullptr) {
        copy = l.last_header_record >= 1 ? ": equal to records 1 to " + std::to_string(l.last_header_record)
                                         : std::string(": empty, as the header area");
    }
    io.out << names.library << ": sound, " << library.record_count() << " records, highest D " << l.highest_d
           << ", highest L " << l.highest_l << "; " << names.directory << copy << "\n";
    return 0;
}

int list_command(const Library& library, const FileNames& names, bool all, bool json, Streams io) {
    if (!readable(library, names.library, io.err)) return 1;
    int status = 0;
    // The JSON is written piece by piece as the equations are read, not gathered into one
    // document, so the brackets and commas are placed by hand.
    if (json) io.out << "{\"library\":" << json_text(names.library) << ",\"equations\":[";
    bool first = true;
    for (const EquationId& id : library.header_ids()) {
        const Entry e = *library.find(id);
        // Skipped before first is changed, so a left-out entry does not cause a stray comma.
        if (!all && e.state == EntryState::not_used) continue;
        // An unreadable entry is reported on standard error and sets the status to 1, yet it is
        // still listed below with its problem.
        if (e.state != EntryState::equation && e.state != EntryState::not_used) {
            io.err << program_prefix << names.library << ": " << id.text() << " cannot be read: " << entry_problem(e)
                   << "\n";
            status = 1;
        }
        if (json) {
            io.out << (first ? "" : ",") << json_text(list_json(e));
        } else {
            io.out << list_line(e) << "\n";
        }
        first = false;
    }
    if (json) io.out << "]}\n";
    return status;
}

int show_command(const Library& library, const FileNames& names, const std::vector<EquationId>& ids, bool json,
                 Streams io) {
    if (!readable(library, names.library, io.err)) return 1;
    int status = 0;
    // Unlike list, show gathers the whole document and prints it once at the end, so the equations
    // that were found still come out as valid JSON when others were not.
    Json doc = {{"library", names.library}, {"equations", Json::array()}};
    bool first = true;
    for (const EquationId& id : ids) {
        const std::optional<Entry> found = find_equation(library, names.library, id, io.err);
        if (!found) {
            status = 1;
            continue;
        }
        const std::optional<Infix> infix = write_infix(found->body);
        if (json) {
            doc["equations"].push_back(show_json(*found, infix));
        } else {
            // first is cleared only after an equation is printed, so the blank line stands between
            // equations even when the first id was not found.
            io.out << (first ? "" : "\n") << show_text(*found, infix);
        }
        first = false;
    }
    if (json) io.out << json_text(doc) << "\n";
    return status;
}

// Names all unknown symbols before returning false, so the user sees them in one run. The
// comparison is exact, so names must come in the same case as in the library.
bool names_known(const CompiledStatement& body, const EquationId& id, const std::vector<std::string>& names,
                 std::ostream& err) {
    const std::vector<std::string> needed = needed_names(body);
    bool known = true;
    for (const std::string& name : names) {
        if (std::find(needed.begin(), needed.end(), name) != needed.end()) continue;
        err << program_prefix << id.text() << " has no symbol " << name << "\n";
        known = false;
    }
    return known;
}

int eval_command(const Library& library, const FileNames& names, const EquationId& id,
                 const std::map<std::string, double>& values, const ValueOptions& options, bool json, Streams io) {
    if (!readable(library, names.library, io.err)) return 1;
    const std::optional<Entry> e = find_equation(library, names.library, id, io.err);
    if (!e) return 1;
    std::vector<std::string> given;
    for (const auto& value : values) given.push_back(value.first);
    // Checked before evaluating, so a mistyped name is reported by itself and no value is printed.
    if (!names_known(e->body, id, given, io.err)) return 1;
    const Evaluation result = evaluate(e->body, values, options.fluid);
    if (!result.ok) {
        io.err << program_prefix << id.text() << " cannot be evaluated: " << tools::shown(result.error) << "\n";
        return 1;
    }
    const Limits limits = limits_of(e->header);
    const std::string flag = limit_flag(limits, result.value);
    const bool identity = options.fluid == Fluid::identity;
    if (!json) {
        // A value outside or at odds with its limits is still printed and still gives status 0;
        // the flag only adds a note to the line.
        io.out << id.text() << " = " << value_text(result.value, options.precision) << (flag.empty() ? "" : "  " + tools::shown(flag))
               << (identity ? std::string("  (") + fluid_identity_note + ")" : "") << "\n";
        return 0;
    }
    Json j = {{"equation", id.text()}, {"values", Json::object()}};
    for (const auto& [name, value] : values) j["values"][name] = value;
    // Only the result is rounded to the asked precision; the given values above are repeated as
    // they were read.
    j["value"] = rounded(result.value, options.precision);
    j["minimum"] = limits.minimum ? Json(*limits.minimum) : Json(nullptr);
    j["maximum"] = limits.maximum ? Json(*limits.maximum) : Json(nullptr);
    j["limit"] = flag.empty() ? Json(nullptr) : Json(flag);
    // The key is present only for the identity run, so its absence means that the fluid prefixes
    // were not set aside.
    if (identity) j["fluid"] = "identity";
    io.out << json_text(j) << "\n";
    return 0;
}

}  // namespace karvex::libtool
