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

// The same into the `width` characters at `out`. A text at least as wide
// as the field (a card, a record, a message line) is one copy of the field's
// width, of known length where the width is a constant, and no fill.
inline void copy_padded(char* out, std::string_view text, std::size_t width) {
    if (text.size() >= width) {
        if (width != 0) std::memcpy(out, text.data(), width);
        return;
    }
    text.copy(out, text.size());
    std::memset(out + text.size(), ' ', width - text.size());
}

namespace fixed_detail {

// 0 to 99 as two right-justified columns.
struct TwoColumns {
    char chars[100][2];
};
constexpr TwoColumns make_two_columns() {
    TwoColumns table{};
    for (int v = 0; v < 100; ++v) {
        table.chars[v][0] = v < 10 ? ' ' : static_cast<char>('0' + v / 10);
        table.chars[v][1] = static_cast<char>('0' + v % 10);
    }
    return table;
}
inline constexpr TwoColumns two_columns = make_two_columns();

}  // namespace fixed_detail

// An integer field of width w into the w characters at `out`: the value
// right-justified, blank-filled on the left, a minus sign directly before the
// first digit of a negative value; a value that does not fit is written as w
// asterisks. The one formatter of integer fields: every record, message and
// diagnostic line is made by it. The codes and counts of the body records, 0
// to 99 in two columns, are most of the fields of a run; they are taken
// ready-made from a table (a tenth of a run's instructions otherwise), any
// other value is made by std::to_chars at the left of the field and moved to
// its right end. The tests compare it with the rule on std::to_chars alone.
inline void put_int_field(char* out, std::size_t width, long long value) {
    if (width == 2 && static_cast<unsigned long long>(value) < 100) {
        std::memcpy(out, fixed_detail::two_columns.chars[value], 2);
        return;
    }
    const std::to_chars_result made = std::to_chars(out, out + width, value);
    if (made.ec != std::errc()) {
        std::memset(out, '*', width);
        return;
    }
    const auto n = static_cast<std::size_t>(made.ptr - out);
    if (n == width) return;
    std::memmove(out + (width - n), out, n);
    std::memset(out, ' ', width - n);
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
