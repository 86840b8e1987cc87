/*
 * Evaluates an equation over one range, or over each pair of two, and writes the values as a table
 * and, if asked, as a chart. sweep_command checks the library, the equation and the names, then
 * sweeps the one range itself or hands over to sweep_grid, which makes one sweep for each value of
 * the second range. Both paths take their points from sweep_points and then add the limit flags,
 * which the writers and counts read. The table is written once all points are there, so a refusal
 * leaves the output stream empty, and the chart string is set last.
 */
#include "karvex_lib/sweep.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "karvex_lib/evaluate.hpp"
#include "karvex_lib/limits.hpp"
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
    // A quote inside is doubled, so 5" pipe is written as "5"" pipe".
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

bool identity(const SweepOptions& o) { return o.values.fluid == Fluid::identity; }

void write_text(const Entry& e, const Range& range, const std::map<std::string, double>& values,
                const std::vector<SweepPoint>& points, const SweepOptions& options, std::ostream& out) {
    const std::string id = e.id.text();
    const int precision = options.values.precision;
    out << id << "  " << tools::shown(trim_right(e.header.fields.name)) << "\n";
    if (!values.empty()) out << held_text(values) << "\n";
    if (identity(options)) out << fluid_identity_note << "\n";
    // Both widths start at their headings, so a heading longer than all its values still fits; a
    // first pass over the points then widens them.
    std::size_t at_width = range.name.size();
    std::size_t value_width = id.size();
    for (const SweepPoint& p : points) {
        at_width = std::max(at_width, number_text(p.at).size());
        if (p.defined) value_width = std::max(value_width, value_text(p.value, precision).size());
    }
    auto right = [](const std::string& text, std::size_t width) {
        // The min keeps the unsigned subtraction from wrapping: a text wider than its column gets
        // no padding instead of a huge count.
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    out << right(range.name, at_width) << "  " << right(id, value_width) << "\n";
    long flagged = 0;
    for (const SweepPoint& p : points) {
        // A reason takes the value's place unpadded and was left out of the width, so a long one
        // does not push the numbers to the right.
        out << right(number_text(p.at), at_width) << "  "
            << (p.defined ? right(value_text(p.value, precision), value_width) : "undefined: " + tools::shown(p.error))
            << (p.limit.empty() ? "" : "  " + tools::shown(p.limit)) << "\n";
        flagged += p.limit.empty() ? 0 : 1;
    }
    if (const long n = undefined_count(points); n > 0)
        out << n << " of " << points.size() << " points undefined\n";
    if (flagged > 0) out << flagged << " of " << points.size() << " points outside the limits\n";
}

void write_csv(const Entry& e, const Range& range, const std::vector<SweepPoint>& points,
               const SweepOptions& options, std::ostream& out) {
    // The fluid column is added under the same test in the heading and in each row, so that the
    // field counts agree. The held values are not part of the CSV.
    out << csv_field(range.name) << "," << e.id.text() << ",undefined,limit" << (identity(options) ? ",fluid" : "")
        << "\n";
    for (const SweepPoint& p : points) {
        // A row keeps all its fields: a defined point leaves `undefined` empty, an undefined one
        // leaves the value empty.
        out << number_text(p.at) << "," << (p.defined ? value_text(p.value, options.values.precision) : "") << ","
            << (p.defined ? "" : csv_field(p.error)) << "," << p.limit << (identity(options) ? ",identity" : "")
            << "\n";
    }
}

// One point: where, (in a grid) the second range's value, the value or
// why there is none, and the limit it passes.
Json point_json(const SweepPoint& p, const double* by, const SweepOptions& options) {
    // The place is written as it is; the precision applies to the value alone.
    Json point = {{"at", p.at}};
    if (by != nullptr) point["by"] = *by;
    // "value" and "limit" are there for every point, null when there is none, while "undefined"
    // appears only on a point without a value.
    point["value"] = p.defined ? Json(rounded(p.value, options.values.precision)) : Json(nullptr);
    if (!p.defined) point["undefined"] = p.error;
    point["limit"] = p.limit.empty() ? Json(nullptr) : Json(p.limit);
    return point;
}

Json sweep_json(const Entry& e, const Range& range, const std::map<std::string, double>& values,
                const std::vector<SweepPoint>& points, const SweepOptions& options) {
    Json j = {{"equation", e.id.text()}, {"name", trim_right(e.header.fields.name)}};
    j["sweep"] = {{"name", range.name}, {"from", range.from}, {"to", range.to}, {"steps", range.steps}};
    if (options.log) j["sweep"]["scale"] = "log";
    // Set before the loop, so the key is there even when no names are held.
    j["values"] = Json::object();
    for (const auto& [name, value] : values) j["values"][name] = value;
    const Limits limits = limits_of(e.header);
    j["minimum"] = limits.minimum ? Json(*limits.minimum) : Json(nullptr);
    j["maximum"] = limits.maximum ? Json(*limits.maximum) : Json(nullptr);
    if (identity(options)) j["fluid"] = "identity";
    j["points"] = Json::array();
    for (const SweepPoint& p : points) j["points"].push_back(point_json(p, nullptr, options));
    // Counts the points passed in; grid_json passes none and replaces this count with its own.
    j["undefined"] = undefined_count(points);
    return j;
}

}  // namespace

