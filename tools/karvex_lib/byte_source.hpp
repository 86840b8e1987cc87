// The bytes of a file, read where they are needed: no file is ever held
// whole in memory, however large it is or however long its lines.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace karvex::libtool {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `n` bytes from `offset` into `out`; the number read, fewer than
    // `n` only at the end of the bytes or when reading failed (failure()
    // then says so).
    virtual std::size_t read_at(std::uint64_t offset, char* out, std::size_t n) = 0;
    // Empty while every read went well.
    const std::string& failure() const { return failure_; }

protected:
    std::string failure_;
};

// Bytes already in memory (tests and fuzz targets).
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t n) override;

private:
    std::string_view bytes_;
};

// A regular file on disk, read through a stream that moves only when the
// next read is not where the last one ended.
class FileBytes final : public ByteSource {
public:
    // The file opened for reading; no value when it is not a regular file
    // or cannot be opened.
    static std::unique_ptr<FileBytes> open(const std::string& path);
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t n) override;

private:
    std::ifstream in_;
    std::uint64_t position_ = 0;
};

// The size of the blocks a reader takes from a source at a time.
inline constexpr std::size_t read_block = 64 * 1024;

}  // namespace karvex::libtool
