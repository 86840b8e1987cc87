#include "karvex_lib/diff.hpp"

#include <algorithm>

#include "common/shown_text.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

bool is_equation(const std::optional<Entry>& e) { return e && e->state == EntryState::equation; }

// An entry that is neither an equation nor a number without one.
bool unreadable(const std::optional<Entry>& e) {
    return e && e->state != EntryState::equation && e->state != EntryState::not_used;
}

bool same_lists(const CompiledStatement& a, const CompiledStatement& b) {
    auto texts = [](const auto& x, const auto& y, int n) {
        return std::equal(x.begin(), x.begin() + n, y.begin());
    };
    return a.symbol_count == b.symbol_count && a.constant_count == b.constant_count &&
           a.rpn_count == b.rpn_count && texts(a.symbol_list, b.symbol_list, a.symbol_count) &&
           texts(a.constant_list, b.constant_list, a.constant_count) &&
           texts(a.rpn_list, b.rpn_list, a.rpn_count);
}

// The header fields by the names diff gives them, and how each reads.
struct HeaderField {
    const char* name;
    std::string (*text)(const records::HeaderRecord&);
};
const HeaderField header_fields[] = {
    {"name", [](const records::HeaderRecord& h) { return trim_right(h.fields.name); }},
    {"unit", unit_text},
    {"minimum", minimum_text},
    {"maximum", maximum_text},
};

const char* change_name(Change c) {
    switch (c) {
        case Change::added: return "added";
        case Change::removed: return "removed";
        case Change::changed: return "changed";
    }
    return "";
}

// Every number either library has a header record for, D numbers first.
template <typename Visit>
void each_number(const Library& a, const Library& b, Visit visit) {
    for (char c : {'D', 'L'}) {
        auto highest = [c](const Library& lib) {
            return c == 'D' ? lib.layout()->highest_d : lib.layout()->highest_l;
        };
        const long last = std::min<long>(std::max(highest(a), highest(b)), records::last_equation_number);
        for (long n = records::first_equation_number; n <= last; ++n) visit(EquationId{c, n});
    }
}

Json side_json(const Entry& e) {
    Json j = Json::object();
    add_header_json(j, e.header);
    const std::optional<Infix> infix = write_infix(e.body);
    j["infix"] = infix ? Json(infix->text) : Json(nullptr);
    return j;
}

void write_text(const Difference& d, const std::optional<Entry>& old_entry, const std::optional<Entry>& new_entry,
                std::ostream& out) {
    const Entry& named = d.change == Change::removed ? *old_entry : *new_entry;
    std::string line = d.id.text() + "  " + change_name(d.change);
    line.resize(16, ' ');
    // Every text of the libraries shown safely.
    using tools::shown;
    out << shown(trim_right(line + trim_right(named.header.fields.name))) << "\n";
    for (const HeaderField& f : header_fields) {
        if (std::find(d.fields.begin(), d.fields.end(), f.name) == d.fields.end()) continue;
        out << "    " << f.name << ": " << shown(f.text(old_entry->header)) << " -> "
            << shown(f.text(new_entry->header)) << "\n";
    }
    if (!d.expression) return;
    out << "    old infix: " << shown(infix_line(old_entry->body, write_infix(old_entry->body))) << "\n";
    out << "    new infix: " << shown(infix_line(new_entry->body, write_infix(new_entry->body))) << "\n";
}

Json difference_json(const Difference& d, const std::optional<Entry>& old_entry,
                     const std::optional<Entry>& new_entry) {
    Json j = {{"equation", d.id.text()}, {"change", change_name(d.change)}};
    if (d.change == Change::changed) {
        j["fields"] = d.fields;
        j["expression_changed"] = d.expression;
    }
    if (d.change != Change::added) j["old"] = side_json(*old_entry);
    if (d.change != Change::removed) j["new"] = side_json(*new_entry);
    return j;
}

}  // namespace

std::optional<Difference> compare_equations(const EquationId& id, const std::optional<Entry>& old_entry,
                                            const std::optional<Entry>& new_entry) {
    const bool in_old = is_equation(old_entry);
    const bool in_new = is_equation(new_entry);
    if (!in_old && !in_new) return std::nullopt;
    Difference d;
    d.id = id;
    if (!in_old || !in_new) {
        d.change = in_new ? Change::added : Change::removed;
        return d;
    }
    for (const HeaderField& f : header_fields) {
        if (f.text(old_entry->header) != f.text(new_entry->header)) d.fields.push_back(f.name);
    }
    d.expression = !same_lists(old_entry->body, new_entry->body);
    if (d.fields.empty() && !d.expression) return std::nullopt;
    return d;
}

int diff_command(const Library& old_library, const std::string& old_name, const Library& new_library,
                 const std::string& new_name, bool json, Streams io) {
    if (!readable(old_library, old_name, io.err) || !readable(new_library, new_name, io.err)) return 2;
    // Every equation of both is read once before anything is printed, so
    // that a damaged library gives no half a comparison.
    bool damaged = false;
    each_number(old_library, new_library, [&](const EquationId& id) {
        for (const auto* side : {&old_library, &new_library}) {
            const std::optional<Entry> e = side->find(id);
            if (!unreadable(e)) continue;
            io.err << program_prefix << (side == &old_library ? old_name : new_name) << ": " << id.text()
                   << " cannot be read: " << entry_problem(*e) << "\n";
            damaged = true;
        }
    });
    if (damaged) return 2;

    long counts[3] = {0, 0, 0};  // by Change: added, removed, changed
    long same = 0;
    if (json) io.out << "{\"old\":" << json_text(old_name) << ",\"new\":" << json_text(new_name) << ",\"equations\":[";
    each_number(old_library, new_library, [&](const EquationId& id) {
        const std::optional<Entry> old_entry = old_library.find(id);
        const std::optional<Entry> new_entry = new_library.find(id);
        const std::optional<Difference> d = compare_equations(id, old_entry, new_entry);
        if (!d) {
            same += is_equation(old_entry) ? 1 : 0;
            return;
        }
        const long before = counts[0] + counts[1] + counts[2];
        ++counts[static_cast<int>(d->change)];
        if (json) {
            io.out << (before == 0 ? "" : ",") << json_text(difference_json(*d, old_entry, new_entry));
        } else {
            write_text(*d, old_entry, new_entry, io.out);
        }
    });
    const long differ = counts[0] + counts[1] + counts[2];
    if (json) {
        io.out << "],\"added\":" << counts[0] << ",\"removed\":" << counts[1] << ",\"changed\":" << counts[2]
               << ",\"unchanged\":" << same << "}\n";
    } else if (differ == 0) {
        io.out << old_name << " and " << new_name << " hold the same equations (" << same << ")\n";
    } else {
        io.out << differ << " of " << same + differ << " equations differ: " << counts[0] << " added, " << counts[1]
               << " removed, " << counts[2] << " changed\n";
    }
    return differ == 0 ? 0 : 1;
}

}  // namespace karvex::libtool
