/*
 * Holds the text as one string with a table of line starts, and converts between byte offsets and
 * editor positions, which count characters in units of the chosen encoding. Both directions step
 * through a line with character_bytes, so they agree on malformed bytes. Each change of the text
 * rebuilds the table, which the lookups rely on.
 */
#include "karvex_lint/lsp/document.hpp"

#include <algorithm>

namespace karvex::lint::lsp {

// Needs `at` inside `s`. A malformed or cut-off sequence counts as one byte and one unit, so a
// caller's loop moves on. The bytes E2 82 AC give U+20AC: three bytes, three units in UTF-8 and
// one in UTF-16. A four-byte character takes two UTF-16 units.
std::size_t character_bytes(std::string_view s, std::size_t at, int& units, Encoding e) {
    const auto b = static_cast<unsigned char>(s[at]);
    std::size_t n = 1;
    unsigned long cp = b;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07u;
    }
    if (n > 1) {
        bool good = at + n <= s.size();
        for (std::size_t k = 1; good && k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[at + k]);
            if ((c & 0xC0u) != 0x80u) good = false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Overlong forms and surrogates are not well formed.
        if (good && ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                     (cp >= 0xD800 && cp <= 0xDFFF)))
            good = false;
        if (!good) n = 1;
    }
    switch (e) {
    case Encoding::utf8:
        units = static_cast<int>(n);
        break;
    case Encoding::utf16:
        units = n == 4 ? 2 : 1;
        break;
    case Encoding::utf32:
        units = 1;
        break;
    }
    return n;
}

// "A\nB\n" gives the starts 0, 2 and 4; the last is the empty line after the final newline.
void Document::index() {
    starts_.clear();
    starts_.push_back(0);
    for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) {
        starts_.push_back(at + 1);
    }
}

// The view points into text_, so it must not be kept across a replace. The line end is left out,
// both "\n" and "\r\n".
std::string_view Document::line(long n) const {
    if (n < 0 || n >= line_count()) return {};
    const std::size_t start = starts_[static_cast<std::size_t>(n)];
    std::size_t end = n + 1 < line_count() ? starts_[static_cast<std::size_t>(n + 1)] - 1 : text_.size();
    if (end > start && text_[end - 1] == '\r') --end;
    return std::string_view(text_).substr(start, end - start);
}

// A column past the line's end stops before its line break. A position inside a two-unit character
// moves to the end of that character.
std::size_t Document::offset(Position p, Encoding e) const {
    if (p.line < 0) return 0;
    if (p.line >= line_count()) return text_.size();
    const std::string_view l = line(p.line);
    const std::size_t start = starts_[static_cast<std::size_t>(p.line)];
    std::size_t at = 0;
    long units = 0;
    while (at < l.size() && units < p.character) {
        int u = 1;
        at += character_bytes(l, at, u, e);
        units += u;
    }
    return start + at;
}

long Document::character(long n, std::size_t byte, Encoding e) const {
    const std::string_view l = line(n);
    std::size_t at = 0;
    long units = 0;
    while (at < l.size() && at < byte) {
        if (static_cast<unsigned char>(l[at]) < 0x80) {  // one unit in every encoding
            ++at;
            ++units;
            continue;
        }
        int u = 1;
        at += character_bytes(l, at, u, e);
        units += u;
    }
    // A column past the line's end: one unit for each byte beyond it, as
    // blanks fill a card.
    if (byte > l.size()) units += static_cast<long>(byte - l.size());
    return units;
}

void Document::replace_all(std::string text) {
    text_ = std::move(text);
    index();
}

// Both offsets are found before the text changes, and the index is rebuilt at once, so the next
// edit's positions refer to the text this one leaves.
void Document::replace(Position from, Position to, std::string_view with, Encoding e) {
    std::size_t a = offset(from, e);
    std::size_t b = offset(to, e);
    if (b < a) std::swap(a, b);
    text_.replace(a, b - a, with.data(), with.size());
    index();
}

}  // namespace karvex::lint::lsp
