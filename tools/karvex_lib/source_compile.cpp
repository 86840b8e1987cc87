#include "karvex_lib/source_compile.hpp"

#include "expr/compile_statement.hpp"
#include "io/file_layer.hpp"
#include "io/reporter.hpp"
#include "library/emit_equation.hpp"
#include "library/number_book.hpp"
#include "source/card.hpp"
#include "source/card_rules.hpp"
#include "source/card_state.hpp"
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

// The card loop's road over one source, in memory.
class SourceLoop {
public:
    explicit SourceLoop(const std::string& path) : path_(path) {}

    CompiledSource run() {
        if (int code = files_.open(source_unit, path_, OpenStatus::old_file, Organisation::sequential, 0,
                                   Access::read_via_link);
            code != 0) {
            out_.error = "cannot be opened: error code " + std::to_string(code);
            return out_;
        }
        out_.opened = true;
        loop();
        files_.close(source_unit, Disposition::keep);
        if (out_.error.empty() && reporter_.errors > 0) out_.error = at_line(reporter_.message);
        out_.compiled = out_.opened && out_.error.empty();
        return out_;
    }

private:
    enum class Read { card, end, failed };

    std::string at_line(const std::string& message, long line = 0) const {
        return "line " + std::to_string(line > 0 ? line : line_number_) + ": " + message;
    }

    Read read_card() {
        int code = 0;
        switch (files_.read_line(source_unit, cs_.line, code)) {
        case ReadResult::ok:
            ++line_number_;
            cs_.card = cs_.line;
            return Read::card;
        case ReadResult::end:
            return Read::end;
        case ReadResult::error:
            break;
        }
        out_.opened = false;
        out_.error = "cannot be read: error code " + std::to_string(code);
        return Read::failed;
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

    void loop() {
        bool held = false;
        for (;;) {
            if (!held) {
                const Read r = read_card();
                if (r == Read::failed) return;
                if (r == Read::end) {
                    end_of_source(cs_, reporter_);
                    stopped(Flow::go_on);
                    return;
                }
                if (cs_.card.column(1) == '*') continue;
            }
            held = false;
            switch (cs_.card.column(type_column)) {
            case 'D':
                if (stopped(accept_header_card(cs_, header_, numbers_, reporter_))) return;
                header_line_ = line_number_;
                header_card_ = trim_right(cs_.card.view());
                ++out_.headers;
                break;
            case 'E': {
                if (stopped(accept_expression_card(cs_, reporter_))) return;
                SourceEquation e;
                e.body.clear();
                e.header_line = header_line_;
                e.header_card = header_card_;
                e.expression_line = line_number_;
                e.expression_card = trim_right(cs_.card.view());
                Read r = read_card();
                while (r == Read::card && cs_.card.column(type_column) == 'F') {
                    if (stopped(accept_continuation_card(cs_, reporter_))) return;
                    e.continuation_line = line_number_;
                    e.continuation_card = trim_right(cs_.card.view());
                    r = read_card();
                }
                if (r == Read::failed) return;
                if (stopped(compile_statement(cs_.statement, cs_.scan_length, e.body, reporter_),
                            reporter_.position > card_positions ? e.continuation_line : e.expression_line))
                    return;
                for (int i = 0; i < e.body.constant_count; ++i)
                    shift_constant(e.body.constant_list[static_cast<std::size_t>(i)]);
                e.header.fields = header_.fields;
                out_.equations[{header_.equation_class, header_.equation_number}] = e;
                if (r == Read::end) {
                    end_of_source(cs_, reporter_);
                    stopped(Flow::go_on);
                    return;
                }
                held = cs_.card.column(1) != '*';
                break;
            }
            default:
                report_undecodable(reporter_, cs_.card);
                stopped(Flow::run_stop);
                return;
            }
        }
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
};

}  // namespace

CompiledSource compile_source(const std::string& path) {
    CompiledSource out = SourceLoop(path).run();
    return out;
}

}  // namespace karvex::libtool
