// A fixed-width text field of N characters: a card, a saved identification,
// a name, a list entry, a record or one of its fields. It always holds
// exactly N characters; whatever is put into it is cut or blank-filled on
// the right to its width (the rules of copy_padded), so no user has to
// establish the width again. A plain array: no allocation, copied as bytes.
//
// Beside it, BoundedText<N>: a text of at most N characters made of pieces in
// turn, for a message, whose pieces (a name, a token, a number) have lengths
// of their own.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "text/fixed.hpp"

namespace karvex {

template <std::size_t N>
class Fixed {
public:
    static constexpr std::size_t width = N;

    // N blanks.
    Fixed() { blank(); }
    // The text cut or blank-filled to N characters.
    explicit Fixed(std::string_view text) { assign(text); }

    Fixed& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    void assign(std::string_view text) { copy_padded(chars_.data(), text, N); }
    void blank() { std::memset(chars_.data(), ' ', N); }

    static constexpr std::size_t size() { return N; }
    char* data() { return chars_.data(); }
    const char* data() const { return chars_.data(); }
    char& operator[](std::size_t i) { return chars_[i]; }
    char operator[](std::size_t i) const { return chars_[i]; }

    // Column c, counted from 1; a blank outside the field.
    char column(int c) const { return c >= 1 && static_cast<std::size_t>(c) <= N ? chars_[c - 1] : ' '; }

    std::string_view view() const { return std::string_view(chars_.data(), N); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(chars_.data(), N); }

    // Columns first..first+w-1 of the field: the text, cut or blank-filled to
    // w. The columns lie inside the field.
    void put(int first, std::size_t w, std::string_view text) { copy_padded(at(first), text, w); }
    // The same as an integer field of width w.
    void put_int(int first, std::size_t w, long long value) { put_int_field(at(first), w, value); }

    friend bool operator==(const Fixed& a, const Fixed& b) { return a.chars_ == b.chars_; }
    friend bool operator!=(const Fixed& a, const Fixed& b) { return !(a == b); }
    friend bool operator==(const Fixed& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(std::string_view a, const Fixed& b) { return a == b.view(); }
    friend bool operator!=(const Fixed& a, std::string_view b) { return !(a == b); }
    friend bool operator!=(std::string_view a, const Fixed& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const Fixed& f) { return out << f.view(); }

private:
    char* at(int column) { return chars_.data() + (column - 1); }

    std::array<char, N> chars_;
};

// A text of at most `Capacity` characters, made without allocating: what
// does not fit is cut.
template <std::size_t Capacity>
class BoundedText {
public:
    BoundedText& add(std::string_view piece) {
        size_ += piece.copy(chars_.data() + size_, Capacity - size_);
        return *this;
    }
    // An integer field of `width` columns, by the one formatter
    // (put_int_field); a width past Capacity is taken as Capacity.
    BoundedText& add_int(long long value, std::size_t width) {
        if (width > Capacity) width = Capacity;
        std::array<char, Capacity> field;
        put_int_field(field.data(), width, value);
        return add(std::string_view(field.data(), width));
    }

    std::size_t size() const { return size_; }
    std::string_view view() const { return std::string_view(chars_.data(), size_); }
    operator std::string_view() const { return view(); }

private:
    std::array<char, Capacity> chars_{};
    std::size_t size_ = 0;
};

}  // namespace karvex
