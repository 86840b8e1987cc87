// The bytes of a file, read where they are needed: no file is ever held
// whole in memory, however large it is or however long its lines.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace karvex::runtime {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `n` bytes from `offset` into `out`; the number read, fewer than
    // `n` only at the end of the bytes or when reading failed (failure()
    // then says so).
    virtual std::size_t read_at(std::uint64_t offset, char* out, std::size_t n) = 0;
    // Empty while every read went well.
    const std::string& failure() const { return failure_; }
    // All the bytes, where they are in memory already; empty otherwise.
    std::string_view in_memory() const { return memory_; }

protected:
    std::string failure_;
    std::string_view memory_;
};

// Bytes already in memory (tests and fuzz targets).
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) { memory_ = bytes; }
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t n) override;

private:
    std::string_view bytes_;
};

// The size of the blocks a reader takes from a source at a time.
inline constexpr std::size_t read_block = 64 * 1024;

// A regular file on disk, read a block at a time. A few blocks are kept, so
// that reading a header record and then its body records, far apart in the
// file, reads neither block again.
class FileBytes final : public ByteSource {
public:
    // The file opened for reading; no value when it is not a regular file
    // or cannot be opened, and then `why` (when given) says which.
    static std::unique_ptr<FileBytes> open(const std::string& path, std::string* why = nullptr);
    std::size_t read_at(std::uint64_t offset, char* out, std::size_t n) override;

private:
    struct Block {
        std::uint64_t offset = 0;
        std::size_t size = 0;       // fewer than read_block at the end of the file
        std::uint64_t used = 0;     // when it was last read, for the one to replace
        bool filled = false;
        std::unique_ptr<char[]> data;
    };
    static constexpr std::size_t kept_blocks = 4;

    // The block that holds `offset`, read from the file when none does;
    // nullptr when reading fails.
    const Block* block_at(std::uint64_t offset);

    std::ifstream in_;
    Block blocks_[kept_blocks];
    std::uint64_t clock_ = 0;
};

}  // namespace karvex::runtime
