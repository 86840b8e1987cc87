#include "karvex_lib/source_compile.hpp"

#include "expr/compile_statement.hpp"
#include "io/file_layer.hpp"
#include "io/reporter.hpp"
#include "library/emit_equation.hpp"
#include "library/number_book.hpp"
#include "source/card.hpp"
#include "source/card_rules.hpp"
#include "source/card_state.hpp"
#include "source/card_walk.hpp"
#include "source/header_card.hpp"
#include "text/fixed.hpp"

namespace karvex::libtool {

namespace {

constexpr int source_unit = 8;

// Keeps the first error the compiler's code reports; notes (a name the
// symbol table lacks) do not keep a library from being written.
class FirstError : public Reporter {
public:
    void write_note(std::string_view) override {}
    void write_error(std::string_view line) override {
        if (message.empty()) message = trim_blanks(line);
        ++errors;
    }
    void write_error_at(std::string_view line, const MessageSite& site) override {
        if (message.empty()) position = site.position;
        write_error(line);
    }
    std::string message;
    int position = 0;  // in the statement text, of the first error, when it gave one
    long errors = 0;
};

// karvex-lib's work on each card of the card loop's road (walk_cards), over
// one source in memory: the compiler's card rules and compile_statement,
// each equation kept with the cards it came from. The first error stops.
class SourceLoop {
public:
    static constexpr bool resumes_after_stop = false;

    explicit SourceLoop(const std::string& path) : path_(path) {}

    CompiledSource run() {
        if (int code = files_.open(source_unit, path_, OpenStatus::old_file, Organisation::sequential, 0,
                                   Access::read_via_link);
            code != 0) {
            out_.error = "cannot be opened: error code " + std::to_string(code);
            return out_;
        }
        out_.opened = true;
        static_cast<void>(walk_cards(*this));
        files_.close(source_unit, Disposition::keep);
        if (out_.error.empty() && reporter_.errors > 0) out_.error = at_line(reporter_.message);
        out_.compiled = out_.opened && out_.error.empty();
        return out_;
    }

    CardState& cards() { return cs_; }

    CardRead read_card() {
        int code = 0;
        switch (files_.read_line(source_unit, cs_.line, code)) {
        case ReadResult::ok:
            ++line_number_;
            cs_.card = cs_.line;
            return CardRead::card;
        case ReadResult::end:
            return CardRead::end;
        case ReadResult::error:
            break;
        }
        out_.opened = false;
        out_.error = "cannot be read: error code " + std::to_string(code);
        return CardRead::stop;
    }

    Flow header_card() {
        if (stopped(accept_header_card(cs_, header_, numbers_, reporter_))) return Flow::run_stop;
        header_line_ = line_number_;
        header_card_ = trim_right(cs_.card.view());
        ++out_.headers;
        return Flow::go_on;
    }

    Flow expression_card() {
        if (stopped(accept_expression_card(cs_, reporter_))) return Flow::run_stop;
        equation_ = SourceEquation{};
        equation_.body.clear();
        equation_.header_line = header_line_;
        equation_.header_card = header_card_;
        equation_.expression_line = line_number_;
        equation_.expression_card = trim_right(cs_.card.view());
        return Flow::go_on;
    }

    Flow continuation_card() {
        if (stopped(accept_continuation_card(cs_, reporter_))) return Flow::run_stop;
        equation_.continuation_line = line_number_;
        equation_.continuation_card = trim_right(cs_.card.view());
        return Flow::go_on;
    }

    Flow statement() {
        SourceEquation& e = equation_;
        if (stopped(compile_statement(cs_.statement, cs_.scan_length, e.body, reporter_),
                    reporter_.position > card_positions ? e.continuation_line : e.expression_line))
            return Flow::run_stop;
        for (int i = 0; i < e.body.constant_count; ++i)
            shift_constant(e.body.constant_list[static_cast<std::size_t>(i)]);
        e.header.fields = header_.fields;
        out_.equations[{header_.equation_class, header_.equation_number}] = e;
        return Flow::go_on;
    }

    Flow undecodable_card() {
        report_undecodable(reporter_, cs_.card);
        stopped(Flow::run_stop);
        return Flow::run_stop;
    }

    Flow end_of_input() {
        end_of_source(cs_, reporter_);
        return stopped(Flow::go_on) ? Flow::run_stop : Flow::go_on;
    }

private:
    std::string at_line(const std::string& message, long line = 0) const {
        return "line " + std::to_string(line > 0 ? line : line_number_) + ": " + message;
    }

    // Stops at the first error, as the run does or as its count of errors
    // keeps the library from being written.
    // `line` is the card the error is about, when not the one read last.
    bool stopped(Flow flow, long line = 0) {
        if (flow == Flow::run_stop || reporter_.errors > 0) {
            if (out_.error.empty()) out_.error = at_line(reporter_.message, line);
            return true;
        }
        return false;
    }

    const std::string& path_;
    CompiledSource out_;
    FileLayer files_;
    FirstError reporter_;
    CardState cs_;
    EquationHeader header_;
    NumberBook numbers_;
    long line_number_ = 0;
    long header_line_ = 0;
    std::string header_card_;
    SourceEquation equation_;
};

}  // namespace

CompiledSource compile_source(const std::string& path) {
    CompiledSource out = SourceLoop(path).run();
    return out;
}

}  // namespace karvex::libtool
