/*
 * Builds the HTML report of a library and writes it to a file. The command first checks the
 * library, then, when a source is named, maps its header cards and runs the lint with a sink that
 * groups findings by equation. The page builder walks the library's header ids, turns each
 * readable equation into a positional JSON array and joins head, controls, data and script into
 * one string. Nothing is written until the whole page exists, so a failure before that leaves the
 * output path alone.
 */
#include "karvex_lib/report.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "common/tool_output.hpp"
#include "karvex_lib/decompile.hpp"
#include "karvex_lib/evaluate.hpp"
#include "karvex_lib/exact_text.hpp"
#include "karvex_lib/json_text.hpp"
#include "karvex_lib/number_text.hpp"
#include "karvex_lib/report_page.hpp"
#include "karvex_lint/regular_file.hpp"
#include "karvex_lint/source_walk.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

// Text for an HTML element's content or an attribute's value.
std::string html_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Each input character is looked at once, so the "&" of an entity just added is not
        // escaped again.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// A JSON document inside a script element: no "<" can end the element or
// open a comment, and no "&" or ">" is left to a reader of the markup.
std::string script_safe(const std::string& json) {
    std::string out;
    for (char c : json) {
        switch (c) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += c;
        }
    }
    return out;
}

// The chart over MIN..MAX of an equation of one symbol whose minimum and
// maximum are both numbers, MIN below MAX; null otherwise.
Json chart_json(const Entry& e) {
    const std::vector<std::string> names = needed_names(e.body);
    const std::optional<std::string> low = minimum_of(e.header);
    const std::optional<std::string> high = maximum_of(e.header);
    if (names.size() != 1 || !low || !high) return nullptr;
    const std::optional<double> from = parse_number(*low);
    const std::optional<double> to = parse_number(*high);
    // Both ends are finite here, as parse_number refuses anything else. Equal ends must be refused
    // too, because the page divides by the width of the range when it scales x.
    if (!from || !to || !(*from < *to)) return nullptr;
    Json points = Json::array();
    bool any = false;
    for (int i = 0; i < report_chart_points; ++i) {
        // Both ends are included: with MIN 0 and MAX 50, i = 1 gives 0.5 and i = 100 gives 50. The
        // range is multiplied by i first, so the division is done in double and not in int.
        const double x = *from + (*to - *from) * i / (report_chart_points - 1);
        const Evaluation v = evaluate(e.body, {{names[0], x}});
        if (!v.ok && !v.undefined) return nullptr;  // cannot be evaluated at all (a fluid prefix)
        any |= v.ok;
        // An undefined point keeps its x with a null value; the page lifts the pen there, so the
        // curve shows a gap instead of a line across it.
        points.push_back(Json::array({x, v.ok ? Json(v.value) : Json(nullptr)}));
    }
    // The page takes the smallest and largest y of the defined points, which needs at least one of
    // them.
    if (!any) return nullptr;
    return Json{{"symbol", names[0]}, {"points", points}};
}

// Numbers each distinct meaning text in order of first use, so that an equation carries small
// integers and the page holds each text once: adding A, B, A gives 0, 1, 0.
class Meanings {
public:
    int index(const std::string& meaning) {
        // The list's size is the next free index. For a text already known emplace changes nothing
        // and the stored index is returned, so the map and the list stay in step only if both grow
        // here.
        const auto [at, added] = places_.emplace(meaning, static_cast<int>(list_.size()));
        if (added) list_.push_back(meaning);
        return at->second;
    }
    // A snapshot of the texts so far: take it after the last call to index, or later indexes would
    // point past its end.
    Json list() const { return Json(list_); }

private:
    std::map<std::string, int> places_;
    std::vector<std::string> list_;
};

