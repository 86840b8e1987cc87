// The language server's lint after a change walks only what the change
// touched: its findings must be those of a lint of the whole new text, in
// the same order, every field alike. Random edits of generated sources,
// each checked against a fresh lint of the same text.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "karvex_lint/lsp/incremental.hpp"
#include "karvex_lint/source_walk.hpp"

namespace karvex::lint::lsp {
namespace {

// Every field the server keeps of a finding, one line of text each.
std::string shown(const std::vector<Diagnostic>& found) {
    std::ostringstream out;
    for (const Diagnostic& d : found) {
        out << d.line << ':' << d.column << ' ' << static_cast<int>(d.severity) << ' ' << d.kind << ' ' << d.message
            << " stops=" << d.compiler_stops << " related=" << d.related_line << " equation=" << d.equation;
        for (const Note& n : d.notes) out << " | note " << n.line << ':' << n.column << ' ' << n.message;
        for (const Fix& f : d.fixes) {
            out << " | fix " << f.description << ' ' << f.keeps_codes << f.intent;
            for (const TextEdit& e : f.edits)
                out << " [" << e.line << ':' << e.column << '-' << e.end_column << ' ' << e.text << ']';
        }
        out << '\n';
    }
    return out.str();
}

// The reference: a lint of the whole text, the fields the server keeps.
class Whole : public DiagnosticSink {
public:
    std::vector<Diagnostic> found;
    void diagnostic(const std::string&, const Diagnostic& d) override {
        Diagnostic kept = d;
        kept.card.clear();
        kept.end_column = Diagnostic{}.end_column;
        kept.equation.clear();
        found.push_back(std::move(kept));
    }
};

std::string whole_lint(const std::string& text) {
    Whole w;
    lint_text(text, "file:///t.dat", LintOptions(), w);
    return shown(w.found);
}

// A card of a source that crosses equations now and then: few numbers (so
// duplicates come), cards out of sequence, suppressions, blank lines,
// errors that stop the compiler, continuation cards, unknown names.
std::string random_card(std::mt19937& rng) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string number = std::to_string(1000 + pick(12));
    const char* classes = "DDDL";
    const std::string id = std::string(1, classes[pick(4)]) + number;
    static const char* statements[] = {"PRES*2.31/SPGR", "A-B+C*D/E**2",       "X/Y/Z*W",  "FLOWRATE*HEAD/(367*EFF",
                                       "2**3**2-A/B*C",  "SQRT(A)+UNKNOWN1*Q", "A*(B+C))", "0.7854*D**2*H",
                                       "-A**2+B-C-D",    "LOG(X)*Y/Z-W*V/U"};
    static const char* headers[] = {" PUMP HEAD  I-P MIN=1 MAX=5000",
                                    " POWER  METRIC",
                                    " NO UNIT",
                                    " TANK  metric MAX=12",
                                    " LINE  I-P MIN=3",
                                    "",
                                    " NAME  I-P MAX=1E5"};
    switch (pick(14)) {
        case 0:
        case 1:
        case 2: return id + "D" + headers[pick(7)];
        case 3:
        case 4:
        case 5:
        case 6: return id + "E " + statements[pick(10)];
        case 7: return id + "F *B+C";
        case 8: return "* a comment card";
        case 9: return "*LINT ALLOW binding";
        case 10: return "*LINT ALLOW duplicate,NOSUCH";
        case 11: return pick(3) == 0 ? "" : id + "X junk";
        case 12: return id + "E A+B" + std::string(60, ' ') + "C*D/E";
        default: return id + "D EQUATION " + number + " I-P";
    }
}

// A source of whole equations mostly, then cards at random.
std::vector<std::string> random_source(std::mt19937& rng, int cards) {
    std::vector<std::string> lines;
    for (int k = 0; static_cast<int>(lines.size()) < cards; ++k) {
        if (rng() % 4 != 0) {
            const std::string id = std::string(1, "DL"[rng() % 2]) + std::to_string(1000 + k % 40);
            lines.push_back(id + "D EQUATION " + std::to_string(k) + "  I-P");
            lines.push_back(id + "E A*B/C-D**2");
        } else {
            lines.push_back(random_card(rng));
        }
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines, bool last_newline) {
    std::string t;
    for (std::size_t i = 0; i < lines.size(); ++i) t += lines[i] + (i + 1 < lines.size() || last_newline ? "\n" : "");
    return t;
}

// One edit at random: a card replaced, put in, taken out, a character of a
// card changed, a run of cards replaced, or a header card put in.
void random_edit(std::mt19937& rng, std::vector<std::string>& lines) {
    const auto at = [&] { return lines.empty() ? 0 : static_cast<std::size_t>(rng() % lines.size()); };
    switch (rng() % 6) {
        case 0:
            if (!lines.empty()) lines[at()] = random_card(rng);
            break;
        case 1: {
            const std::size_t i = at();
            lines.insert(lines.begin() + static_cast<long>(i), random_card(rng));
            break;
        }
        case 2:
            if (!lines.empty()) lines.erase(lines.begin() + static_cast<long>(at()));
            break;
        case 3: {
            if (lines.empty()) break;
            std::string& l = lines[at()];
            const std::size_t c = l.empty() ? 0 : rng() % l.size();
            if (l.empty())
                l = "X";
            else
                l[c] = " 0123DEFLX*+()"[rng() % 14];
            break;
        }
        case 4: {
            const std::size_t i = at();
            const std::size_t n = std::min<std::size_t>(lines.size() - i, rng() % 6);
            lines.erase(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i + n));
            for (std::size_t k = 0; k < rng() % 6; ++k)
                lines.insert(lines.begin() + static_cast<long>(i), random_card(rng));
            break;
        }
        default: {
            const std::size_t i = at();
            lines.insert(lines.begin() + static_cast<long>(i),
                         "D" + std::to_string(1000 + rng() % 40) + "D ADDED  I-P");
            break;
        }
    }
}

// A change inside one equation of a long text walks again the equations
// around it only, not the text after it: the state at the next saved point
// past the change (equations never seen in either walk too) is the old one.
TEST(LspIncrementalLint, AChangeInOneEquationWalksOnlyTheEquationsAroundIt) {
    std::vector<std::string> lines;
    for (int k = 0; k < 300; ++k) {
        lines.push_back("D" + std::to_string(1000 + k) + "D EQUATION  I-P");
        lines.push_back("D" + std::to_string(1000 + k) + "E A*B/C-D**2");
    }
    IncrementalLint lint(8);
    lint.lint(joined(lines, true), "file:///t.dat");
    lines[3] = "D1001E A*B/C-D**3";
    const std::string text = joined(lines, true);
    EXPECT_EQ(shown(lint.lint(text, "file:///t.dat")), whole_lint(text));
    EXPECT_LT(lint.walked_lines(), 30);
}

TEST(LspIncrementalLint, FindsWhatAWholeLintOfTheNewTextFinds) {
    // Points close together, so that sources of a few hundred cards have
    // many of them; and one source with the server's own spacing.
    struct Case {
        unsigned seed;
        int cards;
        long spacing;
        int edits;
    };
    const Case cases[] = {{1, 300, 8, 150}, {2, 300, 1, 150}, {3, 120, 16, 150}, {4, 2000, 512, 40}, {5, 600, 32, 150}};
    long walked_less = 0;
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        std::vector<std::string> lines = random_source(rng, c.cards);
        IncrementalLint lint(c.spacing);
        for (int e = 0; e <= c.edits; ++e) {
            if (e > 0) {
                const int edits = 1 + static_cast<int>(rng() % 3);  // several changes before one lint, at times
                for (int k = 0; k < edits; ++k) random_edit(rng, lines);
            }
            const std::string text = joined(lines, rng() % 8 != 0);
            const std::string expected = whole_lint(text);
            const std::string got = shown(lint.lint(text, "file:///t.dat"));
            ASSERT_EQ(got, expected) << "seed " << c.seed << ", after " << e << " edits, text:\n" << text;
            if (e > 0 && lint.walked_lines() < static_cast<long>(lines.size()) / 2) ++walked_less;
        }
    }
    // Many changes walk less than half the text (a lint of the whole text
    // after each would walk none so).
    EXPECT_GT(walked_less, 100);
}

}  // namespace
}  // namespace karvex::lint::lsp