double sweep_at(const Range& range, int k) {
    // The ends are returned as given, free of rounding. As k = 0 is answered first, a range of one
    // step never reaches the division by steps - 1.
    if (k == 0) return range.from;
    if (k == range.steps - 1) return range.to;
    const double step = (range.to - range.from) / (range.steps - 1);
    const double x = range.from + (range.to - range.from) * k / (range.steps - 1);
    // An interior point at 15 significant digits, where that moves it by a
    // negligible part of a step: 0:0.3:4 gives 0.1, not the double below it.
    char text[32];
    // 14 digits after the point and one before it make the 15 significant digits.
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
    // Starts as x, so the point would stay as computed if nothing were read back.
    double rounded = x;
    std::from_chars(text, written.ptr, rounded);
    // The test protects narrow ranges: with a step of 1e-9 near 1 the tolerance is 1e-18, so a
    // point that rounding would move by 1e-15 keeps all its digits.
    return std::fabs(rounded - x) <= std::fabs(step) * 1e-9 ? rounded : x;
}

double log_sweep_at(const Range& range, int k) {
    if (k == 0) return range.from;
    if (k == range.steps - 1) return range.to;
    // From 1 to 1000 in 4 steps, k = 1 gives 1000 to the power 1/3, about 10, and k = 2 about 100.
    // These points are not rounded to 15 digits as sweep_at's are.
    return range.from * std::pow(range.to / range.from, static_cast<double>(k) / (range.steps - 1));
}

std::vector<SweepPoint> sweep_points(const CompiledStatement& body, const Range& range,
                                     std::map<std::string, double> values, const SweepOptions& options,
                                     std::string& refusal) {
    std::vector<SweepPoint> points;
    // Makes one point for each k, in the order of the range. `values` is this function's own copy,
    // so the caller's map does not change.
    for (int k = 0; k < range.steps; ++k) {
        SweepPoint p;
        p.at = options.log ? log_sweep_at(range, k) : sweep_at(range, k);
        // Replaces the last point's value, and also a held value of the same name.
        values[range.name] = p.at;
        const Evaluation e = evaluate(body, values, options.values.fluid);
        // Three outcomes: a value, no value at this place (kept as a point with its reason), or an
        // equation that cannot be evaluated. The last ends the sweep and drops the points so far;
        // callers recognise it by the refusal text, not by the empty vector.
        if (!e.ok && !e.undefined) {
            refusal = e.error;
            return {};
        }
        // The value is copied even when undefined, so readers must look at `defined` first.
        // `limit` stays empty here for the caller to fill.
        p.defined = e.ok;
        p.value = e.value;
        p.error = e.error;
        points.push_back(std::move(p));
    }
    return points;
}

