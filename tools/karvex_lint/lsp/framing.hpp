// The base protocol of the language server: messages framed by a header of
// "Name: value" lines ended by an empty line, of which Content-Length gives
// the length in bytes of the JSON body that follows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace karvex::lint::lsp {

// The largest body taken: four times the largest legal source sent whole,
// with room to spare. A longer one is passed over unread.
inline constexpr std::size_t max_body = 256u << 20;
// The longest header line taken; a longer one is broken framing.
inline constexpr std::size_t max_header_line = 4096;

// Splits a stream of bytes, fed in pieces of any size, into message bodies.
class FrameDecoder {
public:
    enum class Got {
        body,      // `body` holds the next message
        more,      // no whole message yet: feed more
        skipped,   // a body above max_body was passed over; `error` says so
        broken,    // the framing cannot be read on; `error` says why
    };

    void feed(std::string_view bytes);
    Got next(std::string& body, std::string& error);
    // Bytes fed and not yet handed out.
    std::size_t pending() const { return buffer_.size() - at_; }

private:
    std::string buffer_;
    std::size_t at_ = 0;
    bool in_body_ = false;
    std::size_t length_ = 0;
    std::size_t skip_ = 0;  // bytes of an oversized body still to pass over
    bool broken_ = false;
    std::string broken_why_;
    void compact();
};

// The header of a body of `length` bytes, and a whole framed message.
std::string frame_header(std::size_t length);
std::string frame(std::string_view body);

}  // namespace karvex::lint::lsp
