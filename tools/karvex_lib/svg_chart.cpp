/*
 * Draws one chart as a single SVG string, built from front to back by appending elements.
 * svg_chart first reads all the points to find the x and y ranges, lets nearby limits widen the y
 * range, and then fixes an Axis for each direction with nice_axis or log_axis. Every later
 * position in the plot comes from those two axes through x_of and y_of, so the ranges must be
 * final before the first element is written. Elements written later paint over earlier ones, which
 * is why the grid comes first and the curves follow. Nothing is kept between calls.
 */
#include "karvex_lib/svg_chart.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "karvex_lib/number_text.hpp"

namespace karvex::libtool {

namespace {

// The page and the plot area inside it, in SVG user units.
constexpr int page_width = 720;
constexpr int page_height = 450;
constexpr double plot_left = 90;
constexpr double plot_right = 690;
constexpr double plot_top = 80;
constexpr double plot_bottom = 370;
constexpr int most_ticks = 20;
constexpr std::size_t most_listed = 6;   // undefined points named in the note

// Text for an element or an attribute: markup escaped, and bytes outside
// printable ASCII (a library's names need not be UTF-8) as "?".
std::string xml_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += u < 0x20 || u >= 0x7f ? '?' : c;
        }
    }
    return out;
}

std::string coordinate(double v) {
    // Enough for positions on or near the page; snprintf would cut a longer number short, not
    // write past the end.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Where `v` lies from lo (0) to hi (1), in halves so that no difference
// overflows.
double fraction(double v, const Axis& a) {
    // Needs v and both ends above 0. On an axis from 1 to 100, v = 10 gives (1 - 0) / (2 - 0) =
    // 0.5.
    if (a.log) return (std::log10(v) - std::log10(a.lo)) / (std::log10(a.hi) - std::log10(a.lo));
    // The divisor is half the axis length, so hi must differ from lo; both axis builders handle
    // the case of ends that meet.
    return (v / 2 - a.lo / 2) / (a.hi / 2 - a.lo / 2);
}

double x_of(double v, const Axis& a) { return plot_left + fraction(v, a) * (plot_right - plot_left); }
// SVG's y grows downwards, so the fraction is taken off the bottom: 2.5 on an axis from 0 to 10
// gives 370 - 0.25 * 290 = 297.5.
double y_of(double v, const Axis& a) { return plot_bottom - fraction(v, a) * (plot_bottom - plot_top); }

// `text` is escaped here but `extra` goes into the tag as it is, so it must be well-formed
// attributes with a leading space.
std::string text_element(double x, double y, const char* anchor, const std::string& text,
                         const char* extra = "") {
    return "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" + anchor + "\"" + extra +
           ">" + xml_text(text) + "</text>\n";
}

// Carries no stroke of its own, so it shows only inside a group that sets one.
std::string line_element(double x1, double y1, double x2, double y2) {
    return "<line x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) + "\" x2=\"" + coordinate(x2) + "\" y2=\"" +
           coordinate(y2) + "\"/>\n";
}

// The points joined, one polyline for each run of defined points.
std::string curve(const std::vector<ChartPoint>& points, const Axis& xa, const Axis& ya) {
    std::string out;
    std::string run;
    int in_run = 0;
    auto end_run = [&] {
        // A run of one point has nothing to join and gives no polyline; the circle that svg_chart
        // draws for each defined point still shows it.
        if (in_run > 1) out += "<polyline points=\"" + run + "\"/>\n";
        run.clear();
        in_run = 0;
    };
    for (const ChartPoint& p : points) {
        if (!p.defined) {
            end_run();
            continue;
        }
        // The count rises as the separator is chosen, so the first pair of a run has no blank
        // before it.
        run += (in_run++ ? " " : "") + coordinate(x_of(p.x, xa)) + "," + coordinate(y_of(p.y, ya));
    }
    // Closes the last run, which no undefined point has ended.
    end_run();
    return out;
}

}  // namespace

