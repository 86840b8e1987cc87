// The conversion of one statement to reverse Polish order: the per-level
// operator stacks, the code list and the final operand check. The full
// scanner hands it finished tokens and keeps the symbol and constant lists
// itself. The quick sweep converts with a conversion of its own
// (quick_conversion.hpp), which gives the same codes by the same rules and
// is tested against this one through the two scanners.
//
// Binding: a lower code binds tighter, and a stacked entry is moved out only
// when it is strictly lower than the incoming operator, so equal operators
// never pop each other: A-B-C is A - (B - C) and A/B*C is A / (B * C). These
// rules are part of the library format.
//
// A conversion reports its errors through write_error.
#pragma once

#include <array>
#include <string_view>

#include "expr/compiled_statement.hpp"
#include "expr/expr_messages.hpp"
#include "expr/token_codes.hpp"
#include "io/flow.hpp"
#include "io/reporter.hpp"

// The error path is kept out of the scanning loops.
#if defined(__GNUC__)
#define KARVEX_COLD __attribute__((noinline, cold))
#else
#define KARVEX_COLD
#endif

namespace karvex {

// How many values a code takes from the code list before it, and by how
// much it changes their count. A code that is no operator or operand needs
// more values than any list holds.
struct Arity {
    signed char needs;
    signed char gives;
};
inline constexpr int arity_code_limit = 100;
inline constexpr Arity no_arity{127, 0};

constexpr std::array<Arity, arity_code_limit> make_arities() {
    std::array<Arity, arity_code_limit> arities{};
    for (int code = 0; code < arity_code_limit; ++code) {
        Arity a = no_arity;
        if (is_operand_code(code)) a = Arity{0, 1};
        if (is_binary_code(code)) a = Arity{2, -1};
        if (is_unary_code(code)) a = Arity{1, 0};
        arities[static_cast<std::size_t>(code)] = a;
    }
    return arities;
}
inline constexpr std::array<Arity, arity_code_limit> arities = make_arities();

inline Arity arity_of(int code) {
    return code >= 0 && code < arity_code_limit ? arities[static_cast<std::size_t>(code)] : no_arity;
}

class Conversion {
public:
    static constexpr int max_levels = 10;         // nesting levels of one statement
    static constexpr int max_stack_entries = 70;  // entries on one level's operator stack

    // The code list in `out` is expected empty (CompiledStatement::clear).
    Conversion(CompiledStatement& out, Reporter& reporter) : out_(out), reporter_(reporter) {
        stack_top_[0] = 0;
        opened_by_[0] = LevelOpener::statement;
    }

    // Ends the conversion after an error of `kind`, reported. The code list
    // keeps the codes emitted so far. `position` (from 1) is the character of
    // the statement text that raised it, 0 for an error of the whole
    // statement.
    KARVEX_COLD Flow fail(std::string_view message, MessageKind kind, int position = 0) {
        out_.rpn_count = static_cast<int>(codes_);
        reporter_.write_error_at(message_line(message), {kind, 0, position});
        return Flow::run_stop;
    }

    // The token at `position` (from 1) is converted next: a capacity error
    // while it is converted points at it.
    void at_token(int position) { token_position_ = position; }

    // ---- operands ----

    // An operand's code goes to rpn_list.
    Flow operand(int code) {
        if (emit_code(code) == Flow::run_stop) return Flow::run_stop;
        last_code_ = code;
        return Flow::go_on;
    }

    // ---- operators ----

    // An operator whose code is already decided: one that waits (power,
    // unary minus, function, fluid) pops nothing, a binary one pops below
    // its code; then it is pushed.
    Flow push_operator(int code, bool waits) {
        if (pop_below(waits ? code_none : code) == Flow::run_stop || push(code) == Flow::run_stop) {
            return Flow::run_stop;
        }
        last_code_ = code;
        return Flow::go_on;
    }

    Flow binary(int code) { return push_operator(code, false); }
    Flow push_waiting(int code) { return push_operator(code, true); }

    // "-" is a sign unless a symbol, a constant or a ")" stands just before it.
    bool minus_is_sign() const { return !(is_operand_code(last_code_) || last_code_ == code_close); }
    Flow minus() { return minus_is_sign() ? push_waiting(code_unary_minus) : binary(code_subtract); }

    // A fluid-type prefix: its code waits on the current level, and it opens
    // the level above.
    Flow fluid_prefix(int fluid_code) {
        if (push_waiting(fluid_code) == Flow::run_stop) return Flow::run_stop;
        return open_level(LevelOpener::fluid_prefix);
    }

    Flow open_parenthesis() {
        if (push(code_open) == Flow::run_stop) return Flow::run_stop;
        if (open_level(LevelOpener::parenthesis) == Flow::run_stop) return Flow::run_stop;
        ++open_count_;
        last_code_ = code_open;
        return Flow::go_on;
    }

