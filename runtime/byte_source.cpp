/*
 * Serves reads by offset from bytes in memory or from a regular file. FileBytes::read_at() gathers
 * a range piece by piece from blocks that block_at() either finds among the kept ones or loads
 * over the one used longest ago. The two share failure_: once a load fails it stays set, and later
 * file reads return 0 bytes.
 */
#include "runtime/byte_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace karvex::runtime {

std::size_t MemoryBytes::read_at(std::uint64_t offset, char* out, std::size_t n) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
}

std::unique_ptr<FileBytes> FileBytes::open(const std::string& path, std::string* why) {
    auto refuse = [why](std::string text) {
        if (why != nullptr) *why = std::move(text);
        return nullptr;
    };
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec) return refuse(ec.message());
    if (!std::filesystem::is_regular_file(status)) return refuse("not a regular file");
    std::unique_ptr<FileBytes> file(new FileBytes);
    // The stream itself gives no reason for a failed open, so errno is cleared first; a value left
    // by an earlier call would otherwise be reported as the cause.
    errno = 0;
    file->in_.open(path, std::ios::binary);
    if (!file->in_) return refuse(errno != 0 ? std::strerror(errno) : "cannot be opened");
    return file;
}

const FileBytes::Block* FileBytes::block_at(std::uint64_t offset) {
    // Rounds down to a block boundary: with blocks of 65536 bytes, offset 70000 gives start 65536.
    const std::uint64_t start = offset - offset % read_block;
    Block* oldest = &blocks_[0];
    for (Block& b : blocks_) {
        if (b.filled && b.offset == start) {
            b.used = ++clock_;
            return &b;
        }
        if (!b.filled || b.used < oldest->used) oldest = &b;
    }
    Block& b = *oldest;
    if (!b.data) b.data = std::make_unique<char[]>(read_block);
    // The old contents are about to be overwritten, so the block must not match a lookup again
    // unless the load succeeds.
    b.filled = false;
    // A load that met the end of the file leaves the stream in a failed state, in which seekg()
    // would not move.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(start));
    in_.read(b.data.get(), static_cast<std::streamsize>(read_block));
    b.size = static_cast<std::size_t>(in_.gcount());
    // A short block is accepted only when the end of the file explains it.
    if (in_.bad() || (b.size < read_block && !in_.eof())) {
        failure_ = "reading failed at byte " + std::to_string(start + b.size);
        return nullptr;
    }
    b.offset = start;
    b.used = ++clock_;
    b.filled = true;
    return &b;
}

std::size_t FileBytes::read_at(std::uint64_t offset, char* out, std::size_t n) {
    std::size_t count = 0;
    while (count < n && failure_.empty()) {
        const Block* b = block_at(offset + count);
        if (b == nullptr) break;
        const std::size_t at = static_cast<std::size_t>(offset + count - b->offset);
        if (at >= b->size) break;  // the end of the file
        const std::size_t take = std::min(n - count, b->size - at);
        std::memcpy(out + count, b->data.get() + at, take);
        count += take;
    }
    return count;
}

}  // namespace karvex::runtime
