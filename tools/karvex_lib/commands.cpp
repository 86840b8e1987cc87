#include "karvex_lib/commands.hpp"

#include "karvex_lib/check.hpp"
#include "karvex_lib/decompile.hpp"
#include "karvex_lib/evaluate.hpp"
#include "karvex_lib/json_writer.hpp"
#include "karvex_lib/number_text.hpp"
#include "expr/token_codes.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

const char* const program = "karvex-lib: ";

std::string unit_name(char flag) { return flag == 'M' ? "METRIC" : flag == 'I' ? "I-P" : std::string(1, flag); }

// The minimum and maximum as a source card gives them; no value when the
// flag says there is none.
std::optional<std::string> minimum_of(const records::HeaderRecord& h) {
    if (h.fields.min_flag != 'Y') return std::nullopt;
    return trim_blanks(h.fields.min_text);
}
std::optional<std::string> maximum_of(const records::HeaderRecord& h) {
    if (h.fields.max_flag == 'N') return std::nullopt;
    return trim_blanks(h.fields.max_text);
}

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

// Why an entry holds no usable equation, for messages.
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

// An equation the library holds, or the error that there is none.
std::optional<Entry> find_equation(const Library& library, const FileNames& names, const EquationId& id,
                                   Output& o) {
    std::optional<Entry> e = library.find(id);
    if (e && e->state == EntryState::equation) return e;
    o.err += program + std::string("no equation ") + id.text() + " in " + names.library;
    if (e) o.err += ": " + entry_problem(*e);
    o.err += "\n";
    o.status = 1;
    return std::nullopt;
}

// List, show and eval need the control record.
bool readable(const Library& library, const FileNames& names, Output& o) {
    if (library.layout()) return true;
    const Framing& f = library.framing();
    o.err += program + names.library + " is not an equation library: record 1: " +
             (f.bad_record == 1 ? f.fault : "the control record does not hold four integers") + "\n";
    o.status = 1;
    return false;
}

