// The full scanner of the expression compiler: every statement, every error
// message. A character-class table drives it; a symbol or constant is read
// whole (its characters collected as an 8-byte key, blanks passed over) and
// then ended by the character that follows it, and operators go straight to
// the conversion. Every error leaves through one out-of-line path.
//
// compile_statement tries the quick sweep first (quick_compile.hpp), which
// takes the common well-formed statement with fewer decisions on the way,
// and leaves every other statement to this scanner.
#include "expr/compile_statement.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "expr/conversion.hpp"
#include "expr/expr_messages.hpp"
#include "expr/name_keys.hpp"
#include "expr/operators.hpp"
#include "expr/quick_compile.hpp"
#include "expr/token_codes.hpp"

namespace karvex {
namespace {

using name_keys::blank_key;
using name_keys::Key;
using name_keys::name_of;

// The classes of the characters of a statement.
enum CharClass : unsigned char { other, blank, letter, digit, decimal_point, colon, operator_char, end_of_text };

constexpr std::array<CharClass, 256> make_classes() {
    std::array<CharClass, 256> classes{};
    classes[static_cast<unsigned char>(' ')] = blank;
    for (char ch = 'A'; ch <= 'Z'; ++ch) classes[static_cast<unsigned char>(ch)] = letter;
    for (char ch = '0'; ch <= '9'; ++ch) classes[static_cast<unsigned char>(ch)] = digit;
    classes[static_cast<unsigned char>('.')] = decimal_point;
    classes[static_cast<unsigned char>(fluid_mark)] = colon;
    for (char ch : operator_characters) classes[static_cast<unsigned char>(ch)] = operator_char;
    return classes;
}
constexpr std::array<CharClass, 256> char_classes = make_classes();

// The first position from `at` on that is not a blank, or `end`.
inline std::size_t after_blanks(const char* text, std::size_t at, std::size_t end) {
    if (at >= end || text[at] != ' ') return at;
    if (++at >= end || text[at] != ' ') return at;  // one blank, the most common run
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight positions at a time: the lowest byte that is not a blank is the
    // first such position.
    for (; at + 8 <= end; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        word ^= blank_key;
        if (word != 0) return at + static_cast<std::size_t>(__builtin_ctzll(word)) / 8;
    }
#endif
    while (at < end && text[at] == ' ') ++at;
    return at;
}

// Letters and digits, the characters that continue a symbol.
inline bool letter_or_digit(CharClass c) { return static_cast<unsigned>(c - letter) <= digit - letter; }
static_assert(digit == letter + 1, "letters and digits are tested as one range of classes");

// The class of the character at `at`, end_of_text from `end` on.
inline CharClass class_at(const char* text, std::size_t at, std::size_t end) {
    return at < end ? char_classes[static_cast<unsigned char>(text[at])] : end_of_text;
}

// The scanner's working storage for one statement, besides the conversion.
// Between tokens the token buffer is blank, so a ":" there shows a blank
// token.
class Compiler {
public:
    Compiler(StatementText& text, CompiledStatement& out, Reporter& reporter)
        : text_(text), out_(out), reporter_(reporter), conversion_(out, reporter) {}

    Flow run(int scan_length);

private:
    StatementText& text_;
    CompiledStatement& out_;
    Reporter& reporter_;
    Conversion conversion_;

    // The keys of the names already in symbol_list and constant_list.
    std::array<Key, max_symbols> symbol_list_keys_;
    std::array<Key, max_constants> constant_list_keys_;

    // An error about the character at `at` (from 0), or, without it, of the
    // whole statement.
    Flow fail_at(std::string_view message, MessageKind kind, std::size_t at) {
        return conversion_.fail(message, kind, static_cast<int>(at) + 1);
    }
    KARVEX_COLD Flow fail_unrecognized(std::size_t at) {
        return fail_at(unrecognized_character_text(static_cast<int>(at) + 1), MessageKind::unrecognized_character, at);
    }

    // Place (1 or more) of a key among the first `count` keys, 0 when absent.
    static int place_of(const Key* keys, int count, Key key) {
        for (int i = 0; i < count; ++i) {
            if (keys[i] == key) return i + 1;
        }
        return 0;
    }

