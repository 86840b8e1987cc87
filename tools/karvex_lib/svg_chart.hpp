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

struct Chart {
    std::string title;
    std::string subtitle;   // may be empty
    std::string x_label;
    std::string y_label;
    std::vector<ChartPoint> points;
};

// An axis from `lo` to `hi` with ticks 1, 2 or 5 times a power of ten apart,
// its ends on ticks; an empty range is widened around its value.
struct Axis {
    double lo = 0;
    double hi = 1;
    std::vector<double> ticks;
};
Axis nice_axis(double lo, double hi);

// The chart as a whole SVG document.
std::string svg_chart(const Chart& chart);

}  // namespace karvex::libtool
