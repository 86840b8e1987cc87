// Fixed-width text: every text of the compiler is a blank-padded field of a
// fixed width. These helpers are pure: text in, text out.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace karvex {

// The text cut or blank-filled on the right to exactly `width` characters.
std::string pad(std::string_view text, std::size_t width);

// The same into `field`, in its own storage: no allocation once the field
// has held `width` characters.
void pad_into(std::string& field, std::string_view text, std::size_t width);

// The same into the `width` characters at `out`.
void copy_padded(char* out, std::string_view text, std::size_t width);

// An integer field of width w: right-justified, blank-filled on the left, a
// minus sign directly before the first digit of a negative value; a value
// that does not fit is written as w asterisks.
std::string int_field(long long value, int width);

// The same into the `width` characters at `out`.
void int_field_into(char* out, long long value, int width);

// A text of at most `Capacity` characters made without allocating: pieces
// are added in turn, and what does not fit is cut. Messages are made so.
template <std::size_t Capacity>
class FixedText {
public:
    FixedText& add(std::string_view piece) {
        size_ += piece.copy(chars_.data() + size_, Capacity - size_);
        return *this;
    }
    // An integer field of `width` (see int_field).
    FixedText& add_int(long long value, int width) {
        if (width <= 0) return *this;
        char field[32];
        const auto w = static_cast<std::size_t>(width);
        if (w > sizeof field) {
            for (std::size_t i = 0; i < w; ++i) add("*");
            return *this;
        }
        int_field_into(field, value, width);
        return add(std::string_view(field, w));
    }
    // The columns first..last (1-based) of a text, blanks past its end.
    FixedText& add_columns(std::string_view text, int first, int last) {
        for (int c = first; c <= last && size_ < Capacity; ++c) {
            const auto i = static_cast<std::size_t>(c - 1);
            chars_[size_++] = c >= 1 && i < text.size() ? text[i] : ' ';
        }
        return *this;
    }
    std::string_view view() const { return std::string_view(chars_.data(), size_); }
    // The text blank-filled to its whole capacity.
    std::string_view filled() {
        std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(size_), chars_.end(), ' ');
        size_ = Capacity;
        return view();
    }
    operator std::string_view() const { return view(); }  // NOLINT: a text is read as its characters

private:
    std::array<char, Capacity> chars_{};
    std::size_t size_ = 0;
};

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
