// The Linux console program's platform: a box is one line on standard error,
// "[caption] text"; the run does not wait.
#pragma once

#include <cstdio>

#include "io/platform.hpp"

namespace karvex {

class PosixPlatform : public Platform {
public:
    explicit PosixPlatform(std::FILE* out = stderr) : out_(out) {}
    ~PosixPlatform() override;
    PosixPlatform(const PosixPlatform&) = delete;
    PosixPlatform& operator=(const PosixPlatform&) = delete;
    void show_box(const std::string& text, const std::string& caption, BoxKind kind) override;
    bool change_directory(const std::string& path) override;
    bool can_open_for_reading(const std::string& path) override;
    // An exclusive flock(2) on the current directory itself, which stays the
    // same directory when the source in it is replaced by a rename.
    bool lock_directory() override;

private:
    std::FILE* out_;
    int lock_fd_ = -1;   // the directory the lock is held on
};

// A path as the Windows caller wrote it, with "\" read as "/".
std::string posix_path(const std::string& path);

}  // namespace karvex
