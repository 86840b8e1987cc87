#include "karvex_lint/lsp/incremental.hpp"

#include <algorithm>
#include <cstring>

namespace karvex::lint::lsp {

namespace {

// The findings kept for the protocol: every field but the card.
class Collector : public DiagnosticSink {
public:
    explicit Collector(std::vector<Diagnostic>& found) : found_(found) {}
    void diagnostic(const std::string&, const Diagnostic& d) override {
        Diagnostic& kept = found_.emplace_back();
        kept.line = d.line;
        kept.column = d.column;
        kept.severity = d.severity;
        kept.kind = d.kind;
        kept.message = d.message;
        kept.compiler_stops = d.compiler_stops;
        kept.related_line = d.related_line;
        kept.notes = d.notes;
        kept.fixes = d.fixes;
    }

private:
    std::vector<Diagnostic>& found_;
};

// The line ends of a piece of text.
long newlines(std::string_view s) {
    long n = 0;
    for (const char *at = s.data(), *end = s.data() + s.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr; ++at)
        ++n;
    return n;
}

// How many bytes two texts share at their start: compared a block at a
// time, then byte by byte in the first block that differs.
std::size_t same_start_of(std::string_view a, std::string_view b) {
    constexpr std::size_t block = 4096;
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + block <= shorter && std::memcmp(a.data() + at, b.data() + at, block) == 0) at += block;
    while (at < shorter && a[at] == b[at]) ++at;
    return at;
}

// How many bytes two texts share at their end, at most `most`.
std::size_t same_end_of(std::string_view a, std::string_view b, std::size_t most) {
    constexpr std::size_t block = 4096;
    std::size_t n = 0;
    while (n + block <= most &&
           std::memcmp(a.data() + a.size() - n - block, b.data() + b.size() - n - block, block) == 0)
        n += block;
    while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

// Where an edit changed the text, as a map of the old lines: the common
// start and end of the two texts left as they are.
LineMap change_between(std::string_view before, std::string_view now) {
    const std::size_t same_start = same_start_of(before, now);
    const std::size_t same_end = same_end_of(before, now, std::min(before.size(), now.size()) - same_start);
    const long start_lines = newlines(before.substr(0, same_start));
    const long old_middle = newlines(before.substr(same_start, before.size() - same_end - same_start));
    const long new_middle = newlines(now.substr(same_start, now.size() - same_end - same_start));
    LineMap map;
    // The line of the first changed byte; every line before it ends before it.
    map.first = start_lines + 1;
    // The first old line that starts after a line end in the common end.
    map.after = start_lines + old_middle + 2;
    map.shift = new_middle - old_middle;
    return map;
}

// Whether line `line` (from 1) of the text, and every line after it, could
// be no header card of an equation of `lines`: the first line from there
// that could be, 0 when none. A header card is D in column 6 and not * in
// column 1; one whose columns 2-5 are four digits of a number not among
// them is not of those.
long next_header_of(std::string_view text, long line, const std::vector<EquationLine>& lines) {
    std::size_t at = 0;
    for (long n = 1; n < line && at < text.size(); ++n) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    for (long n = line; at < text.size(); ++n) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view l = text.substr(at, end - at);
        at = end + 1;
        if (l.size() < 6 || l[5] != 'D' || l[0] == '*') continue;
        const std::string_view digits = l.substr(1, 4);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) return n;
        long number = 0;
        for (const char c : digits) number = number * 10 + (c - '0');
        for (const EquationLine& e : lines) {
            if (e.number == number) return n;
        }
    }
    return 0;
}

// The walk of a changed text from a saved point: it saves points of its
// own, and stops at the first old point past the change whose state is
// its own. Where it meets one whose state differs from its own only in the
// lines of the latest header cards of a few equations, the old walk's
// findings hold up to the next header card of one of them: it goes on from
// the last old point before that card, that point's state given those
// lines.
class Watcher : public PointWatcher {
public:
    // The old points from `old_first` on may be met.
    Watcher(std::string_view text, std::vector<Diagnostic>& found, std::size_t old_first,
            const std::vector<std::shared_ptr<SavedWalk>>* old_saved, const std::vector<long>* old_lines,
            const std::vector<std::size_t>* old_counts, std::vector<Diagnostic>* old_found, LineMap map, long spacing,
            long last_saved)
        : text_(text),
          found_(found),
          old_lines_(old_lines),
          old_counts_(old_counts),
          old_found_(old_found),
          old_saved_(old_saved),
          old_first_(old_first),
          map_(map),
          spacing_(spacing),
          last_saved_(last_saved) {}

    // The old point to go on from, 0 when none (an index + 1).
    std::size_t go_on_from = 0;

    struct New {
        long line;
        std::size_t found;
        std::shared_ptr<SavedWalk> saved;
    };
    std::vector<New> points;
    std::size_t met = 0;  // the old point the walk met, 0 when none (an index + 1)