namespace {

// ---- Grids: a second range ----

// One column of a grid: the points over the first range at one value of the
// second.
struct GridColumn {
    double by = 0;
    // Every column comes from the same first range, so index i is the same place in each of them;
    // the grid writers rely on this to form rows.
    std::vector<SweepPoint> points;
};

// "<" below MIN, ">" above MAX, after a grid's value.
std::string limit_mark(const SweepPoint& p) {
    if (p.limit.empty()) return "";
    // Tests whether the flag starts with "below"; other text counts as above, so this depends on
    // the wording of limit_flag.
    return p.limit.rfind("below", 0) == 0 ? " <" : " >";
}

void write_grid_text(const Entry& e, const Range& range, const Range& grid, const std::map<std::string, double>& values,
                     const std::vector<GridColumn>& columns, const SweepOptions& options, std::ostream& out) {
    const int precision = options.values.precision;
    out << e.id.text() << "  " << tools::shown(trim_right(e.header.fields.name)) << "\n";
    if (!values.empty()) out << held_text(values) << "\n";
    if (identity(options)) out << fluid_identity_note << "\n";
    // Used both to measure and to write, so that the widths fit, marks included. The reason for a
    // missing value would be too wide for a cell and goes below the table.
    auto cell = [&](const SweepPoint& p) {
        return p.defined ? value_text(p.value, precision) + limit_mark(p) : std::string("undefined");
    };
    const std::string corner = range.name + " \\ " + grid.name;
    std::size_t first_width = corner.size();
    // The first column stands for the rows of all columns, so the grid must have at least one.
    for (const SweepPoint& p : columns.front().points) first_width = std::max(first_width, number_text(p.at).size());
    std::vector<std::size_t> widths;
    for (const GridColumn& c : columns) {
        std::size_t w = number_text(c.by).size();
        for (const SweepPoint& p : c.points) w = std::max(w, cell(p).size());
        widths.push_back(w);
    }
    auto right = [](const std::string& text, std::size_t width) {
        return std::string(width - std::min(width, text.size()), ' ') + text;
    };
    std::string line = right(corner, first_width);
    for (std::size_t j = 0; j < columns.size(); ++j) line += "  " + right(number_text(columns[j].by), widths[j]);
    out << line << "\n";
    long undefined = 0, flagged = 0, total = 0;
    std::vector<std::string> reasons;
    for (std::size_t i = 0; i < columns.front().points.size(); ++i) {
        line = right(number_text(columns.front().points[i].at), first_width);
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const SweepPoint& p = columns[j].points[i];
            line += "  " + right(cell(p), widths[j]);
            ++total;
            flagged += p.limit.empty() ? 0 : 1;
            // Undefined cells are all counted, but only the first 6 reasons are kept, in reading
            // order: along a row, then down. The "..." line below tests the same 6.
            if (!p.defined && ++undefined <= 6)
                reasons.push_back("  " + range.name + " = " + number_text(p.at) + ", " + grid.name + " = " +
                                  number_text(columns[j].by) + ": " + tools::shown(p.error));
        }
        out << trim_right(line) << "\n";
    }
    if (flagged > 0) {
        const Limits l = limits_of(e.header);
        std::string legend;
        // Explains just the marks that can occur: with both limits it reads "< below MIN=0, >
        // above MAX=500", with one of them only that part.
        if (l.minimum) legend += "< below MIN=" + l.minimum_text;
        if (l.maximum) legend += (legend.empty() ? "" : ", ") + std::string("> above MAX=") + l.maximum_text;
        out << flagged << " of " << total << " points outside the limits (" << tools::shown(legend) << ")\n";
    }
    if (undefined > 0) {
        out << undefined << " of " << total << " points undefined:\n";
        for (const std::string& r : reasons) out << r << "\n";
        if (undefined > 6) out << "  ...\n";
    }
}

void write_grid_csv(const Entry& e, const Range& range, const Range& grid, const std::vector<GridColumn>& columns,
                    const SweepOptions& options, std::ostream& out) {
    out << csv_field(range.name) << "," << csv_field(grid.name) << "," << e.id.text() << ",undefined,limit"
        << (identity(options) ? ",fluid" : "") << "\n";
    // Rows follow the first range and, within each of its points, the second, so the second
    // changes fastest; grid_json keeps the same order.
    for (std::size_t i = 0; i < columns.front().points.size(); ++i) {
        for (const GridColumn& c : columns) {
            const SweepPoint& p = c.points[i];
            out << number_text(p.at) << "," << number_text(c.by) << ","
                << (p.defined ? value_text(p.value, options.values.precision) : "") << ","
                << (p.defined ? "" : csv_field(p.error)) << "," << p.limit << (identity(options) ? ",identity" : "")
                << "\n";
        }
    }
}

Json grid_json(const Entry& e, const Range& range, const Range& grid, const std::map<std::string, double>& values,
               const std::vector<GridColumn>& columns, const SweepOptions& options) {
    // The columns put end to end, so that one count covers the whole grid.
    std::vector<SweepPoint> all;
    for (const GridColumn& c : columns) all.insert(all.end(), c.points.begin(), c.points.end());
    // Called without points for the fields that both kinds of sweep share; the points and their
    // count are filled in below.
    Json j = sweep_json(e, range, values, {}, options);
    j["grid"] = {{"name", grid.name}, {"from", grid.from}, {"to", grid.to}, {"steps", grid.steps}};
    for (std::size_t i = 0; i < columns.front().points.size(); ++i) {
        for (const GridColumn& c : columns) j["points"].push_back(point_json(c.points[i], &c.by, options));
    }
    j["undefined"] = undefined_count(all);
    return j;
}

// The parts of a chart that do not depend on the points. The caller then fills `points` for one
// curve or `family` for several.
Chart chart_of(const Entry& e, const Range& range, const std::map<std::string, double>& values,
               const SweepOptions& options) {
    Chart c;
    const Limits limits = limits_of(e.header);
    c.title = e.id.text() + "  " + trim_right(e.header.fields.name) + "  (" + unit_name(e.header.fields.unit_flag) + ")";
    c.subtitle = held_text(values);
    if (identity(options)) c.subtitle += (c.subtitle.empty() ? "" : "; ") + std::string(fluid_identity_note);
    if (limits.minimum) c.limits.push_back({"MIN=" + limits.minimum_text, *limits.minimum});
    if (limits.maximum) c.limits.push_back({"MAX=" + limits.maximum_text, *limits.maximum});
    c.log_x = options.log;
    c.x_label = range.name;
    c.y_label = e.id.text();
    return c;
}