    // A symbol ends: its place in symbol_list, or a new entry (with a warning
    // when the symbol table does not know it). At the end of the text "CALC"
    // that is not yet a symbol of the statement gives code 99. The symbol
    // starts at `start` (from 0).
    Flow end_symbol(Key key, bool at_end_of_text, std::size_t start) {
        const int count = out_.symbol_count;
        int place = place_of(symbol_list_keys_.data(), count, key);
        if (place == 0) {
            if (at_end_of_text && key == name_keys::calc_key) return conversion_.operand(code_calc);
            if (count >= max_symbols) return fail_at(too_many_symbols_text, MessageKind::too_many_symbols, start);
            symbol_list_keys_[static_cast<std::size_t>(count)] = key;
            name_keys::write_name(key, out_.symbol_list[static_cast<std::size_t>(count)]);
            place = ++out_.symbol_count;
            if (!name_keys::in_symbol_set(key)) {
                const Name name = name_of(key);
                reporter_.write_note_at(message_line(unknown_symbol_text(name)),
                                        {MessageKind::unknown_symbol, 0, static_cast<int>(start) + 1,
                                         name.view()});
            }
        }
        return conversion_.operand(symbol_code_base + place);
    }

    // A constant ends: texts as typed, one place per distinct text; the code
    // tells a decimal constant from one of digits only. The constant starts
    // at `start` (from 0).
    Flow end_constant(Key key, bool decimal, std::size_t start) {
        const int count = out_.constant_count;
        int place = place_of(constant_list_keys_.data(), count, key);
        if (place == 0) {
            if (count >= max_constants) return fail_at(too_many_constants_text, MessageKind::too_many_constants, start);
            constant_list_keys_[static_cast<std::size_t>(count)] = key;
            name_keys::write_name(key, out_.constant_list[static_cast<std::size_t>(count)]);
            place = ++out_.constant_count;
        }
        return conversion_.operand(constant_code(decimal, place));
    }

    // ":" at `at` after the symbol `key`: a fluid-type name opens a fluid
    // prefix.
    Flow fluid_prefix(Key key, std::size_t at) {
        const int code = name_keys::fluid_code(key);
        if (code == 0) return fail_at(fluid_prefix_error_text(name_of(key)), MessageKind::fluid_prefix_error, at);
        return conversion_.fluid_prefix(code);
    }

    // One of the operator characters at `at` (0-based) of the text, after
    // the token before it has been ended. A "*" followed by "*" is the power
    // operator; the second "*" is overwritten with a blank.
    Flow convert_operator(char character, std::size_t at) {
        conversion_.at_token(static_cast<int>(at) + 1);
        if (character == open_parenthesis) return conversion_.open_parenthesis();
        if (character == close_parenthesis) return conversion_.close_parenthesis(static_cast<int>(at) + 1);
        if (character == power_character && at + 1 < StatementText::size() && text_[at + 1] == power_character) {
            text_[at + 1] = ' ';
            return conversion_.push_waiting(code_power);
        }
        const int code = binary_code_of(character);
        return code == code_subtract ? conversion_.minus() : conversion_.binary(code);
    }