Axis nice_axis(double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    if (!(hi > lo)) {
        // A single value needs some width around it: 0 becomes -1 to 1, and 50 becomes 45 to 55.
        const double widen = lo == 0 ? 1 : std::fabs(lo) / 10;
        lo -= widen;
        hi += widen;
    }
    // A range only a few doubles wide has no round values apart inside it
    // (its ticks would all print alike): it is widened about its middle to
    // 16 of the steps between the doubles there.
    const double largest = std::max(std::fabs(lo), std::fabs(hi));
    // The gap to the next double above the larger end; near 1 it is about 2.2e-16, so the range
    // must be at least about 3.6e-15 wide.
    const double least = 16 * (std::nextafter(largest, DBL_MAX) - largest);
    if (hi - lo < least) {
        const double middle = lo / 2 + hi / 2;
        lo = middle - least / 2;
        hi = middle + least / 2;
    }
    // A fifth of the range, from halves so that hi - lo cannot overflow. For 0.12 to 1.3 it is
    // 0.236, so the exponent is -1, scaled is 2.36 and m is 2: a step of 0.2 and ticks from 0 to
    // 1.4.
    const double fifth = (hi / 2 - lo / 2) / 2.5;
    const int exponent = static_cast<int>(std::floor(std::log10(fifth)));
    const double scaled = fifth / std::pow(10.0, exponent);
    const int m = scaled < 1.5 ? 1 : scaled < 3 ? 2 : scaled < 7 ? 5 : 10;
    // Tick k is k * m * 10^exponent, made by one division when the exponent
    // is negative so that 0.3 is the double nearest 0.3.
    auto tick = [&](double k) {
        // With k = 3 and m = 1, 3 / 10 gives 0.3 where 3 * 0.1 gives 0.30000000000000004. Below
        // -300 the multiplication returns, since 10 to the opposite power would come near overflow
        // or pass it.
        const double v = exponent >= 0 || exponent < -300 ? k * m * std::pow(10.0, exponent)
                                                          : k * m / std::pow(10.0, -exponent);
        // Rounding an end outwards can take it past the largest double; the clamp keeps it finite.
        return std::clamp(v, -DBL_MAX, DBL_MAX);
    };
    const double step = m * std::pow(10.0, exponent);
    // Rounded down here and up below, so that the data lies between the end ticks.
    const double first = std::floor(lo / step);
    const double last = std::ceil(hi / step);
    Axis a;
    a.lo = tick(first);
    a.hi = tick(last);
    // Each tick is computed from its own k, so rounding errors do not add up along the axis.
    for (double k = first; k <= last && static_cast<int>(a.ticks.size()) < most_ticks; ++k) a.ticks.push_back(tick(k));
    // Keeps a length for fraction to divide by, should clamping or rounding have made the ends
    // equal.
    if (!(a.hi > a.lo)) a.hi = a.lo + step;
    return a;
}

Axis log_axis(double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    Axis a;
    a.log = true;
    // 20 to 250 gives the exponents 1 and 3, an axis from 10 to 1000, with ticks at 10, 20, 50,
    // 100, 200, 500 and 1000.
    const int first = static_cast<int>(std::floor(std::log10(lo)));
    int last = static_cast<int>(std::ceil(std::log10(hi)));
    // A lone power of ten, such as 100 to 100, gets the decade above it, since fraction divides by
    // the distance between the logarithms.
    if (last == first) ++last;
    a.lo = std::pow(10.0, first);
    a.hi = std::pow(10.0, last);
    const bool fine = last - first < 3;
    for (int e = first; e <= last && static_cast<int>(a.ticks.size()) < most_ticks; ++e) {
        const double decade = std::pow(10.0, e);
        a.ticks.push_back(decade);
        // Not after the last power: 2 and 5 times it would lie beyond the axis.
        if (fine && e < last) {
            a.ticks.push_back(2 * decade);
            a.ticks.push_back(5 * decade);
        }
    }
    return a;
}

// The colours of a family's curves, in turn.
constexpr const char* curve_colours[] = {"#1f5fa8", "#d35400", "#27ae60", "#8e44ad", "#c0392b", "#16a085",
                                         "#7f8c8d", "#2c3e50", "#b7950b", "#e84393", "#6c5ce7", "#00838f"};

