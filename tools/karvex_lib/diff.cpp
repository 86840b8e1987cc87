/*
 * Compares two sides, each a library or a source compiled in memory, and writes what differs as
 * text or as one JSON object. diff_command walks the equation numbers twice through each_number:
 * the first pass stops the run when an entry cannot be read, the second hands both entries to
 * compare_equations and writes each difference as it is found. The comparison rests on header
 * texts and compiled lists; infix and token edits are made only to show a difference already
 * established. The writers rely on the change that compare_equations sets to know which of the two
 * entries holds a value.
 */
#include "karvex_lib/diff.hpp"

#include <algorithm>

#include "common/shown_text.hpp"
#include "karvex_lib/exact_text.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

bool is_equation(const std::optional<Entry>& e) { return e && e->state == EntryState::equation; }

// An entry that is neither an equation nor a number without one.
bool unreadable(const std::optional<Entry>& e) {
    // A number with no entry at all is not unreadable: one side may simply lack it, which counts
    // as added or removed.
    return e && e->state != EntryState::equation && e->state != EntryState::not_used;
}

// Only the first n elements of each list count, so whatever lies past the counts cannot make two
// equations differ. The counts must be compared before the lists, because std::equal is given no
// end for the second one.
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
    // Also the value put in Difference::fields, by which write_text finds the row again.
    const char* name;
    std::string (*text)(const records::HeaderRecord&);
};
// Fields are compared by these texts, so trailing blanks in a name make no difference, while a
// minimum whose flag alone changed does. The order here is the order in which changed fields are
// listed.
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

// Every number either side has an equation or a header record for, D
// numbers first.
template <typename Visit>
void each_number(const DiffSide& a, const DiffSide& b, Visit visit) {
    for (char c : {'D', 'L'}) {
        // The side with the higher number sets the end: with highest D numbers 12 and 15, D13 to
        // D15 are visited although one side stops at 12. Gaps are visited too, so the visitor must
        // accept a number that neither side has.
        const long last = std::min<long>(std::max(a.highest(c), b.highest(c)), records::last_equation_number);
        for (long n = records::first_equation_number; n <= last; ++n) visit(EquationId{c, n});
    }
}

// The expression's tokens as the exact text writes them: a name or number
// (a fluid prefix with its ":"), "**", or one character.
std::vector<std::string> tokens_of(const std::string& text) {
    // No character is dropped, so the tokens joined together give the text back. For example
    // "AB:C**2.5" becomes "AB:", "C", "**" and "2.5"; a blank is a token of its own.
    std::vector<std::string> tokens;
    auto word = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'; };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i + 1;
        if (word(text[i])) {
            while (j < text.size() && word(text[j])) ++j;
            // The colon stays with its prefix, so that another fluid shows as one changed token.
            if (j < text.size() && text[j] == ':') ++j;
        } else if (text.compare(i, 2, "**") == 0) {
            j = i + 2;
        }
        tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

enum class Edit { same, removed, added };

// The shortest edit from one token list to the other (a longest common
// subsequence), in order.
std::vector<std::pair<Edit, std::string>> token_edits(const std::vector<std::string>& a,
                                                      const std::vector<std::string>& b) {
    // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column stay 0 for the exhausted lists. Filling from the end lets the walk
    // below go forward and pick the better branch at each step.
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::pair<Edit, std::string>> edits;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            edits.emplace_back(Edit::same, a[i++]);
            ++j;
        } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
            edits.emplace_back(Edit::removed, a[i++]);
        } else {
            edits.emplace_back(Edit::added, b[j++]);
        }
    }
    return edits;
}

// The exact text is preferred for comparing tokens. The fallback gives a remark in parentheses
// when there is no expression to write, so the callers always have some text to split.
std::string exact_or_infix(const CompiledStatement& body) {
    const ExactText exact = write_exact(body);
    if (exact.exact) return exact.text;
    return infix_line(body, write_infix(body));
}

// The lines of an equation's cards, as "line 12: D1000D ...".
std::vector<std::pair<long, std::string>> card_lines(const SourceEquation* e) {
    // A null equation, which is what a library side gives, yields no lines, so write_text can loop
    // over the result without a test.
    std::vector<std::pair<long, std::string>> lines;
    if (e == nullptr) return lines;
    lines.emplace_back(e->header_line, e->header_card);
    lines.emplace_back(e->expression_line, e->expression_card);
    // A continuation line number of 0 means the equation has no such card.
    if (e->continuation_line > 0) lines.emplace_back(e->continuation_line, e->continuation_card);
    return lines;
}

Json lines_json(const SourceEquation* e) {
    Json j = Json::array();
    for (const auto& [line, text] : card_lines(e)) j.push_back({{"line", line}, {"text", text}});
    return j;
}

