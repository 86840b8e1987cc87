// karvex-lib sweep on the bundled example: every value is what eval gives
// at that point, the table in text, CSV and JSON says the same, and the
// chart is well-formed XML that draws the defined points and names the
// others; the axes of the chart from their ranges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "karvex_lib/json_text.hpp"
#include "karvex_lib/number_text.hpp"
#include "karvex_lib/svg_chart.hpp"
#include "karvex_lib/sweep.hpp"
#include "tools/lib_test_support.hpp"

namespace karvex::test {
namespace {

using libtool::Json;

// Runs karvex-lib on a library compiled from the bundled example and compares its output, exit
// status and files with exact expected text. The Sweep fixture sets up that library for each test;
// the helpers here cut output into lines and words, and a Python script reduces a chart to a few
// comparable facts. Expected values come from eval, from a second run in another format, or from
// formulas simple enough to work out by hand. The last two tests need no library and call the
// point and axis arithmetic directly.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The words of a line split at runs of blanks, the first `keep` of them;
// the rest of the line as the last.
std::vector<std::string> words_of(const std::string& line, std::size_t keep) {
    // Stops one word short of the limit so that the remainder stays whole. With keep 2, "  20
    // undefined: at RPN position 11" gives "20" and "undefined: at RPN position 11". A line of
    // blanks gives no words.
    std::vector<std::string> words;
    std::size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos && words.size() + 1 < keep) {
        const std::size_t end = line.find(' ', at);
        // When no blank follows, end is npos and the oversized length is cut at the end of the
        // line. The next statement then sets at to npos, which ends the loop and leaves no
        // remainder to add.
        words.push_back(line.substr(at, end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    if (at != std::string::npos) words.push_back(line.substr(at));
    return words;
}

// A new fixture is made for each test, so tests can add, link or rename files without disturbing
// one another. A failed compile in SetUp stops the test before its body runs.
struct Sweep : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        ASSERT_TRUE(compile_source(read_file(std::string(KARVEX_EXAMPLES) + "/KARVEXQN.DAT")));
    }
};

// D1011, DUTY/(CAPREF*(DTMP-DTMP2)/ALOG(DTMP/DTMP2)), has no value at
// DTMP = 0 (the logarithm of 0) and at DTMP = DTMP2 (a division by zero).
const std::vector<std::string> d1011 = {"sweep", "D1011", "DUTY=1e6", "CAPREF=50", "DTMP2=20", "DTMP=0:100"};

TEST_F(Sweep, EachValueIsWhatEvalGivesThere) {
    const ToolRun r = run_lib(d1011);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    // Three heading lines, one line for each point and a closing count. A range without a step
    // count gives 11 points.
    ASSERT_EQ(lines.size(), 3u + 11u + 1u) << r.out;
    EXPECT_EQ(lines[0], "D1011  EXCHANGER AREA");
    // The values are not listed in the order of the command line, where DUTY comes first.
    EXPECT_EQ(lines[1], "CAPREF = 50, DTMP2 = 20, DUTY = 1e+06");
    EXPECT_EQ(words_of(lines[2], 2), (std::vector<std::string>{"DTMP", "D1011"}));
    EXPECT_EQ(lines.back(), "2 of 11 points undefined");
    int undefined = 0;
    for (std::size_t k = 0; k < 11; ++k) {
        // Two words at most, so that a reason with blanks in it stays in one piece for the
        // comparison with eval.
        const std::vector<std::string> row = words_of(lines[3 + k], 2);
        ASSERT_EQ(row.size(), 2u) << lines[3 + k];
        EXPECT_EQ(row[0], libtool::number_text(10.0 * static_cast<double>(k)));
        // The point goes to eval as the table printed it, so the printed text must read back as
        // the value the sweep used.
        const ToolRun eval = run_lib({"eval", "D1011", "DUTY=1e6", "CAPREF=50", "DTMP2=20", "DTMP=" + row[0]});
        // The prefix is 11 characters long, which is why substr(11) leaves the bare reason. eval
        // must fail with status 1 and give the same reason, not merely fail.
        if (row[1].rfind("undefined: ", 0) == 0) {
            ++undefined;
            EXPECT_EQ(eval.status, 1) << row[0];
            EXPECT_EQ(eval.err, "karvex-lib: D1011 cannot be evaluated: " + row[1].substr(11) + "\n") << row[0];
        } else {
            EXPECT_EQ(eval.status, 0) << row[0];
            EXPECT_EQ(eval.out, "D1011 = " + row[1] + "\n") << row[0];
        }
    }
    EXPECT_EQ(undefined, 2);
    // The codes run DUTY, CAPREF, DTMP, DTMP2, minus, times, DTMP, DTMP2, division, ALOG,
    // division, division, so ALOG is at position 10. At DTMP = 0 it gets 0/20 = 0. At DTMP = 20 it
    // gets 1 and returns 0, and the division at position 11 fails on that.
    EXPECT_EQ(lines[3], "   0  undefined: at RPN position 10 (code 12, function ALOG): logarithm of the value 0, "
                        "which is not above zero");
    EXPECT_EQ(lines[5], "  20  undefined: at RPN position 11 (code 23, division): division by zero");
}

TEST_F(Sweep, CsvAndJsonHoldTheSameTable) {
    std::vector<std::string> args = d1011;
    // Six points put the steps at 20, so both undefined points, 0 and 20, are still among them.
    args.back() = "DTMP=0:100:6";
    const ToolRun text = run_lib(args);
    args.push_back("--csv");
    const ToolRun csv = run_lib(args);
    // Replaces --csv rather than adding to it, so each run asks for one format.
    args.back() = "--json";
    const ToolRun json = run_lib(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(json.status, 0) << json.err;
    // An undefined point keeps its row with an empty value, and its reason is quoted because it
    // contains commas. At DTMP = 40 the value is 1e6/(50*20/ln 2) = 1000*ln 2, or 693.147.
    EXPECT_EQ(csv.out,
              "DTMP,D1011,undefined,limit\n"
              "0,,\"at RPN position 10 (code 12, function ALOG): logarithm of the value 0, which is not above zero\",\n"
              "20,,\"at RPN position 11 (code 23, division): division by zero\",\n"
              "40,693.1471805599454,,\n"
              "60,549.3061443340549,,\n"
              "80,462.09812037329687,,\n"
              "100,402.3594781085251,,\n");
    const Json doc = Json::parse(json.out);
    EXPECT_EQ(doc["equation"], "D1011");
    EXPECT_EQ(doc["name"], "EXCHANGER AREA");
    EXPECT_EQ(doc["sweep"], Json({{"name", "DTMP"}, {"from", 0}, {"to", 100}, {"steps", 6}}));
    EXPECT_EQ(doc["values"], Json({{"CAPREF", 50}, {"DTMP2", 20}, {"DUTY", 1e6}}));
    EXPECT_EQ(doc["undefined"], 2);
    const std::vector<std::string> rows = lines_of(csv.out);
    // The CSV has one heading row more than there are points, so point k belongs to row k + 1.
    ASSERT_EQ(doc["points"].size(), rows.size() - 1);
    for (std::size_t k = 0; k < doc["points"].size(); ++k) {
        const Json& p = doc["points"][k];
        const std::string value = p["value"].is_null() ? "" : libtool::number_text(p["value"].get<double>());
        // rfind with position 0 tests whether the row starts with the text. Writing the JSON
        // numbers through number_text compares them in the form the CSV uses, and a null value
        // stands for the empty field.
        EXPECT_EQ(rows[k + 1].rfind(libtool::number_text(p["at"].get<double>()) + "," + value + ",", 0), 0u)
            << rows[k + 1];
        // The reason is present exactly when the value is null.
        EXPECT_EQ(p.contains("undefined"), p["value"].is_null()) << rows[k + 1];
    }
    // The text table's values are the JSON's numbers as number_text writes
    // them: the last row, 402.3594781085251.
    EXPECT_NE(text.out.find(" 100   402.3594781085251\n"), std::string::npos) << text.out;
}

// Facts of an SVG file read by Python's XML parser, which refuses a
// document that is not well formed: the root, the texts by id, the counts
// of polylines and their points, circles and crosses, the tick labels, and
// the texts placed outside the picture.
std::string svg_facts(const std::string& path) {
    // ElementTree puts the namespace in front of each tag name, so every search needs the prefix
    // n; without it the counts would be zero even for a good chart.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "n = '{http://www.w3.org/2000/svg}'\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "print(root.tag == n + 'svg', root.get('width'), root.get('height'))\n"
        "for i in ('x-label', 'y-label', 'undefined-note'):\n"
        "    t = [e.text for e in root.iter(n + 'text') if e.get('id') == i]\n"
        "    print(i, t[0] if t else '-')\n"
        "print('polylines', [len(p.get('points').split()) for p in root.iter(n + 'polyline')])\n"
        "print('circles', len(list(root.iter(n + 'circle'))))\n"
        "print('crosses', len(list(root.iter(n + 'path'))))\n"
        "print('tick labels', [e.text for g in root.iter(n + 'g') if g.get('id') == 'tick-labels' for e in g])\n"
        "w, h = float(root.get('width')), float(root.get('height'))\n"
        "print('texts outside', [e.text for e in root.iter(n + 'text')\n"
        "      if not (0 <= float(e.get('x')) <= w and 0 <= float(e.get('y')) <= h)])\n";
    write_file("facts.py", script);
    std::string err;
    const std::string out_path = path + ".facts";
    // A parse error makes Python exit with a status other than 0. Its message is then returned in
    // place of the facts, so the failed comparison shows the cause. The path stands in single
    // quotes and so must not contain one.
    const int status = run_command("python3 facts.py '" + path + "' >'" + out_path + "'", &err);
    return status == 0 ? read_file(out_path) : "not well formed: " + err;
}

TEST_F(Sweep, TheChartIsWellFormedAndLeavesUndefinedPointsOut) {
    std::vector<std::string> args = d1011;
    args.insert(args.end(), {"--svg", "d1011.svg"});
    const ToolRun r = run_lib(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The table is printed as without --svg.
    EXPECT_EQ(r.out, run_lib(d1011).out);
    // DTMP 10 stands alone between two points without a value: a circle, no
    // line; 30 to 100 are one line.
    EXPECT_EQ(svg_facts("d1011.svg"),
              "True 720 450\n"
              "x-label DTMP\n"
              "y-label D1011\n"
              "undefined-note No value, not drawn: 2 of 11 points, at DTMP = 0, 20\n"
              "polylines [8]\n"
              "circles 9\n"
              "crosses 2\n"
              // The value axis reaches down to D1011's MIN=10, drawn as a line.
              "tick labels ['0', '20', '40', '60', '80', '100', '0', '200', '400', '600', '800', '1000', '1200', "
              "'1400']\n"
              "texts outside []\n");

    // Every point defined: no note; none defined: only the axes and the note.
    ASSERT_EQ(run_lib({"sweep", "D1000", "SPGR=0.8", "PRES=0:1:6", "--svg", "d1000.svg"}).status, 0);
    // The largest value is 1*2.31/0.8 = 2.8875, so the value axis ends at 3.
    EXPECT_EQ(svg_facts("d1000.svg"),
              "True 720 450\nx-label PRES\ny-label D1000\nundefined-note -\npolylines [6]\ncircles 6\ncrosses 0\n"
              "tick labels ['0', '0.2', '0.4', '0.6', '0.8', '1', '0', '0.5', '1', '1.5', '2', '2.5', '3']\n"
              "texts outside []\n");
    // Ticks a step of 1 apart, beside steps of 2.
    ASSERT_EQ(run_lib({"sweep", "D1000", "SPGR=0.8", "PRES=0:5:6", "--svg", "ones.svg"}).status, 0);
    // Here the top value is 5*2.31/0.8 = 14.4375, and steps of 2 carry the axis to 16.
    const std::string ones = svg_facts("ones.svg");
    EXPECT_NE(ones.find("tick labels ['0', '1', '2', '3', '4', '5', '0', '2', '4', '6', '8', '10', '12', '14', "
                        "'16']\n"),
              std::string::npos)
        << ones;
    // SPGR = -1 gives -2.31, a negative but defined value; only SPGR = 0 has none.
    ASSERT_EQ(run_lib({"sweep", "D1000", "PRES=1", "SPGR=-1:0:2", "--svg", "none.svg"}).status, 0);
    const std::string none = svg_facts("none.svg");
    EXPECT_NE(none.find("undefined-note No value, not drawn: 1 of 2 points, at SPGR = 0\n"), std::string::npos)
        << none;
    // No point with a value: the value axis from 0 to 1. A range an ulp
    // wide, on both axes: ticks that differ.
    struct Facts {
        std::vector<std::string> values;
        std::string part;  // of the chart's facts
    };
    // The second row stops after the ticks of the PRES axis, so the value axis is left open there.
    // Its two PRES values are neighbouring doubles, and labels with fewer digits would all read 1.
    const Facts charts[] = {
        {{"SPGR=0", "PRES=0:1:3"},
         "undefined-note No value, not drawn: 3 of 3 points, at PRES = 0, 0.5, 1\npolylines []\ncircles 0\n"
         "crosses 3\ntick labels ['0', '0.2', '0.4', '0.6', '0.8', '1', '0', '0.2', '0.4', '0.6', '0.8', '1']\n"},
        {{"SPGR=0.8", "PRES=1:1.0000000000000002:2"},
         "tick labels ['0.999999999999998', '0.999999999999999', '1', '1.000000000000001', '1.000000000000002', "},
    };
    for (const Facts& c : charts) {
        std::vector<std::string> words{"sweep", "D1000"};
        words.insert(words.end(), c.values.begin(), c.values.end());
        // Each round writes the same chart file again, so its facts must be read before the next
        // round.
        words.insert(words.end(), {"--svg", "chart.svg"});
        ASSERT_EQ(run_lib(words).status, 0) << c.values[1];
        const std::string facts = svg_facts("chart.svg");
        EXPECT_NE(facts.find(c.part), std::string::npos) << facts;
    }
}

TEST_F(Sweep, FlagsValuesOutsideTheLimitsInEveryFormat) {
    // D1000 is PRES*2.31/SPGR with MIN=1 MAX=5000.
    const std::vector<std::string> args = {"sweep", "D1000", "SPGR=1", "PRES=0:3000:4"};
    ToolRun r = run_lib(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // A value outside the limits is still printed and the run still succeeds; only a remark is
    // added. 0 lies below 1, and 3000*2.31 = 6930 lies above 5000, while 2310 and 4620 get no
    // remark.
    EXPECT_EQ(r.out,
              "D1000  PUMP HEAD FROM PRESSURE\n"
              "SPGR = 1\n"
              "PRES  D1000\n"
              "   0      0  below MIN=1\n"
              "1000   2310\n"
              "2000   4620\n"
              "3000   6930  above MAX=5000\n"
              "2 of 4 points outside the limits\n");
    std::vector<std::string> more = args;
    more.push_back("--csv");
    r = run_lib(more);
    EXPECT_EQ(r.out, "PRES,D1000,undefined,limit\n0,0,,below MIN=1\n1000,2310,,\n2000,4620,,\n3000,6930,,above MAX=5000\n");
    more.back() = "--json";
    const Json doc = Json::parse(run_lib(more).out);
    EXPECT_EQ(doc["minimum"], 1);
    EXPECT_EQ(doc["maximum"], 5000);
    EXPECT_EQ(doc["points"][0]["limit"], "below MIN=1");
    // A point inside the limits has a null limit in JSON, where the CSV leaves the field empty.
    EXPECT_EQ(doc["points"][1]["limit"], nullptr);
    EXPECT_EQ(doc["points"][3]["limit"], "above MAX=5000");
    // The chart: both limits as dashed lines with their labels, the unit
    // system in the title.
    more.back() = "--svg";
    // The file name must come directly after --svg, which has just replaced --json as the last
    // word.
    more.push_back("limits.svg");
    ASSERT_EQ(run_lib(more).status, 0);
    const std::string svg = read_file("limits.svg");
    EXPECT_NE(svg.find("<title>D1000  PUMP HEAD FROM PRESSURE  (I-P)</title>"), std::string::npos);
    const std::size_t limits = svg.find("<g id=\"limits\" stroke=\"#c0392b\" stroke-dasharray=\"6 4\">");
    ASSERT_NE(limits, std::string::npos) << svg;
    // Cuts out the limits group alone, so that lines drawn elsewhere in the chart are not counted
    // as limits.
    const std::string group = svg.substr(limits, svg.find("</g>", limits) - limits);
    int lines = 0;
    for (std::size_t at = group.find("<line"); at != std::string::npos; at = group.find("<line", at + 1)) ++lines;
    EXPECT_EQ(lines, 2) << group;
    EXPECT_NE(svg.find(">MIN=1</text>"), std::string::npos);
    EXPECT_NE(svg.find(">MAX=5000</text>"), std::string::npos);
    // A limit far from every value is named instead of squeezing the curve.
    ASSERT_EQ(run_lib({"sweep", "D1000", "SPGR=1", "PRES=1:2", "--svg", "far.svg"}).status, 0);
    EXPECT_NE(read_file("far.svg").find(">MAX=5000 off the chart</text>"), std::string::npos);
}

TEST_F(Sweep, LogScaleSignificantDigitsAndFluidPrefixesTakenAsAbsent) {
    ToolRun r = run_lib({"sweep", "D1000", "SPGR=0.7", "PRES=1:10000:5", "--log", "--precision", "3", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Five points from 1 to 10000 on a log scale fall on the powers of ten. 2.31/0.7 is 3.3, and
    // three significant digits hide any rounding in the last places. 3300 is within the limit of
    // 5000, and 33000 is not.
    EXPECT_EQ(r.out, "PRES,D1000,undefined,limit\n1,3.3,,\n10,33,,\n100,330,,\n1000,3300,,\n10000,33000,,above MAX=5000\n");
    ASSERT_EQ(run_lib({"sweep", "D1000", "SPGR=1", "PRES=1:1000:4", "--log", "--svg", "log.svg"}).status, 0);
    EXPECT_NE(svg_facts("log.svg").find("tick labels ['1', '10', '100', '1000', "), std::string::npos)
        << svg_facts("log.svg");
    // A range that starts at 0 has no logarithm there. It is refused as a usage error with status
    // 2, before any table is printed.
    r = run_lib({"sweep", "D1000", "SPGR=1", "PRES=0:1000", "--log"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "karvex-lib: --log needs a range over values above 0: PRES=0:1000\nTry 'karvex-lib --help'.\n");
    // D1013 has a fluid prefix: taken as absent on request, and said so in
    // every format.
    const std::vector<std::string> d1013 = {"sweep", "D1013", "DUTY=0:1000:2", "--fluid", "identity"};
    r = run_lib(d1013);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nfluid prefixes taken as absent (--fluid identity)\n"), std::string::npos) << r.out;
    std::vector<std::string> more = d1013;
    more.push_back("--csv");
    r = run_lib(more);
    // The fluid column appears at the end when the option is used; the other sweeps in these tests
    // have four columns.
    EXPECT_EQ(lines_of(r.out)[0], "DUTY,D1013,undefined,limit,fluid");
    // ",identity" is 9 characters long, so this compares the last field of the first point's row.
    EXPECT_EQ(lines_of(r.out)[1].substr(lines_of(r.out)[1].size() - 9), ",identity");
    more.back() = "--json";
    EXPECT_EQ(Json::parse(run_lib(more).out)["fluid"], "identity");
    more.back() = "--svg";
    more.push_back("fluid.svg");
    ASSERT_EQ(run_lib(more).status, 0);
    EXPECT_NE(read_file("fluid.svg").find("fluid prefixes taken as absent (--fluid identity)</text>"), std::string::npos);
}

TEST_F(Sweep, TwoRangesGiveAGridAndAFamilyOfCurves) {
    const std::vector<std::string> args = {"sweep", "D1000", "PRES=0:3000:4", "SPGR=0.5:1:3"};
    ToolRun r = run_lib(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The first range runs down the rows and the second across the columns. At PRES = 1000 and
    // SPGR = 0.5 the value is 2310/0.5 = 4620. Three values in the first row are below the
    // minimum, and two in the third and three in the fourth are above the maximum, which makes 8.
    EXPECT_EQ(r.out,
              "D1000  PUMP HEAD FROM PRESSURE\n"
              "PRES \\ SPGR      0.5    0.75       1\n"
              "          0      0 <     0 <     0 <\n"
              "       1000     4620    3080    2310\n"
              "       2000   9240 >  6160 >    4620\n"
              "       3000  13860 >  9240 >  6930 >\n"
              "8 of 12 points outside the limits (< below MIN=1, > above MAX=5000)\n");
    // CSV and JSON: one row or object for each pair, each what eval gives.
    std::vector<std::string> more = args;
    more.push_back("--csv");
    const std::vector<std::string> rows = lines_of(run_lib(more).out);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "PRES,SPGR,D1000,undefined,limit");
    // The second range changes fastest. After the heading, rows 1 to 3 have PRES 0, rows 4 to 6
    // have 1000 and rows 7 to 9 have 2000, so row 9 is the last SPGR, 1.
    EXPECT_EQ(rows[9], "2000,1,4620,,");
    more.back() = "--json";
    const Json doc = Json::parse(run_lib(more).out);
    EXPECT_EQ(doc["grid"], Json({{"name", "SPGR"}, {"from", 0.5}, {"to", 1}, {"steps", 3}}));
    ASSERT_EQ(doc["points"].size(), 12u);
    for (const Json& p : doc["points"]) {
        const ToolRun eval = run_lib({"eval", "D1000", "PRES=" + libtool::number_text(p["at"].get<double>()),
                                      "SPGR=" + libtool::number_text(p["by"].get<double>())});
        // Only the start of eval's line is compared, so text after the value does not matter.
        EXPECT_EQ(eval.out.rfind("D1000 = " + libtool::number_text(p["value"].get<double>()), 0), 0u) << eval.out;
    }
    // The chart: a curve and a legend entry for each SPGR; points without a
    // value named once for each place.
    ASSERT_EQ(run_lib({"sweep", "D1011", "DUTY=1e6", "DTMP2=20", "DTMP=0:100:6", "CAPREF=40:60:3", "--svg",
                       "family.svg"})
                  .status,
              0);
    const std::string svg = read_file("family.svg");
    for (const char* label : {">CAPREF = 40</text>", ">CAPREF = 50</text>", ">CAPREF = 60</text>"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_NE(svg.find("<g id=\"curve-3\""), std::string::npos);
    // Two DTMP values without a result on three curves give 6 of 18 points, yet the note names
    // each DTMP once.
    EXPECT_NE(svg_facts("family.svg").find("undefined-note No value, not drawn: 6 of 18 points, at DTMP = 0, 20\n"),
              std::string::npos);
    // What a grid refuses.
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // 200 by 51 is 10200 points, just over the limit of 10000, and 13 curves are one more than a
    // chart takes. The first two are usage errors with status 2 and the help hint; the curve limit
    // gives status 1 without it.
    const std::vector<Row> refused = {
        {{"sweep", "D1000", "PRES=0:1", "SPGR=1:2", "HEAD=3:4"}, 2,
         "karvex-lib: sweep takes at most two NAME=FROM:TO[:STEPS]: HEAD=3:4\nTry 'karvex-lib --help'.\n"},
        {{"sweep", "D1000", "PRES=0:1:200", "SPGR=1:2:51"}, 2,
         "karvex-lib: a grid of 200 by 51 points is more than 10000\nTry 'karvex-lib --help'.\n"},
        {{"sweep", "D1000", "PRES=0:1", "SPGR=1:2:13", "--svg", "many.svg"}, 1,
         "karvex-lib: --svg draws at most 12 curves; SPGR has 13 points\n"},
    };
    for (const Row& row : refused) {
        const ToolRun run = run_lib(row.args);
        EXPECT_EQ(run.status, row.status) << row.args[3];
        EXPECT_EQ(run.err, row.err) << row.args[3];
    }
}

TEST_F(Sweep, RefusesWhatItCannotEvaluateOrWrite) {
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // These commands are well formed, so they end with status 1 and no help hint. D1019 is named
    // by its record: record 1 is the control record and D1000 is record 2, so D1019 is record 2 +
    // 19 = 21.
    const std::vector<Row> rows = {
        {{"sweep", "D1013", "DUTY=0:1"},
         "karvex-lib: D1013 cannot be evaluated: it uses the fluid prefix STM: at RPN position 4, whose meaning "
         "belongs to the program that loads the library\n"},
        {{"sweep", "D1000", "PRES=0:1"}, "karvex-lib: D1000 cannot be evaluated: no value given for SPGR\n"},
        {{"sweep", "D1000", "SPGR=1", "HEAD=0:1"}, "karvex-lib: D1000 has no symbol HEAD\n"},
        {{"sweep", "D1019", "A=0:1"},
         "karvex-lib: no equation D1019 in KARVEXQN.RPN: record 21 is a not-used record\n"},
    };
    for (const Row& r : rows) {
        const ToolRun run = run_lib(r.args);
        // The failing row is named by its third word, the last one that every row has.
        EXPECT_EQ(run.status, 1) << r.args[2];
        EXPECT_EQ(run.err, r.err) << r.args[2];
    }
}

// A chart that cannot be written is a failure of status 2 with the
// system's reason; a chart file that is one of the inputs, by whatever
// name, is refused before anything is written.
TEST_F(Sweep, TheChartIsNeverWrittenOverAnInputNorReportedWhenUnwritten) {
    std::filesystem::create_directory("sub");
    // The target of a symbolic link is resolved from the folder holding the link, hence the "../".
    // The hard link has no path in common with KARVEXQN.CTX, so comparing names, even resolved
    // ones, would not find it.
    std::filesystem::create_symlink("../KARVEXQN.RPN", "sub/link.rpn");
    std::filesystem::create_hard_link("KARVEXQN.CTX", "copy.ctx");
    // Kept to show after every row that neither input has changed, whatever the exit status was.
    const std::string library = read_file("KARVEXQN.RPN");
    const std::string directory = read_file("KARVEXQN.CTX");
    struct Row {
        std::string chart;
        std::string err;
    };
    const std::vector<Row> rows = {
        {"KARVEXQN.RPN", "karvex-lib: --svg KARVEXQN.RPN is the library KARVEXQN.RPN, which is read\n"},
        {"./sub/../KARVEXQN.RPN",
         "karvex-lib: --svg ./sub/../KARVEXQN.RPN is the library KARVEXQN.RPN, which is read\n"},
        {"sub/link.rpn", "karvex-lib: --svg sub/link.rpn is the library KARVEXQN.RPN, which is read\n"},
        {"KARVEXQN.CTX", "karvex-lib: --svg KARVEXQN.CTX is the directory copy KARVEXQN.CTX of the library\n"},
        {"copy.ctx", "karvex-lib: --svg copy.ctx is the directory copy KARVEXQN.CTX of the library\n"},
        {"no/such/folder/a.svg", "karvex-lib: error writing no/such/folder/a.svg: No such file or directory\n"},
        {"/dev/full", "karvex-lib: error writing /dev/full: No space left on device\n"},
    };
    for (const Row& r : rows) {
        const ToolRun run = run_lib({"sweep", "D1000", "SPGR=1", "PRES=0:1", "--svg", r.chart});
        EXPECT_EQ(run.status, 2) << r.chart;
        EXPECT_EQ(run.err, r.err) << r.chart;
        // Tells the two kinds of failure apart by their message. A refused chart must leave the
        // output empty, because nothing has run yet. A failed write comes with the table already
        // printed. Both end with status 2.
        const bool refused = r.err.find(" is the ") != std::string::npos;
        EXPECT_EQ(run.out.empty(), refused) << r.chart;
        EXPECT_EQ(read_file("KARVEXQN.RPN"), library) << r.chart;
        EXPECT_EQ(read_file("KARVEXQN.CTX"), directory) << r.chart;
    }
    // The device must still be there after the failed write, neither removed nor replaced by an
    // ordinary file.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    // With --library the inputs are the files it names.
    std::filesystem::rename("KARVEXQN.RPN", "sub/KARVEXQN.RPN");
    // The library has moved to sub, so a roundabout path to it is refused there as well.
    EXPECT_EQ(run_lib({"sweep", "D1000", "SPGR=1", "PRES=0:1", "--library", "sub/KARVEXQN.RPN", "--svg",
                       "./sub/../sub/KARVEXQN.RPN"}).status,
              2);
    // With the library in sub, the KARVEXQN.CTX of the working folder is no longer its directory
    // copy, so the chart may replace it.
    EXPECT_EQ(run_lib({"sweep", "D1000", "SPGR=1", "PRES=0:1", "--library", "sub/KARVEXQN.RPN", "--svg",
                       "KARVEXQN.CTX"}).status,
              0);
}

TEST(SweepAt, EvenStepsFromEndToEndAtRoundValues) {
    struct Row {
        libtool::Range range;
        std::vector<std::string> points;   // as number_text writes them
    };
    // Inner points are rounded to short values while both ends stay exactly as given: 0.1 to
    // 0.30000000000000004 in three points has 0.2 in the middle and keeps its long end. A range
    // may also run downwards, as 1 to -1 does.
    const std::vector<Row> rows = {
        {{"X", 0, 100, 11}, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
        {{"X", 0, 0.3, 4}, {"0", "0.1", "0.2", "0.3"}},
        {{"X", 1, -1, 5}, {"1", "0.5", "0", "-0.5", "-1"}},
        {{"X", 0.1, 0.30000000000000004, 3}, {"0.1", "0.2", "0.30000000000000004"}},
        // A range too narrow for 15 digits keeps its even steps.
        {{"X", 1, 1.000000000000001, 3}, {"1", "1.0000000000000004", "1.000000000000001"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> points;
        // k runs from 0 to steps - 1, so a range of 11 points has 10 intervals and the last k
        // gives the end itself.
        for (int k = 0; k < r.range.steps; ++k) points.push_back(libtool::number_text(libtool::sweep_at(r.range, k)));
        EXPECT_EQ(points, r.points) << r.range.from << ":" << r.range.to;
    }
}

TEST(NiceAxis, EndsAndTicksOnRoundValues) {
    struct Row {
        double lo;
        double hi;
        std::vector<std::string> ticks;   // as number_text writes them
    };
    // Equal ends are widened so that an axis exists: 0 to 0 becomes -1 to 1. Ends in reverse order
    // give the same axis as in rising order. From -1e308 to 1e308 the plain difference is 2e308,
    // beyond the largest double, yet the ticks must stay finite.
    const std::vector<Row> rows = {
        {0, 100, {"0", "20", "40", "60", "80", "100"}},
        {402.36, 1386.29, {"400", "600", "800", "1000", "1200", "1400"}},
        {0, 1, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {-0.003, 0.0071, {"-0.004", "-0.002", "0", "0.002", "0.004", "0.006", "0.008"}},
        {1e6, 1e6, {"9e+05", "950000", "1e+06", "1050000", "1100000"}},
        {0, 0, {"-1", "-0.5", "0", "0.5", "1"}},
        {100, 0, {"0", "20", "40", "60", "80", "100"}},
        {-1e308, 1e308, {"-1e+308", "-5e+307", "0", "5e+307", "1e+308"}},
        // Ranges one and a few doubles wide: ticks that differ, round at the
        // doubles' own steps.
        {1, 1.0000000000000002,
         {"0.999999999999998", "0.999999999999999", "1", "1.000000000000001", "1.000000000000002"}},
        {2.8874999999999997, 2.8875000000000024,
         {"2.887499999999997", "2.887499999999998", "2.887499999999999", "2.8875", "2.887500000000001",
          "2.887500000000002", "2.887500000000003", "2.887500000000004", "2.887500000000005"}},
    };
    for (const Row& r : rows) {
        const libtool::Axis a = libtool::nice_axis(r.lo, r.hi);
        std::vector<std::string> ticks;
        for (double t : a.ticks) ticks.push_back(libtool::number_text(t));
        EXPECT_EQ(ticks, r.ticks) << r.lo << " " << r.hi;
        // The axis must end exactly on its outer ticks and also cover the range: 402.36 to 1386.29
        // gets 400 to 1400. The min and max below allow for rows whose ends are reversed.
        EXPECT_EQ(a.lo, a.ticks.front()) << r.lo << " " << r.hi;
        EXPECT_EQ(a.hi, a.ticks.back()) << r.lo << " " << r.hi;
        EXPECT_LE(a.lo, std::min(r.lo, r.hi));
        EXPECT_GE(a.hi, std::max(r.lo, r.hi));
    }
    // Ranges from none to a few thousand doubles wide, at every magnitude:
    // ticks that rise, and no more of them than a chart has room for.
    std::mt19937_64 random(20261225u);
    for (int round = 0; round < 20000; ++round) {
        // The factor lies from -0.5 up to just below 0.5 and the exponent from -1000 to 999, so
        // starts of both signs, tiny and huge, come up.
        const double lo = std::ldexp(static_cast<double>(random() % 1000000) / 1000000 - 0.5,
                                     static_cast<int>(random() % 2000) - 1000);
        double hi = lo;
        // Moves hi up one double at a time, at most 39 steps in odd rounds and 3999 in even ones.
        // Zero steps leave hi equal to lo. Counting in doubles keeps the range equally narrow at
        // every magnitude, where a fixed width could vanish in rounding.
        for (std::uint64_t k = random() % (round % 2 ? 40 : 4000); k > 0; --k) hi = std::nextafter(hi, DBL_MAX);
        const libtool::Axis a = libtool::nice_axis(lo, hi);
        ASSERT_GE(a.ticks.size(), 2u) << lo << " " << hi;
        ASSERT_LE(a.ticks.size(), 11u) << lo << " " << hi;
        // Strictly rising is the point here: if a step were smaller than the gap between doubles,
        // neighbouring ticks would round to the same value.
        for (std::size_t i = 1; i < a.ticks.size(); ++i) ASSERT_LT(a.ticks[i - 1], a.ticks[i]) << lo << " " << hi;
    }
}

}  // namespace
}  // namespace karvex::test
