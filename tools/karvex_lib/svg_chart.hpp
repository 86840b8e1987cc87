// A line chart of one equation's values as an SVG document: axes with ticks
// at round values and their labels, the points joined where the value is
// defined, and the points without a value left out and listed.
#pragma once

#include <string>
#include <vector>

namespace karvex::libtool {

struct ChartPoint {
    double x = 0;
    bool defined = false;
    double y = 0;
};

// A limit of the value, drawn as a dashed line across the plot ("MAX=500").
struct ChartLimit {
    std::string label;
    double value = 0;
};

struct Chart {
    std::string title;
    std::string subtitle;   // may be empty
    std::string x_label;
    std::string y_label;
    std::vector<ChartPoint> points;
    std::vector<ChartLimit> limits;
    // More curves than one, each with its label in a legend ("SPGR = 0.8");
    // `points` is then not drawn.
    struct Series {
        std::string label;
        std::vector<ChartPoint> points;
    };
    std::vector<Series> family;
    bool log_x = false;     // the x axis on a logarithmic scale (every x above 0)
};

// An axis from `lo` to `hi` with ticks 1, 2 or 5 times a power of ten apart,
// its ends on ticks; an empty range is widened around its value.
struct Axis {
    double lo = 0;
    double hi = 1;
    std::vector<double> ticks;
    bool log = false;
};
Axis nice_axis(double lo, double hi);
// A logarithmic axis over lo..hi (both above 0), its ends on powers of ten,
// ticks at each power of ten and, over fewer than three decades, at 2 and 5
// times each.
Axis log_axis(double lo, double hi);

// The chart as a whole SVG document.
std::string svg_chart(const Chart& chart);

}  // namespace karvex::libtool