// One equation as an array, in the order of report_fields: the page reads
// every equation this way, which keeps the largest library's page small.
Json equation_json(const Entry& e, Meanings& meanings) {
    const records::HeaderRecord& h = e.header;
    const CompiledStatement& b = e.body;
    const std::optional<std::string> low = minimum_of(h);
    const std::optional<std::string> high = maximum_of(h);
    Json symbols = Json::array();
    // Symbols count from 1, so their codes run from symbol_code_base + 1 to symbol_code_base +
    // symbol_count; the constants below count from 0.
    for (int i = 1; i <= b.symbol_count; ++i) symbols.push_back(operand_text(symbol_code_base + i, b));
    Json constants = Json::array();
    for (int i = 0; i < b.constant_count; ++i) constants.push_back(trim_blanks(b.constant_list[static_cast<std::size_t>(i)]));
    Json codes = Json::array();
    Json meaning = Json::array();
    for (int i = 0; i < b.rpn_count; ++i) {
        const int code = b.rpn_list[static_cast<std::size_t>(i)];
        codes.push_back(code);
        // Runs parallel to the codes: the page pairs code i with meaning i and looks the text up
        // in the shared list.
        meaning.push_back(meanings.index(code_meaning(code, b)));
    }
    const std::optional<Infix> infix = write_infix(b);
    const ExactText exact = write_exact(b);
    // The order must match data["fields"] in report_page, since the page names the values by
    // position alone; a value added or moved here has to be added or moved there. Missing limits
    // and a missing infix are null, not empty text. Of the exact text and the reason there is
    // none, one is null and the other is set.
    return Json::array({e.id.text(), trim_right(h.fields.name), unit_name(h.fields.unit_flag),
                        low ? Json(*low) : Json(nullptr), high ? Json(*high) : Json(nullptr), symbols, constants,
                        codes, meaning, infix ? Json(infix->text) : Json(nullptr),
                        exact.exact ? Json(exact.text) : Json(nullptr), exact.exact ? Json(nullptr) : Json(exact.why),
                        chart_json(e)});
}

// The lint's findings on the source, by the equation whose cards they are
// on (the header card above the line): {"D1000":[{line, column, severity,
// kind, message}]}; those before the first header card under "".
class FindingsByEquation : public lint::DiagnosticSink {
public:
    explicit FindingsByEquation(std::map<long, std::string> headers) : headers_(std::move(headers)) {}
    void diagnostic(const std::string&, const lint::Diagnostic& d) override {
        std::string id;
        auto at = headers_.upper_bound(d.line);
        if (at != headers_.begin()) id = std::prev(at)->second;
        // An entry appears with its first finding, so an equation without findings has no key and
        // the page falls back to an empty list.
        findings[id].push_back({{"line", d.line},
                                {"column", d.column},
                                {"severity", d.severity == lint::Severity::error ? "error" : "warning"},
                                {"kind", std::string(d.kind)},
                                {"message", d.message}});
    }
    Json findings = Json::object();

private:
    // Header id by line number; the search above relies on the map's ascending order.
    std::map<long, std::string> headers_;
};

// The lines of the header cards of a source and their class and number, as
// "D1000"; no value when it cannot be read.
std::optional<std::map<long, std::string>> header_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::map<long, std::string> headers;
    long number = 0;
    for (std::string line; std::getline(in, line);) {
        // Every line counts, comments and short ones included, because these numbers are compared
        // with the line numbers of the lint's findings.
        ++number;
        // The length test comes first because the sixth character is read next; a header card has
        // a D there and no "*" in the first column.
        if (line.size() < 6 || line[0] == '*' || line[5] != 'D') continue;
        // The first five characters are class and number, with blanks turned into zeros: "D  12"
        // becomes "D0012". The page looks findings up by equation id, so this text has to agree
        // with the id's own.
        std::string id = line.substr(0, 5);
        for (char& c : id)
            if (c == ' ') c = '0';
        headers[number] = id;
    }
    // getline ends the loop at the end of the file and on a read error alike; bad() tells the
    // error apart, so a half-read source is not taken for a whole one.
    if (in.bad()) return std::nullopt;
    return headers;
}

}  // namespace

