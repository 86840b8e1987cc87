// The binding rule's messages: the source of a part of the statement as
// written, and a reading with every grouping in parentheses.
#pragma once

#include <cstring>
#include <string_view>
#include <utility>

#include "karvex_lint/binding_readings.hpp"

namespace karvex::lint::binding {

// Writes a message onto room made large enough for it beforehand.
class TextCursor {
public:
    explicit TextCursor(char* at) : at_(at) {}
    void put(char c) { *at_++ = c; }
    void put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    // A token's text, followed in Statement::chars by its padding: most are
    // a name, a number or an operator, copied as one word of text_padding
    // characters rather than by a call (the room of a message has as much
    // to spare).
    void put_token_text(std::string_view text) {
        if (text.size() > text_padding) return put(text);
        std::memcpy(at_, text.data(), text_padding);
        at_ += text.size();
    }
    char* at() const { return at_; }

private:
    char* at_;
};

// A reading written out with every grouping in parentheses, onto `out`.
void write_reading(const Statement& s, const Tree& t, int n, TextCursor& out);

// The source of items first..last as written, blanks left out, with the
// parentheses that enclose part of it, onto `out`.
void write_source(const Statement& s, std::pair<int, int> span, TextCursor& out);

}  // namespace karvex::lint::binding
