/*
 * Reads bytes at a given offset from a memory buffer or a file opened in binary mode and returns
 * how many were copied. A count below the request means the end or, for a file, a failure, which
 * is kept and makes later reads return 0.
 */
#include "karvex_lib/byte_source.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace karvex::libtool {

std::size_t MemoryBytes::read_at(std::uint64_t offset, char* out, std::size_t n) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
}

std::unique_ptr<FileBytes> FileBytes::open(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::unique_ptr<FileBytes> file(new FileBytes);
    file->in_.open(path, std::ios::binary);
    if (!file->in_) return nullptr;
    return file;
}

std::size_t FileBytes::read_at(std::uint64_t offset, char* out, std::size_t n) {
    if (!failure_.empty()) return 0;
    // Reads that follow on from each other skip the seek, so position_ has to match the stream
    // after each read.
    if (offset != position_) {
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        position_ = offset;
    }
    in_.read(out, static_cast<std::streamsize>(n));
    const auto count = static_cast<std::size_t>(in_.gcount());
    position_ += count;
    if (in_.bad() || (count < n && !in_.eof())) failure_ = "reading failed at byte " + std::to_string(position_);
    if (count < n) in_.clear();
    return count;
}

}  // namespace karvex::libtool
