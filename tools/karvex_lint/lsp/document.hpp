// An open text document: its text as the editor holds it, its lines as the
// lint reads them (a "\n" ends a line, a "\r" before it belongs to the line
// end), and the conversion between the editor's positions (line and
// character in the agreed encoding) and byte columns of a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace karvex::lint::lsp {

// How a position's character counts: UTF-16 code units (the protocol's
// default), bytes, or code points. A byte that is not part of well-formed
// UTF-8 counts as one unit in every encoding.
enum class Encoding { utf16, utf8, utf32 };

struct Position {
    long line = 0;
    long character = 0;
};

class Document {
public:
    Document() { index(); }
    Document(std::string text, long version) : text_(std::move(text)), version_(version) { index(); }

    const std::string& text() const { return text_; }
    long version() const { return version_; }
    void set_version(long v) { version_ = v; }

    long line_count() const { return static_cast<long>(starts_.size()); }
    // Line n (from 0) without its line end; empty past the last line.
    std::string_view line(long n) const;

    // The byte offset in the text of a position; a position past a line's
    // end is its end, a line past the last the text's end.
    std::size_t offset(Position p, Encoding e) const;
    // The character of byte `byte` of line n, in the encoding.
    long character(long n, std::size_t byte, Encoding e) const;

    // Replaces the whole text, or the bytes between two positions.
    void replace_all(std::string text);
    void replace(Position from, Position to, std::string_view with, Encoding e);

private:
    std::string text_;
    long version_ = 0;
    std::vector<std::size_t> starts_;  // the byte offset of each line
    void index();
};

// The length in bytes of the character at `at` in `s` (1 for a byte that is
// not well-formed UTF-8), and how many units of `e` it counts.
std::size_t character_bytes(std::string_view s, std::size_t at, int& units, Encoding e);

}  // namespace karvex::lint::lsp