std::string field(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

void header_json(JsonWriter& j, const Entry& e) {
    const records::HeaderRecord& h = e.header;
    j.key("name").value(trim_right(h.fields.name));
    j.key("unit_flag").value(std::string(1, h.fields.unit_flag));
    j.key("unit").value(unit_name(h.fields.unit_flag));
    j.key("minimum_flag").value(std::string(1, h.fields.min_flag));
    j.key("minimum");
    if (auto m = minimum_of(h)) j.value(*m); else j.null();
    j.key("maximum_flag").value(std::string(1, h.fields.max_flag));
    j.key("maximum");
    if (auto m = maximum_of(h)) j.value(*m); else j.null();
}

// The constant's code: 30 + place for a text with a decimal point, 50 + place
// otherwise.
int constant_code(const CompiledStatement& body, int place) {
    const std::string_view text = body.constant_list[static_cast<std::size_t>(place - 1)];
    return (text.find('.') != std::string_view::npos ? decimal_code_base : integer_code_base) + place;
}

long last_body_record(const Entry& e) { return e.first_body_record + e.header.body_record_count - 1; }

void show_json(JsonWriter& j, const Entry& e, const std::optional<Infix>& infix) {
    const records::HeaderRecord& h = e.header;
    const CompiledStatement& b = e.body;
    j.begin_object().key("equation").value(e.id.text()).key("record").value(e.header_record);
    header_json(j, e);
    j.key("body_offset").value(h.body_offset).key("body_record_count").value(h.body_record_count);
    j.key("body_records").begin_array().value(e.first_body_record).value(last_body_record(e)).end_array();
    j.key("symbols").begin_array();
    for (int i = 1; i <= b.symbol_count; ++i) {
        const int code = symbol_code_base + i;
        j.begin_object().key("code").value(code).key("name").value(operand_text(code, b)).end_object();
    }
    j.end_array().key("constants").begin_array();
    for (int i = 1; i <= b.constant_count; ++i) {
        const int code = constant_code(b, i);
        j.begin_object().key("code").value(code).key("text").value(operand_text(code, b)).end_object();
    }
    j.end_array().key("rpn").begin_array();
    for (int i = 0; i < b.rpn_count; ++i) {
        const int code = b.rpn_list[static_cast<std::size_t>(i)];
        j.begin_object().key("code").value(code).key("meaning").value(code_meaning(code, b)).end_object();
    }
    j.end_array().key("infix");
    if (infix) {
        j.value(infix->text);
    } else {
        j.null();
    }
    j.key("infix_exact").value(infix && infix->exact);
    j.key("infix_all_grouped").value(infix && infix->all_grouped);
    j.end_object();
}

std::string show_text(const Entry& e, const std::optional<Infix>& infix) {
    const records::HeaderRecord& h = e.header;
    const CompiledStatement& b = e.body;
    auto row = [](const char* label, const std::string& value) {
        return field(std::string("  ") + label, 18) + value + "\n";
    };
    auto flag = [](char f) { return f == ' ' ? std::string("blank") : std::string(1, f); };
    std::string text = e.id.text() + "  " + trim_right(h.fields.name) + "\n";
    text += row("header record", std::to_string(e.header_record));
    text += row("unit", unit_name(h.fields.unit_flag) + " (" + flag(h.fields.unit_flag) + ")");
    text += row("minimum", minimum_of(h).value_or("none") + " (" + flag(h.fields.min_flag) + ")");
    text += row("maximum", maximum_of(h).value_or("none") + " (" + flag(h.fields.max_flag) + ")");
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
        const int code = constant_code(b, i);
        list += (i > 1 ? ", " : "") + std::to_string(code) + " " + operand_text(code, b);
    }
    text += row("constants", list.empty() ? "none" : list);
    list.clear();
    for (int i = 0; i < b.rpn_count; ++i)
        list += (i ? " " : "") + std::to_string(b.rpn_list[static_cast<std::size_t>(i)]);
    text += row("RPN codes", list.empty() ? "none" : list);
    for (int i = 0; i < b.rpn_count; ++i) {
        const int code = b.rpn_list[static_cast<std::size_t>(i)];
        text += "    " + int_field(i + 1, 2) + "  " + int_field(code, 2) + "  " + code_meaning(code, b) + "\n";
    }
    if (!infix) {
        std::string fault;
        build_tree(b, &fault);
        return text + row("infix", "(none: the RPN list is not well formed: " + fault + ")");
    }
    const std::string note = std::string(18, ' ') + "(";
    text += row("infix", infix->text.empty() ? "(empty: no codes)" : infix->text);
    if (!infix->exact) text += note + "compiling this text does not give these codes back)\n";
    if (!infix->all_grouped) text += note + "each operator outside parentheses applies to all that follows it)\n";
    if (infix->exact && infix->text.size() > static_cast<std::size_t>(card_positions))
        text += note + std::to_string(infix->text.size()) + " positions: an expression card and a continuation card)\n";
    return text;
}

}  // namespace

Output check_command(const Library& library, const std::optional<std::string>& directory, const FileNames& names) {
    Output o;
    const std::vector<Defect> defects = check_library(library, directory);
    for (const Defect& d : defects) {
        if (d.place == DefectPlace::library) {
            o.out += names.library + " record " + std::to_string(d.number) + ": " + d.text + "\n";
        } else {
            o.out += names.directory + " line " + std::to_string(d.number) + ": " + d.text + "\n";
        }
    }
    if (!defects.empty()) {
        o.status = 1;
        return o;
    }
    const records::LibraryLayout& l = *library.layout();
    std::string copy = ": not there";
    if (directory) {
        copy = l.last_header_record >= 1 ? ": equal to records 1 to " + std::to_string(l.last_header_record)
                                         : std::string(": empty, as the header area");
    }
    o.out += names.library + ": sound, " + std::to_string(library.record_count()) + " records, highest D " +
             std::to_string(l.highest_d) + ", highest L " + std::to_string(l.highest_l) + "; " + names.directory +
             copy + "\n";
    return o;
}

