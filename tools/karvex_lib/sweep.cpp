#include "karvex_lib/sweep.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "karvex_lib/evaluate.hpp"
#include "karvex_lib/number_text.hpp"
#include "karvex_lib/svg_chart.hpp"
#include "common/shown_text.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

// A CSV field: in double quotes, with quotes doubled, when it holds a comma,
// a quote or a line end.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// "SPGR = 0.8, HEAD = 10": the names held, in order of name.
std::string held_text(const std::map<std::string, double>& values) {
    std::string text;
    for (const auto& [name, value] : values) text += (text.empty() ? "" : ", ") + name + " = " + number_text(value);
    return text;
}

long undefined_count(const std::vector<SweepPoint>& points) {
    return static_cast<long>(std::count_if(points.begin(), points.end(), [](const SweepPoint& p) { return !p.defined; }));
}

void write_text(const Entry& e, const Range& range, const std::map<std::string, double>& values,
                const std::vector<SweepPoint>& points, std::ostream& out) {
    const std::string id = e.id.text();
    out << id << "  " << tools::shown(trim_right(e.header.fields.name)) << "\n";
    if (!values.empty()) out << held_text(values) << "\n";
    std::size_t at_width = range.name.size();
    std::size_t value_width = id.size();
    for (const SweepPoint& p : points) {
        at_width = std::max(at_width, number_text(p.at).size());
        if (p.defined) value_width = std::max(value_width, number_text(p.value).size());
    }
    auto right = [](const std::string& text, std::size_t width) {
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    out << right(range.name, at_width) << "  " << right(id, value_width) << "\n";
    for (const SweepPoint& p : points) {
        out << right(number_text(p.at), at_width) << "  "
            << (p.defined ? right(number_text(p.value), value_width) : "undefined: " + tools::shown(p.error)) << "\n";
    }
    if (const long n = undefined_count(points); n > 0)
        out << n << " of " << points.size() << " points undefined\n";
}

void write_csv(const Entry& e, const Range& range, const std::vector<SweepPoint>& points, std::ostream& out) {
    out << csv_field(range.name) << "," << e.id.text() << ",undefined\n";
    for (const SweepPoint& p : points) {
        out << number_text(p.at) << "," << (p.defined ? number_text(p.value) : "") << ","
            << (p.defined ? "" : csv_field(p.error)) << "\n";
    }
}

Json sweep_json(const Entry& e, const Range& range, const std::map<std::string, double>& values,
                const std::vector<SweepPoint>& points) {
    Json j = {{"equation", e.id.text()}, {"name", trim_right(e.header.fields.name)}};
    j["sweep"] = {{"name", range.name}, {"from", range.from}, {"to", range.to}, {"steps", range.steps}};
    j["values"] = Json::object();
    for (const auto& [name, value] : values) j["values"][name] = value;
    j["points"] = Json::array();
    for (const SweepPoint& p : points) {
        Json point = {{"at", p.at}, {"value", p.defined ? Json(p.value) : Json(nullptr)}};
        if (!p.defined) point["undefined"] = p.error;
        j["points"].push_back(point);
    }
    j["undefined"] = undefined_count(points);
    return j;
}

}  // namespace

double sweep_at(const Range& range, int k) {
    if (k == 0) return range.from;
    if (k == range.steps - 1) return range.to;
    const double step = (range.to - range.from) / (range.steps - 1);
    const double x = range.from + (range.to - range.from) * k / (range.steps - 1);
    // An interior point at 15 significant digits, where that moves it by a
    // negligible part of a step: 0:0.3:4 gives 0.1, not the double below it.
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    double rounded = x;
    std::from_chars(text, written.ptr, rounded);
    return std::fabs(rounded - x) <= std::fabs(step) * 1e-9 ? rounded : x;
}

std::vector<SweepPoint> sweep_points(const CompiledStatement& body, const Range& range,
                                     std::map<std::string, double> values, std::string& refusal) {
    std::vector<SweepPoint> points;
    for (int k = 0; k < range.steps; ++k) {
        SweepPoint p;
        p.at = sweep_at(range, k);
        values[range.name] = p.at;
        const Evaluation e = evaluate(body, values);
        if (!e.ok && !e.undefined) {
            refusal = e.error;
            return {};
        }
        p.defined = e.ok;
        p.value = e.value;
        p.error = e.error;
        points.push_back(std::move(p));
    }
    return points;
}

int sweep_command(const Library& library, const FileNames& names, const EquationId& id, const Range& range,
                  const std::map<std::string, double>& values, TableFormat format, std::string* chart, Streams io) {
    if (!readable(library, names.library, io.err)) return 1;
    const std::optional<Entry> e = find_equation(library, names.library, id, io.err);
    if (!e) return 1;
    std::vector<std::string> given{range.name};
    for (const auto& value : values) given.push_back(value.first);
    if (!names_known(e->body, id, given, io.err)) return 1;
    std::string refusal;
    const std::vector<SweepPoint> points = sweep_points(e->body, range, values, refusal);
    if (!refusal.empty()) {
        io.err << program_prefix << id.text() << " cannot be evaluated: " << tools::shown(refusal) << "\n";
        return 1;
    }
    switch (format) {
        case TableFormat::text: write_text(*e, range, values, points, io.out); break;
        case TableFormat::csv: write_csv(*e, range, points, io.out); break;
        case TableFormat::json: io.out << json_text(sweep_json(*e, range, values, points)) << "\n"; break;
    }
    if (chart != nullptr) {
        Chart c;
        c.title = id.text() + "  " + trim_right(e->header.fields.name);
        c.subtitle = held_text(values);
        c.x_label = range.name;
        c.y_label = id.text();
        for (const SweepPoint& p : points) c.points.push_back({p.at, p.defined, p.value});
        *chart = svg_chart(c);
    }
    return 0;
}

}  // namespace karvex::libtool