Json side_json(const Entry& e) {
    Json j = Json::object();
    add_header_json(j, e.header);
    // The infix is null here rather than the remark of infix_line, so that a reader of the JSON
    // cannot take the remark for an expression.
    const std::optional<Infix> infix = write_infix(e.body);
    j["infix"] = infix ? Json(infix->text) : Json(nullptr);
    return j;
}

void write_text(const Difference& d, const std::optional<Entry>& old_entry, const std::optional<Entry>& new_entry,
                const SourceEquation* old_source, const SourceEquation* new_source, std::ostream& out) {
    // A removed equation has a value only on the old side. A changed one goes under its new name;
    // the old name then shows in the field lines below.
    const Entry& named = d.change == Change::removed ? *old_entry : *new_entry;
    std::string line = d.id.text() + "  " + change_name(d.change);
    // Pads to a fixed column so that the names line up. "removed" and "changed" take 9 columns
    // with their two blanks, which leaves 7 for the equation; a longer text would be cut.
    line.resize(16, ' ');
    // Every text of the libraries shown safely.
    using tools::shown;
    out << shown(trim_right(line + trim_right(named.header.fields.name))) << "\n";
    // Both entries are read below without a test. That holds because compare_equations fills the
    // fields, and sets the expression flag, only when both sides have the equation.
    for (const HeaderField& f : header_fields) {
        if (std::find(d.fields.begin(), d.fields.end(), f.name) == d.fields.end()) continue;
        out << "    " << f.name << ": " << shown(f.text(old_entry->header)) << " -> "
            << shown(f.text(new_entry->header)) << "\n";
    }
    if (d.expression) {
        out << "    old infix: " << shown(infix_line(old_entry->body, write_infix(old_entry->body))) << "\n";
        out << "    new infix: " << shown(infix_line(new_entry->body, write_infix(new_entry->body))) << "\n";
        out << "    tokens: " << shown(token_changes(exact_or_infix(old_entry->body), exact_or_infix(new_entry->body)))
            << "\n";
    }
    for (const auto& [label, source] : {std::pair{"old", old_source}, std::pair{"new", new_source}}) {
        for (const auto& [number, text] : card_lines(source))
            out << "    " << label << " line " << number << ": " << shown(text) << "\n";
    }
}

Json difference_json(const Difference& d, const std::optional<Entry>& old_entry,
                     const std::optional<Entry>& new_entry, const SourceEquation* old_source,
                     const SourceEquation* new_source) {
    Json j = {{"equation", d.id.text()}, {"change", change_name(d.change)}};
    if (d.change == Change::changed) {
        j["fields"] = d.fields;
        j["expression_changed"] = d.expression;
        if (d.expression) {
            j["tokens"] = Json::array();
            // Indexed by the value of Edit, so the order must follow that enum.
            const char* names[] = {"same", "removed", "added"};
            for (const auto& [edit, token] :
                 token_edits(tokens_of(exact_or_infix(old_entry->body)), tokens_of(exact_or_infix(new_entry->body))))
                j["tokens"].push_back({{"edit", names[static_cast<int>(edit)]}, {"text", token}});
        }
    }
    // This test and the next also guard the entries: an added equation has no old one to read, a
    // removed one no new one. A changed equation gets both objects.
    if (d.change != Change::added) {
        j["old"] = side_json(*old_entry);
        if (old_source != nullptr) j["old"]["lines"] = lines_json(old_source);
    }
    if (d.change != Change::removed) {
        j["new"] = side_json(*new_entry);
        if (new_source != nullptr) j["new"]["lines"] = lines_json(new_source);
    }
    return j;
}

}  // namespace

std::optional<Difference> compare_equations(const EquationId& id, const std::optional<Entry>& old_entry,
                                            const std::optional<Entry>& new_entry) {
    const bool in_old = is_equation(old_entry);
    const bool in_new = is_equation(new_entry);
    // An entry that cannot be read counts as no equation here, so the caller must rule such
    // entries out first or they would pass for added or removed.
    if (!in_old && !in_new) return std::nullopt;
    Difference d;
    d.id = id;
    if (!in_old || !in_new) {
        d.change = in_new ? Change::added : Change::removed;
        // Added and removed equations carry no fields and no expression flag, as there is nothing
        // to compare them with.
        return d;
    }
    for (const HeaderField& f : header_fields) {
        if (f.text(old_entry->header) != f.text(new_entry->header)) d.fields.push_back(f.name);
    }
    d.expression = !same_lists(old_entry->body, new_entry->body);
    if (d.fields.empty() && !d.expression) return std::nullopt;
    return d;
}

std::optional<Entry> DiffSide::find(const EquationId& id) const {
    // The library is asked first and may return entries in any state. A source gives either an
    // equation or no value, so it never adds to the unreadable ones.
    if (library != nullptr) return library->find(id);
    const SourceEquation* e = source_equation(id);
    if (e == nullptr) return std::nullopt;
    Entry entry;
    entry.id = id;
    entry.state = EntryState::equation;
    entry.header = e->header;
    entry.body = e->body;
    return entry;
}