    bool at(const WalkPoint& here) override {
        const long line = here.line();
        if (old_lines_ != nullptr && line >= map_.after + map_.shift) {
            const long old_line = line - map_.shift;
            const auto it =
                std::lower_bound(old_lines_->begin() + static_cast<long>(old_first_), old_lines_->end(), old_line);
            if (it != old_lines_->end() && *it == old_line) {
                const auto j = static_cast<std::size_t>(it - old_lines_->begin());
                std::vector<EquationLine> differing;
                if (here.goes_on_as(*(*old_saved_)[j], map_, &differing)) {
                    if (differing.empty()) {
                        met = j + 1;
                        return false;
                    }
                    if (skip(j, differing)) return false;
                }
            }
        }
        if (line >= last_saved_ + spacing_) {
            points.push_back({line, found_.size(), here.save()});
            last_saved_ = line;
        }
        return true;
    }

private:
    // From old point j (met) to the last old point k before the next header
    // card of the differing equations: the old findings between them and
    // the old points, moved and given those lines; false when k is j.
    bool skip(std::size_t j, const std::vector<EquationLine>& differing) {
        const long next = next_header_of(text_, map_(old_lines_->at(j)) + 1, differing);
        std::size_t k = j;
        while (k + 1 < old_lines_->size() && (next == 0 || map_((*old_lines_)[k + 1]) < next)) ++k;
        if (k == j) return false;
        const std::size_t base = found_.size();
        for (std::size_t i = (*old_counts_)[j]; i < (*old_counts_)[k]; ++i) {
            // Taken: the old findings met later are after these.
            found_.push_back(std::move((*old_found_)[i]));
            if (map_.shift != 0) move_lines(found_.back(), map_);
        }
        for (std::size_t i = j; i <= k; ++i) {
            SavedWalk& saved = *(*old_saved_)[i];
            if (map_.shift != 0) move_lines(saved, map_);
            set_lines(saved, differing);
            points.push_back({map_((*old_lines_)[i]), base + (*old_counts_)[i] - (*old_counts_)[j], (*old_saved_)[i]});
        }
        last_saved_ = points.back().line;
        old_first_ = k + 1;
        go_on_from = k + 1;
        return true;
    }

    std::string_view text_;
    std::vector<Diagnostic>& found_;
    const std::vector<long>* old_lines_;
    const std::vector<std::size_t>* old_counts_;
    std::vector<Diagnostic>* old_found_;
    const std::vector<std::shared_ptr<SavedWalk>>* old_saved_;
    std::size_t old_first_;
    LineMap map_;
    long spacing_;  // the lines between two saved points at least
    long last_saved_;
};

}  // namespace

const std::vector<Diagnostic>& IncrementalLint::lint(std::string_view text, const std::string& uri) {
    if (linted_ && uri == uri_ && text == text_) {
        walked_lines_ = 0;
        return found_;
    }
    const LintOptions options;
    if (!linted_ || uri != uri_) {
        // The whole text, its points saved.
        found_.clear();
        points_.clear();
        Collector sink(found_);
        Watcher w(text, found_, 0, nullptr, nullptr, nullptr, nullptr, LineMap{}, spacing_, 0);
        lint_text_on(text, uri, options, sink, nullptr, w);
        for (auto& p : w.points) points_.push_back({p.line, p.found, std::move(p.saved)});
        linted_ = true;
        uri_ = uri;
        text_.assign(text);
        walked_lines_ = newlines(text) + 1;
        return found_;
    }
    const LineMap map = change_between(text_, text);
    // The last saved point before the first changed line: its lines are
    // the new text's.
    std::size_t from = 0;  // the points kept, before the change
    while (from < points_.size() && points_[from].line < map.first) ++from;
    const Point* start = from == 0 ? nullptr : &points_[from - 1];
    const std::size_t kept = start == nullptr ? 0 : start->found;

    std::vector<Diagnostic> found;
    found.reserve(found_.size() + 16);
    std::move(found_.begin(), found_.begin() + static_cast<long>(kept), std::back_inserter(found));
    std::vector<long> old_lines;
    std::vector<std::size_t> old_counts;
    std::vector<std::shared_ptr<SavedWalk>> old_saved;
    for (Point& p : points_) {
        old_lines.push_back(p.line);
        old_counts.push_back(p.found);
        old_saved.push_back(p.saved);
    }
    Collector sink(found);
    Watcher w(text, found, from, &old_saved, &old_lines, &old_counts, &found_, map, spacing_,
              start == nullptr ? 0 : start->line);
    lint_text_on(text, uri, options, sink, start == nullptr ? nullptr : start->saved.get(), w);
    while (w.go_on_from > 0) {
        const std::size_t k = w.go_on_from - 1;
        w.go_on_from = 0;
        lint_text_on(text, uri, options, sink, old_saved[k].get(), w);
    }
    const long walked_to = w.met > 0 ? map(old_lines[w.met - 1]) : newlines(text) + 1;
    walked_lines_ = walked_to - (start == nullptr ? 0 : start->line);

    std::vector<Point> points(std::make_move_iterator(points_.begin()),
                              std::make_move_iterator(points_.begin() + static_cast<long>(from)));
    for (auto& p : w.points) points.push_back({p.line, p.found, std::move(p.saved)});
    if (w.met > 0) {
        // From the point met on, the old walk's findings and points, moved.
        const std::size_t j = w.met - 1;
        const std::size_t old_at = old_counts[j];
        const std::size_t new_at = found.size();
        const bool moves = map.shift != 0;
        for (std::size_t i = old_at; i < found_.size(); ++i) {
            found.push_back(std::move(found_[i]));
            if (moves) move_lines(found.back(), map);
        }
        for (std::size_t k = j; k < points_.size(); ++k) {
            Point& p = points_[k];
            if (moves) {
                // A saved walk may be shared with no one else: it is moved in place.
                move_lines(*p.saved, map);
                p.line = map(p.line);
            }
            p.found = p.found - old_at + new_at;
            points.push_back(std::move(p));
        }
    }
    found_ = std::move(found);
    points_ = std::move(points);
    text_.assign(text);
    return found_;
}

}  // namespace karvex::lint::lsp
