// What the card loop, the header parser and the expression compiler need of
// the reporting routines. The run's Messages provides it; tests record.
#pragma once

#include <string_view>

#include "io/units.hpp"
#include "text/fixed_text.hpp"

namespace karvex {

// What a message is, for a reporter that tells messages apart (karvex-lint
// does; the run's files do not). One kind for each message text of the card
// loop, the header parser, the expression compiler and emission.
enum class MessageKind : unsigned char {
    plain,  // a message of the run itself
    // the card loop
    undecodable,       // the caption of an undecodable card
    undecodable_card,  // the card itself, the line after it
    missing_equation,
    out_of_sequence,
    second_continuation,
    // the header card
    processing,
    number_error,
    unknown_line_type,
    unit_missing,
    minimum_on_line_equation,
    minimum_error,
    maximum_error,
    line_maximum_error,
    // the expression compiler
    unknown_symbol,
    unrecognized_character,
    letter_in_constant,
    token_too_long,
    decimal_in_symbol,
    multiple_decimals,
    fluid_prefix_error,
    open_parenthesis_missing,
    close_parenthesis_missing,
    operands_mismatch,
    too_many_symbols,
    too_many_constants,
    too_many_codes,
    nested_too_deeply,
    // emission
    library_too_large,
};

// Where a message stands, as far as the code that writes it knows: the card
// column (from 1) of a header card's field, or the position (from 1) of the
// statement text; 0 when it names no place. `name` is the symbol an
// unknown-symbol note is about, valid for the call.
struct MessageSite {
    MessageKind kind = MessageKind::plain;
    int column = 0;
    int position = 0;
    std::string_view name = {};
};

class Reporter {
public:
    virtual ~Reporter() = default;
    // A note or warning: report and log, not counted.
    virtual void write_note(std::string_view line) = 0;
    // An error: counted, rewrites the error file, report and log.
    virtual void write_error(std::string_view line) = 0;
    // The same for a message of a known kind and place. The run's files
    // have no place for them; a reporter that shows what a message is and
    // where it stands takes them.
    virtual void write_note_at(std::string_view line, const MessageSite& site) {
        static_cast<void>(site);
        write_note(line);
    }
    virtual void write_error_at(std::string_view line, const MessageSite& site) {
        static_cast<void>(site);
        write_error(line);
    }
};

// The message line: a message blank-filled (or cut) to 80 characters.
using MessageLine = Fixed<message_length>;
inline MessageLine message_line(std::string_view text) { return MessageLine(text); }

// A message made of pieces without allocating; its message line is
// message_line(text).
using MessageText = BoundedText<message_length>;

}  // namespace karvex