Output list_command(const Library& library, const FileNames& names, bool all, bool json) {
    Output o;
    if (!readable(library, names, o)) return o;
    JsonWriter j;
    j.begin_object().key("library").value(names.library).key("equations").begin_array();
    for (const Entry& e : library.entries()) {
        const bool has_header = e.state == EntryState::equation || e.state == EntryState::bad_body;
        if (!all && e.state == EntryState::not_used) continue;
        if (json) {
            j.begin_object().key("equation").value(e.id.text()).key("record").value(e.header_record);
            j.key("state").value(state_name(e.state));
            if (has_header) header_json(j, e);
            if (e.state == EntryState::equation) {
                j.key("symbols").value(e.body.symbol_count).key("constants").value(e.body.constant_count);
                j.key("codes").value(e.body.rpn_count);
            }
            if (!e.fault.empty()) j.key("fault").value(e.fault);
            j.end_object();
            continue;
        }
        std::string line = e.id.text() + "  ";
        if (!has_header) {
            line += e.state == EntryState::not_used ? "*Not Used*" : "(" + entry_problem(e) + ")";
            o.out += line + "\n";
            continue;
        }
        const records::HeaderRecord& h = e.header;
        line += field(trim_right(h.fields.name), 24) + "  " + field(unit_name(h.fields.unit_flag), 6) + "  ";
        line += field(minimum_of(h) ? "MIN=" + *minimum_of(h) : "", 12) + "  ";
        line += field(maximum_of(h) ? "MAX=" + *maximum_of(h) : "", 12) + "  ";
        if (e.state == EntryState::equation) {
            line += "symbols " + std::to_string(e.body.symbol_count) + "  constants " +
                    std::to_string(e.body.constant_count) + "  codes " + std::to_string(e.body.rpn_count);
        } else {
            line += "(" + entry_problem(e) + ")";
        }
        o.out += trim_right(line) + "\n";
    }
    j.end_array().end_object();
    if (json) o.out = j.text();
    return o;
}

Output show_command(const Library& library, const FileNames& names, const std::vector<EquationId>& ids, bool json) {
    Output o;
    if (!readable(library, names, o)) return o;
    JsonWriter j;
    j.begin_object().key("library").value(names.library).key("equations").begin_array();
    std::string text;
    for (const EquationId& id : ids) {
        const std::optional<Entry> found = find_equation(library, names, id, o);
        if (!found) continue;
        const std::optional<Infix> infix = write_infix(found->body);
        if (json) {
            show_json(j, *found, infix);
        } else {
            text += (text.empty() ? "" : "\n") + show_text(*found, infix);
        }
    }
    j.end_array().end_object();
    o.out = json ? j.text() : text;
    return o;
}

Output eval_command(const Library& library, const FileNames& names, const EquationId& id,
                    const std::map<std::string, double>& values, bool json) {
    Output o;
    if (!readable(library, names, o)) return o;
    std::optional<Entry> e = find_equation(library, names, id, o);
    if (!e) return o;
    const std::vector<std::string> needed = needed_names(e->body);
    for (const auto& [name, value] : values) {
        bool known = false;
        for (const std::string& n : needed) known = known || n == name;
        if (!known) {
            o.err += program + id.text() + " has no symbol " + name + "\n";
            o.status = 1;
        }
    }
    if (o.status != 0) return o;
    const Evaluation result = evaluate(e->body, values);
    if (!result.ok) {
        o.err += program + id.text() + " cannot be evaluated: " + result.error + "\n";
        o.status = 1;
        return o;
    }
    if (!json) {
        o.out = id.text() + " = " + number_text(result.value) + "\n";
        return o;
    }
    JsonWriter j;
    j.begin_object().key("equation").value(id.text()).key("values").begin_object();
    for (const auto& [name, value] : values) j.key(name).value(value);
    j.end_object().key("value").value(result.value).end_object();
    o.out = j.text();
    return o;
}

}  // namespace karvex::libtool