std::string svg_chart(const Chart& chart) {
    std::vector<Chart::Series> family = chart.family;
    // A plain chart becomes a family of one, so the rest has one path. Its empty label is not
    // shown, because the legend asks chart.family.
    if (family.empty()) family.push_back({"", chart.points});
    std::vector<ChartPoint> every;
    for (const Chart::Series& s : family) every.insert(every.end(), s.points.begin(), s.points.end());
    double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
    bool any_x = false, any_y = false;
    // Points into `every`, which must therefore not grow or be reordered from here on.
    std::vector<const ChartPoint*> undefined;
    for (const ChartPoint& p : every) {
        // Undefined points count for the x range, so that their crosses have a place on the axis,
        // but not for the y range.
        x_lo = any_x ? std::min(x_lo, p.x) : p.x;
        x_hi = any_x ? std::max(x_hi, p.x) : p.x;
        any_x = true;
        if (!p.defined) {
            // Once for each place: the curves of a family may share it.
            if (std::none_of(undefined.begin(), undefined.end(), [&](const ChartPoint* u) { return u->x == p.x; }))
                undefined.push_back(&p);
            continue;
        }
        y_lo = any_y ? std::min(y_lo, p.y) : p.y;
        y_hi = any_y ? std::max(y_hi, p.y) : p.y;
        any_y = true;
    }
    // With no defined value at all, the value axis still gets a range, 0 to 1.
    if (!any_y) y_hi = 1;
    // A limit near the values widens the value axis to show it; one far
    // from them is named below the chart instead.
    const double span = any_y ? std::max(y_hi - y_lo, std::fabs(y_hi) * 1e-9) : 1;
    std::vector<const ChartLimit*> drawn, outside;
    for (const ChartLimit& l : chart.limits) {
        // Values from 100 to 300 have a span of 200, so a first limit of 500 is drawn and one of
        // 501 is named below. The span stays fixed, but a later limit is tested against the range
        // as already widened.
        const bool near = any_y && l.value >= y_lo - span && l.value <= y_hi + span;
        (near ? drawn : outside).push_back(&l);
        if (near) {
            y_lo = std::min(y_lo, l.value);
            y_hi = std::max(y_hi, l.value);
        }
    }
    const Axis xa = chart.log_x ? log_axis(x_lo, x_hi) : nice_axis(x_lo, x_hi);
    const Axis ya = nice_axis(y_lo, y_hi);

    const std::string w = std::to_string(page_width), h = std::to_string(page_height);
    // The encoding holds whatever bytes the labels had, since xml_text leaves printable ASCII.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out += "<title>" + xml_text(chart.title) + "</title>\n";
    out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"white\"/>\n";
    const double middle = (plot_left + plot_right) / 2;
    out += text_element(middle, 28, "middle", chart.title, " font-size=\"16\"");
    if (!chart.subtitle.empty()) out += text_element(middle, 48, "middle", chart.subtitle);

    out += "<g id=\"grid\" stroke=\"#e4e4e4\">\n";
    for (double t : xa.ticks) out += line_element(x_of(t, xa), plot_top, x_of(t, xa), plot_bottom);
    for (double t : ya.ticks) out += line_element(plot_left, y_of(t, ya), plot_right, y_of(t, ya));
    out += "</g>\n<g id=\"axes\" stroke=\"black\">\n";
    out += line_element(plot_left, plot_bottom, plot_right, plot_bottom);
    out += line_element(plot_left, plot_top, plot_left, plot_bottom);
    for (double t : xa.ticks) out += line_element(x_of(t, xa), plot_bottom, x_of(t, xa), plot_bottom + 5);
    for (double t : ya.ticks) out += line_element(plot_left - 5, y_of(t, ya), plot_left, y_of(t, ya));
    out += "</g>\n<g id=\"tick-labels\">\n";
    for (double t : xa.ticks) out += text_element(x_of(t, xa), plot_bottom + 20, "middle", number_text(t));
    // 4 units down from the tick, so that the digits stand about level with it and not on top of
    // it.
    for (double t : ya.ticks) out += text_element(plot_left - 8, y_of(t, ya) + 4, "end", number_text(t));
    out += "</g>\n";
    out += text_element(middle, plot_bottom + 45, "middle", chart.x_label, " id=\"x-label\"");
    out += text_element(plot_left, plot_top - 12, "middle", chart.y_label, " id=\"y-label\"");

    if (!drawn.empty() || !outside.empty()) {
        out += "<g id=\"limits\" stroke=\"#c0392b\" stroke-dasharray=\"6 4\">\n";
        for (const ChartLimit* l : drawn) out += line_element(plot_left, y_of(l->value, ya), plot_right, y_of(l->value, ya));
        // A group apart from the lines: text would inherit their stroke and be outlined in dashes.
        out += "</g>\n<g id=\"limit-labels\" fill=\"#c0392b\">\n";
        for (const ChartLimit* l : drawn) out += text_element(plot_right - 4, y_of(l->value, ya) - 4, "end", l->label);
        std::string far;
        for (const ChartLimit* l : outside) far += (far.empty() ? "" : ", ") + l->label;
        if (!far.empty()) out += text_element(plot_right, plot_bottom + 45, "end", far + " off the chart");
        out += "</g>\n";
    }
    for (std::size_t k = 0; k < family.size(); ++k) {
        // The colours start again after the twelfth curve; the legend uses the same rule, so both
        // must change together.
        const std::string colour = curve_colours[k % (sizeof curve_colours / sizeof curve_colours[0])];
        // Ids must be unique in the document: the first curve is "curve", the second "curve-2".
        const std::string suffix = k == 0 ? "" : "-" + std::to_string(k + 1);
        out += "<g id=\"curve" + suffix + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\">\n" +
               curve(family[k].points, xa, ya) + "</g>\n";
        out += "<g id=\"points" + suffix + "\" fill=\"" + colour + "\">\n";
        for (const ChartPoint& p : family[k].points) {
            if (p.defined)
                out += "<circle cx=\"" + coordinate(x_of(p.x, xa)) + "\" cy=\"" + coordinate(y_of(p.y, ya)) +
                       "\" r=\"2.5\"/>\n";
        }
        out += "</g>\n";
    }
    // Asks the caller's family, not the local one, which is never empty here; a family of one
    // curve still gets a legend.
    if (!chart.family.empty()) {
        // The legend, at the plot's top left, a line of each curve's colour.
        out += "<g id=\"legend\">\n";
        for (std::size_t k = 0; k < family.size(); ++k) {
            // The text's baseline, 16 units a row: 94 for the first curve, 110 for the second.
            const double y = plot_top + 14 + 16 * static_cast<double>(k);
            out += "<line x1=\"" + coordinate(plot_left + 10) + "\" y1=\"" + coordinate(y - 4) + "\" x2=\"" +
                   coordinate(plot_left + 30) + "\" y2=\"" + coordinate(y - 4) + "\" stroke=\"" +
                   curve_colours[k % (sizeof curve_colours / sizeof curve_colours[0])] + "\" stroke-width=\"2\"/>\n";
            out += text_element(plot_left + 36, y, "start", family[k].label);
        }
        out += "</g>\n";
    }
    if (!undefined.empty()) {
        // Counts points, not places: three curves without a value at the same x count as 3, though
        // x is named once.
        const auto undefined_points =
            std::count_if(every.begin(), every.end(), [](const ChartPoint& p) { return !p.defined; });
        // A cross on the axis where each is, and a line that names them.
        out += "<g id=\"undefined\" stroke=\"#c0392b\" stroke-width=\"1.5\">\n";
        for (const ChartPoint* p : undefined) {
            const double x = x_of(p->x, xa);
            out += "<path d=\"M " + coordinate(x - 4) + " " + coordinate(plot_bottom - 4) + " L " +
                   coordinate(x + 4) + " " + coordinate(plot_bottom + 4) + " M " + coordinate(x - 4) + " " +
                   coordinate(plot_bottom + 4) + " L " + coordinate(x + 4) + " " + coordinate(plot_bottom - 4) +
                   "\"/>\n";
        }
        out += "</g>\n";
        std::string at;
        for (std::size_t i = 0; i < undefined.size() && i < most_listed; ++i)
            at += (i ? ", " : "") + number_text(undefined[i]->x);
        if (undefined.size() > most_listed) at += ", ...";
        out += text_element(middle, page_height - 12, "middle",
                            "No value, not drawn: " + std::to_string(undefined_points) + " of " +
                                std::to_string(every.size()) + " points, at " + chart.x_label + " = " + at,
                            " id=\"undefined-note\" fill=\"#c0392b\"");
    }
    return out + "</svg>\n";
}

}  // namespace karvex::libtool