long DiffSide::highest(char equation_class) const {
    // The layout is used without a test, so readable must have accepted the library before this is
    // called.
    if (library != nullptr) return equation_class == 'D' ? library->layout()->highest_d : library->layout()->highest_l;
    long last = 0;
    for (const auto& [key, e] : source->equations)
        if (key.first == equation_class) last = std::max(last, key.second);
    return last;
}

const SourceEquation* DiffSide::source_equation(const EquationId& id) const {
    if (source == nullptr) return nullptr;
    const auto found = source->equations.find({id.equation_class, id.number});
    // The pointer leads into the source's own map and is good only as long as the source is.
    return found == source->equations.end() ? nullptr : &found->second;
}

std::string token_changes(const std::string& old_text, const std::string& new_text) {
    std::string out;
    Edit open = Edit::same;
    // Ends the run of marked tokens that is open, if there is one; while the tokens are the same
    // it adds nothing.
    auto close = [&]() {
        if (open == Edit::removed) out += "-]";
        if (open == Edit::added) out += "+}";
        open = Edit::same;
    };
    for (const auto& [edit, token] : token_edits(tokens_of(old_text), tokens_of(new_text))) {
        // Marks are written only where the kind of edit changes, so neighbouring tokens of one
        // kind share a pair: "A+B" against "A+C" gives "A+[-B-]{+C+}".
        if (edit != open) {
            close();
            if (edit == Edit::removed) out += "[-";
            if (edit == Edit::added) out += "{+";
            open = edit;
        }
        out += token;
    }
    // A text may end inside a marked run, which still needs its closing mark.
    close();
    return out;
}

int diff_command(const DiffSide& old_side, const DiffSide& new_side, bool json, Streams io) {
    const std::string& old_name = old_side.name;
    const std::string& new_name = new_side.name;
    // Must come before each_number, since finding the highest number of a library needs its
    // layout.
    for (const DiffSide* side : {&old_side, &new_side})
        if (side->library != nullptr && !readable(*side->library, side->name, io.err)) return 2;
    // Every equation of both is read once before anything is printed, so
    // that a damaged library gives no half a comparison.
    bool damaged = false;
    each_number(old_side, new_side, [&](const EquationId& id) {
        for (const DiffSide* side : {&old_side, &new_side}) {
            const std::optional<Entry> e = side->find(id);
            if (!unreadable(e)) continue;
            io.err << program_prefix << side->name << ": " << id.text()
                   << " cannot be read: " << entry_problem(*e) << "\n";
            // The pass goes on after a fault, so that one run names every unreadable equation of
            // both sides.
            damaged = true;
        }
    });
    if (damaged) return 2;

    long counts[3] = {0, 0, 0};  // by Change: added, removed, changed
    long same = 0;
    if (json) io.out << "{\"old\":" << json_text(old_name) << ",\"new\":" << json_text(new_name) << ",\"equations\":[";
    each_number(old_side, new_side, [&](const EquationId& id) {
        const std::optional<Entry> old_entry = old_side.find(id);
        const std::optional<Entry> new_entry = new_side.find(id);
        const SourceEquation* old_source = old_side.source_equation(id);
        const SourceEquation* new_source = new_side.source_equation(id);
        const std::optional<Difference> d = compare_equations(id, old_entry, new_entry);
        // No difference also means that neither side has the number; only a real equation is
        // counted as unchanged. Testing the old entry is enough, as here both sides have it or
        // neither does.
        if (!d) {
            same += is_equation(old_entry) ? 1 : 0;
            return;
        }
        // Taken before the count goes up, so it is 0 for the first difference only, which gets no
        // comma in front.
        const long before = counts[0] + counts[1] + counts[2];
        ++counts[static_cast<int>(d->change)];
        if (json) {
            io.out << (before == 0 ? "" : ",")
                   << json_text(difference_json(*d, old_entry, new_entry, old_source, new_source));
        } else {
            write_text(*d, old_entry, new_entry, old_source, new_source, io.out);
        }
    });
    const long differ = counts[0] + counts[1] + counts[2];
    if (json) {
        // The counts follow the array because they are known only once every number has been
        // visited.
        io.out << "],\"added\":" << counts[0] << ",\"removed\":" << counts[1] << ",\"changed\":" << counts[2]
               << ",\"unchanged\":" << same << "}\n";
    } else if (differ == 0) {
        io.out << old_name << " and " << new_name << " hold the same equations (" << same << ")\n";
    } else {
        // The total takes in equations that only one side has: 40 unchanged and 3 differing give
        // "3 of 43".
        io.out << differ << " of " << same + differ << " equations differ: " << counts[0] << " added, " << counts[1]
               << " removed, " << counts[2] << " changed\n";
    }
    return differ == 0 ? 0 : 1;
}

}  // namespace karvex::libtool
