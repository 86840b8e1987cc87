#include "karvex_lint/source_walk.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "expr/compile_statement.hpp"
#include "expr/expr_messages.hpp"
#include "expr/quick_compile.hpp"
#include "karvex_lint/binding.hpp"
#include "karvex_lint/card_checks.hpp"
#include "karvex_lint/header_checks.hpp"
#include "karvex_lint/suggest.hpp"
#include "io/file_layer.hpp"
#include "io/reporter.hpp"
#include "library/emit_equation.hpp"
#include "library/number_book.hpp"
#include "library/records.hpp"
#include "source/card.hpp"
#include "source/card_rules.hpp"
#include "source/card_state.hpp"
#include "source/header_card.hpp"
#include "text/fixed.hpp"

namespace karvex::lint {

namespace {

constexpr int source_unit = 8;

// What the compiler's code reported during one call, as the report would
// hold it (80 columns), with the statement position when it gave one.
struct Message {
    bool error;
    std::string line;
    int position;  // 0 when none
};

class MessageLog : public Reporter {
public:
    std::vector<Message> messages;
    void write_note(std::string_view line) override { messages.push_back({false, message_line(line).str(), 0}); }
    void write_error(std::string_view line) override { messages.push_back({true, message_line(line).str(), 0}); }
    void write_note_at(std::string_view line, int position) override {
        messages.push_back({false, message_line(line).str(), position});
    }
    void write_error_at(std::string_view line, int position) override {
        messages.push_back({true, message_line(line).str(), position});
    }
};

// The text of a message without its leading and trailing blanks (a NUL
// or any other character of a card it shows stays).
std::string trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}

bool starts_with(std::string_view line, std::string_view lead) { return line.substr(0, lead.size()) == lead; }

// A card read, remembered for as long as a diagnostic may name it: kept as
// the card is, as every card is remembered and few are named.
struct SeenCard {
    long line = 0;  // 0: no card
    Card card;
};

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
    explicit TextLines(std::string_view text) : text_(text) {}
    ReadResult read_line(std::string& line, int& code, LineRest& rest) override {
        code = 0;
        return read_text_line(text_, at_, line, rest) ? ReadResult::ok : ReadResult::end;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

class Walk {
public:
    Walk(const std::string& path, const LintOptions& options, DiagnosticSink& sink, SourceLines& lines)
        : path_(path), options_(options), sink_(sink), lines_(lines) {}

    FileResult run() {
        walk();
        return result_;
    }

private:
    enum class Read { card, end, failed };

    const std::string& path_;
    const LintOptions& options_;
    DiagnosticSink& sink_;
    SourceLines& lines_;
    FileResult result_;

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
    BindingRule binding_;
    NameSuggestions suggestions_;

    long line_number_ = 0;
    bool resyncing_ = false;  // after a stop: up to the next header card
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
              bool stops = false, long related = 0) {
        // The room of the diagnostic, kept from one to the next.
        Diagnostic& d = diagnostic_;
        d.line = where.line;
        d.column = column;
        d.severity = severity;
        d.kind = kind;
        d.message = std::move(message);
        d.compiler_stops = stops;
        d.related_line = related;
        if (where.line > 0) {
            d.card.assign(where.card.view());
        } else {
            d.card.clear();
        }
        (severity == Severity::error ? result_.counts.errors : result_.counts.warnings) += 1;
        sink_.diagnostic(path_, d);
    }

    void warn(WarningKind kind, const SeenCard& where, int column, std::string message, long related = 0) {
        if (!options_.wants(kind)) return;
        emit(Severity::warning, kind_name(kind), where, column, std::move(message), false, related);
    }

    void warn_all(const std::vector<Finding>& findings, const SeenCard& where) {
        for (const Finding& f : findings) warn(f.kind, where, f.column, f.message);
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

    Read read_card() {
        int code = 0;
        switch (lines_.read_line(cs_.line, code, rest_)) {
        case ReadResult::ok:
            ++line_number_;
            cs_.card = cs_.line;
            return Read::card;
        case ReadResult::end:
            return Read::end;
        case ReadResult::error:
            break;
        }
        result_.outcome = FileOutcome::cannot_read;
        result_.code = code;
        return Read::failed;
    }

    void check_card(CardRole role, const SeenCard& where, int name_last = 0) {
        std::vector<Finding> findings;
        lint::check_card(cs_.line, rest_, role, name_last, findings);
        warn_all(findings, where);
    }

    // After an error that ends the compiler's run: the rest of the source is
    // checked from the next header card on, as if that equation came first.
    void stop() {
        resyncing_ = true;
        cs_.saved_id.blank();
    }

    // ---- The road ----

    void walk() {
        bool held = false;
        for (;;) {
            if (!held) {
                const Read r = read_card();
                if (r == Read::failed) return;
                if (r == Read::end) return end_of_input();
                if (cs_.card.column(1) == '*') continue;
            }
            held = false;
            if (resyncing_) {
                if (cs_.card.column(1) == '*' || cs_.card.column(type_column) != 'D') continue;
                resyncing_ = false;
            }
            switch (cs_.card.column(type_column)) {
            case 'D':
                header_card();
                break;
            case 'E': {
                bool input_ended = false;
                if (!expression_card(held, input_ended)) return;
                if (input_ended) return end_of_input();
                // A comment card that ended the statement is skipped.
                if (held && cs_.card.column(1) == '*') held = false;
                break;
            }
            default:
                undecodable_card();
                break;
            }
        }
    }

    void undecodable_card() {
        const SeenCard here = current();
        check_card(CardRole::undecodable, here);
        log_.messages.clear();
        report_undecodable(log_, cs_.card);
        emit(Severity::error, kind_name(ErrorKind::card), here, type_column, trimmed(undecodable_text), true);
        stop();
    }

    void end_of_input() {
        log_.messages.clear();
        end_of_source(cs_, log_);
        for (const Message& m : log_.messages) {
            emit(Severity::error, kind_name(ErrorKind::card), header_card_, 1, trimmed(m.line));
        }
    }

    // ---- Header cards ----

    // Where a message of the header card parser points on the card.
    int header_column(std::string_view line) const {
        const HeaderColumns& k = columns_;
        if (starts_with(line, number_error_text) || starts_with(line, undecodable_text)) return 2;
        if (starts_with(line, unit_missing_text)) return after_text(cs_.card);
        if (starts_with(line, minimum_on_line_equation_text)) return k.minimum;
        if (starts_with(line, minimum_error_text)) return k.minimum + 4;
        if (starts_with(line, maximum_error_text) || starts_with(line, line_maximum_error_text)) return k.maximum + 4;
        return 1;
    }

    void header_card() {
        const SeenCard here = current();
        log_.messages.clear();
        const Flow flow = accept_header_card(cs_, header_, numbers_, log_, &columns_);
        const int stopping = flow == Flow::run_stop ? last_error() : -1;
        bool min_refused = false;
        bool max_refused = false;
        for (std::size_t i = 0; i < log_.messages.size(); ++i) {
            const Message& m = log_.messages[i];
            if (!m.error) continue;
            if (starts_with(m.line, missing_equation_text)) {
                emit(Severity::error, kind_name(ErrorKind::card), header_card_, 1, trimmed(m.line));
                continue;
            }
            const bool undecodable = starts_with(m.line, undecodable_text);
            min_refused |= starts_with(m.line, minimum_error_text) || starts_with(m.line, minimum_on_line_equation_text);
            max_refused |= starts_with(m.line, maximum_error_text) || starts_with(m.line, line_maximum_error_text);
            // The card itself, the second line of the undecodable pair, is
            // the card shown with the first.
            const bool stops = static_cast<int>(i) == stopping || (undecodable && static_cast<int>(i) + 1 == stopping);
            emit(Severity::error, kind_name(ErrorKind::header), here, header_column(m.line), trimmed(m.line), stops);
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
        std::vector<Finding> findings;
        check_header(cs_.card, header_.fields, columns_, min_refused, max_refused, findings);
        warn_all(findings, here);
        check_duplicate_header(here);
    }

    std::string equation_id() const {
        return std::string(1, header_.equation_class) + std::to_string(header_.equation_number);
    }

    void check_duplicate_header(const SeenCard& here) {
        auto& lines = header_.equation_class == 'D' ? d_lines_ : l_lines_;
        long& earlier = lines[static_cast<std::size_t>(header_.equation_number)];
        if (earlier > 0) {
            warn(WarningKind::duplicate, here, 2,
                 "equation " + equation_id() + " is given twice, on lines " + std::to_string(earlier) + " and " +
                     std::to_string(here.line) + ": the later header replaces the earlier in the library",
                 earlier);
        }
        earlier = here.line;
    }

    // ---- Expression and continuation cards ----

    // False when the source could not be read on; `input_ended` when the
    // source ended after the statement.
    bool expression_card(bool& held, bool& input_ended) {
        const SeenCard here = current();
        log_.messages.clear();
        if (accept_expression_card(cs_, log_) == Flow::run_stop) {
            check_card(CardRole::expression, here);
            report_card_stop(here, 1);
            stop();
            return true;
        }
        check_card(CardRole::expression, here);
        if (++expressions_of_header_ > 1) {
            warn(WarningKind::duplicate, here, 1,
                 "another expression card for " + equation_id() + " (the one before is on line " +
                     std::to_string(expression_card_.line) + "): its equation replaces that one in the library",
                 expression_card_.line);
        }
        expression_card_ = here;
        continuation_card_ = SeenCard{};
        for (;;) {
            const Read r = read_card();
            if (r == Read::failed) return false;
            if (r == Read::end) {
                input_ended = true;
                break;
            }
            if (cs_.card.column(type_column) != 'F') {
                held = true;
                break;
            }
            const SeenCard card = current();
            log_.messages.clear();
            check_card(CardRole::continuation, card);
            if (accept_continuation_card(cs_, log_) == Flow::run_stop) {
                const bool second = starts_with(log_.messages.back().line, second_continuation_text);
                report_card_stop(card, second ? type_column : 1);
                stop();
                return true;
            }
            continuation_card_ = card;
        }
        compile();
        return true;
    }

    // The error of a card rule, which ends the compiler's run.
    void report_card_stop(const SeenCard& where, int column) {
        for (const Message& m : log_.messages) {
            emit(Severity::error, kind_name(ErrorKind::card), where, column, trimmed(m.line), m.error);
        }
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

    // The expression compiler's two scanners as the compiler runs them: the
    // quick sweep takes the common statement, the full scanner every other.
    // Only the full scanner says where a message stands, so a statement the
    // sweep takes with a warning is scanned again by it; both give the same
    // lists, text and messages.
    Flow compile_expression() {
        statement_.clear();
        if (quick_compile(cs_.statement, cs_.scan_length, statement_, log_)) {
            if (log_.messages.empty()) return Flow::go_on;
            log_.messages.clear();
            cs_.statement = statement_before_;
        }
        return compile_statement_fully(cs_.statement, cs_.scan_length, statement_, log_);
    }

    void compile() {
        statement_before_ = cs_.statement;
        log_.messages.clear();
        Flow flow = compile_expression();
        if (flow == Flow::go_on) flow = check_body_offset(body_offset_, log_);
        const int stopping = flow == Flow::run_stop ? last_error() : -1;
        for (std::size_t i = 0; i < log_.messages.size(); ++i) {
            const Message& m = log_.messages[i];
            const auto [card, column] = locate(m.position > 0 ? m.position : last_position());
            if (!m.error) {
                std::string text = trimmed(m.line);
                if (const std::string_view near = suggestions_.nearest(trim_right(unknown_name(m.line)));
                    !near.empty()) {
                    text += "; did you mean ";
                    text += near;
                    text += "?";
                }
                warn(WarningKind::unknown_symbol, *card, column, std::move(text));
                continue;
            }
            const bool library = starts_with(m.line, library_too_large_text);
            emit(Severity::error, kind_name(library ? ErrorKind::library : ErrorKind::expression), *card, column,
                 trimmed(m.line), static_cast<int>(i) == stopping);
        }
        if (flow == Flow::run_stop) return stop();
        body_offset_ += records::body_record_lines(statement_.constant_count, statement_.rpn_count);
        if (!options_.wants(WarningKind::binding)) return;
        for (BindingFinding& f : binding_.findings(statement_before_, cs_.scan_length, statement_)) {
            const auto [card, column] = locate(f.position);
            warn(WarningKind::binding, *card, column, std::move(f.message));
        }
    }

    // The name inside the quotation marks of the unknown-symbol warning.
    static std::string unknown_name(std::string_view line) {
        const std::size_t open = line.find('"');
        const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
        if (close == std::string_view::npos) return std::string();
        return std::string(line.substr(open + 1, close - open - 1));
    }
};

}  // namespace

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
