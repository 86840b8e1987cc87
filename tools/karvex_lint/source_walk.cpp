#include "karvex_lint/source_walk.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>
#include <optional>
#include <vector>

#include "expr/compile_statement.hpp"
#include "expr/expr_messages.hpp"
#include "expr/token_codes.hpp"
#include "karvex_lint/binding.hpp"
#include "karvex_lint/card_checks.hpp"
#include "karvex_lint/error_notes.hpp"
#include "karvex_lint/header_checks.hpp"
#include "karvex_lint/suggest.hpp"
#include "io/file_layer.hpp"
#include "io/reporter.hpp"
#include "library/emit_equation.hpp"
#include "library/number_book.hpp"
#include "library/records.hpp"
#include "source/card.hpp"
#include "source/card_rules.hpp"
#include "source/card_walk.hpp"
#include "source/card_state.hpp"
#include "source/header_card.hpp"
#include "text/fixed.hpp"

namespace karvex::lint {

namespace {

constexpr int source_unit = 8;

// What the compiler's code reported during one call: the message as the
// report would hold it (80 columns), its kind and where it stands.
struct Message {
    bool error;
    std::string line;
    MessageKind kind;
    int column;    // card column, 0 when none
    int position;  // statement position, 0 when none
    std::string name;  // the symbol of an unknown-symbol note
};

class MessageLog : public Reporter {
public:
    std::vector<Message> messages;
    void write_note(std::string_view line) override { write_note_at(line, {}); }
    void write_error(std::string_view line) override { write_error_at(line, {}); }
    void write_note_at(std::string_view line, const MessageSite& site) override { add(false, line, site); }
    void write_error_at(std::string_view line, const MessageSite& site) override { add(true, line, site); }

private:
    void add(bool error, std::string_view line, const MessageSite& site) {
        messages.push_back(
            {error, message_line(line).str(), site.kind, site.column, site.position, std::string(site.name)});
    }
};

// The text of a message without its leading and trailing blanks (a NUL
// or any other character of a card it shows stays).
std::string trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}

// The lines a duplicate warning names, in its message.
std::string twice_lines(long earlier, long later) {
    return "on lines " + std::to_string(earlier) + " and " + std::to_string(later);
}
std::string before_line(long earlier) { return "(the one before is on line " + std::to_string(earlier) + ")"; }

// A card read, remembered for as long as a diagnostic may name it: kept as
// the card is, as every card is remembered and few are named.
struct SeenCard {
    long line = 0;  // 0: no card
    Card card;
};

// The note of what to do about a message, none where it says enough.
std::vector<Note> notes_of(MessageKind kind) {
    std::string note = what_to_do(kind);
    if (note.empty()) return {};
    return {Note{std::move(note)}};
}

// The column after the last character of the card that is not a blank, in
// columns 8-80: where a missing keyword would go.
int after_text(const Card& card) {
    const std::size_t last = card.view().find_last_not_of(' ');
    const int after = last == std::string_view::npos ? 1 : static_cast<int>(last) + 2;
    return std::min(std::max(after, text_column), card_columns);
}

// Where the walk takes the source's lines from: a file through the file
// layer, or a text in memory read by the same rule.
class SourceLines {
public:
    virtual ~SourceLines() = default;
    virtual ReadResult read_line(std::string& line, int& code, LineRest& rest) = 0;
};

class FileLines : public SourceLines {
public:
    // Read only, and through a link: the lint never writes the source.
    int open(const std::string& path) {
        return files_.open(source_unit, path, OpenStatus::old_file, Organisation::sequential, 0,
                           Access::read_via_link);
    }
    ~FileLines() override { files_.close(source_unit, Disposition::keep); }
    ReadResult read_line(std::string& line, int& code, LineRest& rest) override {
        return files_.read_line(source_unit, line, code, rest);
    }

private:
    FileLayer files_;
};

class TextLines : public SourceLines {
public:
    explicit TextLines(std::string_view text, std::size_t from = 0) : text_(text), at_(from) {}
    ReadResult read_line(std::string& line, int& code, LineRest& rest) override {
        code = 0;
        return read_text_line(text_, at_, line, rest) ? ReadResult::ok : ReadResult::end;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The lint's work on each card of the card loop's road (walk_cards): the
// compiler's own card rules, header parser, expression compiler and checks
// of emission, their messages turned into diagnostics, and the lint's own
// checks beside them. After a stop the road takes up again at the next
// header card.
// A room a copy of the walk starts afresh: what it holds lasts one card.
template <class T>
struct Scratch {
    T room;
    Scratch() = default;
    Scratch(const Scratch&) : room() {}
    Scratch& operator=(const Scratch&) = delete;
};

// Whether a line of the walk now is the line `before` of the saved walk,
// mapped (0, no line, in both, or a line that maps to it).
bool same_line(long now, long before, const LineMap& map) {
    return before == 0 ? now == 0 : map(before) != 0 && map(before) == now;
}

class Walk : public WalkPoint {
public:
    static constexpr bool resumes_after_stop = true;

    Walk(const std::string& path, const LintOptions& options, DiagnosticSink& sink, SourceLines& lines)
        : path_(&path), options_(&options), sink_(&sink), lines_(&lines) {}
    Walk(const Walk&) = default;
    Walk& operator=(const Walk&) = delete;

    // A copy of a saved walk going on over `lines` (the lines after its
    // point), into `sink`, with its own counts from zero.
    void go_on_over(const std::string& path, const LintOptions& options, DiagnosticSink& sink, SourceLines& lines,
                    PointWatcher* watcher) {
        path_ = &path;
        options_ = &options;
        sink_ = &sink;
        lines_ = &lines;
        watcher_ = watcher;
        result_ = FileResult{};
    }

    FileResult run() {
        // How the walk ended is in the result: a failed read, or the end.
        static_cast<void>(walk_cards(*this));
        return result_;
    }

    CardState& cards() { return cs_; }

    // ---- A point between equations ----

    long line() const override { return line_number_; }
    std::shared_ptr<SavedWalk> save() const override;

    // Everything of the walk that a later card reads before it sets it
    // again: the card loop's identification, the header, the numbers and
    // lines of the equations seen, the library's size so far and the
    // suppressions of the current equation.
    bool goes_on_as(const SavedWalk& saved, const LineMap& map, std::vector<EquationLine>* differing) const override;

    void set_lines(const std::vector<EquationLine>& lines) {
        for (const EquationLine& e : lines) {
            (e.equation_class == 'D' ? d_lines_ : l_lines_)[static_cast<std::size_t>(e.number)] = e.line;
        }
    }

    void move_lines(const LineMap& map) {
        const auto moved = [&](long& line) { line = map(line); };
        moved(line_number_);
        moved(header_card_.line);
        moved(expression_card_.line);
        moved(continuation_card_.line);
        for (long& l : d_lines_) moved(l);
        for (long& l : l_lines_) moved(l);
        for (Allowed& a : active_) {
            moved(a.card.line);
            moved(a.suppression.line);
        }
    }

    bool goes_on_as(const Walk& o, const LineMap& map, std::vector<EquationLine>* differing) const {
        if (!same_line(line_number_, o.line_number_, map) || !same_line(header_card_.line, o.header_card_.line, map))
            return false;
        if (cs_.saved_id != o.cs_.saved_id || cs_.header_seen != o.cs_.header_seen || cs_.card != o.cs_.card) return false;
        const HeaderFields& f = header_.fields;
        const HeaderFields& g = o.header_.fields;
        if (header_.equation_class != o.header_.equation_class || header_.equation_number != o.header_.equation_number ||
            f.name != g.name || f.unit_flag != g.unit_flag || f.min_flag != g.min_flag || f.min_text != g.min_text ||
            f.max_flag != g.max_flag || f.max_text != g.max_text)
            return false;
        if (columns_.unit != o.columns_.unit || columns_.minimum != o.columns_.minimum ||
            columns_.maximum != o.columns_.maximum || columns_.name_last != o.columns_.name_last)
            return false;
        if (numbers_.highest_d != o.numbers_.highest_d || numbers_.highest_l != o.numbers_.highest_l ||
            body_offset_ != o.body_offset_ || expressions_of_header_ != o.expressions_of_header_ ||
            equation_ != o.equation_ || end_column_ != o.end_column_ || column_80_.has_value() ||
            o.column_80_.has_value() || !pending_.empty() || !o.pending_.empty() || active_.size() != o.active_.size())
            return false;
        for (std::size_t i = 0; i < active_.size(); ++i) {
            const Allowed& a = active_[i];
            const Allowed& b = o.active_[i];
            if (!same_line(a.card.line, b.card.line, map) || a.card.card != b.card.card ||
                !same_line(a.suppression.line, b.suppression.line, map) ||
                a.suppression.equation != b.suppression.equation || a.suppression.kinds != b.suppression.kinds ||
                a.suppression.suppressed != b.suppression.suppressed)
                return false;
        }
        constexpr std::size_t few = 16;
        for (std::size_t n = 0; n < d_lines_.size(); ++n) {
            for (const char c : {'D', 'L'}) {
                const long now = (c == 'D' ? d_lines_ : l_lines_)[n];
                if (same_line(now, (c == 'D' ? o.d_lines_ : o.l_lines_)[n], map)) continue;
                if (differing == nullptr || differing->size() == few) return false;
                differing->push_back({c, static_cast<long>(n), now});
            }
        }
        return true;
    }

    // Reads the next line of the source into the card; a failure to read
    // ends the walk, and so does a watcher at a point between equations.
    CardRead read_card() {
        if (between_equations_) {
            between_equations_ = false;
            if (watcher_ != nullptr && !watcher_->at(*this)) return CardRead::stop;
        }
        int code = 0;
        switch (lines_->read_line(cs_.line, code, rest_)) {
        case ReadResult::ok:
            ++line_number_;
            cs_.card = cs_.line;
            if (cs_.card.column(1) == '*') note_suppression();
            return CardRead::card;
        case ReadResult::end:
            return CardRead::end;
        case ReadResult::error:
            break;
        }
        result_.outcome = FileOutcome::cannot_read;
        result_.code = code;
        return CardRead::stop;
    }

private:
    const std::string* path_;
    const LintOptions* options_;
    DiagnosticSink* sink_;
    SourceLines* lines_;
    FileResult result_;
    PointWatcher* watcher_ = nullptr;
    bool between_equations_ = false;  // a header card was just accepted

    // The compiler's state for the road of one source.
    CardState cs_;
    LineRest rest_;  // what followed column 80 on the line of the card
    EquationHeader header_;
    HeaderColumns columns_;  // of the last header card accepted
    NumberBook numbers_;
    CompiledStatement statement_;
    long body_offset_ = 1;
    MessageLog log_;
    Diagnostic diagnostic_;
    Scratch<BindingRule> binding_;
    NameSuggestions suggestions_;

    long line_number_ = 0;
    SeenCard header_card_;
    SeenCard expression_card_;
    SeenCard continuation_card_;
    int expressions_of_header_ = 0;
    StatementText statement_before_;  // the statement as the cards made it

    // The line of the latest header card of each number and class.
    std::array<long, records::last_equation_number + 1> d_lines_{};
    std::array<long, records::last_equation_number + 1> l_lines_{};

    // ---- Reporting ----

    void emit(Severity severity, std::string_view kind, const SeenCard& where, int column, std::string message,
              bool stops = false, long related = 0, std::vector<Note> notes = {}, std::vector<Fix> fixes = {}) {
        // The room of the diagnostic, kept from one to the next.
        Diagnostic& d = diagnostic_;
        d.line = where.line;
        d.column = column;
        d.end_column = std::max(end_column_, column + 1);
        end_column_ = 0;
        d.severity = severity;
        d.kind = kind;
        d.message = std::move(message);
        d.compiler_stops = stops;
        d.related_line = related;
        d.notes = std::move(notes);
        d.fixes = std::move(fixes);
        if (where.line > 0) {
            d.card.assign(where.card.view());
        } else {
            d.card.clear();
        }
        d.equation = equation_;
        if (severity == Severity::warning && suppressed(kind)) return;
        if (options_->baseline != nullptr) {
            const auto known = options_->baseline->find(baseline_key(d));
            if (known != options_->baseline->end() && known->second > 0) {
                --known->second;
                ++result_.counts.baselined;
                return;
            }
        }
        (severity == Severity::error ? result_.counts.errors : result_.counts.warnings) += 1;
        result_.counts.by_kind[static_cast<std::size_t>(kind_index(kind))] += 1;
        sink_->diagnostic(*path_, d);
    }

    void warn(WarningKind kind, const SeenCard& where, int column, std::string message, long related = 0,
              std::vector<Note> notes = {}, std::vector<Fix> fixes = {}) {
        if (!options_->wants(kind)) return;
        emit(Severity::warning, kind_name(kind), where, column, std::move(message), false, related, std::move(notes),
             std::move(fixes));
    }

    void warn_all(std::vector<Finding>& findings, const SeenCard& where) {
        for (Finding& f : findings) {
            for (Fix& fix : f.fixes) {
                for (TextEdit& e : fix.edits) e.line = e.line == 0 ? where.line : e.line;
            }
            warn(f.kind, where, f.column, std::move(f.message), 0, std::move(f.notes), std::move(f.fixes));
        }
    }

    // Just past the columns the next diagnostic is about, where more than
    // its column: set before it is emitted.
    int end_column_ = 0;

    // ---- Suppressions ----

    // A suppression comment card read, and the cards of those of the
    // equation being walked.
    struct Allowed {
        SeenCard card;
        Suppression suppression;
    };
    std::vector<Allowed> pending_;  // read since the last header card
    std::vector<Allowed> active_;   // of the current equation
    std::string equation_ = "-";

    // Whether a suppression of the current equation takes a warning of
    // `kind`; it is counted.
    bool suppressed(std::string_view kind) {
        for (Allowed& a : active_) {
            for (const std::string& k : a.suppression.kinds) {
                if (k == kind) {
                    ++a.suppression.suppressed;
                    return true;
                }
            }
        }
        return false;
    }

    // "*LINT ALLOW KIND[,KIND]..." on a comment card: kept for the next
    // header card.
    void note_suppression() {
        constexpr std::string_view lead = "*LINT ALLOW ";
        const std::string_view text = cs_.card.view();
        if (text.substr(0, lead.size()) != lead) return;
        Allowed a{current(), {}};
        a.suppression.line = line_number_;
        a.suppression.equation = "-";
        std::string word;
        for (char c : trim_right(text.substr(lead.size()))) {
            if (c == ',' || c == ' ') {
                if (!word.empty()) a.suppression.kinds.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) a.suppression.kinds.push_back(word);
        pending_.push_back(std::move(a));
    }

    // The equation ends: its suppressions are listed, and one that kept
    // nothing from being shown is a warning itself.
    void end_suppressions(std::vector<Allowed>& done) {
        // Taken first: a warning about them is not theirs to suppress.
        std::vector<Allowed> ended = std::move(done);
        done.clear();
        for (Allowed& a : ended) {
            sink_->suppression(*path_, a.suppression);
            std::string unknown;
            for (const std::string& k : a.suppression.kinds) {
                if (!warning_kind_named(k)) unknown += (unknown.empty() ? "" : ", ") + k;
            }
            if (!unknown.empty()) {
                warn(WarningKind::suppression, a.card, 13,
                     "no warning kind is named " + unknown + ": see karvex-lint --help for the kinds");
            } else if (a.suppression.suppressed == 0) {
                warn(WarningKind::suppression, a.card, 1,
                     "this suppression allows nothing in " + a.suppression.equation + ": remove it");
            }
        }
    }

    // A header card starts an equation: the suppressions read before it
    // are its own.
    void start_equation() {
        end_suppressions(active_);
        equation_ = trim_right(cs_.card.view().substr(0, sequence_columns));
        active_ = std::move(pending_);
        pending_.clear();
        for (Allowed& a : active_) a.suppression.equation = equation_;
    }

    // The index of the last error among the messages, -1 when none.
    int last_error() const {
        int last = -1;
        for (std::size_t i = 0; i < log_.messages.size(); ++i) {
            if (log_.messages[i].error) last = static_cast<int>(i);
        }
        return last;
    }

    // ---- Reading ----

    SeenCard current() const { return SeenCard{line_number_, cs_.card}; }

    void check_card(CardRole role, const SeenCard& where, int name_last = 0) {
        std::vector<Finding> findings;
        lint::check_card(cs_.line, rest_, role, name_last, findings);
        warn_all(findings, where);
    }

    // After an error that ends the compiler's run: the rest of the source is
    // checked from the next header card on, as if that equation came first.
    Flow stop() {
        cs_.saved_id.blank();
        return Flow::run_stop;
    }

public:
    // ---- The cards of the road ----

    Flow undecodable_card() {
        const SeenCard here = current();
        check_card(CardRole::undecodable, here);
        log_.messages.clear();
        report_undecodable(log_, cs_.card);
        emit(Severity::error, kind_name(ErrorKind::card), here, type_column, trimmed(log_.messages.front().line),
             true, 0, {Note{undecodable_note()}});
        return stop();
    }

    // Why the card loop cannot place a card, by what column 6 holds.
    std::string undecodable_note() const {
        if (trim_right(cs_.card.view()).empty()) {
            return "a blank line is no card, and the compiler stops at it: remove it, or write * in column 1 "
                   "to make it a comment card";
        }
        if (cs_.card.column(type_column) == 'F') {
            return "a continuation card (F in column 6) only follows an expression card of the same number; "
                   "to make this card a comment, write * in column 1";
        }
        return "column 6 of a card is D (header card), E (expression card) or F (continuation card); a comment "
               "card has * in column 1";
    }

    Flow end_of_input() {
        log_.messages.clear();
        end_of_source(cs_, log_);
        for (const Message& m : log_.messages) {
            emit(Severity::error, kind_name(ErrorKind::card), header_card_, 1, trimmed(m.line), false, 0,
                 notes_of(m.kind));
        }
        end_suppressions(active_);
        end_suppressions(pending_);
        return Flow::go_on;
    }

    // ---- Header cards ----

    // Where a message of the header card parser points on the card: the
    // field it names, the equation number of a card it cannot decode, where
    // a missing unit keyword would go.
    int header_column(const Message& m) const {
        if (m.kind == MessageKind::undecodable) return 2;
        if (m.kind == MessageKind::unit_missing) return after_text(cs_.card);
        return m.column > 0 ? m.column : 1;
    }

    static bool refuses_minimum(MessageKind kind) {
        return kind == MessageKind::minimum_error || kind == MessageKind::minimum_on_line_equation;
    }
    static bool refuses_maximum(MessageKind kind) {
        return kind == MessageKind::maximum_error || kind == MessageKind::line_maximum_error;
    }

    Flow header_card() {
        const SeenCard here = current();
        start_equation();
        log_.messages.clear();
        const Flow flow = accept_header_card(cs_, header_, numbers_, log_, &columns_);
        const int stopping = flow == Flow::run_stop ? last_error() : -1;
        bool min_refused = false;
        bool max_refused = false;
        bool unit_missing = false;
        for (const Message& m : log_.messages) {
            min_refused |= refuses_minimum(m.kind);
            max_refused |= refuses_maximum(m.kind);
            unit_missing |= m.kind == MessageKind::unit_missing;
        }
        // The findings of an accepted card; a unit keyword in lower case is
        // the cause of a missing unit system, a note of that error.
        std::vector<Finding> findings;
        std::vector<Note> unit_notes;
        if (flow == Flow::go_on) {
            check_header(cs_.card, header_.fields, columns_, min_refused, max_refused, findings,
                         unit_missing ? &unit_notes : nullptr);
        }
        for (std::size_t i = 0; i < log_.messages.size(); ++i) {
            const Message& m = log_.messages[i];
            if (!m.error) continue;
            if (m.kind == MessageKind::missing_equation) {
                emit(Severity::error, kind_name(ErrorKind::card), header_card_, 1, trimmed(m.line), false, 0,
                     notes_of(m.kind));
                continue;
            }
            const bool undecodable = m.kind == MessageKind::undecodable;
            // The card itself, the second line of the undecodable pair, is
            // the card shown with the first.
            const bool stops = static_cast<int>(i) == stopping || (undecodable && static_cast<int>(i) + 1 == stopping);
            // A unit keyword in lower case says what to do; the equation
            // number of a card that cannot be decoded is its columns 2-5.
            std::vector<Note> notes = notes_of(undecodable ? MessageKind::number_error : m.kind);
            std::vector<Fix> fixes;
            if (m.kind == MessageKind::unit_missing && !unit_notes.empty()) {
                // The keyword in upper case is the evident intent.
                const Note& first = unit_notes.front();
                const std::string_view written = cs_.card.view().substr(static_cast<std::size_t>(first.column - 1));
                const std::string_view keyword = std::toupper(static_cast<unsigned char>(written[0])) == 'M'
                                                     ? std::string_view("METRIC")
                                                     : std::string_view("I-P");
                fixes.push_back(upper_case_fix(here.line, first.column, std::string(keyword)));
                notes = std::move(unit_notes);
            }
            emit(Severity::error, kind_name(ErrorKind::header), here, header_column(m), trimmed(m.line), stops, 0,
                 std::move(notes), std::move(fixes));
            if (undecodable) ++i;
        }
        if (flow == Flow::run_stop) {
            check_card(CardRole::header, here, 0);
            return stop();
        }
        ++result_.counts.equations;
        header_card_ = here;
        expressions_of_header_ = 0;
        check_card(CardRole::header, here, columns_.name_last);
        warn_all(findings, here);
        check_duplicate_header(here);
        between_equations_ = true;
        return Flow::go_on;
    }

    std::string equation_id() const {
        return std::string(1, header_.equation_class) + std::to_string(header_.equation_number);
    }

    void check_duplicate_header(const SeenCard& here) {
        auto& lines = header_.equation_class == 'D' ? d_lines_ : l_lines_;
        long& earlier = lines[static_cast<std::size_t>(header_.equation_number)];
        if (earlier > 0) {
            warn(WarningKind::duplicate, here, 2,
                 "equation " + equation_id() + " is given twice, " + twice_lines(earlier, here.line) +
                     ": the later header replaces the earlier in the library",
                 earlier);
        }
        earlier = here.line;
    }

    // ---- Expression and continuation cards ----

    Flow expression_card() {
        const SeenCard here = current();
        log_.messages.clear();
        if (accept_expression_card(cs_, log_) == Flow::run_stop) {
            check_card(CardRole::expression, here);
            report_card_stop(here);
            return stop();
        }
        // The warning of a character in column 80 waits for the statement:
        // its fix moves the character onto the continuation card.
        {
            std::vector<Finding> findings;
            lint::check_card(cs_.line, rest_, CardRole::expression, 0, findings);
            column_80_.reset();
            for (Finding& f : findings) {
                if (f.kind == WarningKind::columns && f.column == card_columns && !rest_.nonblank) {
                    column_80_ = std::move(f);
                    f.message.clear();
                }
            }
            findings.erase(std::remove_if(findings.begin(), findings.end(),
                                          [](const Finding& f) { return f.message.empty(); }),
                           findings.end());
            warn_all(findings, here);
        }
        if (++expressions_of_header_ > 1) {
            warn(WarningKind::duplicate, here, 1,
                 "another expression card for " + equation_id() + " " + before_line(expression_card_.line) +
                     ": its equation replaces that one in the library",
                 expression_card_.line);
        }
        expression_card_ = here;
        continuation_card_ = SeenCard{};
        return Flow::go_on;
    }

    Flow continuation_card() {
        const SeenCard card = current();
        log_.messages.clear();
        check_card(CardRole::continuation, card);
        if (accept_continuation_card(cs_, log_) == Flow::run_stop) {
            warn_column_80(false);
            report_card_stop(card);
            return stop();
        }
        continuation_card_ = card;
        return Flow::go_on;
    }

private:
    // The error of a card rule, which ends the compiler's run.
    void report_card_stop(const SeenCard& where) {
        for (const Message& m : log_.messages) {
            std::vector<Note> notes = notes_of(m.kind);
            if (m.kind == MessageKind::out_of_sequence) notes.push_back({out_of_sequence_note()});
            emit(Severity::error, kind_name(ErrorKind::card), where, m.column > 0 ? m.column : 1, trimmed(m.line),
                 m.error, 0, std::move(notes));
        }
    }

    // What a card out of sequence needs, by what it is.
    std::string out_of_sequence_note() const {
        const std::string_view sequence = cs_.saved_id.view().substr(0, sequence_columns);
        if (cs_.card.column(type_column) == 'F') {
            return "a card with F in column 6 right after an expression card is read as its continuation card, "
                   "whose columns 1-5 must be \"" + std::string(sequence) +
                   "\"; to make this card a comment, write * in column 1";
        }
        if (!cs_.header_seen) return "an expression card follows its header card (D in column 6)";
        return "an expression card's columns 1-5 must be those of the header card before it, \"" +
               std::string(sequence) + "\"";
    }

    // Notes of an expression error: what to do, the card column of the
    // statement position a message names, and a name written in lower case.
    std::vector<Note> expression_notes(const Message& m, int column, std::vector<Fix>& fixes) const {
        std::vector<Note> notes = notes_of(m.kind);
        const bool names_position = m.kind == MessageKind::unrecognized_character ||
                                    m.kind == MessageKind::letter_in_constant ||
                                    m.kind == MessageKind::token_too_long ||
                                    m.kind == MessageKind::open_parenthesis_missing;
        if (names_position && m.position > 0) {
            notes.push_back({"the message counts the positions of the statement: position " +
                             std::to_string(m.position) + " is card column " + std::to_string(column) +
                             (m.position > card_positions ? " of the continuation card" : "")});
        }
        if (m.kind == MessageKind::unrecognized_character && m.position > 0) {
            const std::string_view text = statement_before_.view();
            const std::size_t at = static_cast<std::size_t>(m.position - 1);
            if (at < text.size() && std::islower(static_cast<unsigned char>(text[at]))) {
                const auto is_name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
                std::size_t first = at;
                while (first > 0 && is_name_char(text[first - 1])) --first;
                std::size_t last = at;
                while (last + 1 < text.size() && is_name_char(text[last + 1])) ++last;
                std::string name(text.substr(first, last - first + 1));
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                notes.insert(notes.begin(), {"the compiler reads names in upper case only: write " + name});
                // A name the compiler knows, on one card: writing it in upper
                // case is the evident intent.
                const auto [card, column_first] = locate(static_cast<int>(first) + 1);
                const auto [card_last, column_last] = locate(static_cast<int>(last) + 1);
                const bool known = std::find(symbol_table.begin(), symbol_table.end(), name) != symbol_table.end() ||
                                   std::find(function_table.begin(), function_table.end(), name) !=
                                       function_table.end();
                if (known && card == card_last && column_last - column_first + 1 == static_cast<int>(name.size())) {
                    fixes.push_back(upper_case_fix(card->line, column_first, name));
                }
            }
        }
        return notes;
    }

    // The position (from 1) of the first name of the statement that is the
    // symbol `name` (blank-filled to 8): a name starts with a letter and
    // runs on over letters, digits and blanks, as the expression compiler
    // reads it; one before ":" is a fluid prefix. 0 when none is.
    int position_of_symbol(std::string_view name) const {
        const std::string wanted = trim_right(name);
        const std::string_view text =
            statement_before_.view().substr(0, static_cast<std::size_t>(std::clamp(cs_.scan_length, 0, statement_positions)));
        const auto is_letter = [](char c) { return c >= 'A' && c <= 'Z'; };
        const auto in_name = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; };
        for (std::size_t at = 0; at < text.size();) {
            if (!is_letter(text[at]) || (at > 0 && ((text[at - 1] >= '0' && text[at - 1] <= '9') || text[at - 1] == '.'))) {
                ++at;
                continue;
            }
            std::string word;
            std::size_t end = at;
            for (; end < text.size() && in_name(text[end]); ++end) {
                if (text[end] != ' ') word += text[end];
            }
            if (word == wanted && (end >= text.size() || text[end] != ':')) return static_cast<int>(at) + 1;
            at = end;
        }
        return 0;
    }

    // The card and column of statement position p (from 1): columns 8-79 of
    // the expression card, then of the continuation card.
    std::pair<const SeenCard*, int> locate(int p) const {
        if (p <= card_positions || continuation_card_.line == 0) {
            return {&expression_card_, std::min(p + text_column - 1, card_columns)};
        }
        return {&continuation_card_, p - card_positions + text_column - 1};
    }

    // A message about the whole statement points at its last character.
    int last_position() const {
        const std::size_t end = static_cast<std::size_t>(std::clamp(cs_.scan_length, 0, statement_positions));
        const std::size_t last = statement_before_.view().substr(0, end).find_last_not_of(' ');
        return last == std::string_view::npos ? 1 : static_cast<int>(last) + 1;
    }

public:
    // The statement is compiled once, as the compiler compiles it. An
    // unknown-symbol note of the quick sweep names no position: it stands
    // at the first name of the statement that is the symbol.
    Flow statement() {
        warn_column_80(true);
        statement_before_ = cs_.statement;
        log_.messages.clear();
        statement_.clear();
        Flow flow = compile_statement(cs_.statement, cs_.scan_length, statement_, log_);
        for (Message& m : log_.messages) {
            if (m.kind == MessageKind::unknown_symbol && m.position == 0) m.position = position_of_symbol(m.name);
        }
        if (flow == Flow::go_on) flow = check_body_offset(body_offset_, log_);
        const int stopping = flow == Flow::run_stop ? last_error() : -1;
        for (std::size_t i = 0; i < log_.messages.size(); ++i) {
            const Message& m = log_.messages[i];
            const auto [card, column] = locate(m.position > 0 ? m.position : last_position());
            if (!m.error) {
                if (!options_->known_names.empty() && options_->known_names.count(trim_right(m.name)) > 0) continue;
                std::string text = trimmed(m.line);
                if (const std::string_view near = suggestions_.nearest(trim_right(m.name));
                    !near.empty()) {
                    text += "; did you mean ";
                    text += near;
                    text += "?";
                }
                end_column_ = column + static_cast<int>(trim_right(m.name).size());
                warn(WarningKind::unknown_symbol, *card, column, std::move(text));
                continue;
            }
            const bool library = m.kind == MessageKind::library_too_large;
            std::vector<Fix> fixes;
            std::vector<Note> notes = expression_notes(m, column, fixes);
            emit(Severity::error, kind_name(library ? ErrorKind::library : ErrorKind::expression), *card, column,
                 trimmed(m.line), static_cast<int>(i) == stopping, 0, std::move(notes), std::move(fixes));
        }
        if (flow == Flow::run_stop) return stop();
        body_offset_ += records::body_record_lines(statement_.constant_count, statement_.rpn_count);
        if (!options_->wants(WarningKind::binding)) return Flow::go_on;
        std::vector<BindingFinding>& findings = binding_.room.findings(statement_before_, cs_.scan_length, statement_);
        for (std::size_t k = 0; k < findings.size(); ++k) {
            BindingFinding& f = findings[k];
            const auto [card, column] = locate(f.position);
            std::vector<Note> notes;
            std::vector<Fix> fixes;
            rewrite(k, f, Rewrite::keeps_grouping, notes, fixes);
            rewrite(k, f, Rewrite::conventional, notes, fixes);
            const auto [first_card, first_column] = locate(f.first + 1);
            const auto [end_card, end_column] = locate(f.end);
            if (first_card == card && end_card == card && first_column <= column) end_column_ = end_column + 1;
            warn(WarningKind::binding, *card, column, std::move(f.message), 0, std::move(notes), std::move(fixes));
        }
        return Flow::go_on;
    }

private:
    // The cards of a statement once characters are inserted into it: its
    // text (the positions scanned, insertions made, trailing blanks left
    // out) laid on the expression card and, where it does not fit or there
    // was one, a continuation card, split where no name or number is cut.
    // False when it does not fit on two cards.
    bool laid_out(const std::vector<Insertion>& insertions, std::string& expression, std::string& continuation) const {
        const std::string_view old = statement_before_.view().substr(0, static_cast<std::size_t>(cs_.scan_length));
        // The old text between insertions, a run at a time.
        std::string& text = layout_;
        text.resize(old.size() + insertions.size());
        char* out = text.data();
        std::size_t from = 0;
        for (const Insertion& i : insertions) {
            const std::size_t at = std::min(static_cast<std::size_t>(i.at), old.size());
            std::memcpy(out, old.data() + from, at - from);
            out += at - from;
            *out++ = i.c;
            from = at;
        }
        std::memcpy(out, old.data() + from, old.size() - from);
        out += old.size() - from;
        while (out > text.data() && out[-1] == ' ') --out;
        text.resize(static_cast<std::size_t>(out - text.data()));
        const bool two_cards = continuation_card_.line > 0;
        if (!two_cards && text.size() <= static_cast<std::size_t>(card_positions)) {
            expression.assign(expression_card_.card.view().substr(0, text_column - 1));
            expression += text;
            continuation.clear();
            return true;
        }
        if (text.size() > static_cast<std::size_t>(2 * card_positions)) return false;
        // Where the expression card's text ends: where it ended, moved past
        // the insertions before it, or sooner where that cuts a name.
        std::size_t split = static_cast<std::size_t>(card_positions);
        if (two_cards) {
            for (const Insertion& i : insertions) split += i.at < card_positions ? 1 : 0;
            split = std::min(split, static_cast<std::size_t>(card_positions));
        }
        split = std::min(split, text.size());
        const auto in_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.'; };
        while (split > 0 && split < text.size() && in_word(text[split - 1]) && in_word(text[split])) --split;
        if (split == 0 || text.size() - split > static_cast<std::size_t>(card_positions)) return false;
        expression.assign(expression_card_.card.view().substr(0, text_column - 1));
        expression.append(text, 0, split);
        if (two_cards) {
            continuation.assign(continuation_card_.card.view().substr(0, text_column - 1));
        } else {
            continuation.assign(expression_card_.card.view().substr(0, sequence_columns));
            continuation += "F ";
        }
        continuation.append(text, split);
        return true;
    }

    // A line of the source replaced: the whole of what it held.
    static TextEdit line_edit(const SeenCard& card, const std::string& text) {
        const std::string_view old = trim_right(card.card.view());
        return TextEdit{card.line, 1, static_cast<int>(old.size()) + 1, text};
    }

    // A rewrite of a binding finding: the insertions laid on the cards of
    // the statement, the statement they make read as the card loop reads it
    // and compiled, and the rewrite proven on that; then a note and a fix.
    void rewrite(std::size_t index, const BindingFinding& f, Rewrite which, std::vector<Note>& notes,
                 std::vector<Fix>& fixes) {
        const std::vector<Insertion>& insertions =
            which == Rewrite::keeps_grouping ? f.keeps_grouping : f.conventional;
        if (insertions.empty()) return;
        std::string& expression = expression_text_;
        std::string& continuation = continuation_text_;
        if (!laid_out(insertions, expression, continuation)) return;
        StatementText rewritten;
        start_statement(rewritten, Card(expression));
        const bool two_cards = !continuation.empty();
        if (two_cards) join_continuation(rewritten, Card(continuation));
        const int scan_length = two_cards ? statement_positions : card_positions;
        proof_log_.messages.clear();
        proof_.clear();
        if (compile_statement(rewritten, scan_length, proof_, proof_log_) != Flow::go_on) return;
        if (!binding_.room.proves(index, which, statement_, proof_)) return;
        Fix fix;
        fix.edits.push_back(line_edit(expression_card_, expression));
        if (continuation_card_.line > 0) {
            fix.edits.push_back(line_edit(continuation_card_, continuation));
        } else if (two_cards) {
            // A new continuation card after the expression card.
            const int end = static_cast<int>(trim_right(expression_card_.card.view()).size()) + 1;
            fix.edits.push_back(TextEdit{expression_card_.line, end, end, "\n" + continuation});
        }
        // The part as it reads once rewritten, blanks left out.
        const std::string_view old = statement_before_.view();
        std::string& part = part_text_;
        part.resize(static_cast<std::size_t>(std::max(f.end - f.first, 0)) + insertions.size());
        char* out = part.data();
        std::size_t next = 0;
        for (; next < insertions.size() && insertions[next].at < f.first; ++next) {}
        // The old text up to each insertion, then the insertion.
        std::size_t at = static_cast<std::size_t>(f.first);
        const auto copy_to = [&](std::size_t to) {
            for (; at < to; ++at) {
                if (old[at] != ' ') *out++ = old[at];
            }
        };
        for (; next < insertions.size() && insertions[next].at <= f.end; ++next) {
            copy_to(static_cast<std::size_t>(insertions[next].at));
            *out++ = insertions[next].c;
        }
        copy_to(static_cast<std::size_t>(f.end));
        part.resize(static_cast<std::size_t>(out - part.data()));
        // Each text made in one piece.
        const auto joined = [](std::string_view a, std::string_view b, std::string_view c) {
            std::string text;
            text.reserve(a.size() + b.size() + c.size());
            text.append(a).append(b).append(c);
            return text;
        };
        if (which == Rewrite::keeps_grouping) {
            notes.push_back({joined("to keep what the compiler does, write ", part, " (every code stays)")});
            fix.description = joined("make the compiled grouping explicit: ", part, "");
            fix.keeps_codes = true;
        } else {
            notes.push_back({joined("if the conventional reading is meant, write ", part, " (the codes change)")});
            fix.description = joined("take the conventional reading: ", part, "");
        }
        fixes.push_back(std::move(fix));
    }

    // The held warning of a character in column 80 of the expression card,
    // with, where `movable` and the statement has room, the fix of evident
    // intent: the character moved to the start of the continuation card's
    // text (a continuation card added where there is none).
    std::optional<Finding> column_80_;

    void warn_column_80(bool movable) {
        if (!column_80_) return;
        Finding f = std::move(*column_80_);
        column_80_.reset();
        const std::string_view e = expression_card_.card.view();
        const std::string moved(1, e[card_columns - 1]);
        const std::string head = trim_right(e.substr(0, card_columns - 1));
        if (movable && continuation_card_.line == 0) {
            Fix fix;
            fix.description = "move the text of column 80 onto a continuation card";
            fix.intent = true;
            fix.edits.push_back(line_edit(expression_card_, head));
            const int end = static_cast<int>(head.size()) + 1;
            fix.edits.push_back(TextEdit{expression_card_.line, end, end,
                                         "\n" + std::string(e.substr(0, sequence_columns)) + "F " + moved});
            f.fixes.push_back(std::move(fix));
        } else if (movable) {
            const std::string_view c = continuation_card_.card.view();
            const std::string text = moved + trim_right(c.substr(text_column - 1, card_positions));
            if (text.size() <= static_cast<std::size_t>(card_positions)) {
                Fix fix;
                fix.description = "move the text of column 80 onto the continuation card";
                fix.intent = true;
                fix.edits.push_back(line_edit(expression_card_, head));
                fix.edits.push_back(line_edit(continuation_card_, std::string(c.substr(0, text_column - 1)) + text));
                f.fixes.push_back(std::move(fix));
            }
        }
        std::vector<Finding> one;
        one.push_back(std::move(f));
        warn_all(one, expression_card_);
    }

    MessageLog proof_log_;
    CompiledStatement proof_;
    mutable std::string layout_;  // the room of a rewritten statement's text
    // The room of a rewrite's cards and of its part as it reads.
    std::string expression_text_;
    std::string continuation_text_;
    std::string part_text_;

public:
};

}  // namespace

struct SavedWalk {
    Walk walk;
};

void SavedWalkDeleter::operator()(SavedWalk* s) const { delete s; }

namespace {

std::shared_ptr<SavedWalk> Walk::save() const { return std::shared_ptr<SavedWalk>(new SavedWalk{*this}, SavedWalkDeleter()); }

bool Walk::goes_on_as(const SavedWalk& saved, const LineMap& map, std::vector<EquationLine>* differing) const {
    return goes_on_as(saved.walk, map, differing);
}

}  // namespace

long saved_line(const SavedWalk& s) { return s.walk.line(); }

void move_lines(SavedWalk& s, const LineMap& map) { s.walk.move_lines(map); }

void set_lines(SavedWalk& s, const std::vector<EquationLine>& lines) { s.walk.set_lines(lines); }

void move_lines(Diagnostic& d, const LineMap& map) {
    const long line = map(d.line);
    if (d.related_line != 0 && d.kind == kind_name(WarningKind::duplicate)) {
        const long related = map(d.related_line);
        const std::string twice = twice_lines(d.related_line, d.line);
        const std::string before = before_line(d.related_line);
        if (std::size_t at = d.message.find(twice); at != std::string::npos) {
            d.message.replace(at, twice.size(), twice_lines(related, line));
        } else if (at = d.message.find(before); at != std::string::npos) {
            d.message.replace(at, before.size(), before_line(related));
        }
    }
    d.line = line;
    d.related_line = map(d.related_line);
    for (Note& n : d.notes) n.line = map(n.line);
    for (Fix& f : d.fixes) {
        for (TextEdit& e : f.edits) e.line = map(e.line);
    }
}

FileResult lint_text_on(std::string_view text, const std::string& path, const LintOptions& options,
                        DiagnosticSink& sink, const SavedWalk* from, PointWatcher& watcher) {
    // The walk goes on at the line after its point.
    std::size_t next = 0;
    for (long line = from == nullptr ? 0 : from->walk.line(); line > 0 && next < text.size(); --line) {
        const std::size_t end = text.find('\n', next);
        next = end == std::string_view::npos ? text.size() : end + 1;
    }
    TextLines lines(text, next);
    auto walk = from == nullptr ? std::make_unique<Walk>(path, options, sink, lines) : std::make_unique<Walk>(from->walk);
    walk->go_on_over(path, options, sink, lines, &watcher);
    return walk->run();
}

bool read_text_line(std::string_view text, std::size_t& at, std::string& line, LineRest& rest) {
    line.clear();
    rest = LineRest{};
    if (at >= text.size()) return false;
    const std::size_t newline = text.find('\n', at);
    std::string_view whole = text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
    at = newline == std::string_view::npos ? text.size() : newline + 1;
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    line.assign(whole.substr(0, line_kept));
    if (whole.size() > line_kept) {
        const std::string_view past = whole.substr(line_kept);
        rest.length = past.size();
        rest.nonblank = past.find_first_not_of(' ') != std::string_view::npos;
    }
    return true;
}

FileResult lint_file(const std::string& path, const LintOptions& options, DiagnosticSink& sink) {
    FileLines lines;
    if (int code = lines.open(path); code != 0) {
        FileResult result;
        result.outcome = FileOutcome::cannot_open;
        result.code = code;
        return result;
    }
    // The walk's state holds the used-number flags and line tables: off the stack.
    auto walk = std::make_unique<Walk>(path, options, sink, lines);
    return walk->run();
}

FileResult lint_text(std::string_view text, const std::string& path, const LintOptions& options,
                     DiagnosticSink& sink) {
    TextLines lines(text);
    auto walk = std::make_unique<Walk>(path, options, sink, lines);
    return walk->run();
}

}  // namespace karvex::lint
