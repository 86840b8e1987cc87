// Fixed-width text: every text of the compiler is a blank-padded field of a
// fixed width. These helpers are pure: text in, text out.
#pragma once

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace karvex {

// The text cut or blank-filled on the right to exactly `width` characters.
std::string pad(std::string_view text, std::size_t width);

// The same into the `width` characters at `out`.
inline void copy_padded(char* out, std::string_view text, std::size_t width) {
    const std::size_t n = text.copy(out, width);
    std::memset(out + n, ' ', width - n);
}

// An integer field of width w into the w characters at `out`: the value
// right-justified, blank-filled on the left, a minus sign directly before the
// first digit of a negative value; a value that does not fit is written as w
// asterisks. The one formatter of integer fields: every record, message and
// diagnostic line is made by it.
inline void put_int_field(char* out, std::size_t width, long long value) {
    char digits[24];
    const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, value);
    const auto n = static_cast<std::size_t>(made.ptr - digits);
    if (n > width) {
        std::memset(out, '*', width);
        return;
    }
    std::memset(out, ' ', width - n);
    std::memcpy(out + (width - n), digits, n);
}

// The same as a text of `width` characters.
std::string int_field(long long value, int width);

// The text without its trailing blanks and NUL characters.
std::string trim_right(std::string_view text);

// Columns first..last (1-based, inclusive) of a card or line; columns past
// the end of the text read as blanks.
std::string columns(std::string_view text, int first, int last);

// The width-4 integer read of a card field: blanks anywhere in the field are
// ignored, a plus or minus sign may stand before the digits, a field of
// blanks only reads as zero. Returns false when the field is no valid integer
// in this form.
bool read_int_field(std::string_view field, long& value);

}  // namespace karvex
