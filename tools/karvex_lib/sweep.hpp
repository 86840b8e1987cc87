// karvex-lib sweep: an equation's value over a range of one of its names,
// the others held, as a table (text, CSV or JSON) and as a line chart.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "karvex_lib/command_line.hpp"
#include "karvex_lib/commands.hpp"
#include "karvex_lib/equation_text.hpp"

namespace karvex::libtool {

struct SweepPoint {
    double at = 0;           // the value of the swept name
    bool defined = false;
    double value = 0;        // defined: the equation's value there
    std::string error;       // not defined: why
    std::string limit;       // defined: "above MAX=500" and the like, empty within the limits
};

// The point k (from 0) of the range: FROM + (TO - FROM) * k / (STEPS - 1),
// FROM and TO themselves at the ends, a point between them at 15
// significant digits where that moves it by no more than a billionth of a
// step.
double sweep_at(const Range& range, int k);
// The same on a logarithmic scale: FROM * (TO / FROM) ** (k / (STEPS - 1)),
// FROM and TO (both above 0) at the ends.
double log_sweep_at(const Range& range, int k);

// How sweep evaluates and where its points lie.
struct SweepOptions {
    ValueOptions values;
    bool log = false;
};

// The equation's value at every point of the range, the other names at
// `values`. Empty, with `refusal` set, when it cannot be evaluated at any
// point (a fluid prefix, a missing value, a list that is not well formed).
std::vector<SweepPoint> sweep_points(const CompiledStatement& body, const Range& range,
                                     std::map<std::string, double> values, const SweepOptions& options,
                                     std::string& refusal);

enum class TableFormat { text, csv, json };

// Writes the table in `format`; when `chart` is given, also makes the SVG
// chart there. Exit status 1 when the equation is not there or cannot be
// evaluated; points without a value are part of the table.
// Each value outside the header's MIN or MAX is flagged in every format,
// and the chart draws the limits.
// With `grid`, a second range: the value at every pair of points, as a
// table of one row for each point of `range` and one column for each of
// `grid` (CSV and JSON: one row or object for each pair), and a chart of one
// curve over `range` for each point of `grid` (at most most_curves).
int sweep_command(const Library& library, const FileNames& names, const EquationId& id, const Range& range,
                  const std::optional<Range>& grid, const std::map<std::string, double>& values,
                  const SweepOptions& options, TableFormat format, std::string* chart, Streams io);

}  // namespace karvex::libtool