std::string report_page(const Library& library, const std::string& library_name, const std::string& findings_json,
                        const std::string& source_name) {
    Meanings meanings;
    Json equations = Json::array();
    long unreadable = 0;
    for (const EquationId& id : library.header_ids()) {
        const std::optional<Entry> e = library.find(id);
        if (!e || e->state == EntryState::not_used) continue;
        // Records not in use were passed over silently above; whatever else is no equation is only
        // counted, and the count shows in the summary line.
        if (e->state != EntryState::equation) {
            ++unreadable;
            continue;
        }
        equations.push_back(equation_json(*e, meanings));
    }
    std::string page = report_head;
    const std::string summary = std::to_string(equations.size()) + " equations" +
                                (unreadable > 0 ? ", " + std::to_string(unreadable) + " records that cannot be read" : "") +
                                (source_name.empty() ? "" : "; lint findings on " + source_name);
    page += "<h1>KarVex library " + html_escaped(library_name) + "</h1>\n";
    page += "<p id=\"summary\">" + html_escaped(summary) + "</p>\n";
    page += R"(<div id="controls">
<label>Filter <input id="filter" type="search" placeholder="number, name or symbol"></label>
<label>Class <select id="class-filter"><option value="">all</option><option>D</option><option>L</option></select></label>
<label>Unit system <select id="unit-filter"><option value="">all</option><option>METRIC</option><option>I-P</option></select></label>
<label>Limits <select id="limit-filter"><option value="">any</option><option value="minimum">with a minimum</option><option value="maximum">with a maximum</option><option value="both">with both</option><option value="none">with none</option></select></label>
<span id="count"></span>
</div>
<div id="main">
<div id="list"><table id="equations"><thead><tr>
<th><button data-key="id">Equation</button></th><th><button data-key="class">Class</button></th><th><button data-key="number">Number</button></th><th><button data-key="name">Name</button></th><th><button data-key="unit">Unit</button></th><th><button data-key="minimum">MIN</button></th><th><button data-key="maximum">MAX</button></th><th><button data-key="symbols">Symbols</button></th>
</tr></thead><tbody></tbody></table></div>
<section id="detail" hidden></section>
</div>
)";
    Json data = {{"library", library_name}, {"source", source_name}};
    // Names for the positions of the array equation_json returns, in the same order.
    data["fields"] = {"id", "name", "unit", "minimum", "maximum", "symbols", "constants", "codes", "meanings",
                      "infix", "exact", "exact_why", "chart"};
    // Must follow the loop over the equations, which is what fills the list.
    data["meanings"] = meanings.list();
    // The array is moved out here, so its size had to be read for the summary before this.
    data["equations"] = std::move(equations);
    std::string text = json_text(data);
    text.pop_back();  // the closing brace: the findings follow
    // The findings are JSON text already and are spliced in unparsed, so they must be one valid
    // value: {"a":1} with null becomes {"a":1,"findings":null}. The leading comma is right because
    // the object already has members.
    text += ",\"findings\":" + findings_json + "}";
    // Escaping comes after the splice so that it covers the findings as well. This element has to
    // stand before the script, which looks it up as soon as it runs.
    page += "<script id=\"report-data\" type=\"application/json\">" + script_safe(text) + "</script>\n";
    page += report_script;
    return page;
}

int report_command(const Library& library, const std::string& library_name, const std::string& source_path,
                   const std::string& html_path, Streams io) {
    if (!readable(library, library_name, io.err)) return 1;
    // null tells the page that no source was given, and it leaves the lint section out; an empty
    // object would show "no findings" for each equation.
    std::string findings = "null";
    if (!source_path.empty()) {
        // As the lint would: a named pipe or a device is refused at once,
        // never waited on or read without end.
        if (const std::string kind = lint::not_regular_file(source_path); !kind.empty()) {
            io.err << program_prefix << "cannot read " << source_path << ": " << kind << "\n";
            return 1;
        }
        // The header lines are needed before the lint starts, because the sink assigns each
        // finding to an equation as it arrives.
        const std::optional<std::map<long, std::string>> headers = header_lines(source_path);
        if (!headers) {
            io.err << program_prefix << "cannot read " << source_path << "\n";
            return 1;
        }
        FindingsByEquation sink(*headers);
        const lint::FileResult r = lint::lint_file(source_path, lint::LintOptions(), sink);
        if (r.outcome != lint::FileOutcome::linted) {
            io.err << program_prefix << "cannot read " << source_path << ": error code " << r.code << "\n";
            return 1;
        }
        findings = json_text(sink.findings);
    }
    const std::string page = report_page(library, library_name, findings, source_path);
    // A nonzero result is used as an errno value for the message.
    if (const int code = tools::write_whole_file(html_path, page); code != 0) {
        io.err << program_prefix << "error writing " << html_path << ": " << std::strerror(code) << "\n";
        return 1;
    }
    io.out << html_path << ": " << page.size() << " bytes\n";
    return 0;
}

}  // namespace karvex::libtool