    // ")" at `position` (1-based) closes the innermost open parenthesis: the
    // levels that fluid prefixes opened inside it are moved out first, then
    // the parenthesis's own level; the open marker below is removed without
    // being written.
    Flow close_parenthesis(int position) {
        if (open_count_ == 0)
            return fail(open_parenthesis_missing_text(position), MessageKind::open_parenthesis_missing, position);
        --open_count_;
        while (level_ > 0 && opened_by_[level_] == LevelOpener::fluid_prefix) {
            if (move_out_level() == Flow::run_stop) return Flow::run_stop;
            --level_;
        }
        if (move_out_level() == Flow::run_stop) return Flow::run_stop;
        --level_;
        if (top() > 0) --top();  // the open marker
        last_code_ = code_close;
        return Flow::go_on;
    }

    // The end of the text, after the last token: refuses a "(" left open,
    // empties every level into rpn_list, and refuses a list whose operators
    // and operands do not match.
    Flow finish() {
        if (open_count_ > 0) return fail(close_parenthesis_missing_text, MessageKind::close_parenthesis_missing);
        for (;; --level_) {
            if (move_out_level() == Flow::run_stop) return Flow::run_stop;
            if (level_ == 0) break;
        }
        if (!operands_match()) return fail(operands_mismatch_text, MessageKind::operands_mismatch);
        out_.rpn_count = static_cast<int>(codes_);
        return Flow::go_on;
    }

private:
    // What opened a nesting level. Level 1 is the statement itself; "(" and
    // a fluid prefix each open one above the current level.
    enum class LevelOpener : unsigned char { statement, parenthesis, fluid_prefix };

    CompiledStatement& out_;
    Reporter& reporter_;

    // One operator stack per nesting level; index 0 is level 1. The stacks
    // are not cleared: an entry is only read below its level's top. The
    // counts are kept apart from the int codes they count (and the code
    // count apart from out_, which gets it at the end), so that writing a
    // code never makes them be read again from memory.
    std::array<std::array<int, max_stack_entries>, max_levels> stacks_;
    std::array<std::size_t, max_levels> stack_top_;
    std::array<LevelOpener, max_levels> opened_by_;
    std::size_t level_ = 0;       // the current nesting level minus one
    std::size_t open_count_ = 0;  // "(" read and not yet closed
    std::size_t codes_ = 0;       // codes in rpn_list
    int last_code_ = code_none;
    int token_position_ = 0;  // of the token being converted, for a capacity error

    // The capacity of rpn_list is guarded here.
    Flow emit_code(int code) {
        if (codes_ >= static_cast<std::size_t>(max_codes)) {
            return fail(too_many_codes_text, MessageKind::too_many_codes, token_position_);
        }
        out_.rpn_list[codes_++] = code;
        return Flow::go_on;
    }

    std::size_t& top() { return stack_top_[level_]; }
    std::array<int, max_stack_entries>& stack() { return stacks_[level_]; }

    // Adds one entry on the current level's stack (at most 70 entries).
    // Every operator waiting on a stack becomes one code, and each needs an
    // operand's code too, so a 71st entry on one level means more codes than
    // rpn_list holds: the expression is too long, however flat it is.
    Flow push(int code) {
        std::size_t& t = top();
        if (t >= static_cast<std::size_t>(max_stack_entries)) {
            return fail(too_many_codes_text, MessageKind::too_many_codes, token_position_);
        }
        stack()[t++] = code;
        return Flow::go_on;
    }

    // Opens the level above the current one (at most 10 levels).
    Flow open_level(LevelOpener opener) {
        if (level_ + 1 >= static_cast<std::size_t>(max_levels)) {
            return fail(nested_too_deeply_text, MessageKind::nested_too_deeply, token_position_);
        }
        ++level_;
        top() = 0;
        opened_by_[level_] = opener;
        return Flow::go_on;
    }

    // Moves the current level's entries that are strictly lower than `code`
    // to rpn_list, top entry first. An equal entry stays.
    Flow pop_below(int code) {
        std::size_t& t = top();
        const std::array<int, max_stack_entries>& s = stack();
        while (t > 0 && s[t - 1] < code) {
            if (emit_code(s[t - 1]) == Flow::run_stop) return Flow::run_stop;
            --t;
        }
        return Flow::go_on;
    }

    // Moves every entry of the current level to rpn_list, top entry first.
    Flow move_out_level() { return pop_below(code_calc + 1); }

    // True when every operator of the list finds its operands and exactly
    // one value is left; an empty list matches.
    bool operands_match() const {
        if (codes_ == 0) return true;
        int values = 0;
        bool enough = true;
        for (std::size_t i = 0; i < codes_; ++i) {
            const Arity a = arity_of(out_.rpn_list[i]);
            enough &= values >= a.needs;
            values += a.gives;
        }
        return enough && values == 1;
    }
};

}  // namespace karvex
