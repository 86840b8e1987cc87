// The lines of a text file, one at a time, each kept only as far as a reader
// needs it: a line of any length, or a file without line ends, takes no more
// memory than that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/byte_source.hpp"

namespace karvex::runtime {

struct TextLine {
    std::string head;          // the first characters, at most the reader's `keep`
    std::uint64_t length = 0;  // the whole line's length without its line end
    bool ended = false;        // a "\n" ends it (false for the last line of a file without one)
};

class LineReader {
public:
    // Lines from byte `offset` of `bytes`; each line's head keeps at most
    // `keep` characters.
    LineReader(ByteSource& bytes, std::size_t keep, std::uint64_t offset = 0);

    // The next line, its line end ("\n" or "\r\n") left out; false at the
    // end of the bytes.
    bool next(TextLine& line);

private:
    // Bytes in the block, read when it is used up; false at the end.
    bool fill();

    ByteSource& bytes_;
    std::size_t keep_;
    std::uint64_t offset_;
    std::vector<char> block_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace karvex::runtime