    Flow symbol(const char* text, std::size_t& at, std::size_t end);
    Flow constant(const char* text, std::size_t& at, std::size_t end);
};

// A symbol from its first letter at `at`: letters and digits join it, blanks
// are passed over. The character after it ends it: an operator (a symbol
// named like a function is that function, then the operator follows), ":"
// (a fluid prefix), or the end of the text. `at` is left after that character.
Flow Compiler::symbol(const char* text, std::size_t& at_ref, std::size_t end) {
    const std::size_t start = at_ref;
    std::size_t at = at_ref;
    Key chars = 0;
    int length = 0;
    CharClass next;
    for (;;) {
        chars = chars << 8 | static_cast<unsigned char>(text[at]);
        ++length;
        at = after_blanks(text, at + 1, end);
        next = class_at(text, at, end);
        if (!letter_or_digit(next)) break;
        if (length >= name_width) {
            return fail_at(token_too_long_text(name_of(chars), static_cast<int>(at) + 1), MessageKind::token_too_long, at);
        }
    }
    const Key key = name_keys::key_of_chars(chars, length);
    at_ref = at + 1;
    switch (next) {
    case operator_char: {
        const int code = name_keys::function_code(key);
        const Flow ended = code != code_none ? conversion_.push_waiting(code) : end_symbol(key, false, start);
        if (ended == Flow::run_stop) return Flow::run_stop;
        return convert_operator(text[at], at);
    }
    case end_of_text:
        return end_symbol(key, true, start);
    case colon:
        return fluid_prefix(key, at);
    case decimal_point:
        return fail_at(decimal_in_symbol_text(name_of(key)), MessageKind::decimal_in_symbol, at);
    default:
        return fail_unrecognized(at);
    }
}

// A constant from its first digit or decimal point at `at`: digits and one
// decimal point join it, blanks are passed over, a letter is an error. The
// character after it ends it: an operator, which then follows, or the end of
// the text. `at` is left after that character.
Flow Compiler::constant(const char* text, std::size_t& at_ref, std::size_t end) {
    const std::size_t start = at_ref;
    std::size_t at = at_ref;
    Key chars = 0;
    int length = 0;
    bool decimal = false;
    CharClass next;
    for (;;) {
        const char ch = text[at];
        if (ch == '.') {
            if (decimal) {
                return fail_at(multiple_decimals_text(name_of(name_keys::key_of_chars(chars, length))),
                               MessageKind::multiple_decimals, at);
            }
            decimal = true;
        }
        if (length >= name_width) {
            return fail_at(token_too_long_text(name_of(chars), static_cast<int>(at) + 1), MessageKind::token_too_long, at);
        }
        chars = chars << 8 | static_cast<unsigned char>(ch);
        ++length;
        at = after_blanks(text, at + 1, end);
        next = class_at(text, at, end);
        if (next == letter) {
            return fail_at(letter_in_constant_text(static_cast<int>(at) + 1), MessageKind::letter_in_constant, at);
        }
        if (next != digit && next != decimal_point) break;
    }
    const Key key = name_keys::key_of_chars(chars, length);
    at_ref = at + 1;
    switch (next) {
    case operator_char:
        if (end_constant(key, decimal, start) == Flow::run_stop) return Flow::run_stop;
        return convert_operator(text[at], at);
    case end_of_text:
        return end_constant(key, decimal, start);
    case colon:
        return fail_at(fluid_prefix_error_text(name_of(key)), MessageKind::fluid_prefix_error, at);
    default:
        return fail_unrecognized(at);
    }
}

Flow Compiler::run(int scan_length) {
    const auto end = static_cast<std::size_t>(std::clamp(scan_length, 0, statement_positions));
    const char* text = text_.data();  // the power look-ahead may blank a later "*" in it
    std::size_t at = after_blanks(text, 0, end);
    while (at < end) {
        const char ch = text[at];
        conversion_.at_token(static_cast<int>(at) + 1);
        Flow flow;
        switch (char_classes[static_cast<unsigned char>(ch)]) {
        case letter:
            flow = symbol(text, at, end);
            break;
        case digit:
        case decimal_point:
            flow = constant(text, at, end);
            break;
        case operator_char:
            flow = convert_operator(ch, at);
            ++at;
            break;
        case colon:  // no symbol before it: the token buffer is blank
            return fail_at(fluid_prefix_error_text(name_of(blank_key)), MessageKind::fluid_prefix_error, at);
        default:
            return fail_unrecognized(at);
        }
        if (flow == Flow::run_stop) return Flow::run_stop;
        at = after_blanks(text, at, end);
    }
    return conversion_.finish();
}

}  // namespace

Flow compile_statement_fully(StatementText& statement, int scan_length, CompiledStatement& out,
                             Reporter& reporter) {
    out.clear();
    Compiler compiler(statement, out, reporter);
    return compiler.run(scan_length);
}

Flow compile_statement(StatementText& statement, int scan_length, CompiledStatement& out,
                       Reporter& reporter) {
    if (quick_compile(statement, scan_length, out, reporter)) return Flow::go_on;
    return compile_statement_fully(statement, scan_length, out, reporter);
}

}  // namespace karvex
