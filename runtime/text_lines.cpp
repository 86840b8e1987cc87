/*
 * Splits bytes into lines from a fixed-size block that fill() reloads when it is used up. next()
 * may cross several blocks for one line, counting its full length while storing only the first
 * keep_ characters.
 */
#include "runtime/text_lines.hpp"

#include <algorithm>
#include <cstring>

namespace karvex::runtime {

LineReader::LineReader(ByteSource& bytes, std::size_t keep, std::uint64_t offset)
    : bytes_(bytes), keep_(keep), offset_(offset), block_(read_block) {}

bool LineReader::fill() {
    if (at_ < filled_) return true;
    filled_ = bytes_.read_at(offset_, block_.data(), block_.size());
    offset_ += filled_;
    at_ = 0;
    return filled_ > 0;
}

bool LineReader::next(TextLine& line) {
    line.head.clear();
    line.length = 0;
    line.ended = false;
    bool any = false;
    char last = 0;  // the last character of the line so far
    while (fill()) {
        any = true;
        const char* from = block_.data() + at_;
        const std::size_t left = filled_ - at_;
        const void* nl = std::memchr(from, '\n', left);
        const std::size_t n = nl == nullptr ? left : static_cast<std::size_t>(static_cast<const char*>(nl) - from);
        if (line.head.size() < keep_) line.head.append(from, std::min(n, keep_ - line.head.size()));
        // When the "\n" opens a new block, n is 0 and last still holds the "\r" from the block
        // before.
        if (n > 0) last = from[n - 1];
        line.length += n;
        at_ += n;
        if (nl != nullptr) {
            ++at_;
            line.ended = true;
            break;
        }
    }
    // A "\r" counts as a character unless the "\n" follows it.
    if (line.ended && line.length > 0 && last == '\r') {
        --line.length;
        // The head loses its "\r" only if it got that far: "ab\r\n" leaves "ab" whether keep_ is 2
        // or 100.
        if (line.head.size() > line.length) line.head.pop_back();
    }
    return any;
}

}  // namespace karvex::runtime
