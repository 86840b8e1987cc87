/*
 * Cuts a stream of bytes into messages, each led by header lines with a Content-Length, and writes
 * such headers for replies. The caller passes bytes to feed as they arrive and calls next until it
 * asks for more. Between calls the decoder keeps the unread bytes, the read position at_ and
 * whether a body is awaited. A malformed header breaks it for good, while a body over the limit is
 * only passed over.
 */
#include "karvex_lint/lsp/framing.hpp"

#include <algorithm>
#include <cctype>

namespace karvex::lint::lsp {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, hence the casts to unsigned char.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal length of at most 12 digits, nothing else; false otherwise.
bool read_length(std::string_view text, std::size_t& length) {
    // Twelve digits keep the value below 10^12, so a 64-bit size cannot overflow in the loop.
    // `length` is left untouched on failure.
    if (text.empty() || text.size() > 12) return false;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    length = value;
    return true;
}

}  // namespace

void FrameDecoder::feed(std::string_view bytes) {
    if (broken_) return;
    // The rest of an oversized body is dropped before it reaches the buffer. With skip_ at 70, a
    // feed of 80 bytes drops 70 and keeps 10, where the next header begins.
    if (skip_ > 0) {
        const std::size_t passed = std::min(skip_, bytes.size());
        skip_ -= passed;
        bytes.remove_prefix(passed);
    }
    compact();
    buffer_.append(bytes.data(), bytes.size());
}

void FrameDecoder::compact() {
    // Erasing moves the bytes that remain, so it waits until everything is read or more than 65536
    // read bytes have piled up.
    if (at_ > 0 && (at_ == buffer_.size() || at_ > (1u << 16))) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
}

FrameDecoder::Got FrameDecoder::next(std::string& body, std::string& error) {
    if (broken_) {
        error = broken_why_;
        return Got::broken;
    }
    for (;;) {
        if (in_body_) {
            // Nothing is consumed while the body is incomplete, so the call can be repeated after
            // the next feed. A length of 0 passes at once and gives an empty body.
            if (buffer_.size() - at_ < length_) return Got::more;
            body.assign(buffer_, at_, length_);
            at_ += length_;
            in_body_ = false;
            compact();
            return Got::body;
        }
        // The header: lines ended by "\r\n" (a bare "\n" is taken too), then
        // an empty line.
        bool have_length = false;
        std::size_t length = 0;
        // Header lines are read with `scan`, while at_ stays at the start of the header. If the
        // header is still incomplete, the next call reads it again from its first line.
        std::size_t scan = at_;
        for (;;) {
            const std::size_t newline = buffer_.find('\n', scan);
            if (newline == std::string::npos) {
                if (buffer_.size() - scan > max_header_line) {
                    broken_ = true;
                    broken_why_ = "a header line longer than " + std::to_string(max_header_line) + " bytes";
                    error = broken_why_;
                    return Got::broken;
                }
                return Got::more;
            }
            std::string_view line(buffer_.data() + scan, newline - scan);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            scan = newline + 1;
            if (line.empty()) {
                if (!have_length) {
                    // Blank lines between messages are passed over.
                    if (scan - at_ <= 2) {
                        at_ = scan;
                        compact();
                        continue;
                    }
                    broken_ = true;
                    broken_why_ = "a message header without Content-Length";
                    error = broken_why_;
                    return Got::broken;
                }
                break;
            }
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                broken_ = true;
                broken_why_ = "a header line that is not \"Name: value\"";
                error = broken_why_;
                return Got::broken;
            }
            const std::string_view name = trim(line.substr(0, colon));
            if (same_ignoring_case(name, "Content-Length")) {
                if (!read_length(trim(line.substr(colon + 1)), length)) {
                    broken_ = true;
                    broken_why_ = "a Content-Length that is not a number of bytes";
                    error = broken_why_;
                    return Got::broken;
                }
                // Other header names are passed over. If Content-Length is given twice, the later
                // value counts.
                have_length = true;
            }
        }
        at_ = scan;
        if (length > max_body) {
            // Drops what has already arrived and leaves the rest to feed: with 200 bytes of the
            // body buffered, skip_ becomes length - 200. The decoder stays usable after this
            // result.
            const std::size_t here = std::min(length, buffer_.size() - at_);
            at_ += here;
            skip_ = length - here;
            compact();
            error = "a message of " + std::to_string(length) + " bytes, more than the " +
                    std::to_string(max_body) + " taken, passed over";
            return Got::skipped;
        }
        // The loop goes round again and delivers the body in this same call if it is already
        // buffered.
        in_body_ = true;
        length_ = length;
    }
}

// The length counts the bytes of the body, not its characters.
std::string frame_header(std::size_t length) { return "Content-Length: " + std::to_string(length) + "\r\n\r\n"; }

std::string frame(std::string_view body) {
    std::string out = frame_header(body.size());
    out.append(body.data(), body.size());
    return out;
}

}  // namespace karvex::lint::lsp