int sweep_grid(const Entry& e, const Range& range, const Range& grid, std::map<std::string, double> values,
               const SweepOptions& options, TableFormat format, std::string* chart, Streams io) {
    // Tested before any evaluation, and only when a chart is wanted: a table alone may have more
    // columns.
    if (chart != nullptr && grid.steps > most_curves) {
        io.err << program_prefix << "--svg draws at most " << most_curves << " curves; " << grid.name << " has "
               << grid.steps << " points\n";
        return 1;
    }
    const Limits limits = limits_of(e.header);
    std::vector<GridColumn> columns;
    // Copied before the second range's name goes into `values`, so that headings and the chart's
    // subtitle list the held names and not the last grid value.
    const std::map<std::string, double> held = values;
    for (int k = 0; k < grid.steps; ++k) {
        GridColumn c;
        // The second range is spaced evenly even when options.log is set; the logarithmic scale
        // applies to the first range.
        c.by = sweep_at(grid, k);
        values[grid.name] = c.by;
        // New for each column, so that a text found here belongs to this column's sweep.
        std::string refusal;
        c.points = sweep_points(e.body, range, values, options, refusal);
        if (!refusal.empty()) {
            io.err << program_prefix << e.id.text() << " cannot be evaluated: " << tools::shown(refusal) << "\n";
            return 1;
        }
        // Undefined points get no flag, so they are never counted as outside the limits.
        for (SweepPoint& p : c.points)
            if (p.defined) p.limit = limit_flag(limits, p.value);
        columns.push_back(std::move(c));
    }
    switch (format) {
        case TableFormat::text: write_grid_text(e, range, grid, held, columns, options, io.out); break;
        case TableFormat::csv: write_grid_csv(e, range, grid, columns, options, io.out); break;
        case TableFormat::json: io.out << json_text(grid_json(e, range, grid, held, columns, options)) << "\n"; break;
    }
    if (chart != nullptr) {
        Chart c = chart_of(e, range, held, options);
        // One curve for each column, labelled with its value of the second name. Undefined points
        // go along too, since the chart breaks the curve there and marks the place.
        for (const GridColumn& col : columns) {
            Chart::Series s{grid.name + " = " + number_text(col.by), {}};
            for (const SweepPoint& p : col.points) s.points.push_back({p.at, p.defined, p.value});
            c.family.push_back(std::move(s));
        }
        *chart = svg_chart(c);
    }
    return 0;
}

}  // namespace

int sweep_command(const Library& library, const FileNames& names, const EquationId& id, const Range& range,
                  const std::optional<Range>& grid, const std::map<std::string, double>& values,
                  const SweepOptions& options, TableFormat format, std::string* chart, Streams io) {
    // Each check gets io.err for its message, and the first that fails ends the command with
    // status 1 before anything is evaluated.
    if (!readable(library, names.library, io.err)) return 1;
    const std::optional<Entry> e = find_equation(library, names.library, id, io.err);
    if (!e) return 1;
    // The swept name, the grid's name if there is one and all held names go through a single check
    // against the equation.
    std::vector<std::string> given{range.name};
    if (grid) given.push_back(grid->name);
    for (const auto& value : values) given.push_back(value.first);
    if (!names_known(e->body, id, given, io.err)) return 1;
    // The grid path sets its own limits and writes its own table and chart; what follows is for
    // one range.
    if (grid) return sweep_grid(*e, range, *grid, values, options, format, chart, io);
    std::string refusal;
    std::vector<SweepPoint> points = sweep_points(e->body, range, values, options, refusal);
    // A point without a value does not come here: it stays in the table, and the status is still
    // 0.
    if (!refusal.empty()) {
        io.err << program_prefix << id.text() << " cannot be evaluated: " << tools::shown(refusal) << "\n";
        return 1;
    }
    const Limits limits = limits_of(e->header);
    // Must come before the writers, which take both the flags and the count of points outside the
    // limits from this field.
    for (SweepPoint& p : points)
        if (p.defined) p.limit = limit_flag(limits, p.value);
    switch (format) {
        case TableFormat::text: write_text(*e, range, values, points, options, io.out); break;
        case TableFormat::csv: write_csv(*e, range, points, options, io.out); break;
        case TableFormat::json: io.out << json_text(sweep_json(*e, range, values, points, options)) << "\n"; break;
    }
    if (chart != nullptr) {
        Chart c = chart_of(*e, range, values, options);
        // Fills `points` and leaves `family` empty, so the chart has one curve and no legend.
        for (const SweepPoint& p : points) c.points.push_back({p.at, p.defined, p.value});
        *chart = svg_chart(c);
    }
    return 0;
}

}  // namespace karvex::libtool
